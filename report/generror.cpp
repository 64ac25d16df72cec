/*
 * Prints an error from a status code and a message number, puts the partial output aside, then
 * leaves by a GeninfoAbort exception or by ending the process. The message number indexes the text
 * table, while the extra text, the current line, the temporary file and the entry flags come from
 * the shared state in gen(). Printing and renaming come first because nothing here runs after
 * either way out.
 */
#include "report/generror.hpp"

#include <cstring>
#include <string>

#include "platform/os.hpp"
#include "report/genoutput.hpp"
#include "report/genstate.hpp"
#include "support/mvxerr.hpp"
#include "support/status.hpp"

namespace mvx::report {

namespace {

// The position in the table is the message number, and callers pass it as a plain integer:
// genexec.cpp gives 18 for a failed output file and 29 for INCLUDE nesting. A text inserted or
// removed in the middle would shift the meaning of each later number.
const char* const kMessages[] = {
    "Unknown error !",
    "Type and size of data is unknown",
    "Out of memory ?",
    "Too many variables are defined",
    "Invalid test",
    "Too many imbrications for command DO",
    "Invalid parameter for DO statement",
    "ENDDO without a DO",
    "Too many imbrications for command IF",
    "Invalid parameter for IF statement",
    "ENDIF without a IF",
    "Unknown command",
    "Variable parameter is too long",
    "Variable parameter is not a positive number",
    "Format is too long",
    "DO without a ENDDO statement",
    "IF without a ENDIF statement",
    "More than one ELSE in a IF/ENDIF statement",
    "Error while creating output file",
    "SETOPER Expression cannot be evaluated",
    "There is no output file opened",
    "Evaluation has no result !",
    "Result buffer is too small",
    "Cannot expand the filename",
    "No source variable specified",
    "Source variable is not a string",
    "No output filename specified",
    "No include file specified",
    "Cannot evaluate the INCLUDE file",
    "Too many recursive INCLUDE calls",
    "Variable result is too long",
    "Cannot SET current phase number with this type of data",
    "Error while creating temporary file",
    "Cannot write temporary file",
    "Cannot read temporary file",
    "Cannot reopen temporary file",
    "Too many tools are defined",
    "Cannot set workzone : too many environment variables",
    "Another geninfo is running in the same directory ?",
    "",  // the extra message text stands in its place
    "No input filename specified",
    "Use only numeric values to SET execution modes",
    "Failed to realloc (expand) result buffer",
    "Failed to change reference mark",
    "Cannot find reference mark matrix for this tool",
    "Failed to change reference mark of a point",
    "User variable not found : failed to UNSET it",
    "Protected variable : cannot UNSET it",
    "Protected variable : cannot modify it",
    "Failed to delete DO statement variable",
    "Cannot MERGE variable : incompatible types",
    "Cannot MERGE unknown source variable",
    "Too many imbrications for command SWITCH",
    "CASE / NOCASE without a SWITCH",
    "ENDSWITCH without a SWITCH",
    "Invalid workzone ! Cannot find the following file : ",
    "No execution specified",
    "Cannot SET current batch number with this type of data",
    "Use only a character to SET PostScript lines",
    "PostScript not initialized !",
    "Unknown or invalid PostScript mode",
    "PostScript data's index is not a positive value",
    "Equal char (=) not found in PostScript Data",
    "Unknown PostScript data type",
    "PostScript data has an invalid number of arguments",
    "Failed to evaluate PostScript data's argument(s)",
    "Invalid PostScript page size",
    "Invalid PostScript column number",
    "Can't find a valid PostScript footpage mode",
    "Cannot create PostScript output file",
    "Use only a character to SET PostScript data marks",
    "Use only a real value to SET a PostScript gray level",
    "PostScript's gray values must be between 0 and 1",
    "Use only a character to SET a comment mark",
    "Comment usage can only be set with a boolean value",
    "There is no toolpath number to evaluate",
};
constexpr int kMessageCount = static_cast<int>(sizeof kMessages / sizeof kMessages[0]);
// Catches an added or lost entry at compile time, but not two entries that changed places.
static_assert(kMessageCount == 76);

constexpr int kExtraTextMessage = 39;
constexpr int kAnotherGeninfo = 38;

// The support library's status table knows the codes the report generator
// names; every other code (-1, -44...) is reported without a status text.
const char* known_status_text(int32_t code) {
    // The text of code 1 is the sample of what the table answers for a code it does not know,
    // fetched once at the first call.
    static const char* const unknown = statustext(1);
    const char* text = statustext(code);
    // Compared by content, not by pointer. kOk passes whatever its text is; another code with the
    // sample's text gives null, which the caller tests.
    return (code == kOk || std::strcmp(text, unknown) != 0) ? text : nullptr;
}

void out(const std::string& s) { console_text(s); }

}  // namespace

const char* geninfo_message(int number) {
    // 75 gives the last text; 76 and -1 give an empty string instead of reading outside the table.
    return number >= 0 && number < kMessageCount ? kMessages[number] : "";
}

// Callers count on control not coming back: file_name_argument in genexec.cpp uses the position of
// '=' right after its check, with no else branch.
void geninfo_error(int32_t code, int message) {
    GeninfoState& g = gen();
    const std::string extra = g.extra_text.value_or("");
    const std::string text = message == kExtraTextMessage ? extra : geninfo_message(message);

    // With a known status the message goes on a line of its own below it; otherwise the message
    // takes the place of the status.
    if (const char* status = known_status_text(code))
        out(sformat("\n\tError %d : %s\n\n\t%s\n", code, status, text.c_str()));
    else
        out(sformat("\n\tError %d : %s\n", code, text.c_str()));
    // 32 to 35 are the temporary file failures (create, write, read, reopen), so the question
    // about a second run in the directory is added as a hint.
    if (message >= 32 && message <= 35) out(sformat("\n\t%s\n", geninfo_message(kAnotherGeninfo)));
    // A failed FILE sets the file name as extra text and passes 18, so the name follows the
    // message. For 39 the extra text was already printed as the message.
    if (message != kExtraTextMessage && g.extra_text) out(sformat("\n\t%s\n", extra.c_str()));
    if (g.line_number != 0)
        out(sformat("\n\tLine  %3d : %s\n\n", g.line_number, g.line.c_str()));
    else
        out("\n");
    plat::console_flush();

    // The output written up to the error is kept as geneval.tmp.
    if (g.temp_file) {
        g.temp_file->close();
        g.temp_file.reset();
    }
    if (!g.temp_name.empty()) {
        // The copy kept from an earlier error is removed first, so that the rename finds its
        // target name free.
        if (plat::exists("geneval.tmp")) plat::remove_file("geneval.tmp");
        if (plat::exists(g.temp_name)) plat::rename_file(g.temp_name, "geneval.tmp");
    }

    if (!g.error_seen && g.in_entry) {
        // Set before the throw: a second error raised by clean-up code while the first unwinds
        // then ends the process instead of throwing again.
        g.error_seen = true;
        throw GeninfoAbort{code};
    }
    // No run to return to.
    plat::exit_process(code);
}

}  // namespace mvx::report
