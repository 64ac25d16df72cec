/*
 * Sends result text to the console, to the PostScript writer or to the temporary file of the run.
 * write_temp_piece passes its text through add_crlf before writing, and the mode flags and the
 * line-end setting are shared through gen().
 */
#include "report/genoutput.hpp"

#include <cstring>

#include "platform/os.hpp"
#include "report/generror.hpp"
#include "report/genexpand.hpp"
#include "report/genstate.hpp"
#include "report/genvars.hpp"
#include "report/psout.hpp"
#include "support/environ.hpp"
#include "support/status.hpp"

namespace mvx::report {

void console_text(std::string text) {
    restore_markers(text);
    plat::console_out(text);
}

void output_text(const std::string& text) {
    GeninfoState& g = gen();
    // Tested first, so trace and silent mode do not hold back PostScript text.
    if (g.postscript_mode != 0) {
        ps_write_text(text);
        return;
    }
    if (g.debug_mode != 0 || g.silent_mode != 0) return;
    console_text(text);
}

void add_crlf(std::string& text) {
    GeninfoState& g = gen();
    // The file type is asked for only after line_end_changed was set; until then dos_line_ends
    // keeps the last answer.
    if (g.line_end_changed) {
        std::string type;
        if (file_type_text(type)) g.dos_line_ends = type == "DOS";
        const char* forced = Wgetenv("MVX_GENINFO_DOS");
        if (forced && std::strcmp(forced, "off") != 0) {
            console_text("Debug: Forcing add_linefeed\n");
            g.dos_line_ends = true;
        }
        g.line_end_changed = false;
    }
    // "off" only keeps the line above from being printed: a defined
    // MVX_GENINFO_DOS converts whatever its value.
    if (!g.dos_line_ends && !Wgetenv("MVX_GENINFO_DOS")) return;
    // Counting first leaves text without bare feeds uncopied: "a\nb\r\n" has one to convert.
    size_t feeds = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++feeds;
    if (feeds == 0) return;
    std::string out;
    out.reserve(text.size() + feeds);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
        out.push_back(text[i]);
    }
    text.swap(out);
}

void write_temp_piece(std::string piece) {
    GeninfoState& g = gen();
    if (piece.find('\n') != std::string::npos) add_crlf(piece);
    if (!g.temp_file || !g.temp_file->write(piece)) geninfo_error(kWriteError, 33);
    // Counts the characters after conversion, added carriage returns included.
    g.total_written += static_cast<int64_t>(piece.size());
}

}  // namespace mvx::report
