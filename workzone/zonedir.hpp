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

// MVXZONE of the process environment (not of the configuration table),
// else ".".
std::string zone_environment_dir();

// A directory setting: an override of at most 129 characters and the flag
// that says whether it is set. The numbered information files have one of
// their own.
class DirectoryOverride {
public:
    // Sets the override (its first 129 characters); returns the length
    // kept.
    int32_t set(std::string_view dir);
    // The override when set, else the zone of the environment.
    std::string get() const { return set_ ? text_ : zone_environment_dir(); }
    // Clears the flag and loads the zone of the environment into the
    // text, which get ignores until the next set. Returns the text's
    // length.
    int32_t reset();
    bool is_set() const { return set_; }
    const std::string& text() const { return text_; }
    // No override, empty text.
    void clear() { *this = DirectoryOverride{}; }

private:
    std::string text_;
    bool set_ = false;
};

// The journals' and zone.inf's setting.
int32_t zone_dir_set(std::string_view dir);
std::string zone_dir_get();
int32_t zone_dir_reset();
// 1 when the override is set, else 0.
int32_t zone_dir_is_set();

// No override, empty text (tests).
void reset_zonedir();

}  // namespace mvx
