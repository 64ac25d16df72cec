// The header and trailer templates are written by their own module; until
// it is part of the program an NC file carries none of their lines.
#include "ncpost/ncfiles.hpp"

namespace mvx::ncpost {

void header_template(int32_t&) {}
void trailer_template(int32_t&) {}

}  // namespace mvx::ncpost
