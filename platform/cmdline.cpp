/*
 * Keeps one process-wide list of command-line words, which each setter replaces whole and readers
 * see through a const reference. take_command_line stores its arguments only once all have passed
 * its checks; the other two setters store theirs unchecked.
 */
#include "platform/cmdline.hpp"

#include <utility>

#include "platform/os.hpp"

namespace mvx::plat {

namespace {

std::vector<std::string>& words() {
    // Built at the first call, so it is ready even during static initialisation.
    static std::vector<std::string> w;
    return w;
}

[[noreturn]] void refuse(const ProgramUsage& usage, const std::string& why) {
    console_err(std::string(usage.name) + ": " + why + "\n" + std::string(usage.text));
    exit_process(kUsageError);
}

}  // namespace

void set_command_line(int argc, const char* const* argv) {
    std::vector<std::string> w;
    for (int i = 1; i < argc; ++i) w.emplace_back(argv[i] ? argv[i] : "");
    words() = std::move(w);
}

void set_command_words(std::vector<std::string> w) { words() = std::move(w); }

const std::vector<std::string>& command_words() { return words(); }

void take_command_line(int argc, const char* const* argv, const ProgramUsage& usage, bool own_words) {
    std::vector<std::string> w;
    // A null entry becomes an empty word, since a std::string cannot be built from null.
    for (int i = 1; i < argc; ++i) w.emplace_back(argv[i] ? argv[i] : "");
    if (w.size() == 1 && (w[0] == "--help" || w[0] == "--version")) {
        console_out(w[0] == "--help" ? std::string(usage.text) : usage.version + "\n");
        exit_process(0);
    }
    for (const std::string& word : w) {
        // Tested first, so "--help x" is refused as "taken alone" even where no words are
        // accepted.
        if (word == "--help" || word == "--version") refuse(usage, "\"" + word + "\" is taken alone");
        if (!own_words) refuse(usage, "takes no arguments (\"" + word + "\" given)");
        if (word.starts_with("--")) refuse(usage, "unknown option \"" + word + "\"");
    }
    words() = std::move(w);
}

std::string identification_line(std::string_view id) {
    // '@(#)prog\t1.2 "' gives "prog 1.2".
    if (id.starts_with("@(#)")) id.remove_prefix(4);
    while (!id.empty() && (id.back() == ' ' || id.back() == '"' || id.back() == '\t')) id.remove_suffix(1);
    std::string line(id);
    for (char& c : line)
        if (c == '\t') c = ' ';
    return line;
}

}  // namespace mvx::plat
