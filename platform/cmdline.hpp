// The words of the command line. The main program hands its arguments over
// once; the modules read them here, and tests set their own.
#pragma once

#include <string>
#include <vector>

namespace mvx::plat {

// argv[1] .. argv[argc - 1] become the words.
void set_command_line(int argc, const char* const* argv);
void set_command_words(std::vector<std::string> words);
// The words after the program name.
const std::vector<std::string>& command_words();

}  // namespace mvx::plat
