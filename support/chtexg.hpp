// Text catalogues: numbered message files of the installation in the
// language named by $MVXLANG, in which message k is line k. `chtext` answers
// line k of a catalogue from a cache of up to 10 files sharing 1000 lines of
// 70 characters; `load_texte` and `load_textg` load a whole catalogue with a
// display length per line into a table of 400 entries.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "support/charfuns.hpp"
#include "support/fixedtext.hpp"

namespace mvx {

constexpr int32_t kChtextFiles = 10;
constexpr int32_t kChtextLines = 1000;
constexpr int32_t kChtextWidth = 70;
constexpr int32_t kLitextEntries = 400;

// TEXT := line K of catalogue FILE (a name already resolved), 70
// characters, blank-padded or cut to TEXT's length; LEN := the trimmed
// length of that line. A K outside the file, or a file that could not be
// read, gives the line "No text in file "<FILE>" at line <K>". An
// eleventh file, or more than 1000 lines in all, is a fatal stop.
void chtext(ctext file, const int32_t& k, ftext text, int32_t& len);
// chtext on ?TXT/textg.$MVXLANG (the name is resolved once per process).
void chtext_textg(const int32_t& k, ftext text, int32_t& len);
// Whether ?TXT/textg.$MVXLANG, once asked by chtext_textg, could not be
// read (every line of it then reads "No text in file ..."); NAME := the
// name it was looked for under.
bool chtext_textg_missing(std::string& name);
// chtext on ?TXT/texte.$MVXLANG.
void chtext_texte(const int32_t& k, ftext text, int32_t& len);

// Reads FILE line by line into LINES (MAX elements): COUNT := the lines
// read, each cut or blank-padded to the element length. STATUS 0 done; 1
// the file is not found; 1 to 5 the open's error number; -1 the file has
// more than MAX lines (COUNT is then MAX + 1 and nothing past LINES(MAX)
// is stored).
void load_text_file(ctext file, ftext_array lines, const int32_t& max, int32_t& count, int32_t& status);
// load_text_file on the file named "CFG?" followed by the trimmed NAME.
void chtext_cfg(ctext name, ftext_array lines, const int32_t& max, int32_t& count, int32_t& status);

// One line of a loaded catalogue table: its text and display length.
struct LitextEntry {
    fchar<70> text;
    int32_t len = 0;
};
using LitextTable = std::array<LitextEntry, kLitextEntries>;

// Load ?TXT/texte.$MVXLANG (or textg) into its table, once per process;
// a catalogue that cannot be opened leaves the table blank and is not
// tried again.
void load_texte();
void load_textg();
// The tables (entry i is catalogue line i + 1).
const LitextTable& texte_table();
const LitextTable& textg_table();

// Empties the cache and the tables and forgets the resolved names (tests).
void reset_chtexg();

}  // namespace mvx
