// The demonstration work zone of the IGES translator, written with the
// work-zone writers: a small hand-built IGES file part.igs (a bilinear
// rational B-spline surface, a B-spline curve, a line and a point on
// levels 1 to 3, in millimetres) and a zone.inf holding two surface jobs,
// one done and one pending that converts part.igs into part.mvx (names
// relative to the zone, where the translator runs).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace mvx {

// Writes the zone into ZONE (an existing directory), setting MVXZONE to
// it; an older zone.inf is replaced. false when a file cannot be written.
bool make_iges_zone(const std::string& zone);
// The hand-built IGES file, as written.
std::string iges_demo_file();
// The live surface jobs of the zone.inf of MVXZONE: number and text.
std::vector<std::pair<int, std::string>> iges_zone_jobs();

}  // namespace mvx
