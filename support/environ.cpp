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
#include "support/expand.hpp"
#include "support/forfile.hpp"
#include "support/mvxerr.hpp"
#include "support/status.hpp"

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
    // Answers taken from the process environment, by name, so that the
    // address handed out stays valid until the same name is asked again.
    std::map<std::string, std::string> variables;
    std::map<std::string, std::string> paths;
};

EnvironState g_state;

inline bool trim_blank(char c) { return static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 32; }

void cut_trailing(std::string& s) {
    size_t n = s.size();
    while (n > 0 && trim_blank(s[n - 1])) --n;
    s.resize(n);
}

const char* remember(std::map<std::string, std::string>& answers, const std::string& name, std::string value) {
    std::string& slot = answers[name];
    if (slot != value) slot = std::move(value);
    return slot.c_str();
}

// ---------------------------------------------------------------- lock

// The counter file is guarded by "<counter>.lck", created exclusively and
// holding the owner's process id; a lock left unchanged for 10 seconds is
// taken to be left over and broken.
class CounterLock {
public:
    explicit CounterLock(std::string path) : path_(std::move(path)) {}
    ~CounterLock() { release(); }
    CounterLock(const CounterLock&) = delete;
    CounterLock& operator=(const CounterLock&) = delete;

    void acquire() {
        for (;;) {
            bool existed = false;
            auto file = plat::File::create_exclusive(path_, &existed);
            if (file) {
                std::string id = std::to_string(plat::process_id());
                id.push_back('\0');
                file->write(id);
                file->close();
                held_ = true;
                return;
            }
            // A lock that cannot be made for another reason guards nothing;
            // the counter file itself then tells what is wrong.
            if (!existed) return;
            auto st = plat::stat(path_);
            if (st && plat::wall_seconds() - st->mtime >= 10) {
                plat::remove_file(path_);
                continue;
            }
            plat::sleep_ms(200);
        }
    }

    void release() {
        if (held_) plat::remove_file(path_);
        held_ = false;
    }

private:
    std::string path_;
    bool held_ = false;
};

// ------------------------------------------------------ temporary directory

// The first line of a file, at most 79 characters; nullopt when nothing
// can be read.
std::optional<std::string> first_line(plat::File& file) {
    std::string line;
    int c = file.getc();
    if (c < 0) return std::nullopt;
    while (c >= 0 && c != '\n' && line.size() < 79) {
        line.push_back(static_cast<char>(c));
        if (line.size() < 79) c = file.getc();
    }
    return line;
}

bool is_zone_number(const std::string& s) {
    if (s.size() != 8) return false;
    for (char c : s) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

// The counter's text read as a hexadecimal number: leading white space, an
// optional "0x", then the digits; 0 when there are none.
uint32_t read_hex(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) i += 2;
    uint32_t value = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else
            break;
        value = (value << 4) | d;
    }
    return value;
}

std::string hex8(uint32_t n) { return sformat("%08x", n); }

// The zone's own number from its workzone.num; a fatal stop when the file
// cannot be read or holds anything but 8 hexadecimal digits (the number
// becomes part of a path).
std::optional<std::string> read_zone_number(const std::string& zonefile) {
    auto file = plat::File::open(zonefile, "rb");
    if (!file) {
        report_fatal(sformat("Error opening file '%s' for read access\n", zonefile.c_str()));
        return std::nullopt;
    }
    auto line = first_line(*file);
    file->close();
    if (line) cut_trailing(*line);
    if (!line || !is_zone_number(*line)) {
        report_fatal(sformat("Error reading file '%s'\n", zonefile.c_str()));
        return std::nullopt;
    }
    return line;
}

// The counter file: $MVXCONF/workzone.num, else the installation's own.
std::optional<std::string> counter_file() {
    std::string name = "$MVXCONF/workzone.num";
    int32_t st = expfic_string(name, kNameRoom);
    if (st == kOk) return name;
    report_trace(sformat("%s expansion error : %d", "$MVXCONF/workzone.num", st));
    name = "$MVXHOME/client/mvxconf/workzone.num";
    st = expfic_string(name, kNameRoom);
    if (st == kOk) return name;
    report_fatal("MVXHOME is not defined\n");
    return std::nullopt;
}

