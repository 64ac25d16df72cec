// The height-limit clipper: cuts the current tool path at a limit height
// in the machine frame and writes the clipped points as $TMP/outil.res.
//
// The limit is P(18) + P(3) + P(20) of $TMP/outil.par plus the top of the
// part's box in the machine frame. The path's points (outil<n>.res, in the
// tool path's frame, frame 3 once outil<n>.mul is loaded) are taken into
// the machine frame (frame 2); what lies above the limit is dropped and
// each crossing of the limit is written, taken back into the tool path's
// frame. A point whose z is above 90000 is a marker: written as read, it
// leaves the state alone.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/cmdline.hpp"
#include "workzone/litran.hpp"

namespace mvx {

// One point of the path as read (x before y, whatever the file's order).
struct ZclipPoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int32_t code = 0;
};

// z values above this are markers, not heights.
inline constexpr float kZclipMarker = 90000.0f;
// A point closer than this to the limit is taken this much higher, so
// that points on both sides of the limit always differ by more than it.
inline constexpr float kZclipNudge = 0.02f;
// The machine frame's slot.
inline constexpr int32_t kZclipMachineFrame = 2;
// Points read per batch, and the room of the batch arrays.
inline constexpr int32_t kZclipBatch = 999001;
inline constexpr int32_t kZclipRoom = 1000000;

// The state of the cut, carried from batch to batch.
struct ZclipState {
    bool started = false;  // a point that is not a marker has been seen
    bool above = false;
    float px = 0.0f, py = 0.0f, pz = 0.0f;  // the last such point, machine frame, nudged
    int32_t pc = 0;                         // the code of the last point above
};

// Clips N points in order, calling write(x, y, z, code) for every point to
// write (tool path's frame). The first point that is not a marker sets
// the state, wherever it comes: a crossing is only ever made between two
// points of the path.
template <class Write>
void clip_points(ZclipState& s, const float& zlim, const ZclipPoint* points, int32_t n, Write&& write) {
    for (int32_t i = 0; i < n; ++i) {
        const ZclipPoint& p = points[i];
        if (p.z > kZclipMarker) {
            write(p.x, p.y, p.z, p.code);
            continue;
        }
        float xt = 0.0f, yt = 0.0f, zt = 0.0f;
        to_frame_slot(p.x, p.y, p.z, xt, yt, zt, kZclipMachineFrame);
        if (std::fabs(zt - zlim) < kZclipNudge) zt = zt + kZclipNudge;
        const bool above = zt > zlim;
        if (!s.started) {
            s.started = true;
            s.above = above;
        }
        if (above != s.above) {
            // The crossing, in single precision as the points are.
            const float t = (zlim - s.pz) / (zt - s.pz);
            const float cx = s.px + t * (xt - s.px);
            const float cy = s.py + t * (yt - s.py);
            float x = 0.0f, y = 0.0f, z = 0.0f;
            from_frame_slot(cx, cy, zlim, x, y, z, kZclipMachineFrame);
            write(x, y, z, above ? p.code : s.pc);
        }
        if (!above) write(p.x, p.y, p.z, p.code);
        s.px = xt;
        s.py = yt;
        s.pz = zt;
        if (above) s.pc = p.code;
        s.above = above;
    }
}

// The program: exit status 0 at the normal end; an error stops the
// process through the error report (status 1).
int limz_main();
// What `zclip --help` and `zclip --version` print.
plat::ProgramUsage limz_usage();

}  // namespace mvx
