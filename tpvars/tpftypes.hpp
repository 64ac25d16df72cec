// The kinds of tool paths, from a configuration file of one section per
// type number ("Command Name", "String Key", "Access"), answered only once
// such a file has been opened after the string table was loaded. No
// program opens one: every answer is then empty or 0.
#pragma once

#include <cstdint>
#include <string>

namespace mvx::tpvars {

class ToolpathTypeConfig {
public:
    enum Flags : int32_t {
        kUsable = 1,
        kLoaded = 2,     // a configuration file has been loaded
        kLoadedToo = 4,  // set together with kLoaded
    };

    // Empties the configuration name; once the string table has loaded a
    // file the flags become exactly kUsable and the result is 1, else 0.
    int Reset();
    // 0 loaded (or the name of the configuration in force); 23 when the
    // string table is not loaded or the file cannot be loaded along ?CFG.
    int Open(const char* name);
    std::string CommandName(int32_t type) const;
    // The string key of a tool path of `type`; types 204 and 305 have
    // fixed keys for their sub-kinds (the stock type, the step variant).
    std::string StringKey(int32_t type, int32_t subkind) const;
    // The key's text in section "TOOLPATH" of the string table.
    std::string TypeName(int32_t type, int32_t subkind) const;
    int Access(int32_t type) const;

    int32_t flags() const { return flags_; }

private:
    int32_t flags_ = 0;
    std::string name_;
};

// The one configuration of the process, built on first use.
ToolpathTypeConfig& toolpath_types();

// Tests: a fresh configuration, as the process starts with.
void reset_tpftypes();

}  // namespace mvx::tpvars
