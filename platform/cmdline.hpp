// The words of the command line. The main program hands its arguments over
// once; the modules read them here, and tests set their own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mvx::plat {

// argv[1] .. argv[argc - 1] become the words.
void set_command_line(int argc, const char* const* argv);
void set_command_words(std::vector<std::string> words);
// The words after the program name.
const std::vector<std::string>& command_words();

// What a program says of itself on its command line.
struct ProgramUsage {
    std::string_view name;   // the program's name, as the usage error names it
    std::string_view text;   // the usage text, each line ended by '\n'
    std::string version;     // the identification line, without its end
};

// Exit status of a usage error.
inline constexpr int kUsageError = 2;

// The first thing a main program calls, before anything is read or
// written. `--help` alone prints the usage text on standard output and
// `--version` alone the identification line, each ending the process with
// status 0. A program without words of its own (WORDS false) refuses any
// other word; one with words of its own refuses the words that look like
// options ("--" first), and any word beside `--help` or `--version`. A
// refusal names the word and prints the usage text on standard error, and
// ends the process with kUsageError. Otherwise the words are handed over
// as by set_command_line and the call returns.
void take_command_line(int argc, const char* const* argv, const ProgramUsage& usage, bool words);

// The identification line of an identification text: without its "@(#)"
// mark, each tab a blank, trailing blanks and double quotes left out.
std::string identification_line(std::string_view identification);

}  // namespace mvx::plat
