// The tool path's point file outil<n>.res, read once from front to back:
// its header, then one record at a time, scaled, filtered and corrected,
// its codes turned into feeds and events. The reading's own state is
// pppoint(); the safety height it raises is pptec()'s.
#pragma once

#include <cstdint>

namespace mvx::ncpost {

// Opens the point file of tool path N on its unit and reads its header
// (the XY-order flag into pprun()); the point counter starts at 1. Stops
// the run naming the file when it cannot be opened or its header read.
void open_point_file(int32_t n);

// One accepted record of the open point file: x, y (swapped by XY_ORDER),
// z and the code as they stand after the factors of #81, the Z-origin
// shift, the safety height and the filters; END 1 at the end of the file.
// A line that does not hold three reals and an integer stops the run
// naming the file and the line.
void read_point(int32_t xy_order, float& x, float& y, float& z, int32_t& code, int32_t& end);

// The next position with its feed: markers before it give the new-pass
// flag and the pending events; ENGAGEMENT 1 when the tool goes back into
// the material. END 1 at the end of the file.
void next_point(float& x, float& y, float& z, int32_t& feed, int32_t& new_pass, int32_t& engagement,
                int32_t& end);

}  // namespace mvx::ncpost
