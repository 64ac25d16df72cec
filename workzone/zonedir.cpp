#include "workzone/zonedir.hpp"

#include "platform/os.hpp"

namespace mvx {

namespace {

struct ZoneDirState {
    std::string text;
    bool set = false;
};
ZoneDirState g_zonedir;

std::string environment_zone() {
    if (auto v = plat::env_get("MVXZONE")) return *v;
    return ".";
}

}  // namespace

int32_t zone_dir_set(std::string_view dir) {
    g_zonedir.text.assign(dir.substr(0, static_cast<size_t>(kZoneDirMax)));
    g_zonedir.set = true;
    return static_cast<int32_t>(g_zonedir.text.size());
}

std::string zone_dir_get() { return g_zonedir.set ? g_zonedir.text : environment_zone(); }

int32_t zone_dir_reset() {
    g_zonedir.set = false;
    g_zonedir.text = environment_zone().substr(0, static_cast<size_t>(kZoneDirMax));
    return static_cast<int32_t>(g_zonedir.text.size());
}

int32_t zone_dir_is_set() { return g_zonedir.set ? 1 : 0; }

void reset_zonedir() { g_zonedir = ZoneDirState{}; }

}  // namespace mvx
