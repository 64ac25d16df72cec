/*
 * Turns the raw records of the point file into positions with a feed, in two layers.
 * open_point_file has to run first, as it sets the line count and the sentinels that later calls
 * compare with. next_point then pulls records through read_point, which corrects and filters them
 * against the last accepted position, and folds markers into flags until a real position comes.
 * The safety height is shared through pptec() and only rises here, so a point's result depends on
 * those read before it.
 */
#include "ncpost/points.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "ncpost/ppmsg.hpp"
#include "ncpost/ppstate.hpp"
#include "platform/os.hpp"
#include "support/fixedtext.hpp"
#include "support/status.hpp"
#include "support/tpfname.hpp"
#include "workzone/outilres.hpp"

namespace mvx::ncpost {

namespace {

// Coordinates above this carry no position.
constexpr float kMarker = 90000.0f;
// A previous x above this is the sentinel: no position read yet.
constexpr float kNoPositionYet = 1234567.0f;
// A previous feed above this means no point handed out yet.
constexpr double kNoFeedYet = 900000.0;

constexpr int32_t kSplitEvent = -1004;
constexpr int32_t kPassBreak = -1005;
// The event texts run downward from -1006 to -1008, so kEventText1 - mapped is their index 0 to 2:
// code 99996 maps to -1007 and sets flag 1.
constexpr int32_t kEventText1 = -1006;
constexpr int32_t kEventText3 = -1008;

void to_sentinel(PpPoint& p) {
    p.previous = {kNoPreviousXY, kNoPreviousXY, kNoPreviousZ};
    p.previous_code = kNoPreviousCode;
}

// The code of a record as a feed or an event.
int32_t map_code(int32_t code) {
    const PpTec& t = pptec();
    // Not const, because the #70 choice holds only until the first -1002 or -1003, which clears it
    // in the shared record; from then on -1001 gives feed 25. Records must therefore be mapped
    // once each, in file order.
    PpAdd& a = ppadd();
    switch (code) {
    case -1001:
        if (a.has(70) && a.code1001_feed == 1) return t.feed24;
        if (a.has(70) && a.code1001_feed == 2) return t.feed23;
        return t.feed25;
    case -1002: a.code1001_feed = 0; return t.feed24;
    case -1003: a.code1001_feed = 0; return t.feed23;
    case 9998: return kSplitEvent;
    case 9999: return kPassBreak;
    case 99995: return -1006;
    case 99996: return -1007;
    case 99997: return -1008;
    default: return code;
    }
}

}  // namespace

void open_point_file(int32_t n) {
    PpPoint& p = pppoint();
    p.path = toolpath_file_name(n, ".res");
    int32_t flag = 0;
    float header = 0.0f;
    ResOpenFault fault = ResOpenFault::none;
    open_res_file(p.unit, ctext(p.path), flag, header, fault);
    if (flag == -1) {
        // A file that is there but does not read says why; a missing one
        // needs no more than its name.
        if (fault == ResOpenFault::empty || fault == ResOpenFault::bad_header)
            plat::console_err("\"" + p.path + "\": " + res_open_fault_text(fault) + ".\n");
        report_open_error(p.path, 1);
    }
    p.open = 1;
    p.line = 1;
    to_sentinel(p);
    p.previous_feed = 1000000.0;
    PpRun& run = pprun();
    run.point_xy_order = flag;
    run.point_counter = 1;
    run.point_source = p.path;
    run.point_where = "line";
    run.point_line = 1;
}

void read_point(int32_t xy_order, float& x, float& y, float& z, int32_t& code, int32_t& end) {
    PpPoint& p = pppoint();
    PpTec& t = pptec();
    const PpAdd& a = ppadd();
    end = 0;
    for (;;) {
        numbloc().insertion_flag = 0;
        float rx = 0.0f, ry = 0.0f, rz = 0.0f;
        int32_t rc = 0;
        bool ended = false;
        int32_t status = 0;
        int64_t lines = 0;
        read_res_point(p.unit, rx, ry, rz, rc, ended, status, lines);
        p.line += lines;
        if (ended) {
            // Only the end of the file ends the points: a damaged line
            // would make a shorter program that looks complete.
            if (status != kEndOfFile) read_error_stop(p.path, "line", p.line);
            to_sentinel(p);
            end = 1;
            return;
        }
        PpRun& run = pprun();
        run.point_source = p.path;
        run.point_where = "line";
        run.point_line = p.line;
        // The swap comes before the scaling, so the first factor applies to x as it is handed out,
        // not as it stands in the file.
        if (xy_order != 0) std::swap(rx, ry);
        if (a.has(81) && rz < kMarker) {
            rx *= a.point_factors[0];
            ry *= a.point_factors[1];
            rz *= a.point_factors[2];
        }
        if (rc == kSplitEvent && p.previous[0] > kNoPositionYet) continue;
        if (ppmach().z_origin == 1) rz -= t.corner_radius;
        // An insertion record leaves before the height test and the filters and is not kept as
        // previous, so the next record is compared with the position before it.
        if (t.insertion_group > 0 && rc == -1003) {
            numbloc().insertion_flag = 1;
            x = rx, y = ry, z = rz, code = rc;
            return;
        }
        // A z of kMarker or more gives no height: the record goes out at the safety height and is
        // not kept as previous. A lower z above the safety height raises it for later points: with
        // 50 set, z 60 makes it 60.
        if (rz > t.safety_height) {
            if (rz >= kMarker) {
                x = rx, y = ry, z = t.safety_height, code = rc;
                return;
            }
            t.safety_height = rz;
        }
        if (a.has(65)) {
            const float tol = a.filter_tolerance;
            if (a.filter_mode == 0) {
                // The distance is the sum over the axes from the last accepted position, not from
                // the last dropped one, so small steps add up. With tolerance 0.01, x steps of
                // 0.004 give 0.004 and 0.008, both dropped, then 0.012, which is kept. A change of
                // code also keeps the record.
                const float d = std::fabs(rx - p.previous[0]) + std::fabs(ry - p.previous[1]) +
                                std::fabs(rz - p.previous[2]);
                if (d < tol && rc == p.previous_code) continue;
            } else {
                if (std::fabs(rx - p.previous[0]) < tol) rx = p.previous[0];
                if (std::fabs(ry - p.previous[1]) < tol) ry = p.previous[1];
                if (std::fabs(rz - p.previous[2]) < tol) rz = p.previous[2];
            }
        }
        if (infoption().option[7] == 1 && rc == -1001) {
            // Only a straight descent keeps its z; a move with more than 0.001 of side travel, or
            // one that does not go down, is lifted to the safety height.
            const float side = std::fabs(rx - p.previous[0]) + std::fabs(ry - p.previous[1]);
            if (side > 0.001f || !(rz < p.previous[2])) rz = t.safety_height;
        }
        p.previous = {rx, ry, rz};
        p.previous_code = rc;
        x = rx, y = ry, z = rz, code = rc;
        return;
    }
}

void next_point(float& x, float& y, float& z, int32_t& feed, int32_t& new_pass, int32_t& engagement,
                int32_t& end) {
    PpPoint& p = pppoint();
    PpTec& t = pptec();
    new_pass = 0;
    engagement = 0;
    p.split_pending = 0;
    p.event_pending = {0, 0, 0};
    for (;;) {
        int32_t code = 0;
        read_point(pprun().point_xy_order, x, y, z, code, end);
        if (end) {
            new_pass = 0;
            engagement = 0;
            p.split_pending = 0;
            p.event_pending = {0, 0, 0};
            return;
        }
        const int32_t mapped = map_code(code);
        ++pprun().point_counter;
        if (mapped == kSplitEvent) {
            if (ppmach().event_split == 0) continue;
            p.split_pending = 1;
        }
        if (std::fabs(x) > kMarker || std::fabs(y) > kMarker) {
            if (mapped >= kEventText3 && mapped <= kEventText1) {
                if (ppmach().event_text_mode != 0) p.event_pending[static_cast<size_t>(kEventText1 - mapped)] = 1;
            } else {
                new_pass = 1;
            }
            continue;
        }
        // Matters for insertion records, which leave read_point before its own height test.
        if (z > t.safety_height) {
            if (z >= kMarker)
                z = t.safety_height;
            else
                t.safety_height = z;
        }
        // Going from feed 23 to 24 or 25 is an engagement and makes the #46 text due; the first
        // position of the file is an engagement without that text.
        if (p.previous_feed == t.feed23 && (mapped == t.feed24 || mapped == t.feed25)) {
            engagement = 1;
            p.engagement_text = 1;
        } else if (p.previous_feed > kNoFeedYet) {
            engagement = 1;
        }
        numbloc().engagement = engagement;
        p.previous_feed = mapped;
        feed = mapped;
        return;
    }
}

}  // namespace mvx::ncpost
