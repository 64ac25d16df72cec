// Variable and path-list lookup (process environment first, then the
// environment table), the temporary directory behind TMP, the loading of the
// environment, configuration and text tables, and the origin of a value.
#include "support/environ.hpp"

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "platform/os.hpp"
#include "support/dirfuns.hpp"
#include "support/expand.hpp"
#include "support/forfile.hpp"
#include "support/mvxerr.hpp"
#include "support/nametext.hpp"
#include "support/status.hpp"
#include "support/zonenumber.hpp"

namespace mvx {

namespace {

// Room for the names this module expands for itself.
constexpr int32_t kNameRoom = 4096;

struct EnvironState {
    MsgTable environment = nullptr;
    MsgTable configuration = nullptr;
    MsgTable text = nullptr;
    std::string tmpdir;  // derived value of TMP, empty until derived
    bool loading = false;  // the environment table is being loaded
    bool deriving = false;  // TMP is being derived (its names may not refer to TMP)
    // The answers handed out, by name: an address stays valid until the
    // same name answers with another value.
    std::map<std::string, std::string> variables;
    std::map<std::string, std::string> paths;
};

EnvironState g_state;

// Values and names are cut of the codes 1 to 32 (and 128 to 255 in
// curvetrack).
using nametext::cut_value_blanks;
using nametext::is_value_blank;

const char* remember(std::map<std::string, std::string>& answers, const std::string& name, std::string value) {
    std::string& slot = answers[name];
    if (slot != value) slot = std::move(value);
    return slot.c_str();
}

// ------------------------------------------------------ temporary directory

// Makes the temporary directory when it is missing; false after the fatal
// report when it cannot be made.
bool ensure_tmpdir(const std::string& dir) {
    if (isdir(dir.c_str())) return true;
    if (makepath(dir.c_str()) == 0) return true;
    report_fatal(sformat("Could not create temporary directory '%s'", dir.c_str()));
    return false;
}

const char* derive_tmpdir();

// The messages of a failed derivation name the work zone's files and
// variables, never the setting that would have made the derivation
// unneeded; this line does, once per process.
bool g_hint = false;

void explain_derivation_failure() {
    static bool explained = false;
    if (!g_hint || explained) return;
    explained = true;
    plat::console_err(
        "TMP was being derived from the work zone's number because MVXTMPDIR is not set; "
        "setting MVXTMPDIR to a directory avoids this.\n");
}

// A derivation that fails stops the program from inside it (the fatal
// messages exit): the line follows them at the exit.
void explain_at_exit_while_deriving() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    plat::at_exit(plat::kExitLate, [] {
        if (g_state.deriving) explain_derivation_failure();
    });
}

const char* temporary_directory() {
    if (auto v = plat::env_get("MVXTMPDIR")) return remember(g_state.variables, "TMP", *v);
    if (!g_state.tmpdir.empty()) return ensure_tmpdir(g_state.tmpdir) ? g_state.tmpdir.c_str() : nullptr;
    // A name used in the derivation that refers to TMP finds it undefined
    // instead of deriving it again without end.
    if (g_state.deriving) return nullptr;
    explain_at_exit_while_deriving();
    struct Deriving {
        Deriving() { g_state.deriving = true; }
        ~Deriving() { g_state.deriving = false; }
    } deriving;
    const char* dir = derive_tmpdir();
    if (!dir) explain_derivation_failure();
    return dir;
}

const char* derive_tmpdir() {
    std::optional<std::string> zone = zone_number();
    if (!zone) return nullptr;

    std::string dir = "$MVXTMP/" + *zone;
    if (expfic_string(dir, kNameRoom) != kOk) return nullptr;
    if (dir.empty()) return nullptr;
    if (!ensure_tmpdir(dir)) return nullptr;
    g_state.tmpdir = dir;
    return g_state.tmpdir.c_str();
}

// ------------------------------------------------------------------ tables

using nametext::in_directory;
using nametext::split_path_list;

// The value of `key` in a section of a table, trailing blanks cut.
std::optional<std::string> table_value(MsgTable table, const char* section, const char* key) {
    if (!table) return std::nullopt;
    int i = findsection(table, section);
    if (i < 0) return std::nullopt;
    const char* v = getvalue(table, i, key);
    if (!v) return std::nullopt;
    std::string value = v;
    cut_value_blanks(value);
    return value;
}

// Where the value of `key` in a section of the environment table came
// from: the entry's own origin, or "set by program" for a value made of
// '+' references.
int table_origin(std::string& out, const char* section, const char* key) {
    MsgTable table = g_state.environment;
    if (!table) return -1;
    int i = findsection(table, section);
    if (i < 0) return -1;
    for (int j = 0;; ++j) {
        const char* entry = getentry(table, i, j);
        if (!entry) return -1;
        const char* eq = std::strchr(entry, '=');
        if (!eq) continue;
        std::string k(entry, static_cast<size_t>(eq - entry));
        cut_value_blanks(k);
        size_t lead = 0;
        while (lead < k.size() && is_value_blank(k[lead])) ++lead;
        if (k.compare(lead, std::string::npos, key) != 0) continue;
        // A value put together from older versions has no one place.
        if (holds_reference(table, entry)) {
            out = "set by program";
            return 0;
        }
        return entryorigin(out, table, entry);
    }
}

// The environment table, loaded when missing. While it loads, a lookup
// never starts a second load: it answers from what is loaded so far.
MsgTable environment_for_lookup() {
    if (!g_state.environment && !g_state.loading) loadenviron();
    return g_state.environment;
}

// The directories of ?ENV; nullopt after the fatal report.
std::optional<std::vector<std::string>> env_directories() {
    std::string list = "?ENV";
    if (expfic_string(list, kNameRoom) != kOk) {
        report_fatal("Error loading 'environ.cfg' files\n");
        return std::nullopt;
    }
    return split_path_list(list);
}

// Loads one more environ.cfg into the environment table; false after the
// fatal report.
bool load_more(const std::string& file) {
    report_trace(sformat("loading configuration file '%s'", file.c_str()));
    MsgTable t = load_messages(g_state.environment, file.c_str(), Wgetenv);
    g_state.environment = t;
    if (t) return true;
    report_fatal(sformat("Error loading '%s'\n", file.c_str()));
    return false;
}

// Drops from the end of `dirs` the directories whose environ.cfg is one of
// the files already loaded.
void drop_loaded(std::vector<std::string>& dirs, const std::vector<std::string>& loaded) {
    while (!dirs.empty()) {
        std::string file = normalise_file_name(in_directory(dirs.back(), "environ.cfg"));
        bool seen = false;
        for (const std::string& l : loaded) seen |= normalise_file_name(l) == file;
        if (!seen) break;
        dirs.pop_back();
    }
}

// Loads `file` from every directory of `dirs` into `table`, the last
// directory first; an empty table when nothing loads.
MsgTable load_from_dirs(MsgTable table, const std::vector<std::string>& dirs, const std::string& file) {
    for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) table = load_messages(table, in_directory(*it, file).c_str(), Wgetenv);
    if (!table) table = newtable();
    return table;
}

