#include "ncpost/wrtpnt.hpp"

#include "ncpost/ncblock.hpp"
#include "ncpost/ncfiles.hpp"
#include "ncpost/ppstate.hpp"
#include "ncpost/substitute.hpp"

namespace mvx::ncpost {

namespace {

// The point a re-approach after a split starts from: the point of the
// call when it begins a pass or is a rapid move, else the last point the
// file received.
void save_point(float x, float y, float z, int32_t feed, int32_t new_pass) {
    PpRun& run = pprun();
    if (new_pass || feed >= ppmach().rapid_threshold) {
        run.saved_point = {x, y, z};
        return;
    }
    float lx = 0, ly = 0, lz = 0;
    last_input_point(lx, ly, lz);
    run.saved_point = {lx, ly, lz};
}

}  // namespace

void partial_split_restart(int32_t& block, ctext text) {
    write_numbered_text(block, text);
    reset_last_point();
    write_tool_line(block);
}

void pending_event_text() {
    NumBloc& nb = numbloc();
    const PpPoint& p = pppoint();
    nb.event_text = fchar<20>();
    for (size_t k = 0; k < 3; ++k)
        if (p.event_pending[k]) nb.event_text = fchar<20>(substituted(ppmach().event_texts[k]));
}

void engage_text(int32_t& block) { write_numbered_text(block, ppadd().engagement_line); }

void wrtpnt(float x, float y, float z, int32_t feed, int32_t new_pass, int32_t engagement, int32_t end,
            int32_t& block) {
    const PpMach& m = ppmach();
    const PpAdd& a = ppadd();
    PpRun& run = pprun();
    PpTec& t = pptec();
    NumBloc& nb = numbloc();
    PpStats& st = ppstats();
    PpPoint& pt = pppoint();
    run.current_point = {x, y, z};
    const bool rapid = feed >= m.rapid_threshold;

    // 1. A split due, by block number, size, length or time, or event.
    bool due = false;
    if (m.block_split_mode == 1 && block >= m.block_split_max)
        due = true;
    else if (m.size_split_mode == 1 && nb.char_count >= m.size_split_max)
        due = true;
    else if (m.lt_split_mode == 1 && st.split_accumulator > m.lt_split_limit)
        due = true;
    else if (m.event_split == 1 && pt.split_pending)
        due = true;
    if (due) {
        if (m.debug && run.split_attempts == 0) debug_marker("couprq!!");
        ++run.split_attempts;
    } else {
        run.split_attempts = 0;
    }

    // 2. A good place to split, or a split that can wait no longer.
    const bool good = new_pass || rapid || engagement || run.split_attempts >= a.split_attempt_limit;
    bool forced = false;
    if (!good) {
        forced = (m.size_split_mode == 1 && nb.char_count >= static_cast<int64_t>(m.size_split_max) + m.size_split_margin) ||
                 (m.lt_split_mode != 0 && st.split_accumulator > static_cast<double>(m.lt_split_limit) + a.lt_split_margin) ||
                 (m.block_split_mode == 1 && block >= m.block_split_max + m.block_split_margin);
    }
    if (good || forced) run.split_attempts = 0;

    // 3. The split: the file is closed.
    bool split = false;
    if ((due && (good || forced)) || end) {
        if (run.file_open) {
            save_point(x, y, z, feed, new_pass);
            fmfich(block, end);
            ++nb.split_counter;
            run.file_open = 0;
            split = true;
        }
    }

    // 4. A partial split by length on its way.
    const bool over_limit = m.lt_split_mode == 2 && st.split_accumulator > m.lt_split_limit;
    if (over_limit) {
        ++run.split_attempts;
        save_point(x, y, z, feed, new_pass);
    }

    // 5. The end call writes nothing more.
    if (end) return;

    bool reapproach = new_pass != 0;
    if (run.file_open) {
        // 6. Retract, partial split, event text.
        const bool by_length = over_limit && (good || forced);
        const bool by_event = m.event_split == 2 && pt.split_pending;
        if (new_pass || by_length || by_event) {
            debug_marker("wrtpnt-degage");
            float lx = 0, ly = 0, lz = 0;
            last_input_point(lx, ly, lz);
            if (lz < t.safety_height) write_block(block, lx, ly, t.safety_height, t.feed25);
        }
        if (by_length || by_event) {
            // The re-approach goes back over the last point cut, wherever
            // an earlier split left the saved point.
            if (!by_length) save_point(x, y, z, feed, new_pass);
            ++nb.partial_counter;
            ++nb.set_counter;
            if (nb.set_counter > nb.set_last) nb.set_counter = nb.set_first + 1;
            ++nb.split_counter;
            st.split_accumulator = 0;
            partial_split_restart(block, by_length ? ctext(m.lt_split_text) : ctext(m.event_split_text));
            reapproach = t.safety_height > z;
            split = true;
        }
        pending_event_text();
    } else {
        // 7. A new file, its beginning and first point.
        ovfich(block, x, y);
        run.file_open = 1;
        reapproach = t.safety_height > z;
    }

    // 8. The re-approach.
    if (reapproach) {
        float rx = x, ry = y, rz = z;
        bool descent = false;
        if (split && !new_pass) {
            debug_marker("wrtpnt-ap-dern");
            rx = run.saved_point[0], ry = run.saved_point[1], rz = run.saved_point[2];
            descent = t.safety_height > rz;
        } else {
            debug_marker("wrtpnt-ap-prch");
            descent = feed == t.feed23;
        }
        write_block(block, rx, ry, t.safety_height, t.feed25);
        if (descent) {
            debug_marker("wrtpnt-engag2");
            write_block(block, rx, ry, rz + t.approach, t.feed25);
        }
        if (!rapid) {
            debug_marker("wrtpnt-engag3");
            write_block(block, rx, ry, rz, t.feed24);
        }
    }

    // 9. The engagement text, 10. the point's block.
    if (pt.engagement_text) {
        pt.engagement_text = 0;
        engage_text(block);
    }
    write_block(block, x, y, z, feed);
}

}  // namespace mvx::ncpost
