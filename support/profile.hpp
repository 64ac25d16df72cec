// The program profile: which of the four programs this process is. Some
// shared modules behave a little differently in one program (which bytes
// count as blanks, what a bare '+' value becomes, some message texts);
// each main program sets its profile before its first call and the shared
// code asks here. Tests set it and put it back with reset_profile.
#pragma once

namespace mvx {

enum class Program { ncpost, igesin, zclip, curvetrack };

void set_program_profile(Program program);
Program program_profile();
void reset_profile();  // back to ncpost

// Characters 128 to 255 count as blanks when names, values and lines are
// trimmed (curvetrack's build of the shared modules).
inline bool high_chars_are_blanks() { return program_profile() == Program::curvetrack; }

}  // namespace mvx