// The installation's environ.cfg, then WINDOWS and PC, then the environ.cfg
// of the directories of ?ENV from the last to the first, so that the first
// directory has the final say.
void load_environment() {
    auto home = plat::env_get("MVXHOME");
    if (!home) {
        report_fatal(sformat("The environment variable '%s' is not defined\n", "MVXHOME"));
        return;
    }
    if (!home->empty() && nametext::is_separator(home->back())) home->pop_back();
    const std::string first = sformat("%s%cconfig%cenviron.cfg", home->c_str(), '/', '/');
    report_trace(sformat("loading configuration file '%s'", first.c_str()));
    MsgTable table = load_messages(nullptr, first.c_str(), Wgetenv);
    if (!table) {
        report_fatal(sformat("Error loading '%s'\n", first.c_str()));
        return;
    }
    g_state.environment = table;

    int previous = setbyprogram(0);
    int var = findsection(table, "var");
    if (var >= 0) {
        setentry(table, var, "WINDOWS = 1");
        setentry(table, var, "PC = 1");
    }
    setbyprogram(previous);

    auto dirs = env_directories();
    if (!dirs) return;
    drop_loaded(*dirs, {first});
    if (dirs->empty()) return;
    const std::string second = in_directory(dirs->back(), "environ.cfg");
    if (!load_more(second)) return;

    // The second file may have changed ?ENV.
    dirs = env_directories();
    if (!dirs) return;
    drop_loaded(*dirs, {first, second});
    if (!dirs->empty()) g_state.environment = load_from_dirs(g_state.environment, *dirs, "environ.cfg");
}

}  // namespace

// ------------------------------------------------------------------ lookups

