/*
 * Answers what a tool path type is called, which string key it has and whether it is accessible,
 * from configuration sections named by the type number. Open first calls Reset, which makes the
 * object usable only if the string table has loaded a file, and then loads the configuration.
 * Lookups test that flag before they read a section.
 */
#include "tpvars/tpftypes.hpp"

#include "support/environ.hpp"
#include "tpvars/strtable.hpp"

namespace mvx::tpvars {

namespace {

// The configuration is built as the process starts: the string table has
// loaded nothing yet, so it is not usable until a file is opened.
ToolpathTypeConfig& instance() {
    static ToolpathTypeConfig config;
    return config;
}

std::string value_of(int32_t type, const char* key) {
    const char* v = getcfg(std::to_string(type).c_str(), key);
    // A missing entry becomes empty text, so callers need no null test.
    return v ? v : "";
}

}  // namespace

ToolpathTypeConfig& toolpath_types() { return instance(); }

int ToolpathTypeConfig::Reset() {
    name_.clear();
    if (string_table().flags() & StringTable::kLoaded) {
        flags_ = kUsable;
        return 1;
    }
    return 0;
}

int ToolpathTypeConfig::Open(const char* name) {
    if (name && name_ == name) return 0;
    if (Reset() != 1) return 23;
    if (loadcfg(name, "?CFG") != 0) return 23;
    flags_ |= kLoaded | kLoadedToo;
    return 0;
}

std::string ToolpathTypeConfig::CommandName(int32_t type) const {
    if (!(flags_ & kUsable)) return {};
    return value_of(type, "Command Name");
}

std::string ToolpathTypeConfig::StringKey(int32_t type, int32_t subkind) const {
    if (!(flags_ & kUsable)) return {};
    // Other sub-kinds fall through to the section lookup: 305 with sub-kind 3 reads "String Key"
    // from section 305.
    if (type == 204) {
        if (subkind == 1) return "EBC_BLOCK";
        if (subkind == 2) return "EBC_CASTING";
        if (subkind == 3) return "EBC_REMACHINE";
    }
    if (type == 305) {
        if (subkind == 1) return "FPC_2D";
        if (subkind == 2) return "FPC_3D";
    }
    return value_of(type, "String Key");
}

std::string ToolpathTypeConfig::TypeName(int32_t type, int32_t subkind) const {
    std::string key = StringKey(type, subkind);
    return string_table().Lookup("TOOLPATH", key.c_str(), true);
}

int ToolpathTypeConfig::Access(int32_t type) const {
    if (!(flags_ & kUsable)) return 0;
    // "TRUE" may stand anywhere in the value, but the case must match: "true" gives 0.
    return value_of(type, "Access").find("TRUE") != std::string::npos ? 1 : 0;
}

void reset_tpftypes() { instance() = ToolpathTypeConfig{}; }

}  // namespace mvx::tpvars
