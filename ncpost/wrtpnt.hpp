// The point writer of the run: opens an NC file at its first call, writes
// each point's block, and closes the file at the call with the end flag.
#pragma once

#include <cstdint>

namespace mvx::ncpost {

// Writes the point X, Y, Z (tool-path coordinates) with FEED; with END the
// open NC file is closed and nothing is written.
void wrtpnt(float x, float y, float z, int32_t feed, int32_t new_pass, int32_t engagement, int32_t end,
            int32_t& block);

}  // namespace mvx::ncpost