const char* Wgetenv(const char* name) {
    if (!name) return nullptr;
    try {
        if (std::strcmp(name, "TMP") == 0) return temporary_directory();
        if (auto v = plat::env_get(name)) return remember(g_state.variables, name, *v);
        auto v = table_value(environment_for_lookup(), "var", name);
        return v ? remember(g_state.variables, name, *v) : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const char* Wgetpath(const char* name) {
    if (!name) return nullptr;
    try {
        if (auto v = plat::env_get(sformat("%sPATH", name))) return remember(g_state.paths, name, *v);
        auto v = table_value(environment_for_lookup(), "path", name);
        return v ? remember(g_state.paths, name, *v) : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void loadenviron() {
    if (g_state.loading) return;
    if (g_state.environment) freeenv();
    report_trace("LOADING ENVIRONMENT FILES ....");
    int trace = settrace(0);
    g_state.loading = true;
    try {
        load_environment();
    } catch (const std::bad_alloc&) {
    }
    g_state.loading = false;
    settrace(trace);
    report_trace("LOADING ENVIRONMENT FILES ....done.");
}

int loadcfg(const char* filename, const char* pathlist) {
    if (!filename || !*filename) return 0;
    try {
        std::string list = pathlist ? pathlist : "";
        std::string file = filename;
        if (expfic_string(list, kNameRoom) != kOk || expfic_string(file, kNameRoom) != kOk) return -1;
        g_state.configuration = load_from_dirs(g_state.configuration, split_path_list(list), file);
        set_message_table(g_state.text);
        return g_state.configuration ? 0 : -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int loadtxt(const char* filename, const char* pathlist) {
    if (!filename || !pathlist) return -1;
    if (std::strlen(pathlist) + std::strlen(filename) > 382) return -1;
    try {
        std::string ref = sformat("%s%c%s", pathlist, '/', filename);
        std::string result(static_cast<size_t>(kNameRoom), ' ');
        int32_t st = kOk;
        forfile_resolve_f(ctext(ref), ftext(result), st);
        if (st != kOk) return -1;
        g_state.text = load_messages(g_state.text, ftext(result).str().c_str(), Wgetenv);
        set_message_table(g_state.text);
        return g_state.text ? 0 : -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

const char* getcfg(const char* section, const char* key) {
    MsgTable t = g_state.configuration;
    if (!t || !section || !key) return nullptr;
    int i = findsection(t, section);
    return i < 0 ? nullptr : getvalue(t, i, key);
}

const char* gettxtentry(const char* section, int entry) {
    MsgTable t = g_state.text;
    if (!t || !section) return nullptr;
    int i = findsection(t, section);
    return i < 0 ? nullptr : getentry(t, i, entry);
}

const char* gettxt(const char* section, const char* key) {
    MsgTable t = g_state.text;
    if (!t || !section || !key) return nullptr;
    int i = findsection(t, section);
    return i < 0 ? nullptr : getvalue(t, i, key);
}

int getenvorigin(std::string& out, const char* name, const char* value) {
    (void)value;  // the origin is that of the entry the name finds
    out.clear();
    if (!name) return -1;
    try {
        if (std::strcmp(name, "TMP") == 0) {
            out = plat::env_get("MVXTMPDIR") ? "from environment variable MVXTMPDIR" : "set by program";
            return 0;
        }
        if (plat::env_get(name)) {
            out = "from environment";
            return 0;
        }
        return table_origin(out, "var", name);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int getpathorigin(std::string& out, const char* name, const char* value) {
    (void)value;
    out.clear();
    if (!name) return -1;
    try {
        std::string var = sformat("%sPATH", name);
        if (plat::env_get(var)) {
            out = sformat("from environment '%s'", var.c_str());
            return 0;
        }
        return table_origin(out, "path", name);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int freeenv() {
    freetable(g_state.environment);
    g_state.environment = nullptr;
    return 0;
}

int freecfg() {
    freetable(g_state.configuration);
    g_state.configuration = nullptr;
    set_message_table(g_state.text);
    return 0;
}

int freetxt() {
    freetable(g_state.text);
    g_state.text = nullptr;
    set_message_table(g_state.text);
    return 0;
}

int foreachvar(int (*callback)(const char* name, const char* value, void* user), void* user) {
    MsgTable t = environment_for_lookup();
    if (!t || !callback) return -1;
    int i = findsection(t, "var");
    if (i < 0) return -1;
    try {
        for (int j = 0;; ++j) {
            const char* entry = getentry(t, i, j);
            if (!entry) return 0;
            std::string copy = entry;
            char* name = nullptr;
            char* value = nullptr;
            if (splitassign(copy.data(), &name, &value) != 0) return 0;
            int r = callback(name, value, user);
            if (r != 0) return r;
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// ------------------------------------------------------------------ helpers

char* trimblanks(char* text) {
    if (!text) return text;
    while (is_value_blank(*text)) ++text;
    size_t n = std::strlen(text);
    while (n > 0 && is_value_blank(text[n - 1])) --n;
    text[n] = '\0';
    return text;
}

int splitassign(char* text, char** name, char** value) {
    char* eq = text ? std::strchr(text, '=') : nullptr;
    if (!eq) {
        if (name) *name = nullptr;
        if (value) *value = nullptr;
        return -1;
    }
    *eq = '\0';
    if (name) *name = trimblanks(text);
    if (value) *value = trimblanks(eq + 1);
    return 0;
}

int findtxtsection(const char* name) { return findsection(g_state.text, name); }
int findcfgsection(const char* name) { return findsection(g_state.configuration, name); }

const char* txtsectionname(int i) {
    const char* s = sectionname(g_state.text, i);
    return s ? s : "";
}

const char* txtentry(int i, int j) { return getentry(g_state.text, i, j); }
const char* cfgentry(int i, int j) { return getentry(g_state.configuration, i, j); }
const char* txtvalue(int i, const char* key) { return getvalue(g_state.text, i, key); }
const char* cfgvalue(int i, const char* key) { return getvalue(g_state.configuration, i, key); }

MsgTable environment_table() { return g_state.environment; }
MsgTable configuration_table() { return g_state.configuration; }
MsgTable text_table() { return g_state.text; }

void set_tmp_derivation_hint(bool on) { g_hint = on; }

void reset_environ() {
    freetable(g_state.environment);
    freetable(g_state.configuration);
    freetable(g_state.text);
    g_state = EnvironState{};
    set_message_table(nullptr);
}

}  // namespace mvx