// Draws a new number from the counter and writes it into the zone's file.
// The counter's lock is held from the read of the counter to the creation
// of the zone's file, so that two zones never draw the same number; a
// process that finds the zone's file made meanwhile takes that number.
std::optional<std::string> draw_zone_number(const std::string& zonefile) {
    auto counter = counter_file();
    if (!counter) return std::nullopt;
    CounterLock lock(*counter + ".lck");
    lock.acquire();
    if (plat::exists(zonefile)) {
        lock.release();
        return read_zone_number(zonefile);
    }
    auto file = plat::File::open(*counter, "r+b");
    std::optional<std::string> line;
    if (file) line = first_line(*file);
    if (!line) {
        lock.release();
        report_fatal(sformat("Error reading '%s' file\n", counter->c_str()));
        return std::nullopt;
    }
    std::string number = hex8(read_hex(*line) + 1u);
    std::string record = number + "\r\n";
    bool written = file->seek(0) && file->write(record);
    written = file->close() && written;
    if (!written) {
        lock.release();
        report_fatal(sformat("Error writing '%s' file\n", counter->c_str()));
        return std::nullopt;
    }
    auto zone = plat::File::open(zonefile, "wb");
    bool made = zone && zone->write(record);
    made = zone && zone->close() && made;
    lock.release();
    if (!made) {
        report_fatal(sformat("Error creating '%s' file\n", zonefile.c_str()));
        return std::nullopt;
    }
    return number;
}

// Makes the temporary directory when it is missing; false after the fatal
// report when it cannot be made.
bool ensure_tmpdir(const std::string& dir) {
    if (isdir(dir.c_str())) return true;
    if (makepath(dir.c_str()) == 0) return true;
    report_fatal(sformat("Could not create temporary directory '%s'", dir.c_str()));
    return false;
}

const char* temporary_directory() {
    if (auto v = plat::env_get("MVXTMPDIR")) return remember(g_state.variables, "TMP", *v);
    if (!g_state.tmpdir.empty()) return ensure_tmpdir(g_state.tmpdir) ? g_state.tmpdir.c_str() : nullptr;

    std::string zonefile = "$MVXZONE/workzone.num";
    if (expfic_string(zonefile, kNameRoom) != kOk) {
        report_fatal("MVXZONE is not defined\n");
        return nullptr;
    }
    std::optional<std::string> zone =
        plat::exists(zonefile) ? read_zone_number(zonefile) : draw_zone_number(zonefile);
    if (!zone) return nullptr;

    std::string dir = "$MVXTMP/" + *zone;
    if (expfic_string(dir, kNameRoom) != kOk) return nullptr;
    if (dir.empty()) return nullptr;
    if (!ensure_tmpdir(dir)) return nullptr;
    g_state.tmpdir = dir;
    return g_state.tmpdir.c_str();
}

}  // namespace

// ------------------------------------------------------------------ lookups

const char* Wgetenv(const char* name) {
    if (!name) return nullptr;
    try {
        if (std::strcmp(name, "TMP") == 0) return temporary_directory();
        if (auto v = plat::env_get(name)) return remember(g_state.variables, name, *v);
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const char* Wgetpath(const char* name) {
    if (!name) return nullptr;
    try {
        if (auto v = plat::env_get(sformat("%sPATH", name))) return remember(g_state.paths, name, *v);
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int getenvorigin(std::string& out, const char* name, const char* value) {
    out.clear();
    if (!name) return -1;
    if (std::strcmp(name, "TMP") == 0) {
        out = plat::env_get("MVXTMPDIR") ? "from environment variable MVXTMPDIR" : "set by program";
        return 0;
    }
    if (plat::env_get(name)) {
        out = "from environment";
        return 0;
    }
    (void)value;
    return -1;
}

int getpathorigin(std::string& out, const char* name, const char* value) {
    out.clear();
    if (!name) return -1;
    std::string var = sformat("%sPATH", name);
    if (plat::env_get(var)) {
        out = sformat("from environment '%s'", var.c_str());
        return 0;
    }
    (void)value;
    return -1;
}

// ------------------------------------------------------------------ helpers

char* trimblanks(char* text) {
    if (!text) return text;
    while (trim_blank(*text)) ++text;
    size_t n = std::strlen(text);
    while (n > 0 && trim_blank(text[n - 1])) --n;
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

MsgTable environment_table() { return g_state.environment; }
MsgTable configuration_table() { return g_state.configuration; }
MsgTable text_table() { return g_state.text; }

void reset_environ() { g_state = EnvironState{}; }

}  // namespace mvx
