/*
 * Counts the entities of the input file and prints the tables, and also prints the converted and
 * found totals left by the passes. lstats fills the shared statistics state from the directory
 * entries, and ig_print_statistics only reads it, so lstats must run first. The type counts add up
 * over calls until ig_clear_statistics zeroes them, while lstats resets the level slots itself.
 * Level selection is applied to the type counts while counting, but to the level table only when
 * printing.
 */
#include "iges/igstats.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "iges/igentity.hpp"
#include "iges/igfile.hpp"
#include "iges/igglobal.hpp"
#include "iges/igparam.hpp"
#include "iges/igrun.hpp"
#include "iges/igsurf.hpp"
#include "iges/igvector.hpp"
#include "platform/os.hpp"
#include "support/charfuns.hpp"

namespace mvx {

namespace {

std::string text_of(int32_t n) {
    fchar<80> t;
    return std::string(ig_text(n, t));
}

// An integer right-justified in WIDTH columns (wider when it needs more).
std::string col(int64_t v, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%*lld", width, static_cast<long long>(v));
    return b;
}

void blank_line() { ig_print_line(ctext("")); }

// Type 100 gives 0 and 144 gives 44. Callers check the range first, since a type below 100 would
// wrap to a huge index.
size_t type_index(int32_t type) { return static_cast<size_t>(type - kIgFirstType); }

// The used slots that hold entities, in ascending order of their levels.
std::vector<size_t> sorted_slots() {
    // Returns slot indices and leaves the slots in place, because level_slot relies on the used
    // ones being contiguous from 0.
    const IgStatsState& st = igstats();
    std::vector<size_t> order;
    for (int32_t k = 0; k < st.levels_used; ++k)
        if (st.slots[static_cast<size_t>(k)].entities > 0) order.push_back(static_cast<size_t>(k));
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size(); ++j)
            if (st.slots[order[j]].level < st.slots[order[i]].level) std::swap(order[i], order[j]);
    return order;
}

// The slot of LEVEL: the first that holds it, the first free one after
// the used ones taking it; -1 when every slot holds another level.
int32_t level_slot(int32_t level) {
    IgStatsState& st = igstats();
    // One slot past the used ones is searched, capped at the array's 300. With levels 5 and 9 in
    // slots 0 and 1, level 7 matches neither, takes slot 2 and raises levels_used to 3.
    const int32_t last = std::min(st.levels_used + 1, kIgLevelSlots);
    for (int32_t k = 0; k < last; ++k) {
        IgLevelSlot& s = st.slots[static_cast<size_t>(k)];
        if (s.level == -1 && k == st.levels_used) s.level = level;
        if (s.level == level) {
            st.levels_used = std::max(st.levels_used, k + 1);
            return k;
        }
    }
    return -1;
}

}  // namespace

IgStatsState& igstats() {
    static IgStatsState state;
    return state;
}

void reset_igstats() { igstats() = IgStatsState{}; }

// The level slots are left alone here. Skipping this call before another lstats would add the new
// type counts to the old ones.
void ig_clear_statistics() {
    IgStatsState& st = igstats();
    for (auto& t : st.by_switch) t.fill(0);
    st.others.fill(0);
}

void ig_print_count_line(const std::string& label, const int32_t& converted, const int32_t& found) {
    // With 3 converted of 5 found, the numbers read "    3 /    5 ***".
    ig_print_line("    " + label + col(converted, 5) + " /" + col(found, 5) + (converted < found ? " ***" : ""));
}

void ig_print_counts(bool report_open) {
    if (!ig_interactive()) return;
    const IgRunState& rs = igrun();
    const IgPassState& ps = igpass();
    const int32_t o = rs.option;
    if (o == 1 || o == 2 || o == 3 || o == 5) {
        size_t width = 0;
        // The width comes from these three texts alone; the label of text 193 is padded or cut to
        // it, so that the numbers line up.
        for (int32_t n : {98, 99, 100}) width = std::max(width, text_of(n).size());
        auto label = [&](int32_t n) {
            std::string t = text_of(n);
            t.resize(width, ' ');
            return t;
        };
        auto line = [&](int32_t text, IgCategory c) { ig_print_count_line(label(text), ps.converted[c], ps.found[c]); };
        if (o == 1 || o == 5) {
            line(98, kIgTrimmed);
            line(99, kIgUntrimmed);
        }
        if (o == 2 || o == 5) line(100, kIgCurves);
        if (o == 3 || o == 5) line(193, kIgPoints);
        // Shown only when orphans were not asked for. The converted count is a fixed 0, so the
        // line always ends in " ***".
        if (ps.orphans > 0 && !rs.orphan) ig_print_count_line("Orphan surfaces", 0, ps.orphans);
        blank_line();
    }
    if (ps.errors > 0 && report_open) {
        ig_print_line(" *** " + text_of(97) + " mvxigspt.dat.");
        blank_line();
    }
}

