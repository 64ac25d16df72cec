// Run state of the IGES translator and its console routines. The console
// lines of the translator appear only in interactive mode; the few lines a
// routine writes in both modes go through ig_console_line.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/fixedtext.hpp"

namespace mvx {

constexpr int32_t kIgInteractive = 1;
constexpr int32_t kIgBatch = 3;

struct IgRunState {
    int32_t run_mode = kIgInteractive;
};

IgRunState& igrun();
void reset_igrun();

inline bool ig_interactive() { return igrun().run_mode == kIgInteractive; }

// One console line in both modes: the text as it stands.
void ig_console_line(std::string_view text);
// Interactive mode only: one line, the text without its trailing blanks.
void ig_print_line(ctext text);
// Catalogue text n as a line; for a negative n, text -n as a warning.
void ig_print_text(const int32_t& n);
// The text (at most 80 characters, trailing blanks cut) and the bell, as
// one line (interactive mode only).
void ig_print_warning(ctext text);
// The text as a line and a line of '-' as long as its trimmed text (at
// most 80), interactive mode only.
void ig_print_underlined(ctext text);
// Catalogue text n, underlined.
void ig_print_title(const int32_t& n);

// Catalogue text n of ?TXT/textg.$MVXLANG, trailing blanks cut.
std::string_view ig_text(int32_t n, fchar<80>& buffer);

}  // namespace mvx
