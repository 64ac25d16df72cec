// The statistics of an NC file are written by their own module; until it
// is part of the program an NC file carries none of their lines.
#include "ncpost/ncfiles.hpp"

namespace mvx::ncpost {

void write_statistics(int32_t&) {}

}  // namespace mvx::ncpost
