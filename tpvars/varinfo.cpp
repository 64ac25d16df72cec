/*
 * Answers questions about tool path variables from a table of texts with one section per variable
 * and "key=value" entries. An id is first turned into the variable's name, which selects the
 * section. Lookups load the shared table on first use, while ForEachVarInfoEntry walks only a
 * table that is already loaded. FreeVarInfo drops the table, and the next lookup loads it again.
 */
#include "tpvars/varinfo.hpp"

#include <cstring>
#include <new>

#include "support/forfile.hpp"
#include "support/messages.hpp"
#include "tpvars/builtinvars.hpp"
#include "tpvars/mvxvartab.hpp"
#include "tpvars/textnum.hpp"

namespace mvx::tpvars {

namespace {

// Null means not loaded yet.
struct VarInfoState {
    MsgTable table = nullptr;
};

VarInfoState& state() {
    static VarInfoState s;
    return s;
}

constexpr int32_t kNameRoom = 128;     // the resolved name of the texts file
constexpr size_t kEntryLimit = 127;    // entries as the walk hands them out

// The name of the variable table's entry, user rows included.
std::optional<std::string> variable_name(int32_t id) { return VariableNameOfId(id); }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view skip_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view trim_blanks(std::string_view s) {
    s = skip_blanks(s);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// The section of a variable in the loaded table, or -1.
int section_of(const std::string& name) {
    LoadVarInfo();
    MsgTable t = state().table;
    return t ? findsection(t, name.c_str()) : -1;
}

// Returns a copy, so the result outlives the table.
std::optional<std::string> lookup(const std::string& name, const std::string& key) {
    int i = section_of(name);
    if (i < 0) return std::nullopt;
    const char* v = getvalue(state().table, i, key.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

// Folds only the letters a to z, whatever the locale.
bool no_case_equal(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
        char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
        if (x != y) return false;
    }
    // True only when both strings ended together: "int" and "int2" differ here.
    return *a == *b;
}

}  // namespace

int LoadVarInfo() {
    VarInfoState& s = state();
    if (s.table) return 0;
    char name[kNameRoom] = {};
    // One less than the room: the zero-filled last byte stays as the terminator.
    std::strncpy(name, "?TXT/tpvarinfo.$MVXLANG", kNameRoom - 1);
    if (forfile_resolve(name, kNameRoom) == 0) s.table = load_messages(nullptr, name);
    // An empty table stands in when the name does not resolve or the load fails, so later lookups
    // find nothing instead of trying the file again.
    if (!s.table) s.table = newtable();
    return 0;
}

void FreeVarInfo() {
    VarInfoState& s = state();
    if (s.table) freetable(s.table);
    // Cleared so that LoadVarInfo loads afresh and a second free does nothing.
    s.table = nullptr;
}

// An unknown id gives a placeholder text. An empty result means the variable has no section or no
// "desc" entry, or memory ran out.
std::optional<std::string> VariableDescription(int32_t id) {
    try {
        auto name = variable_name(id);
        if (!name) return "No-name-for-VarId-" + std::to_string(id);
        return lookup(*name, "desc");
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// Tries the most specific text first. For value 2 and subkey "S" it looks up "2.S", then "2", then
// builds the variable's name followed by "-2", unless no_fallback is set. An unknown id gets its
// placeholder before the subkey is looked at, even for "int".
std::optional<std::string> EnumText(int32_t id, int32_t value, const char* subkey, bool no_fallback) {
    try {
        auto name = variable_name(id);
        if (!name) return "VarId-" + std::to_string(id) + "-" + std::to_string(value);
        if (subkey && (no_case_equal(subkey, ".int") || no_case_equal(subkey, "int"))) return std::to_string(value);
        const std::string number = std::to_string(value);
        if (subkey) {
            // The dot is added only when needed: "S" and ".S" both give "2.S", and an empty subkey
            // gives "2".
            std::string key = number + (*subkey && *subkey != '.' ? "." : "") + subkey;
            if (auto v = lookup(*name, key)) return v;
        }
        if (auto v = lookup(*name, number)) return v;
        if (no_fallback) return std::nullopt;
        return *name + "-" + number;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// The reverse of EnumText: the first entry with this text and a numeric key wins. An unknown id, a
// missing section, no match and lack of memory all give -1.
int32_t EnumValueOf(int32_t id, std::string_view text) {
    try {
        auto name = variable_name(id);
        if (!name) return -1;
        int i = section_of(*name);
        if (i < 0) return -1;
        MsgTable t = state().table;
        for (int j = 0;; ++j) {
            const char* e = getentry(t, i, j);
            if (!e) break;
            std::string_view entry(e);
            size_t eq = entry.find('=');
            if (eq == std::string_view::npos) continue;
            // Only blanks before the value are skipped; case and trailing blanks must match
            // exactly.
            if (skip_blanks(entry.substr(eq + 1)) != text) continue;
            // The key read as "%d" reads it: "2.S" gives 2, "desc" nothing.
            std::string key(entry.substr(0, eq));
            const char* p = key.c_str();
            int32_t v = 0;
            // A matching text under a key without a number does not end the search.
            if (scan_int(p, v)) return v;
        }
    } catch (const std::bad_alloc&) {
    }
    return -1;
}

int ForEachVarInfoEntry(int32_t id, const std::function<int(const std::string&, const std::string&)>& fn) {
    try {
        auto name = variable_name(id);
        // Taken as it stands, without loading: before LoadVarInfo or a first lookup the result is
        // -1. `fn` must not call FreeVarInfo, since the loop goes on using this table.
        MsgTable t = state().table;
        if (!name || !t) return -1;
        int i = findsection(t, name->c_str());
        if (i < 0) return -1;
        for (int j = 0;; ++j) {
            const char* e = getentry(t, i, j);
            if (!e) break;
            std::string_view entry(e);
            // Cut before the "=" is sought, so an entry whose "=" lies beyond the limit is
            // skipped. "desc=" with 200 characters after it hands out the first 122.
            if (entry.size() > kEntryLimit) entry = entry.substr(0, kEntryLimit);
            size_t eq = entry.find('=');
            if (eq == std::string_view::npos) continue;
            std::string key(trim_blanks(entry.substr(0, eq)));
            std::string value(skip_blanks(entry.substr(eq + 1)));
            // A non-zero result from `fn` stops the walk and is returned as it is, so a callback
            // that returns -1 looks the same as a missing section.
            if (int r = fn(key, value)) return r;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

void reset_varinfo() { FreeVarInfo(); }

}  // namespace mvx::tpvars
