// Bounding boxes of the part from its surface database (workzone/
// basesurf.hpp), in the computation frame (frame 3 of the frame table):
// each point or stored box is taken there from the frame it is given in
// (frame 1, the part's base frame, for the database). A box is six reals,
// xmin, xmax, ymin, ymax, zmin, zmax. The caller defines frame 3 first;
// while it is not loaded, points enter as they are.
//
// A counted entity is one whose state (field 3) is 1. The selector P = 1
// leaves out the counted entities whose field 6 is 3; any other P keeps
// them. Points with x or z of 90000 or more are passed over.
//
// Numerical form: every argument by reference.
#pragma once

#include <cstdint>

namespace mvx {

// The box of the display and face points of every counted entity. When
// record 1 cannot be read, BOX receives the running box as it stands (six
// zeros in a process that computed no box). The database and its side
// files are closed afterwards.
void part_box(const int32_t& p, float* box);
// The box of the stored boxes of the counted entities that have a display
// list; stored boxes whose xmin exceeds 90000 in magnitude are passed
// over. Without a readable database, (999999, -999999, ...). basepart.bas
// and basedim.bas are closed afterwards.
void surfaces_box(const int32_t& p, float* box);
// The box of the display and face points of entity N.
void entity_box(const int32_t& n, float* box);
// The smallest and largest field 7 of the counted entities with field 6
// not 3 and a display list; 99999 and -99999 when there is none.
void surfaces_zrange(float& zmin, float& zmax);
// The running box grows by the display points, or the face points, of
// entity N taken from frame K.
void visu_points_box(const int32_t& n, const int32_t& k);
void face_grid_box(const int32_t& n, const int32_t& k);

// The running box of the process: zeros at start; reset to minima of
// 9999999 and maxima of -9999999; grown by a point; copied out.
void box_reset();
void box_grow(const float& x, const float& y, const float& z);
void box_copy(float* box);

// Back to the state at process start (tests).
void reset_partbox();

}  // namespace mvx
