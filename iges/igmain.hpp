// The run of igesin: pass one (the input and its Global section), then,
// per conversion, the option dialogue, pass two and the end of the
// conversion.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace mvx {

// The parts of pass two and of a conversion's end that are filled in as
// they are built; an empty entry does nothing.
struct IgPasses {
    std::function<void()> reset;    // per-conversion state of the conversions
    std::function<void()> lstats;   // statistics and their report
    std::function<void()> summary;  // the counts after a conversion
};
IgPasses& igpasses();

// The whole run; returns the exit status.
int iges_main();
void pass1(bool& ok);
void ig_print_global_header();
// The option dialogue; quit true when the user ends the run.
void finit(bool& quit);
void pass2();
void ig_print_summary();
// The default output name: the input name without the extension of its
// last component, followed by EXT.
std::string ig_default_output_name(const std::string& input, const std::string& ext);

}  // namespace mvx
