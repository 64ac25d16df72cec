/*
 * Holds an IGES file in memory as records of equal length and works out where its sections start.
 * Opening fills the shared state behind igfile(); after that readst serves each record from those
 * bytes and copies its 80 columns into the current line. The section starts and counts come from
 * the T record, or from a scan through the file, and must be known before readst is asked for a
 * record relative to a section. Closing drops the bytes and makes later reads fail.
 */
#include "iges/igfile.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "iges/igrun.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/charfuns.hpp"
#include "support/errfuns.hpp"
#include "support/forfile.hpp"

namespace mvx {

namespace {

// The position in this string plus one is the section number that indexes start and count, and 0
// is left for an unknown letter, so the order must not change.
constexpr std::string_view kSectionLetters = "FSGDPT";

bool is_control(char c) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// The name as the file search resolves it; empty when it does not.
std::string resolve_name(ctext name) {
    std::string buf(4096, ' ');
    int32_t status = 0;
    forfile_resolve_f(name, ftext(buf), status);
    if (status != 0) return std::string();
    return std::string(ctext(buf).trimmed());
}

// A record number for a message: record numbers beyond the 32-bit range
// show as the largest one.
int32_t message_number(int64_t n) {
    if (n > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (n < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(n);
}

}  // namespace

// Puts the state back to its defaults but closes nothing; ig_close_input_unit does that.
void reset_igfile() { igfile() = IgesFile{}; }

void ig_detect_record_length(ctext name, int32_t& length) {
    length = 80;
    std::string path = resolve_name(name);
    if (path.empty()) return;
    auto f = plat::File::open(path, "rb");
    if (!f) return;
    unsigned char head[90];
    size_t got = f->read(head, sizeof head);
    f->close();
    // The test needs 80 columns and 10 bytes more; a shorter file keeps the length 80.
    if (got < sizeof head) return;
    int32_t n = 0;
    while (n < 10 && head[80 + n] < 32) ++n;
    // Counts the control bytes behind column 80: none gives 80, a line feed 81, a carriage return
    // and line feed 82. Longer runs are not taken for a line end, and the length falls back to 80.
    length = 80 + n;
    if (length > 82) length = 80;
}

// The shared state changes only once the file has proved to hold a record; on each earlier return
// opened is false and the state is as before.
void ig_open_iges_file(const int32_t& unit, ctext name, bool& opened, const bool& forced_scan) {
    opened = false;
    IgesFile& st = igfile();
    int32_t length = 80;
    ig_detect_record_length(name, length);
    std::string path = resolve_name(name);
    if (path.empty()) return;
    fio::OpenSpec spec;
    spec.file = path;
    spec.status = fio::Status::Old;
    spec.access = fio::Access::Direct;
    spec.form = fio::Form::Unformatted;
    spec.action = fio::Action::Read;
    spec.recl = length;
    if (fio::open(unit, spec) != 0) return;
    std::string bytes;
    auto f = plat::File::open(path, "rb");
    if (f) {
        // Read in place, in the room the file's size asks for; a file
        // that grows meanwhile is read to its end all the same.
        const int64_t expected = f->size();
        if (expected > 0) {
            bytes.resize(static_cast<size_t>(expected));
            bytes.resize(f->read(bytes.data(), bytes.size()));
        }
        char buf[65536];
        size_t got;
        while ((got = f->read(buf, sizeof buf)) > 0) bytes.append(buf, got);
        // After a read error the bytes are dropped, which makes the total 0 and leaves the file
        // unopened.
        if (f->error()) bytes.clear();
        f->close();
    }
    // A last record with fewer than 80 data bytes is not a record: the file
    // ends before it. One that lacks only its line-end bytes is whole.
    const int64_t size = static_cast<int64_t>(bytes.size());
    const int64_t total = size / length + (size % length >= 80 ? 1 : 0);
    if (total == 0) {
        fio::close(unit);
        return;
    }
    st.unit = unit;
    st.name = std::string(name.trimmed());
    st.record_length = length;
    st.bytes = std::move(bytes);
    st.record_total = total;
    // Keeps readst from taking a record of the file before for the one already in the line.
    st.last_read = -1;
    opened = true;
    if (forced_scan) {
        ig_print_line("Record length " + std::to_string(length) + " (UNFORMATTED)");
    }
}

// Makes record n current. With k = 0, n counts from the start of the file, otherwise from 1 within
// section k: a section starting at 5 has its record 3 at 5 + 3 - 1 = 7.
void readst(const int32_t& k, const int64_t& n) {
    IgesFile& st = igfile();
    const int64_t abs = k == 0 ? n : int64_t{st.start[static_cast<size_t>(k)]} + n - 1;
    const bool allow = st.allow_eof;
    // The permission holds for one read only, so it has to be given again before each read that
    // may pass the end.
    st.allow_eof = false;
    // A record asked for twice is not copied again. The test for abs < 1 is needed because
    // last_read can be -1, which would match a request for record -1.
    if (abs != st.last_read || abs < 1) {
        if (abs < 1 || abs > st.record_total || st.unit == 0) {
            st.state = -1;
            if (!allow) fatalerr1("readst", "Unexpected EOF at record %", message_number(abs));
            return;
        }
        // Every record counted holds its 80 columns.
        const size_t at = static_cast<size_t>((abs - 1) * st.record_length);
        std::memcpy(st.line.c.data(), st.bytes.data() + at, 80);
        // The records are mostly read in order: the next ones are asked
        // for from memory now (a hint only; nothing is read past the file).
        const size_t ahead = at + 4 * static_cast<size_t>(st.record_length);
        if (ahead < st.bytes.size()) __builtin_prefetch(st.bytes.data() + ahead);
    }
    st.state = 0;
    st.record = static_cast<int32_t>(abs);
    st.last_read = abs;
    // Reset even for a repeated record, so reading starts again at its first column.
    st.column = 0;
}

void ig_allow_eof(const bool& flag) { igfile().allow_eof = flag; }

std::string ig_shown_record(std::string_view text) {
    std::string shown(text);
    for (char& c : shown)
        if (is_control(c)) c = '?';
    return shown;
}

int32_t ig_section_index(char letter) {
    size_t p = kSectionLetters.find(upchar(letter));
    return p == std::string_view::npos ? 0 : static_cast<int32_t>(p) + 1;
}

// Takes the section counts from the T record and derives the starts by adding them up. With counts
// S 1, G 3 and D 20, S starts at 1, G at 2, D at 5 and P at 25.
void TSect(const int64_t& record) {
    static const fio::Format kT("(BN,1X,I7,1X,I7,1X,I7,1X,I7,41X,I7)");
    IgesFile& st = igfile();
    st.count[kSectT] = 1;
    st.start[kSectT] = message_number(record);
    readst(0, record);
    int32_t s = 0, g = 0, d = 0, p = 0, t = 0;
    if (fio::read_internal(st.line.view(), kT, s, g, d, p, t) != 0) {
        fatalerr1("TSect", "Error reading T line %", st.record);
    }
    st.start[kSectF] = 1;
    st.count[kSectF] = 0;
    st.count[kSectS] = s;
    st.count[kSectG] = g;
    st.count[kSectD] = d;
    st.count[kSectP] = p;
    st.count[kSectT] = t;
    // Counts of up to 7 digits: the sums stay well inside 32 bits.
    for (int32_t k = kSectS; k <= kSectT; ++k)
        st.start[static_cast<size_t>(k)] = st.start[static_cast<size_t>(k - 1)] + st.count[static_cast<size_t>(k - 1)];
}

// Counts records up to the first with another letter and moves record on to that one. The end of
// the file is not allowed for, so a section running up to it ends in the fatal error of readst.
void ig_count_section(const int32_t& k, int64_t& record) {
    IgesFile& st = igfile();
    const char letter = kSectionLetters[static_cast<size_t>(k - 1)];
    st.start[static_cast<size_t>(k)] = message_number(record);
    int64_t n = 0;
    for (;;) {
        readst(0, record + n);
        if (upchar(st.line.c[72]) != letter) break;
        ++n;
    }
    st.count[static_cast<size_t>(k)] = message_number(n);
    record += n;
}

void ig_scan_sections(bool& ok) {
    IgesFile& st = igfile();
    int64_t record = 1;
    for (;;) {
        // Repeated on each pass because readst clears it.
        ig_allow_eof(true);
        readst(0, record);
        if (st.state != 0) {
            ok = true;
            return;
        }
        const char letter = upchar(st.line.c[72]);
        const int32_t k = ig_section_index(letter);
        if (k == 0) {
            // The letter as it is, or its code when it would not print.
            std::string msg = "Unknown section \"";
            if (is_control(letter)) {
                constexpr std::string_view kHex = "0123456789ABCDEF";
                const auto u = static_cast<unsigned char>(letter);
                msg += "\\x";
                msg.push_back(kHex[u >> 4]);
                msg.push_back(kHex[u & 0xF]);
            } else {
                msg.push_back(letter);
            }
            msg += "\" - line ";
            msg += std::string(itoch(message_number(record)).view());
            msg += ", column 73:";
            // Padding to 72 characters puts the v over column 73 of the record printed below it,
            // where the section letter stands.
            if (msg.size() < 73) msg.resize(72, ' ');
            msg.push_back('v');
            ig_print_line(msg);
            ig_print_line(ig_shown_record(st.line.view()));
            ok = false;
            return;
        }
        if (k == kSectT) {
            TSect(record);
            record += 1;
        } else {
            ig_count_section(k, record);
        }
    }
}

// Finds the last record by leaps of 8192 until a read misses, then by halved steps. With 10000
// records, 8192 is found and 16384 missed; smaller steps then lead to 10000, and the miss at 10001
// with step 1 ends the search.
void ig_find_t_section(bool& ok) {
    IgesFile& st = igfile();
    int64_t last = 0;
    int64_t step = 8192;
    bool halving = false;
    for (;;) {
        ig_allow_eof(true);
        readst(0, last + step);
        if (st.state != 0) {
            halving = true;
            if (step == 1) break;
        } else {
            last += step;
        }
        if (halving) step = std::max<int64_t>(step / 2, 1);
    }
    // Clears the failed state left by the last miss; if there is no record at all, this read is
    // the fatal error.
    readst(0, 1);
    // Goes backwards, so records behind the T record are passed over.
    for (int64_t r = last; r >= 1; --r) {
        readst(0, r);
        if (st.line.c[72] == 'T') {
            TSect(r);
            ok = true;
            return;
        }
    }
    ok = false;
}

// Tries the T record first, as its counts save going through the sections; a forced scan skips
// that attempt.
void ig_locate_sections(const bool& forced_scan, bool& ok) {
    if (!forced_scan) {
        ig_find_t_section(ok);
        if (ok) return;
        ig_console_line("Unable to find T section - retrying...");
    }
    ig_scan_sections(ok);
}

void ig_replace_char(ftext text, char from, char to) {
    for (int32_t i = 0; i < text.len(); ++i)
        if (text[i] == from) text[i] = to;
}

void ig_close_input_unit() {
    IgesFile& st = igfile();
    // The test lets this be called again when nothing is open.
    if (st.unit != 0) fio::close(st.unit);
    st.unit = 0;
    st.bytes.clear();
    // clear() alone may keep the memory of the whole file.
    st.bytes.shrink_to_fit();
    st.record_total = 0;
    st.last_read = -1;
    st.last_de = 0;
}

void ig_close_iges_input() {
    ig_close_input_unit();
    ig_print_line(ctext(""));
}

void ig_empty_routine(int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&) {}

}  // namespace mvx
