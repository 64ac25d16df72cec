// The work-zone directory shared by the tool-path journals and zone.inf:
// an override that a caller sets, else MVXZONE of the process
// environment, else the current directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mvx {

// The override keeps at most this many characters.
inline constexpr int32_t kZoneDirMax = 129;

// Sets the override (its first 129 characters); returns the length kept.
int32_t zone_dir_set(std::string_view dir);
// The override when set, else MVXZONE of the process environment (not of
// the configuration table), else ".".
std::string zone_dir_get();
// Clears the override flag and loads MVXZONE (or ".") into the override
// text, which zone_dir_get ignores until the next zone_dir_set. Returns
// the text's length.
int32_t zone_dir_reset();
// 1 when the override is set, else 0.
int32_t zone_dir_is_set();

// No override, empty text (tests).
void reset_zonedir();

}  // namespace mvx
