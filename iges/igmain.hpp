// The run of igesin: pass one (the input and its Global section), then,
// per conversion, the option dialogue, pass two and the end of the
// conversion.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/cmdline.hpp"

namespace mvx {

// What pass two runs before the passes; an empty entry does nothing.
struct IgPasses {
    std::function<void()> reset;    // per-conversion state of the conversions
};
IgPasses& igpasses();

// The whole run; returns the exit status.
int iges_main();
// What `igesin --help` and `igesin --version` print.
plat::ProgramUsage iges_usage();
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
