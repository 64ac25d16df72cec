// The IGES input: its record length and sections, the record access that
// every reader of the file goes through, and the reading state the
// parameter reader works on (the current record and column, the
// delimiters that the Global section declares).
//
// The input is read whole into memory when it is opened: the passes read
// the same records again and again, by absolute number.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/fixedtext.hpp"

namespace mvx {

// Section numbers, in the order of the file.
constexpr int32_t kSectF = 1, kSectS = 2, kSectG = 3, kSectD = 4, kSectP = 5, kSectT = 6;

struct IgesFile {
    int32_t unit = 0;
    std::string name;           // the input name, whole
    int32_t record_length = 80;
    std::string bytes;          // the whole file
    int64_t record_total = 0;   // whole records: 80 data bytes (line-end bytes may be missing)

    std::array<int32_t, 7> count{};  // index 1..6 = F, S, G, D, P, T
    std::array<int32_t, 7> start{};

    fchar<80> line;             // the last record read
    int32_t record = 0;         // its absolute number
    int32_t column = 0;         // last column consumed, 0 after a read
    int64_t last_read = -1;
    bool allow_eof = false;
    int32_t state = 0;          // tokenizer: 0 value, 1 empty, 2 list ended, -1 read failed

    char param_delim = ',';
    char record_delim = ';';

    // The directory entry read last, given again without reading.
    int32_t last_de = 0;
    std::array<int32_t, 20> de{};
    fchar<8> de_label;
};

// Defined here so that the readers of every record reach it inline.
inline IgesFile& igfile() {
    static IgesFile state;
    return state;
}
void reset_igfile();

// 80, 81 or 82: the 80 columns and the control bytes after the first record.
void ig_detect_record_length(ctext name, int32_t& length);
// Opens the input on UNIT and checks that record 1 can be read.
void ig_open_iges_file(const int32_t& unit, ctext name, bool& opened, const bool& forced_scan);
void ig_locate_sections(const bool& forced_scan, bool& ok);
void ig_find_t_section(bool& ok);
void ig_scan_sections(bool& ok);
// Counts section k starting at record r; r moves past it.
void ig_count_section(const int32_t& k, int64_t& record);
void TSect(const int64_t& record);
int32_t ig_section_index(char letter);
// Record n of section k (0: absolute record n) into the current line.
void readst(const int32_t& k, const int64_t& n);
// A record's text as it is shown on the console: each control byte (a NUL,
// a terminal escape) becomes '?', so the columns stay where they are.
std::string ig_shown_record(std::string_view text);
void ig_allow_eof(const bool& flag);
void ig_replace_char(ftext text, char from, char to);
void ig_close_iges_input();
// Closes the input unit and forgets the file, without a console line.
void ig_close_input_unit();
void ig_empty_routine(int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&);

}  // namespace mvx
