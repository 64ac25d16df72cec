// The one process-wide record of the template interpreter: the source being
// read, the buffers of the run, the temporary output file, the switches that
// live from run to run, and the error state. Every part of the report
// generator works on it through gen().
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os.hpp"
#include "tpvars/varvalue.hpp"

namespace mvx::report {

inline constexpr int kSourceFile = 1;
inline constexpr int kSourceText = 2;
// Line buffer and value limit of the interpreter.
inline constexpr int32_t kLineLimit = 4000;
inline constexpr int kVariableSlots = 250;
// What the nested evaluations of one template line may do, in units of
// about one character copied (more for each character the line writes).
inline constexpr int64_t kExpansionWorkPerLine = int64_t{1} << 28;

using tpvars::ValueElement;
using tpvars::VariableValue;

// A slot of the variable table; type 0 marks a free one.
struct VariableSlot {
    std::string name;
    int protection = 0;  // 0 not yet set, 1 user, 2 built-in, 3 list
    VariableValue value;
};

struct GeninfoState {
    // The template source.
    int source_kind = kSourceFile;
    std::unique_ptr<plat::File> template_file;
    std::string template_text;  // source kind 2
    size_t text_position = 0;
    int64_t source_position = 0;  // after the last line read

    // The buffers of the run: at the top level the result holds the line
    // being evaluated, nested evaluations accumulate in it.
    std::string result;
    int32_t result_capacity = kLineLimit;
    std::string line;
    int32_t line_number = 0;
    int depth = 0;

    // A nested evaluation keeps only the characters of its result that its
    // caller can use (`result_limit`; no limit at the top level and in an
    // included template); `result_settled` once its text went past them,
    // so that the rest of its line is not evaluated; whether the line feed
    // that ends its line was appended by the evaluation.
    size_t result_limit = std::string::npos;
    bool result_settled = false;
    bool line_feed_appended = false;

    // The work done by nested evaluations for the current line of the
    // template, and how much it may reach.
    int64_t expansion_work = 0;
    int64_t expansion_allowance = kExpansionWorkPerLine;

    // The temporary output file "gen<n>.tmp" of a top-level run; the name
    // stays after the read-back (an error renames the file).
    std::string temp_name;
    std::unique_ptr<plat::File> temp_file;
    int64_t total_written = 0;  // bytes written to it
    bool lock_held = false;     // geninfo.lck is ours

    // IF levels: the state of each (0: the branch runs) and whether its
    // ELSE was seen; level 0 is outside every IF.
    int32_t if_level = 0;
    std::vector<int32_t> if_state = {0};
    std::vector<bool> else_seen = {false};

    // DO levels: the loop variable and list (without '&'), where the body
    // starts, the element reached, the element count (-1: no values, the
    // body is skipped), OUTIL_COURANT at the DO, the list as it was then.
    struct DoLevel {
        std::string variable;
        std::string list;
        int64_t position = 0;
        int32_t line_number = 0;
        int32_t index = 0;
        int32_t count = -1;
        int32_t saved_tool = 0;
        VariableValue value;
    };
    std::vector<DoLevel> do_levels;

    // SWITCH levels: 1 looking for a matching CASE, 2 in the matching CASE
    // or NOCASE, 3 done or nothing to match; the value switched on.
    struct SwitchLevel {
        int state = 0;
        VariableValue value;
    };
    std::vector<SwitchLevel> switch_levels;

    // The second output opened by FILE.
    std::unique_ptr<plat::File> file_output;
    std::string file_output_name;
    std::string file_output_fresh;  // the name it is written under

    // The line being evaluated comes from a text (a value), not from a
    // template file or text.
    bool evaluated_text = false;
    // The commands that act on the system outside the run may run.
    bool outside_commands = true;

    // The work zone. Its text is set where a run starts, and every
    // evaluation of the run, nested and included ones too, reads it here.
    bool held_zone = false;
    std::string zone_text;
    bool zone_restore_pending = false;  // set_workzone ran, restore_workzone not yet
    std::optional<std::string> saved_mvxzone;
    int saved_setbyprogram = 0;

    int32_t current_tool = 1;
    int32_t current_batch = 1;

    // Switches that keep their values from run to run.
    int32_t debug_mode = 0;
    int32_t silent_mode = 0;
    int32_t postscript_mode = 0;  // 0: text output
    bool html_mode = false;
    bool cmt_use = true;
    char cmt_char = '#';
    bool line_end_changed = true;
    bool dos_line_ends = false;
    bool escape_restore = true;
    char default_unit = 'm';  // first character of DEFAULT_UNIT
    char unit_letter = '\0';  // 'm' or '"' forced by the last format read

    // The run's copies of the PostScript characters and gray levels.
    char ps_vertical = '|';
    char ps_horizontal = '_';
    char ps_begin = '(';
    char ps_end = ')';
    float ps_gfg = 0.0f;
    float ps_gbg = 1.0f;
    float ps_tfg = 0.0f;
    float ps_tbg = 1.0f;

    // The variable table: user variables, lists and built-ins.
    std::array<VariableSlot, kVariableSlots> slots;

    // Errors.
    bool error_seen = false;
    bool in_entry = false;  // an entry is running and will catch the return
    std::optional<std::string> extra_text;

    // Per-zone states, cleared by every entry without a held zone.
    bool builtins_initialised = false;
    // The images the reads hold: the tool path and the batch (0: none),
    // whether zone.inf.
    int32_t journal_image = 0;
    bool zone_open = false;
    int32_t batch_image = 0;
    bool tplist_loaded = false;
    bool balist_loaded = false;
    int32_t refmark_tool = 0;
    int refmark_result = 0;
};

GeninfoState& gen();

// Back to the state of a new process; open files are closed, the lock is
// left alone (tests).
void reset_geninfo();

}  // namespace mvx::report
