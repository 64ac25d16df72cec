// The PostScript report: the commands that open, set up and close it, the
// writer that joins procedure calls into lines, the copy of the prologue
// and the conversion of result text into prints, rules and data items.
// All drawing, fonts and page geometry live in the prologue; the report
// holds only calls of its procedures with their operands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os.hpp"

namespace mvx::report {

class PsDataItem;

inline constexpr int kPsLineLimitStart = 128;
inline constexpr int kPsItemRoom = 10;

struct PsOutputState {
    // The report, written under a fresh name beside its path and renamed
    // over it when it is closed.
    std::unique_ptr<plat::File> file;
    std::string path;
    std::string fresh;
    bool write_failed = false;

    int print_mode = 1;
    int line_length = 0;
    int line_limit = kPsLineLimitStart;
    bool page_fresh = true;

    char horizontal = '_';
    char vertical = '|';
    char begin = '(';
    char end = ')';

    // Data items in definition order; `item_room` is the room the table
    // was given.
    std::vector<std::unique_ptr<PsDataItem>> items;
    size_t item_room = 0;

    // What one piece of an output line leaves to the next: text not yet
    // printed, a horizontal rule under way, the column.
    std::string pending_text;
    int run_length = 0;
    int column = 1;
};

PsOutputState& ps_state();
// Back to the state of a new process; an open report is dropped with its
// fresh file (tests).
void reset_psout();

// ------------------------------------------------------------ writer

// The bytes that put a token after the others of a line of `line_length`
// characters: a blank before it, or a line feed when the line would pass
// the limit; the length counts the token.
std::string ps_join_token(int& line_length, int limit, const std::string& token);
// One token on the current line (a blank before it), or on a new line
// when the line would pass the line limit; false when it was not written.
bool ps_put(const std::string& token);
// Bytes as they are into the report; false when not written.
bool ps_write_bytes(const std::string& bytes);
// A backslash before every '(', ')' and '\'.
std::string ps_escape(const std::string& text);
// A real as the operand of a call: six decimals.
std::string ps_real(double x);

void ps_portrait(int columns);
void ps_landscape(int columns);
void ps_change_font(const std::string& name, int size);
void ps_new_page();
void ps_new_line();
void ps_goto(int column);
void ps_backspace();
void ps_goto_line(int line);
void ps_vsep();
void ps_hsep(int length);
void ps_set_gfg_gray(float level);
void ps_set_gbg_gray(float level);
void ps_set_tfg_gray(float level);
void ps_set_tbg_gray(float level);
void ps_left_print(const std::string& text);
void ps_right_print(const std::string& text);
void ps_center_print(const std::string& text);
void ps_ng_begin(int width, int height);
void ps_ng_end();
void ps_page_foot_begin(bool exists);
void ps_page_foot_end();

// The interpreter mode (the run's PS_MODE) and the writer's print mode.
void ps_set_mode(int mode);
void ps_set_horizontal_char(char c);
void ps_set_vertical_char(char c);
void ps_set_begin_char(char c);
void ps_set_end_char(char c);

// Copies the prologue ("mvxlib.ps", else $MVXHOME/gendoc/mvxlib.ps) into
// the report, comments and blank lines left out; none is no error.
void ps_copy_prologue();

// A V next to a run of H becomes H, so that a rule line crossed by a
// vertical bar stays one horizontal rule.
void ps_fix_separators(std::string& text);

// Converts one piece of result text into calls.
void ps_write_text(const std::string& text);

// Finishes the output: pending text and rule, a last NewPage unless the
// page is fresh, the last line feed; the item table is emptied. -1 when no
// report is open. The file itself is closed by the caller.
int ps_close();

// ENDPS: the report finished, closed and put in place; both modes 0.
void close_postscript();
// The end of a run after an error: an open report is dropped, the old one
// stays.
void discard_postscript();

// The commands; `line` is the command line, `arg` where its first
// argument starts (after the keyword and the blanks that follow).
void eval_POSTSCRIPT(const std::string& line, size_t arg);
void eval_ENDPS();
void eval_NEWPAGE();
void eval_PORTRAIT(const std::string& line, size_t arg, bool landscape);
void eval_GOTOLINE(const std::string& line, size_t arg);
void eval_PAGEFOOT(const std::string& line, size_t arg);
void eval_JPEG(const std::string& line, size_t arg);

// The command of the keyword (POSTSCRIPT to JPEG) on its line.
void eval_postscript_command(int keyword, const std::string& line, size_t arg);

// The integer parameter of a command line at `arg`; false when there is
// none.
bool ps_int_parameter(const std::string& line, size_t arg, int32_t& out);

}  // namespace mvx::report
