/*
 * One directory setting is shared by the free functions, which forward to a single object; while
 * no override is set, the environment is asked again at each lookup.
 */
#include "workzone/zonedir.hpp"

#include "platform/os.hpp"

namespace mvx {

namespace {

DirectoryOverride g_zonedir;

}  // namespace

std::string zone_environment_dir() {
    if (auto v = plat::env_get("MVXZONE")) return *v;
    return ".";
}

int32_t DirectoryOverride::set(std::string_view dir) {
    text_.assign(dir.substr(0, static_cast<size_t>(kZoneDirMax)));
    // Set even for an empty `dir`, which then hides the environment's value.
    set_ = true;
    return static_cast<int32_t>(text_.size());
}

int32_t DirectoryOverride::reset() {
    set_ = false;
    text_ = zone_environment_dir().substr(0, static_cast<size_t>(kZoneDirMax));
    return static_cast<int32_t>(text_.size());
}

int32_t zone_dir_set(std::string_view dir) { return g_zonedir.set(dir); }

std::string zone_dir_get() { return g_zonedir.get(); }

int32_t zone_dir_reset() { return g_zonedir.reset(); }

int32_t zone_dir_is_set() { return g_zonedir.is_set() ? 1 : 0; }

void reset_zonedir() { g_zonedir.clear(); }

}  // namespace mvx
