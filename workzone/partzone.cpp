// The part-settings line of zone.inf.
#include "workzone/partzone.hpp"

#include <utility>

#include "support/status.hpp"

namespace mvx {

namespace {

struct PartZoneAccess {
    std::function<int32_t(std::string&)> read;
    std::function<void(int32_t, const std::string&)> write;
};

// Both functions start empty, so the read and write below must each test theirs before calling it.
PartZoneAccess g_access;

}  // namespace

int32_t read_zone_part_settings(std::string& text) {
    text.clear();
    // The text is already cleared here, so with no reader set the caller gets an empty string and
    // the end-of-file status.
    if (g_access.read) return g_access.read(text);
    return kEndOfFile;
}

void write_zone_part_settings(int32_t position, const std::string& text) {
    // With no writer set the text is dropped, and the caller gets no status.
    if (g_access.write) g_access.write(position, text);
}

void set_zone_part_settings_access(std::function<int32_t(std::string&)> read,
                                   std::function<void(int32_t, const std::string&)> write) {
    // Both are replaced together; passing an empty function returns that side to its unset
    // behaviour.
    g_access.read = std::move(read);
    g_access.write = std::move(write);
}

}  // namespace mvx
