// The work zone's number: read from the zone's workzone.num, or drawn from
// the counter file under its lock and written there.
#include "support/zonenumber.hpp"

#include <cstdint>

#include "platform/os.hpp"
#include "support/expand.hpp"
#include "support/lock.hpp"
#include "support/mvxerr.hpp"
#include "support/nametext.hpp"
#include "support/profile.hpp"
#include "support/status.hpp"

namespace mvx {

namespace {

// Room for the names this module expands for itself.
constexpr int32_t kNameRoom = 4096;

using nametext::cut_value_blanks;

// The counter file is guarded by "<counter>.lck" (the lock files of the
// information files: owner's process id, broken when left unchanged for 10
// seconds). A lock that cannot be made for another reason than its
// existence guards nothing; the counter file itself then tells what is wrong.
class CounterLock {
public:
    explicit CounterLock(std::string path) : path_(std::move(path)) {}
    ~CounterLock() { release(); }
    CounterLock(const CounterLock&) = delete;
    CounterLock& operator=(const CounterLock&) = delete;

    void acquire() {
        int32_t status = 0;
        lockfile(path_.c_str(), status);
        held_ = status == 0 || status == 1;
    }

    void release() {
        if (!held_) return;
        int32_t status = 0;
        unlockfile(path_.c_str(), status);
        held_ = false;
    }

private:
    std::string path_;
    bool held_ = false;
};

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
    if (line) cut_value_blanks(*line);
    if (!line || !is_zone_number(*line)) {
        const char* fmt = high_chars_are_blanks() ? "Error reading '%s' file\n" : "Error reading file '%s'\n";
        report_fatal(sformat(fmt, zonefile.c_str()));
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
    // Whole or not at all: a torn zone file would name no number, and the
    // zone could never draw another.
    const bool made = plat::replace_file_whole(zonefile, record);
    lock.release();
    if (!made) {
        report_fatal(sformat("Error creating '%s' file\n", zonefile.c_str()));
        return std::nullopt;
    }
    return number;
}

}  // namespace

std::optional<std::string> zone_number() {
    std::string zonefile = "$MVXZONE/workzone.num";
    if (expfic_string(zonefile, kNameRoom) != kOk) {
        report_fatal("MVXZONE is not defined\n");
        return std::nullopt;
    }
    return plat::exists(zonefile) ? read_zone_number(zonefile) : draw_zone_number(zonefile);
}

}  // namespace mvx
