/*
 * Four passes walk the directory section of the input file and decide which entities get
 * converted. Each pass reads an entry, filters it by type, dependence, chosen numbers and level,
 * and hands what is left to run_conversion, which counts it, runs the conversion and takes its
 * records back on failure. The counts live in the shared pass state, one pair per category, and
 * stay there after the pass for the closing report. The directory count and the run's selection
 * must be set before a pass starts.
 */
#include "iges/igpass.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "iges/igfile.hpp"
#include "iges/igparam.hpp"
#include "iges/igrun.hpp"
#include "iges/igsurf.hpp"
#include "platform/os.hpp"

namespace mvx {

namespace {

// Switch 1 is physically dependent and 3 is both physically and logically so. A merely logical
// dependence (2) counts as independent here.
bool dependent(const std::array<int32_t, 4>& parts) { return parts[1] == 1 || parts[1] == 3; }

// An empty std::function tests false, so the built-in conversions run until something is assigned
// through igconvert().
bool convert(IgConversion c, int32_t n) {
    const IgConvertEntry& entry = igconvert();
    return entry ? entry(c, n) : ig_convert_entity(c, n);
}

// An entity handed to a conversion: counted, its records rolled back when
// it fails (also when a value its file could not hold was refused).
void run_conversion(IgCategory category, IgConversion c, int32_t n, int32_t type, ctext reason) {
    IgPassState& ps = igpass();
    ++ps.found[category];
    // The mark must come before the first record of the entity, because restop backspaces to
    // exactly this point. It also clears value_refused, so a refusal seen below belongs to this
    // entity.
    ig_mark_entity_start();
    const bool ok = convert(c, n);
    // A conversion can return true although a value was refused. Output was suspended at that
    // value, so the entity is incomplete and counts as failed.
    if (ok && !igout().value_refused) {
        ++ps.converted[category];
        return;
    }
    if (igout().value_refused) {
        ig_report_not_converted("Value out of range.", type, n);
    } else {
        ig_report_not_converted(reason, type, n);
    }
    // Resumes output if a refusal suspended it, then backspaces each unit to its mark: with the
    // mark at 120 and 127 records written, seven go. Without it the next entity would follow a
    // fragment.
    restop();
    igout().value_refused = false;
}

// The title appears in interactive mode only, the blank line in both modes.
void pass_title(int32_t text) {
    ig_print_title(text);
    ig_console_line("");
}

void read_entry(int32_t n, IgDirEntry& de, std::array<int32_t, 4>& parts) {
    igpass().nesting_level = 1;
    ig_read_de(n, de);
    ig_split_status(de, parts);
}

// Only this pass's category is reset; the counts of the other categories stay as they were.
void start_pass(IgCategory category) {
    igpass().found[category] = 0;
    igpass().converted[category] = 0;
}

bool in(const std::vector<int32_t>& list, int32_t v) { return std::find(list.begin(), list.end(), v) != list.end(); }

}  // namespace

IgConvertEntry& igconvert() {
    static IgConvertEntry entry;
    return entry;
}

void trtfcs() {
    IgPassState& ps = igpass();
    const IgRunState& rs = igrun();
    pass_title(98);
    start_pass(kIgTrimmed);
    const int32_t count = igfile().count[kSectD];
    // An entry takes two D records, so n runs 1, 3, 5 and is also the entity's number in messages
    // and selections.
    for (int32_t n = 1; n <= count && n > 0; n += 2) {
        // A stop signal ends the run between two entities.
        plat::stop_if_signalled();
        ps.trimming_curve_counter = 0;
        IgDirEntry de{};
        std::array<int32_t, 4> parts{};
        read_entry(n, de, parts);
        const int32_t type = de[0];
        int32_t base = 0, base_type = 0;
        if (type == 144 || type == 143) {
            ig_base_surface_of(n, type, base, base_type);
            // Sets the nesting level back to 1 and makes n the entry read last before the
            // conversion.
            read_entry(n, de, parts);
        } else if (type == 108) {
            base = n;
            base_type = 108;
        }
        if (type != 144 && type != 108 && type != 143) continue;
        if (dependent(parts) && !rs.orphan) continue;
        // Numbers and types are matched against the base surface. A 144 on base D57 of type 128 is
        // chosen by number 57 or by type 128, but not by a type list holding only 144. A plane
        // (108) is its own base.
        const bool chosen = (ig_de_selected(n) && rs.types.empty()) || (!rs.numbers.empty() && in(rs.numbers, base)) ||
                            (!rs.types.empty() && in(rs.types, base_type));
        if (!chosen || !ig_level_selected(de[4])) continue;
        IgConversion c = IgConversion::e144;
        if (type == 143) c = IgConversion::e143;
        if (type == 108) {
            ++ps.surface_counter;
            c = IgConversion::e108;
        }
        run_conversion(kIgTrimmed, c, n, type, std::string(31, '-'));
        ig_print_line(std::string(74, '-'));
        ig_print_line(ctext(""));
    }
}

void trtsrf() {
    IgPassState& ps = igpass();
    const IgRunState& rs = igrun();
    pass_title(99);
    start_pass(kIgUntrimmed);
    ps.orphans = 0;
    const int32_t count = igfile().count[kSectD];
    for (int32_t n = 1; n <= count && n > 0; n += 2) {
        plat::stop_if_signalled();
        IgDirEntry de{};
        std::array<int32_t, 4> parts{};
        read_entry(n, de, parts);
        if (!ig_is_surface_type(de)) continue;
        const int32_t type = de[0];
        // A dependent surface that carries no mark is an orphan. It is counted before the type and
        // level filters, so the total also includes orphans that were not selected.
        bool orphan = dependent(parts) && !ig_surface_marked(n);
        if (orphan) {
            ++ps.orphans;
            if (rs.extended) ig_print_line("Orphan " + std::to_string(n));
        }
        if (ig_type_selected(type) && ig_level_selected(de[4]) && !ig_surface_marked(n)) {
            // Outside extended mode independent surfaces go; in extended mode only the chosen
            // numbers do. The orphan option lets every surface that reached this point through,
            // dependent or not.
            const bool go = (!dependent(parts) && !rs.extended) || rs.orphan || (rs.extended && ig_de_selected(n));
            if (go) {
                // Cleared before the outcome is known: a failed conversion has its own report, so
                // the orphan line below is left for surfaces that were not tried.
                orphan = false;
                run_conversion(kIgUntrimmed, IgConversion::cnvsrf, n, type, " ");
            }
        }
        if (orphan && rs.extended) ig_print_line("*** Orphan surface, D" + std::to_string(n));
    }
}

namespace {

// The curve and point passes: independent entities outside extended
// mode (not the 2-D parametric ones), or the chosen numbers in it.
void curve_like_pass(IgCategory category, int32_t title, bool (*member)(const IgDirEntry&), IgConversion c) {
    const IgRunState& rs = igrun();
    pass_title(title);
    start_pass(category);
    const int32_t count = igfile().count[kSectD];
    for (int32_t n = 1; n <= count && n > 0; n += 2) {
        plat::stop_if_signalled();
        IgDirEntry de{};
        std::array<int32_t, 4> parts{};
        read_entry(n, de, parts);
        if (!member(de) || !ig_type_selected(de[0]) || !ig_level_selected(de[4])) continue;
        // In extended mode a chosen number is enough; dependence and the use flag are not looked
        // at.
        const bool go = (!dependent(parts) && parts[2] != 5 && !rs.extended) || (rs.extended && ig_de_selected(n));
        if (!go) continue;
        // Reset for each entity, so that no setting from an earlier one carries over.
        igpass().parameter_space = false;
        run_conversion(category, c, n, de[0], " ");
    }
}

}  // namespace

void trtcrv() { curve_like_pass(kIgCurves, 100, ig_is_curve_type, IgConversion::cnvcrv); }

void trtpnt() { curve_like_pass(kIgPoints, 193, ig_is_point_type, IgConversion::cnvpnt); }

}  // namespace mvx
