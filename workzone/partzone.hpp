// The part-settings line of zone.inf (numeric key 32) as the part database
// reads and writes it: an 80-character text of five integers in "(5i10)".
// The one place where the part database meets the zone information file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace mvx {

inline constexpr int32_t kPartSettingsKey = 32;
inline constexpr int32_t kPartSettingsLength = 80;

// The text of the first zone record with key 32 into `text` (without its
// trailing blanks); its record number (> 0), or a negative status code
// when there is none.
int32_t read_zone_part_settings(std::string& text);
// Rewrites record `position` (> 0) with `text`, or appends it (0).
void write_zone_part_settings(int32_t position, const std::string& text);

// Replaces the two operations above (tests; empty functions put the
// zone information file back).
void set_zone_part_settings_access(std::function<int32_t(std::string&)> read,
                                   std::function<void(int32_t, const std::string&)> write);

}  // namespace mvx
