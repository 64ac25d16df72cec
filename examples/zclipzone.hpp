// The demonstration work zone of the height-limit clipper, written with
// the work-zone writers: the current tool path's parameters
// ($TMP/outil.par: tool path 7, limit 3.5 above the part), its point file
// $MVXZONE/outil7.res (a pass over the part that rises above the limit,
// with a marker while it is above and a point just under the limit) and a
// part database of one counted entity whose top is at z = 10
// (basepart.bas, basevisu.bas, baseface.bas).
#pragma once

#include <string>

namespace mvx {

// Writes the zone into ZONE and the parameter file into TMP (both
// existing directories), setting MVXZONE and MVXTMPDIR to them. false
// when a file cannot be written.
bool make_zclip_zone(const std::string& zone, const std::string& tmp);

}  // namespace mvx
