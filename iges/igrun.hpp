// Run state of the IGES translator and its console routines. The console
// lines of the translator appear only in interactive mode; the few lines a
// routine writes in both modes go through ig_console_line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include <string_view>

#include "support/fixedtext.hpp"

namespace mvx {

constexpr int32_t kIgInteractive = 1;
constexpr int32_t kIgBatch = 3;

struct IgRunState {
    int32_t run_mode = kIgInteractive;
    int32_t job = 0;                 // the batch job's record number
    int32_t option = 0;              // 1 .mvx, 2 .crv, 3 .pnt, 4 statistics, 5 every pass
    std::array<char, 6> letters{' ', ' ', ' ', ' ', ' ', ' '};
    bool option1_before = false;
    bool extended = false;
    bool trace = false;
    bool orphan = false;
    int32_t offset_fix = 0;
    int32_t e110 = 0;
    int32_t e128p1 = 0;
    bool trimmed = true;
    bool untrimmed = true;
    bool curves2d = true;
    bool curves3d = false;
    bool doubled = false;
    std::vector<int32_t> numbers;    // entity numbers (at most 100), empty: every entity
    std::vector<int32_t> types;      // entity types (at most 20), empty: every type
    std::array<int32_t, 20> levels;  // -1 ends the list
    std::string input_name;
    std::string output_name;
    int32_t output_unit = 0;
    int32_t report_unit = 0;
    int32_t trim3d_unit = 0;
    bool console_ended = false;      // the console input has ended

    IgRunState() { levels.fill(-1); }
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

// Writes a question: one blank, the question cut to 80, " : ", flushed,
// without a line end.
void ig_print_prompt(ctext question);
// One console line of answer (at most LEN characters kept); blank, and the
// end of input noted, when the input has ended.
std::string ig_read_answer(size_t len);

// Catalogue text n of ?TXT/textg.$MVXLANG, trailing blanks cut.
std::string_view ig_text(int32_t n, fchar<80>& buffer);

}  // namespace mvx
