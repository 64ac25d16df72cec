// The string table: (section, key) lookups in the support library's text
// table once a text file has been opened, with a fallback to the key. No
// program opens one, so every lookup gives its key back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mvx::tpvars {

class StringTable {
public:
    enum Flags : int32_t {
        kLoaded = 2,     // a text file has been loaded
        kLoadedToo = 4,  // set together with kLoaded
        kNameNotFound = 8,  // a named file was not found
    };

    // 0 loaded (or the same name again), 5 no name or no such file, 23
    // the file could not be loaded.
    int Open(const char* name);
    // The text of `key` in `section`: the key itself while no file is
    // loaded; with `fallback`, also for a missing or empty text.
    std::string Lookup(const char* section, const char* key, bool fallback) const;

    int32_t flags() const { return flags_; }
    const std::optional<std::string>& name() const { return name_; }

private:
    int32_t flags_ = 0;
    std::optional<std::string> name_;
};

// The one string table of the process, built on first use.
StringTable& string_table();

// Tests: a fresh string table (the text table itself is left alone).
void reset_strtable();

}  // namespace mvx::tpvars
