// Frame definitions whose file names go through the file search: "CAD"
// and "CAO" define the identity (named "CAD"), "MACHINE" the machine
// frame, any other name is resolved as a file name first.
#pragma once

namespace mvx {

// setrepere / setreperescale of the resolved name; a resolution that does
// not give 0 returns its status and leaves the frame as it was.
int repenv_define(int k, const char* name);
int repenv_define_scaled(int k, double x, const char* name);

}  // namespace mvx
