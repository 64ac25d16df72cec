// The counts after a conversion and the statistics of an IGES file:
// entities by type and subordinate entity switch, the other types, and
// the entities by level.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace mvx {

constexpr int32_t kIgLevelSlots = 300;
constexpr int32_t kIgFirstType = 100;
constexpr int32_t kIgLastType = 144;
constexpr int32_t kIgTypes = kIgLastType - kIgFirstType + 1;
constexpr int32_t kIgMaxType = 600;

struct IgLevelSlot {
    int32_t level = -1;  // -1: free
    int32_t entities = 0;
    std::array<int32_t, kIgTypes> per_type{};
};

struct IgStatsState {
    // Types 100 to 144: counts for subordinate entity switch 0 to 3, then
    // the total.
    std::array<std::array<int32_t, 5>, kIgTypes> by_switch{};
    std::array<int32_t, kIgMaxType + 1> others{};  // types 1 to 600 outside 100 to 144
    std::array<IgLevelSlot, kIgLevelSlots> slots{};
    int32_t levels_used = 0;
};
IgStatsState& igstats();
void reset_igstats();
// What the dialogue clears for each conversion: the counts by type.
void ig_clear_statistics();

// One line: four blanks, the label, the converted count in 5 columns,
// " /", the found count in 5 columns, " ***" when fewer were converted.
void ig_print_count_line(const std::string& label, const int32_t& converted, const int32_t& found);
// The count lines of the conversion and the pointer to the report file
// (interactive mode only); REPORT_OPEN: the report file was made.
void ig_print_counts(bool report_open);

void lstats();
void ig_print_statistics();

// No caller: the header entry (kind 200) of the surface data file.
void ig_write_header_record();
// No caller: ascending order by exchanges.
void ig_sort_integers(std::span<int32_t> values, const int32_t& n);
// No caller: the Global section read again when FLAG is not 0.
void ig_reread_global(const int32_t& flag);

}  // namespace mvx
