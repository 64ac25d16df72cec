/*
 * Resolves a text name under the ?TXT prefix, checks that the result is a file, loads it into the
 * support library's table and notes the outcome in flag bits. Lookups consult those bits first, so
 * gettxt is reached only after a load has set kLoaded. All callers share one instance.
 */
#include "tpvars/strtable.hpp"

#include <new>
#include <vector>

#include "support/environ.hpp"
#include "support/forfile.hpp"
#include "tpvars/filefns.hpp"

namespace mvx::tpvars {

namespace {

StringTable& instance() {
    static StringTable table;
    return table;
}

}  // namespace

StringTable& string_table() { return instance(); }

int StringTable::Open(const char* name) {
    if (!name) return kBadName;
    if (name_ && *name_ == name) return kFileOk;
    try {
        std::string ref = std::string("?TXT") + '/' + name;
        // One byte more than the longest ref accepted below, so the zero fill still ends the text
        // for forfile_resolve, whose resolved path is then read from this same buffer.
        std::vector<char> buffer(kMaxPath + 1, '\0');
        bool resolved = false;
        if (ref.size() <= kMaxPath) {
            std::copy(ref.begin(), ref.end(), buffer.begin());
            resolved = forfile_resolve(buffer.data(), static_cast<int32_t>(buffer.size())) == 0;
        }
        if (resolved && NotAFile(buffer.data()) == kFileOk) {
            name_ = name;
            if (loadtxt(name, "?TXT") != 0) return kNotFound;
            flags_ |= kLoaded | kLoadedToo;
            return kFileOk;
        }
        flags_ |= kNameNotFound;
        return kBadName;
    } catch (const std::bad_alloc&) {
        return kNotFound;
    }
}

std::string StringTable::Lookup(const char* section, const char* key, bool fallback) const {
    std::string k = key ? key : "";
    if (!(flags_ & kLoaded)) return k;
    const char* v = section && key ? gettxt(section, key) : nullptr;
    if ((!v || !*v) && fallback) return k;
    return v ? v : "";
}

void reset_strtable() { instance() = StringTable{}; }

}  // namespace mvx::tpvars
