// What the run needs of the variable table.
#pragma once

#include <string>

namespace mvx::report {

// Creates the built-in variables of a run (once while no zone is held).
void InitSystemVariables();
// Empties the variable table at the end of a run.
void ClearUserVariables();
// The first string of FILE_TYPE when it is a char value; false otherwise.
bool file_type_text(std::string& out);

}  // namespace mvx::report
