#include "report/gencond.hpp"

namespace mvx::report {

// IF, DO and SWITCH come with their commands; until then no line is
// skipped.
int skip_command(int) { return 0; }

}  // namespace mvx::report
