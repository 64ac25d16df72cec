// The statistics of an NC file and the header and trailer templates are
// written by their own modules; until these are part of the program an NC
// file carries none of their lines.
#include "ncpost/ncfiles.hpp"

namespace mvx::ncpost {

void write_statistics(int32_t&) {}
void header_template(int32_t&) {}
void trailer_template(int32_t&) {}

}  // namespace mvx::ncpost