void lstats() {
    IgStatsState& st = igstats();
    for (auto& s : st.slots) s = IgLevelSlot{};
    st.levels_used = 0;
    const int32_t count = igfile().count[kSectD];
    for (int32_t n = 1; n <= count && n > 0; n += 2) {
        // A stop signal ends the run between two entries.
        plat::stop_if_signalled();
        IgDirEntry de{};
        std::array<int32_t, 4> parts{};
        ig_read_de(n, de);
        ig_split_status(de, parts);
        const int32_t type = de[0];
        const int32_t level = de[4];
        if (type >= kIgFirstType && type <= kIgLastType) {
            const size_t t = type_index(type);
            // The slot is filled before the level filter, so levels that are not selected take up
            // slots too.
            const int32_t k = level_slot(level);
            if (k >= 0) {
                IgLevelSlot& s = st.slots[static_cast<size_t>(k)];
                ++s.entities;
                // The per-type count of a slot supplies one cell of the level table.
                ++s.per_type[t];
            } else if (igrun().extended) {
                ig_print_line("E " + std::to_string(type) + " D " + std::to_string(n) + " lev= " + std::to_string(level));
            }
            if (!ig_level_selected(level)) continue;
            // The total is raised before the switch is checked. An entry with a switch outside 0
            // to 3 is in the total but in none of the four columns, which can then sum to less.
            ++st.by_switch[t][4];
            const int32_t sw = parts[1];
            if (sw >= 0 && sw <= 3) {
                ++st.by_switch[t][static_cast<size_t>(sw)];
            } else {
                ig_print_line("*** DE rec " + std::to_string(n) + ": SES= " + std::to_string(sw));
            }
        } else if (type >= 1 && type <= kIgMaxType) {
            // Types outside 100 to 144 are counted whatever their level, and they take no level
            // slot.
            ++st.others[static_cast<size_t>(type)];
        } else {
            ig_print_line("lstats - Unknown type: " + std::to_string(type) + " at D rec= " + std::to_string(n));
        }
    }
}

void ig_print_statistics() {
    const IgStatsState& st = igstats();
    blank_line();
    const std::vector<size_t> order = sorted_slots();
    ig_print_title(93);
    ig_print_line("                                             --Dependant---");
    ig_print_line("                                    Indep    Phys Logc  P+L  Total");
    std::vector<int32_t> present;
    for (int32_t type = kIgFirstType; type <= kIgLastType; ++type) {
        const auto& c = st.by_switch[type_index(type)];
        if (c[4] == 0) continue;
        // This list also fixes the columns of the level table below, so a type seen only on
        // unselected levels gets neither a row nor a column.
        present.push_back(type);
        ig_print_line(" " + col(type, 3) + " " + std::string(ig_type_name(type).view()) + col(c[0], 5) + "   " + col(c[1], 5) +
                      col(c[2], 5) + col(c[3], 5) + col(c[4], 7));
    }
    blank_line();
    ig_print_title(94);
    for (int32_t type = 1; type <= kIgMaxType; ++type) {
        const int32_t c = st.others[static_cast<size_t>(type)];
        if (c != 0) ig_print_line(col(type, 12) + col(c, 12));
    }
    blank_line();
    // The seven characters match the row start, a level in 5 columns and " |". Every type then
    // takes 4 columns: with types 110 and 126, level 12 holding three 110s gives "   12 |   3
    // .".
    std::string heading = "Level |";
    for (int32_t type : present) heading += col(type, 4);
    ig_print_line(heading);
    ig_print_line(std::string(heading.size(), '-'));
    for (size_t k : order) {
        const IgLevelSlot& s = st.slots[k];
        if (!ig_level_selected(s.level)) continue;
        std::string line = col(s.level, 5) + " |";
        for (int32_t type : present) {
            const int32_t c = s.per_type[type_index(type)];
            line += c == 0 ? "   ." : col(c, 4);
        }
        ig_print_line(line);
    }
    blank_line();
}

void ig_write_header_record() {
    const IgRunState& rs = igrun();
    if (rs.option != 1) return;
    // A comment is held until the next record is written and goes out with it, so each
    // ig_set_comment must stand just before its record.
    ig_set_comment("Header info");
    wrtsep(2, 2, 200, 0.0f);
    ig_set_comment("Input file format, 1=IGES");
    wrti1(1);
    ig_set_comment("Number of lines following");
    // This 2 announces the two wrtchn lines that follow and must change with them.
    wrti1(2);
    wrtchn(ctext(text_of(87) + " V2.105"));
    wrtchn(ctext(rs.input_name + " --> " + rs.output_name));
}

void ig_sort_integers(std::span<int32_t> values, const int32_t& n) {
    // Clamps n to the span: -3 sorts nothing, and 10 on four values sorts four.
    const size_t count = std::min(values.size(), static_cast<size_t>(std::max(n, 0)));
    for (size_t i = 0; i < count; ++i)
        for (size_t j = i + 1; j < count; ++j)
            if (values[j] < values[i]) std::swap(values[i], values[j]);
}

void ig_reread_global(const int32_t& flag) {
    if (flag != 0) ig_read_global_section();
}

}  // namespace mvx
