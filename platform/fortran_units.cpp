// The unit table and the files behind it: connections, positioning, the
// formatted line records (CR LF written, CR LF or LF read), the framed
// unformatted sequential records, direct-access records, the console units
// with their carriage control, and internal files.
#include "platform/fortran_impl.hpp"
#include "platform/os.hpp"

#include <bit>
#include <map>
#include <memory>

namespace mvx::fio {

// The views refer to string literals, so they stay valid for the whole run and the caller may keep
// them. A code without a case of its own gets the general text, so a new iostat needs a line here
// to be told apart.
std::string_view iostat_text(int iostat) {
    switch (iostat) {
    case kOk: return "no error";
    case kEnd: return "end of file";
    case kEor: return "end of record";
    case kBadFormat: return "bad format";
    case kBadUnit: return "bad unit number";
    case kNotConnected: return "unit not connected";
    case kFileNotFound: return "file not found";
    case kFileExists: return "file already exists";
    case kOpenFailed: return "cannot open or remove the file";
    case kBadOpen: return "bad open specifiers";
    case kNotAllowed: return "operation not allowed on this unit";
    case kReadFailed: return "read error";
    case kWriteFailed: return "write error";
    case kBadInteger: return "bad integer input";
    case kBadReal: return "bad real input";
    case kBadLogical: return "bad logical input";
    case kBadListInput: return "bad free-form input";
    case kItemMismatch: return "edit descriptor does not suit the item";
    case kIntegerOverflow: return "integer out of range";
    case kRecordOverflow: return "past the end of the record";
    case kBadRecordNumber: return "bad record number";
    case kDamagedFile: return "damaged unformatted file";
    default: return "unknown input/output error";
    }
}

namespace {

// Framing bytes of unformatted sequential files.
constexpr int kFileStart = 0x4B;
// One more than kBlock (0x80), so a length byte from 0 to 0x80 is a real count, while 0x81 stands
// for a full block of 128 bytes with more of the same record behind it.
constexpr int kContinued = 0x81;
// Above both the real lengths and kContinued, so that it cannot be taken for the start of a record
// when read_framed looks at the first byte.
constexpr int kFileEnd = 0x82;
constexpr size_t kBlock = 128;
// The stream buffer of formatted sequential files: lines are read and
// written through it, a system call for many of them.
constexpr size_t kLineBuffer = size_t{1} << 16;

enum class Where { File, ConsoleIn, ConsoleOut, ConsoleErr };
enum class LastOp { None, Read, Write };

// The state of one connection. `file` is set only for Where::File and is null for the console
// kinds, so code that touches it has to check `where` first. The flags below describe the current
// position, and whatever moves the position has to bring them up to date.
struct Unit {
    Where where = Where::File;
    std::unique_ptr<plat::File> file;
    // The name as given to open, or the one made for a scratch file; close_unit removes the file
    // by it.
    std::string name;
    // The name used to see that two units mean the same file. It stays empty for scratch and
    // console units, and since absolute_name gives at least "/", an inquiry by name does not match
    // those.
    std::string abs_name;
    Access access = Access::Sequential;
    Form form = Form::Formatted;
    Action action = Action::ReadWrite;
    // Record length in bytes of a direct-access file, checked by open to be above zero; record n
    // starts at (n - 1) * recl.
    int32_t recl = 0;
    bool scratch = false;
    // What transfers are checked against, apart from `action`: a file asked for as ReadWrite but
    // opened for reading alone keeps its action and has can_write cleared.
    bool can_read = true;
    bool can_write = true;
    // The kind of the last stream operation, None after a seek. switch_to uses it to decide
    // whether a seek has to come between a read and a write.
    LastOp last = LastOp::None;
    bool after_end = false;           // an end of file was met, or ENDFILE
    bool end_unmarked = false;        // unformatted: that end was not the end byte
    bool cut_pending = false;         // the next sequential write ends the file there
    bool terminator_pending = false;  // unformatted: the end byte is still to be written
    bool line_end_missing = false;    // formatted: the text before the position lacks its line end
    // Record number after the last direct-access record read or written; kept for inquire, no
    // transfer is steered by it.
    int64_t next_rec = 1;
    std::string line;   // formatted sequential: the record being read or written, its room kept
};

// State shared by all calls of this layer, with no lock around it. The cached pointer below may
// point into `units` because a map does not move its entries when others are added or removed;
// only the removal of the entry itself ends its life.
struct UnitTable {
    std::map<int, Unit> units;
    // The unit found last, found again without the search: the writers of
    // large files make one transfer a line. Forgotten whenever a unit
    // leaves the table.
    int found_number = -1;
    Unit* found = nullptr;
    bool exit_hook = false;
    // Replaces the platform console as the source of lines when set; empty means the real console.
    std::function<bool(std::string&)> console_in;
    // Grows with each scratch name tried and is not set back by a reset, so names do not repeat
    // within the process.
    int scratch_count = 0;
};

// Leaves `file` null and keeps the defaults of sequential, formatted access. Any number other than
// the input and output ones becomes the error console, so callers pass only the three console
// numbers.
Unit console_unit(int number) {
    Unit u;
    u.where = number == kConsoleInput ? Where::ConsoleIn : number == kConsoleOutput ? Where::ConsoleOut
                                                                                     : Where::ConsoleErr;
    u.name = "CON";
    u.action = number == kConsoleInput ? Action::Read : Action::Write;
    u.can_read = number == kConsoleInput;
    u.can_write = number != kConsoleInput;
    return u;
}

// Adds only the console numbers that are absent, so a file connected to one of them is left alone.
// The table comes as an argument because this also runs while table() is still building it, when
// calling table() again would re-enter its initialisation.
void add_consoles(UnitTable& t) {
    for (int n : {kConsoleError, kConsoleInput, kConsoleOutput})
        if (!t.units.count(n)) t.units.emplace(n, console_unit(n));
}

UnitTable& table() {
    static UnitTable* t = [] {
        auto* p = new UnitTable();  // never destroyed: the exit handler uses it
        add_consoles(*p);
        return p;
    }();
    return *t;
}

// Matches "CON", "con" or "Con", but not a longer name such as "CON.TXT", which is an ordinary
// file.
bool is_console_name(const std::string& name) {
    if (name.size() != 3) return false;
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    return up(name[0]) == 'C' && up(name[1]) == 'O' && up(name[2]) == 'N';
}

bool is_console_number(int unit) {
    return unit == kConsoleError || unit == kConsoleInput || unit == kConsoleOutput;
}

// "/a/./b//c/../d" -> "/a/b/d"; relative names are taken from the current directory.
std::string absolute_name(const std::string& name) {
    // Works on the text alone: the file need not exist, and links are not followed. Empty parts
    // and "." are dropped, ".." takes back the part before it, and a ".." at the root has no
    // effect. For the example above the parts go a; a b; a b c; a b; a b d.
    std::string full = !name.empty() && name[0] == '/' ? name : plat::current_directory() + "/" + name;
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= full.size()) {
        size_t j = full.find('/', i);
        if (j == std::string::npos) j = full.size();
        std::string part = full.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

// A C stream needs a seek between a read and a write.
void switch_to(Unit& u, LastOp op) {
    // The seek goes to where the stream already is, so only the direction changes, not the
    // position. After moved() `last` is None and no seek is needed, since the move was one.
    if (u.last != LastOp::None && u.last != op) u.file->seek(u.file->tell());
    u.last = op;
}

void moved(Unit& u) { u.last = LastOp::None; }

// Leaves the stream one byte past `pos` and marked as reading, so a caller that needs another
// position must seek again afterwards. -1 means that there is no such byte or that the seek
// failed.
int byte_at(Unit& u, int64_t pos) {
    if (!u.file->seek(pos)) return -1;
    u.last = LastOp::Read;
    return u.file->getc();
}

// Unformatted sequential: writes the end byte after the last record
// written, and stays before it, so that a further write replaces it.
int finish(Unit& u) {
    // The flag is cleared before the write, so a failure is reported once and not tried again.
    // With one empty record the file is 4B 00 00 and the position 3; the end byte goes to offset 3
    // and the position returns to 3, where the next record's length byte will overwrite it.
    if (!u.terminator_pending) return kOk;
    u.terminator_pending = false;
    switch_to(u, LastOp::Write);
    int64_t pos = u.file->tell();
    const uint8_t end = kFileEnd;
    if (u.file->write(&end, 1) != 1) return kWriteFailed;
    if (!u.file->seek(pos)) return kWriteFailed;
    moved(u);
    return kOk;
}

// Ends the file at the position when the sequential write there is the
// first since the file was positioned.
int cut_here(Unit& u) {
    // The flag is set by reading and by repositioning, which can leave old records behind the
    // position; a sequential write there makes its record the last one. Once cleared, the writes
    // that follow skip the size check.
    if (!u.cut_pending) return kOk;
    u.cut_pending = false;
    int64_t pos = u.file->tell();
    // A stream without positions (a fifo, a terminal) has nothing to cut.
    if (pos >= 0 && u.file->size() > pos && !u.file->truncate(pos)) return kWriteFailed;
    return kOk;
}

// ------------------------------------------------ formatted sequential

int read_line(Unit& u, std::string& rec) {
    // After an end was met, further reads give kEnd without touching the stream, until a rewind,
    // backspace or write clears the flag.
    if (u.after_end) return kEnd;
    switch_to(u, LastOp::Read);
    bool ended = false;
    const bool any = u.file->read_line(rec, ended) > 0;
    // Checked before the test for an empty result, so that a failing device is not reported as an
    // end of file.
    if (!ended && u.file->error()) {
        u.file->clear_error();
        return kReadFailed;
    }
    if (!any) {
        u.file->clear_error();  // keep the stream usable for a write after the end
        u.after_end = true;
        return kEnd;
    }
    while (!rec.empty() && rec.back() == '\r') rec.pop_back();
    // A write after this read replaces everything that follows the line just read.
    u.cut_pending = true;
    // A last line without a line end is still a record. The flag makes a following write_line
    // supply the missing end first, so the two texts do not run together.
    u.line_end_missing = !ended;
    return kOk;
}

// One write of the stream per record (the line end with it), from the
// unit's own buffer, so that writing a line allocates nothing.
int write_line(Unit& u, std::string_view rec, bool advance) {
    // `rec` must not point into u.line, which is cleared before the record is appended. The switch
    // comes before the cut so that the position is settled when the file is shortened there.
    switch_to(u, LastOp::Write);
    if (int r = cut_here(u)) return r;
    std::string& out = u.line;
    out.clear();
    // With "abc" as an unfinished last line, writing "d" sends CR LF, "d", CR LF, and the file
    // ends as two lines, not as "abcd".
    if (u.line_end_missing) out = "\r\n";
    u.line_end_missing = false;
    out.append(rec);
    // Without advance no line end is written and no flag is set, so the next record goes on in the
    // same line.
    if (advance) out += "\r\n";
    u.after_end = false;
    if (!u.file->write(out)) return kWriteFailed;
    return kOk;
}

// Finds the start of the line before the position by searching backwards for a line feed. In "ab",
// CR LF, "cd", CR LF the position is 8: the byte at 7 is a line feed, so the search covers offsets
// 0 to 6, finds the one at 3 and stops at 4, the start of "cd".
int backspace_line(Unit& u) {
    int64_t pos = u.file->tell();
    if (pos <= 0) return kOk;
    int64_t end = pos;
    int last = byte_at(u, end - 1);
    if (last < 0) return kReadFailed;
    // Left out of the search, as it would otherwise be found at once and the position would stay
    // after the same line. A line without an end has nothing to leave out.
    if (last == '\n') --end;  // the line end of the record to step back over
    // The start of that record: after the line feed before it.
    int64_t start = 0;
    // The search goes back in pieces of this size, so a short line costs one read and a long one
    // as many as it takes. When no piece holds a line feed, the record is the first and starts at
    // 0.
    const int64_t chunk = 512;
    std::string buf;
    for (int64_t hi = end; hi > 0;) {
        int64_t lo = hi > chunk ? hi - chunk : 0;
        buf.resize(static_cast<size_t>(hi - lo));
        if (!u.file->seek(lo) || u.file->read(buf.data(), buf.size()) != buf.size()) return kReadFailed;
        size_t k = buf.rfind('\n');
        if (k != std::string::npos) {
            start = lo + static_cast<int64_t>(k) + 1;
            break;
        }
        hi = lo;
    }
    if (!u.file->seek(start)) return kReadFailed;
    moved(u);
    // The position is now the start of a line, so no line end is owed even if the text stepped
    // over had none.
    u.line_end_missing = false;
    u.cut_pending = true;
    return kOk;
}

// ---------------------------------------------- unformatted sequential

int read_framed(Unit& u, std::vector<uint8_t>& data) {
    // Reads one record, made of blocks that each carry their length before and after the data. A
    // pending end byte is written first, so that a read right after a write meets the end mark and
    // not leftover bytes.
    if (int r = finish(u)) return r;
    if (u.after_end) return kEnd;
    switch_to(u, LastOp::Read);
    data.clear();
    int64_t start = u.file->tell();
    // The file start byte is checked only when reading from the very beginning. An empty file
    // counts as an end without an end byte.
    if (start == 0) {
        int c = u.file->getc();
        if (c == -1) {
            u.file->clear_error();
            u.after_end = true;
            u.end_unmarked = true;
            return kEnd;
        }
        if (c != kFileStart) {
            u.file->seek(0);
            moved(u);
            return kDamagedFile;
        }
        // From here on `start` lies after the file start byte, so going back to it on an end or on
        // damage does not have that byte read again as a length.
        start = 1;
    }
    // Puts the position back to the start of the record, so that a repeated read meets the same
    // record and not the middle of it.
    auto damaged = [&] {
        u.file->clear_error();
        u.file->seek(start);
        moved(u);
        return kDamagedFile;
    };
    bool first = true;
    for (;;) {
        int len = u.file->getc();
        if (len == -1) {
            // An end inside a record, after a continued block, is damage; only an end before the
            // first length byte counts as the end of the file.
            if (!first) return damaged();
            // A file cut after a whole record: its end, though the file
            // was never closed (the caller may ask).
            u.file->clear_error();
            u.after_end = true;
            u.end_unmarked = true;
            return kEnd;
        }
        // The end byte counts only where a record could begin. The position goes back before it,
        // so that a later write replaces it and does not leave it in the middle of the file.
        if (first && len == kFileEnd) {
            u.file->seek(start);
            moved(u);
            u.after_end = true;
            u.end_unmarked = false;
            return kEnd;
        }
        // Also catches an end byte in the middle of a record, since only the first block is tested
        // for it above.
        if (len > kContinued) return damaged();
        size_t n = len == kContinued ? kBlock : static_cast<size_t>(len);
        size_t old = data.size();
        data.resize(old + n);
        if (n && u.file->read(data.data() + old, n) != n) return damaged();
        // Both copies of the length must agree; backspace_framed relies on the trailing one to
        // find its way back.
        if (u.file->getc() != len) return damaged();
        first = false;
        // A full block of 128 bytes marked 0x80 ends the record; only 0x81 asks for another block.
        if (len != kContinued) break;
    }
    u.cut_pending = true;
    return kOk;
}

// Builds the whole framed record in memory and writes it at once. A record of 300 bytes becomes
// 81, 128 bytes, 81; again 81, 128 bytes, 81; then 2C, 44 bytes, 2C: 306 bytes in all.
int write_framed(Unit& u, const std::vector<uint8_t>& data) {
    switch_to(u, LastOp::Write);
    if (int r = cut_here(u)) return r;
    std::vector<uint8_t> out;
    // Two length bytes for each full block, two for the last block and one for the file start. For
    // 300 bytes that is 300 + 2 * 2 + 3 = 307, the 306 framed bytes and the start byte.
    out.reserve(data.size() + data.size() / kBlock * 2 + 3);
    // Has to come after the cut and before the first block: a record written at offset 0 begins
    // the file anew.
    if (u.file->tell() == 0) out.push_back(kFileStart);
    size_t i = 0;
    for (;;) {
        size_t left = data.size() - i;
        // The comparison is strict, so exactly 128 bytes make one final block. An empty record
        // passes once through the loop and is written as 00 00, which keeps it countable for
        // reading and backspacing.
        uint8_t len = left > kBlock ? static_cast<uint8_t>(kContinued) : static_cast<uint8_t>(left);
        size_t n = left > kBlock ? kBlock : left;
        out.push_back(len);
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                   data.begin() + static_cast<std::ptrdiff_t>(i + n));
        out.push_back(len);
        i += n;
        if (len != kContinued) break;
    }
    u.after_end = false;
    // The end byte is put off until finish runs, so a run of records is written without an end
    // byte and a seek after each of them.
    u.terminator_pending = true;
    if (u.file->write(out.data(), out.size()) != out.size()) return kWriteFailed;
    return kOk;
}

// Steps back with the help of the trailing lengths. For the 300-byte record at offset 1 the
// position is 307: the byte at 306 is 44, so the last block starts at 307 - 2 - 44 = 261; the
// bytes at 260 and 130 are 0x81, which lead to 131 and then to 1.
int backspace_framed(Unit& u) {
    int64_t pos = u.file->tell();
    // At offset 0 or just behind the file start byte there is no record to step over, and that is
    // not an error.
    if (pos <= 1) return kOk;
    int len = byte_at(u, pos - 1);
    if (len < 0 || len > static_cast<int>(kBlock)) return kDamagedFile;
    int64_t start = pos - 2 - len;
    // The length before the data must match the one behind it, or the bytes are not a block.
    if (start < 1 || byte_at(u, start) != len) return kDamagedFile;
    // Blocks before the last one of the record all end with 0x81; the
    // record before ends with a length of at most 128, the file start is 0x4B.
    while (start - 1 >= 1 && byte_at(u, start - 1) == kContinued) {
        start -= static_cast<int64_t>(kBlock) + 2;
        if (start < 1) return kDamagedFile;
    }
    if (!u.file->seek(start)) return kReadFailed;
    moved(u);
    u.cut_pending = true;
    return kOk;
}

// ------------------------------------------------------ direct access

int read_direct(Unit& u, int64_t rec, std::string& data, bool zero_pad) {
    // Records count from 1: record 3 of length 80 starts at offset 160.
    if (rec < 1) return kBadRecordNumber;
    switch_to(u, LastOp::Read);
    if (!u.file->seek((rec - 1) * u.recl)) return kReadFailed;
    moved(u);
    u.last = LastOp::Read;
    // Filled first and then read over, so a last record that the file holds only in part comes
    // back complete with zeros for unformatted data. For formatted data the unread rest is cut off
    // again below.
    data.assign(static_cast<size_t>(u.recl), zero_pad ? '\0' : ' ');
    size_t got = u.file->read(data.data(), data.size());
    if (got < data.size() && u.file->error()) {
        u.file->clear_error();
        return kReadFailed;
    }
    u.file->clear_error();
    // Not one byte at that offset: the record lies past the end of the file. A record of which
    // some bytes exist is accepted.
    if (got == 0) return kEnd;
    if (!zero_pad) data.resize(got);  // blank padding is the reader's
    u.next_rec = rec + 1;
    return kOk;
}

// Refuses data longer than a record before anything is written, and fills shorter data up with
// `pad`, so that each record takes exactly recl bytes and its neighbours keep their offsets.
int write_direct(Unit& u, int64_t rec, std::string_view data, char pad) {
    if (rec < 1) return kBadRecordNumber;
    if (data.size() > static_cast<size_t>(u.recl)) return kRecordOverflow;
    if (!u.file->seek((rec - 1) * u.recl)) return kWriteFailed;
    moved(u);
    u.last = LastOp::Write;
    std::string out(data);
    out.resize(static_cast<size_t>(u.recl), pad);
    if (!u.file->write(out)) return kWriteFailed;
    u.next_rec = rec + 1;
    return kOk;
}

// ------------------------------------------------------------ console

bool console_line(std::string& line) {
    // Line ends are taken off here because the source may hand over the line with or without them.
    // A false result becomes kEnd in UnitSource.
    UnitTable& t = table();
    bool ok = t.console_in ? t.console_in(line) : plat::console_read_line(line);
    while (ok && !line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    return ok;
}

// The first character of a console record is carriage control: a blank
// (or anything else) an ordinary line, '0' an empty line first; '1' (new
// page) and '+' (overprint) are shown as ordinary lines.
void console_record(Where where, std::string_view rec, bool advance) {
    // The control character is dropped whatever it is: "0Total" gives an empty line and then
    // "Total", while " Total" gives "Total" alone. An empty record has no control character and
    // gives just the line end.
    std::string out;
    if (!rec.empty() && rec[0] == '0') out = "\n";
    if (!rec.empty()) out.append(rec.substr(1));
    if (advance) out += "\n";
    if (where == Where::ConsoleErr)
        plat::console_err(out);
    else
        plat::console_out(out);
    // Without a line end the text might wait in the buffer, and a question to the user would not
    // show before the answer is read.
    if (!advance) plat::console_flush();
}

// ------------------------------------------------- channels of a unit

class UnitSink : public detail::RecordSink {
public:
    // The connection between the output engines and a unit. The record number is 0 when none is
    // given; check_transfer lets that through only for sequential files and the console, where it
    // is not used.
    UnitSink(Unit& u, std::optional<int64_t> rec) : u_(u), rec_(rec.value_or(0)) {}
    int put(std::string_view record, bool advance) override {
        switch (u_.where) {
        case Where::ConsoleOut:
        case Where::ConsoleErr:
            console_record(u_.where, record, advance);
            return kOk;
        case Where::ConsoleIn:
            return kNotAllowed;
        case Where::File:
            break;
        }
        // A format that produces several records fills consecutive ones: starting at record 5, a
        // '/' leads to record 6. An open line has no meaning here, so `advance` is dropped.
        if (u_.access == Access::Direct) return write_direct(u_, rec_++, record, ' ');
        return write_line(u_, record, advance);
    }

private:
    Unit& u_;
    int64_t rec_;
};

class UnitSource : public detail::RecordSource {
public:
    // The counterpart of UnitSink for input. One object serves one transfer, and each further
    // record the engine asks for comes from the next line or the next record number.
    UnitSource(Unit& u, std::optional<int64_t> rec) : u_(u), rec_(rec.value_or(0)) {}
    int get(std::string& record) override {
        switch (u_.where) {
        case Where::ConsoleIn:
        case Where::ConsoleOut:  // a unit opened on "CON" reads the console too
            return console_line(record) ? kOk : kEnd;
        case Where::ConsoleErr:
            return kNotAllowed;
        case Where::File:
            break;
        }
        // Not zero-padded: a short last record reaches the format engine at the length found, and
        // padding with blanks is left to it.
        if (u_.access == Access::Direct) return read_direct(u_, rec_++, record, false);
        return read_line(u_, record);
    }

private:
    Unit& u_;
    int64_t rec_;
};

// The unit for a transfer; 0 or an iostat.
int find(int unit, Unit*& u) {
    // Negative numbers are refused before the look at the cache, since the cache uses -1 for "no
    // unit". The pointer handed out is good until the unit is closed, reopened or reset.
    if (unit < 0) return kBadUnit;
    UnitTable& t = table();
    if (unit == t.found_number) {
        u = t.found;
        return kOk;
    }
    auto it = t.units.find(unit);
    if (it == t.units.end()) return kNotConnected;
    u = &it->second;
    t.found_number = unit;
    t.found = u;
    return kOk;
}

// Run before each transfer, so that the code behind it can rely on its results: a file unit has
// the form asked for, and a record number is present exactly when the access is direct. That is
// why the unformatted transfers may use *rec unchecked.
int check_transfer(Unit& u, Form form, bool reading, const std::optional<int64_t>& rec) {
    bool console = u.where != Where::File;
    if (console) {
        if (form != Form::Formatted || rec) return kNotAllowed;
    } else {
        if (u.form != form) return kNotAllowed;
        if (rec.has_value() != (u.access == Access::Direct)) return kNotAllowed;
    }
    if (reading ? !u.can_read : !u.can_write) return kNotAllowed;
    return kOk;
}

// ------------------------------------------------ unformatted values

void put_le(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    // Lowest byte first by shifting, so the file looks the same whatever the byte order of the
    // machine: 0x0102 in two bytes gives 02 01.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t get_le(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    // Widened before the shift, because a byte promoted to int could not be shifted by 32 bits or
    // more, as the upper half of a double needs.
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

// Puts the values one after the other with no type marks, lengths or alignment gaps. The reader
// must therefore name items of the same kinds and text lengths in the same order.
int encode(std::span<const Out> items, std::vector<uint8_t>& out) {
    for (const Out& it : items) {
        for (size_t j = 0; j < it.count(); ++j) {
            switch (it.kind()) {
            case Kind::Int32:
                put_le(out, static_cast<uint32_t>(it.int32(j)), 4);
                break;
            case Kind::Int16:
                put_le(out, static_cast<uint16_t>(it.int16(j)), 2);
                break;
            case Kind::Real32:
                put_le(out, std::bit_cast<uint32_t>(it.real32(j)), 4);
                break;
            case Kind::Real64:
                put_le(out, std::bit_cast<uint64_t>(it.real64(j)), 8);
                break;
            case Kind::Logical:
                // True is written with all 32 bits set; decode accepts any value other than zero
                // as true.
                put_le(out, it.logical(j) ? 0xFFFFFFFFu : 0u, 4);
                break;
            case Kind::Text: {
                std::string_view t = it.text(j);
                out.insert(out.end(), t.begin(), t.end());
                break;
            }
            case Kind::Bytes: {
                auto b = it.bytes();
                out.insert(out.end(), b.begin(), b.end());
                break;
            }
            }
        }
    }
    return kOk;
}

// Takes the items from the record in order. When the record runs out, the items before that point
// have already been stored; bytes left over after the last item are ignored.
int decode(std::span<const In> items, const uint8_t* data, size_t size) {
    size_t at = 0;
    static const uint8_t kNothing = 0;
    // Keeps `at` at or below `size`, so the subtraction cannot wrap. Null means too few bytes,
    // which is why a length of zero gets the address of kNothing: an empty record may have no data
    // pointer at all.
    auto take = [&](size_t n) -> const uint8_t* {
        if (size - at < n) return nullptr;
        const uint8_t* p = n ? data + at : &kNothing;
        at += n;
        return p;
    };
    for (const In& it : items) {
        for (size_t j = 0; j < it.count(); ++j) {
            const uint8_t* p = nullptr;
            switch (it.kind()) {
            case Kind::Int32:
                if (!(p = take(4))) return kRecordOverflow;
                static_cast<int32_t*>(it.target())[j] = static_cast<int32_t>(static_cast<uint32_t>(get_le(p, 4)));
                break;
            case Kind::Int16:
                if (!(p = take(2))) return kRecordOverflow;
                static_cast<int16_t*>(it.target())[j] = static_cast<int16_t>(static_cast<uint16_t>(get_le(p, 2)));
                break;
            case Kind::Real32:
                if (!(p = take(4))) return kRecordOverflow;
                static_cast<float*>(it.target())[j] = std::bit_cast<float>(static_cast<uint32_t>(get_le(p, 4)));
                break;
            case Kind::Real64:
                if (!(p = take(8))) return kRecordOverflow;
                static_cast<double*>(it.target())[j] = std::bit_cast<double>(get_le(p, 8));
                break;
            case Kind::Logical:
                if (!(p = take(4))) return kRecordOverflow;
                static_cast<bool*>(it.target())[j] = get_le(p, 4) != 0;
                break;
            case Kind::Text:
                if (it.is_string()) {
                    // A growing string has no length of its own, so it takes all that is left of
                    // the record. An item after it that needs even one byte then gets
                    // kRecordOverflow.
                    size_t n = size - at;
                    p = take(n);
                    detail::store_text(it, j, std::string_view(reinterpret_cast<const char*>(p), n));
                } else {
                    if (!(p = take(it.text_len()))) return kRecordOverflow;
                    detail::store_text(it, j, std::string_view(reinterpret_cast<const char*>(p), it.text_len()));
                }
                break;
            case Kind::Bytes: {
                size_t n = it.text_len();
                if (!(p = take(n))) return kRecordOverflow;
                if (n) std::copy(p, p + n, static_cast<uint8_t*>(it.target()));
                break;
            }
            }
        }
    }
    return kOk;
}

// --------------------------------------------------------- open/close

int close_unit(Unit& u, Disposition disposition) {
    // For file units only. The end byte has to be written before the file is closed, and the file
    // closed before it is removed. The first error is the one returned, but the later steps run
    // all the same. The table entry stays; callers remove it with drop.
    int rc = finish(u);
    bool ok = u.file->close();
    if (!ok && rc == kOk) rc = kWriteFailed;
    // A scratch file goes away even when the caller asks to keep it.
    if (u.scratch || disposition == Disposition::Delete) {
        if (!plat::remove_file(u.name) && rc == kOk) rc = kOpenFailed;
    }
    return rc;
}

// Detaches the connection of `unit`; the console units go back to the console.
void drop(int unit) {
    UnitTable& t = table();
    // The cache is emptied before the entry is destroyed, so that find does not hand out the old
    // pointer. References to the unit are dead after the erase.
    t.found_number = -1;
    t.units.erase(unit);
    if (is_console_number(unit)) t.units.emplace(unit, console_unit(unit));
}

void close_all() {
    auto& units = table().units;
    // The numbers are collected first because drop erases entries and may add console ones, which
    // would disturb a loop running over the map itself.
    std::vector<int> numbers;
    for (auto& [n, u] : units)
        if (u.where == Where::File) numbers.push_back(n);
    for (int n : numbers) {
        close_unit(units[n], Disposition::Keep);
        drop(n);
    }
}

void hook_exit() {
    UnitTable& t = table();
    if (t.exit_hook) return;
    // One registration serves all files opened later, since close_all looks at the table as it is
    // at exit. The handler clears the flag first, so an open that comes after it registers again.
    t.exit_hook = true;
    plat::at_exit(plat::kExitMiddle, [] {
        table().exit_hook = false;
        close_all();
    });
}

// The process number and the counter keep names apart, as in "/tmp/fio1234_1.tmp", and creation is
// exclusive, so an existing file is not taken over. Only a name already in use leads to another
// try, up to 100; another failure returns null at once.
std::unique_ptr<plat::File> make_scratch(std::string& name) {
    UnitTable& t = table();
    std::string dir = plat::env_get("TMPDIR").value_or("/tmp");
    if (dir.empty()) dir = "/tmp";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = dir + "/fio" + std::to_string(plat::process_id()) + "_" + std::to_string(++t.scratch_count) + ".tmp";
        bool existed = false;
        auto f = plat::File::create_exclusive(name, &existed);
        if (f || !existed) return f;
    }
    return nullptr;
}

// Where an appending connection starts: after the last record.
int position_at_end(Unit& u) {
    int64_t size = u.file->size();
    if (size < 0) return kOpenFailed;
    if (u.form == Form::Unformatted) {
        int64_t at = size;
        // The new record must replace the end byte. A file 4B 00 00 82 has size 4 and is
        // positioned at 3. Without an end byte the position is the size itself.
        if (size > 0 && byte_at(u, size - 1) == kFileEnd) at = size - 1;
        if (!u.file->seek(at)) return kOpenFailed;
    } else {
        // byte_at moves the stream, so the seek to the end has to follow it.
        if (size > 0 && byte_at(u, size - 1) != '\n') u.line_end_missing = true;
        if (!u.file->seek(size)) return kOpenFailed;
    }
    moved(u);
    return kOk;
}

}  // namespace

// ============================================================ public

int open(int unit, const OpenSpec& spec) {
    if (unit < 0) return kBadUnit;
    // With no form given, direct access means unformatted and sequential access formatted.
    Form form = spec.form.value_or(spec.access == Access::Direct ? Form::Unformatted : Form::Formatted);
    bool scratch = spec.status == Status::Scratch;
    if (spec.access == Access::Direct && spec.recl <= 0) return kBadOpen;
    if (spec.access == Access::Direct && spec.position == Position::Append) return kBadOpen;
    // A scratch file must have no name, and any other file must have one; both mismatches are
    // caught by this one comparison.
    if (scratch != spec.file.empty()) return kBadOpen;
    // Files of these kinds start out empty, so a connection that can only read would find nothing
    // in them.
    if (spec.action == Action::Read && (scratch || spec.status == Status::Replace || spec.status == Status::New))
        return kBadOpen;

    UnitTable& t = table();
    auto old = t.units.find(unit);
    // Done before the file tests below, so the same file can be opened again on its own unit
    // without tripping the one-unit-per-file rule. It also means that an open that fails later
    // leaves the old file closed.
    if (old != t.units.end() && old->second.where == Where::File) {
        close_unit(old->second, Disposition::Keep);
        drop(unit);
    }

    // The console by its Windows name: a unit that reads and writes lines
    // of the console, with carriage control.
    if (!scratch && spec.access == Access::Sequential && form == Form::Formatted && is_console_name(spec.file)) {
        Unit c;
        // One kind serves both directions: UnitSource reads the console for ConsoleOut as well,
        // and the two flags below say which transfers are let through.
        c.where = Where::ConsoleOut;
        c.name = spec.file;
        c.action = spec.action;
        c.can_read = spec.action != Action::Write;
        c.can_write = spec.action != Action::Read;
        t.found_number = -1;
        t.units.erase(unit);
        t.units.emplace(unit, std::move(c));
        return kOk;
    }

    Unit u;
    u.access = spec.access;
    u.form = form;
    u.action = spec.action;
    u.recl = spec.recl;
    u.scratch = scratch;
    u.can_read = spec.action != Action::Write;
    u.can_write = spec.action != Action::Read;

    if (scratch) {
        u.file = make_scratch(u.name);
        if (!u.file) return kOpenFailed;
    } else {
        u.name = spec.file;
        u.abs_name = absolute_name(spec.file);
        for (auto& [n, other] : t.units)
            if (other.where == Where::File && other.abs_name == u.abs_name) return kBadOpen;  // one unit per file
        bool exists = plat::exists(spec.file);
        if (exists && plat::is_directory(spec.file)) return kOpenFailed;
        if (spec.status == Status::Old && !exists) return kFileNotFound;
        if (spec.status == Status::New && exists) return kFileExists;
        if (spec.action == Action::Read && !exists) return kFileNotFound;
        // The exclusive creation has the last word: another process may have made the file since
        // the check for its existence, and `existed` tells that case from other failures.
        if (spec.status == Status::New) {
            bool existed = false;
            u.file = plat::File::create_exclusive(spec.file, &existed);
            if (!u.file) return existed ? kFileExists : kOpenFailed;
        } else if (spec.status == Status::Replace || !exists) {
            // Creates the file or empties it, and allows reading back what is written. A read-only
            // request does not get here: Replace was refused above and so was an absent file.
            u.file = plat::File::open(spec.file, "w+b");
        } else if (spec.action == Action::Read) {
            u.file = plat::File::open(spec.file, "rb");
        } else {
            u.file = plat::File::open(spec.file, "r+b");
            // A write-protected file can still be read by a program that asked for both
            // directions; its writes then give kNotAllowed. A caller that asked for writing alone
            // gets no such second try.
            if (!u.file && spec.action == Action::ReadWrite && plat::error_is_access_denied(plat::last_error())) {
                u.file = plat::File::open(spec.file, "rb");
                u.can_write = false;
            }
        }
        if (!u.file) return kOpenFailed;
    }
    // Set before the first read or seek on the stream, since a C stream takes a new buffer only
    // before it is used.
    if (spec.access == Access::Sequential && form == Form::Formatted) u.file->set_buffer_size(kLineBuffer);
    if (spec.access == Access::Sequential && spec.position == Position::Append) {
        if (int r = position_at_end(u)) return r;
    } else {
        // An existing file is opened at its start, and the first sequential write replaces its old
        // contents. Direct-access writes do not look at this flag, so their other records stay.
        u.cut_pending = true;
    }
    hook_exit();
    t.found_number = -1;
    // Needed because emplace does not replace an entry, and a console number still has one here.
    t.units.erase(unit);
    t.units.emplace(unit, std::move(u));
    return kOk;
}

int close(int unit, Disposition disposition) {
    if (unit < 0) return kBadUnit;
    auto& units = table().units;
    auto it = units.find(unit);
    // Closing a unit that is not connected is no error.
    if (it == units.end()) return kOk;
    if (it->second.where != Where::File) {
        drop(unit);  // console units stay; a unit opened on "CON" goes
        return kOk;
    }
    int rc = close_unit(it->second, disposition);
    // The unit is released even if closing reported an error, so its number can be used again.
    drop(unit);
    return rc;
}

int rewind(int unit) {
    Unit* u = nullptr;
    if (int r = find(unit, u)) return r;
    if (u->where != Where::File) return kOk;
    if (u->access == Access::Direct) return kNotAllowed;
    // The end byte belongs after the last record written, so it goes out before the position
    // moves. Its error is returned only after the rewind has been carried out.
    int rc = finish(*u);
    if (!u->file->seek(0)) return kReadFailed;
    moved(*u);
    u->after_end = false;
    u->line_end_missing = false;
    u->cut_pending = true;
    return rc;
}

int backspace(int unit) {
    Unit* u = nullptr;
    if (int r = find(unit, u)) return r;
    if (u->where != Where::File) return kOk;
    if (u->access == Access::Direct) return kNotAllowed;
    if (int r = finish(*u)) return r;
    // The end counts as a record of its own. The stream already stands after the last data record,
    // so clearing the flag is the whole step; a second backspace then goes over that record.
    if (u->after_end) {  // back before the end of the file, after the last record
        u->after_end = false;
        return kOk;
    }
    return u->form == Form::Unformatted ? backspace_framed(*u) : backspace_line(*u);
}

int endfile(int unit) {
    Unit* u = nullptr;
    if (int r = find(unit, u)) return r;
    if (u->where != Where::File) return kOk;
    if (u->access == Access::Direct || !u->can_write) return kNotAllowed;
    // The end byte is written here directly, so the pending one is no longer owed.
    u->terminator_pending = false;
    switch_to(*u, LastOp::Write);
    int64_t pos = u->file->tell();
    if (u->form == Form::Unformatted) {
        std::vector<uint8_t> tail;
        // On an empty file the two bytes are 4B 82: the file is cut to 2 bytes and the position
        // goes to 1, where a later record overwrites the end byte.
        if (pos == 0) tail.push_back(kFileStart);
        tail.push_back(kFileEnd);
        if (u->file->write(tail.data(), tail.size()) != tail.size()) return kWriteFailed;
        int64_t end = pos + static_cast<int64_t>(tail.size());
        if (!u->file->truncate(end) || !u->file->seek(end - 1)) return kWriteFailed;
        moved(*u);
    } else {
        if (!u->file->truncate(pos)) return kWriteFailed;
    }
    u->cut_pending = false;
    // The unit now stands after its end: a read gives kEnd, and one backspace returns to the place
    // where records can be added.
    u->after_end = true;
    u->end_unmarked = false;
    return kOk;
}

int flush(int unit) {
    Unit* u = nullptr;
    if (int r = find(unit, u)) return r;
    if (u->where != Where::File) {
        plat::console_flush();
        return kOk;
    }
    // Writes the end byte too, so that the flushed file is complete for another reader, while the
    // position stays before it for the next record.
    int rc = finish(*u);
    if (!u->file->flush() && rc == kOk) rc = kWriteFailed;
    return rc;
}

bool is_connected(int unit) {
    if (unit < 0) return false;
    return table().units.count(unit) != 0;
}

int inquire(int unit, UnitInquiry& info) {
    info = UnitInquiry();
    if (unit < 0) return kBadUnit;
    auto& units = table().units;
    auto it = units.find(unit);
    // Not being connected is an answer, not an error: the defaults go back with `opened` false.
    if (it == units.end()) return kOk;
    const Unit& u = it->second;
    info.opened = true;
    info.console = u.where != Where::File;
    info.name = u.name;
    info.access = u.access;
    info.form = u.form;
    info.action = u.action;
    info.recl = u.recl;
    info.next_record = u.next_rec;
    // Reported only while the unit stands at its end, because the flag keeps its old value after a
    // rewind.
    info.end_unmarked = u.form == Form::Unformatted && u.access == Access::Sequential && u.after_end && u.end_unmarked;
    return kOk;
}

// Compares absolute names, so "x.dat" and "./x.dat" find the same unit. The existence of the file
// and its connection are told apart.
int inquire(const std::string& file, FileInquiry& info) {
    info = FileInquiry();
    if (file.empty()) return kOk;
    info.exists = plat::exists(file);
    std::string abs = absolute_name(file);
    for (auto& [n, u] : table().units) {
        if (u.where == Where::File && u.abs_name == abs) {
            info.opened = true;
            info.unit = n;
            break;
        }
    }
    return kOk;
}

// Files are closed properly before the table is cleared. The clearing also removes units opened on
// "CON", which close_all leaves alone, and the three standard consoles are then added afresh.
void reset_fortran_units() {
    UnitTable& t = table();
    close_all();
    t.found_number = -1;
    t.units.clear();
    add_consoles(t);
    t.console_in = nullptr;
}

void set_console_input(std::function<bool(std::string& line)> source) { table().console_in = std::move(source); }

// The text goes out whole, with no carriage control and no line end, so its first character is
// shown, unlike that of a console record.
int prompt(std::string_view text) {
    plat::console_out(text);
    plat::console_flush();
    return kOk;
}

// ------------------------------------------------------- transfers

int write_items(int unit, const Format& fmt, std::span<const Out> items, std::optional<int64_t> rec) {
    Unit* u = nullptr;
    if (int r = find(unit, u)) return r;
    if (int r = check_transfer(*u, Form::Formatted, false, rec)) return r;
    UnitSink sink(*u, rec);
    return detail::format_output(fmt, items, sink);
}

// Skips the format engine, but the sink still applies: on the console the first character is
// carriage control. Direct-access units are refused, as no record number is given.
int write_text_record(int unit, std::string_view text) {
    Unit* u = nullptr;
    if (int r = find(unit, u)) return r;
    if (int r = check_transfer(*u, Form::Formatted, false, {})) return r;
    UnitSink sink(*u, {});
    return sink.put(text, true);
}

// `line` must already end in CR LF. The short way writes it as it stands; the other way takes
// those two characters off, as the record writer adds its own.
int write_text_line(int unit, std::string_view line) {
    // The unit found last, without the call (the writer of a large file
    // writes to one unit line after line).
    UnitTable& t = table();
    Unit* u = unit == t.found_number ? t.found : nullptr;
    if (!u) {
        if (int r = find(unit, u)) return r;
    }
    // What write_line does when there is no stream switch, no cut, no
    // missing line end and the line end is already there: the one write.
    if (u->where == Where::File && u->access == Access::Sequential && u->form == Form::Formatted && u->can_write &&
        u->last == LastOp::Write && !u->cut_pending && !u->line_end_missing) {
        u->after_end = false;
        return u->file->write(line) ? kOk : kWriteFailed;
    }
    return write_text_record(unit, line.substr(0, line.size() - 2));
}

namespace {

// "(A)" into a growing string: the whole next line of a sequential file,
// read into the unit's buffer and given to the string, both keeping their
// room (what the general transfer does, without its engine).
bool whole_line_read(const Format& fmt, std::span<const In> items) {
    // Holds only for a single string item and a lone A without width or repeat count, where the
    // whole record is the value. A width would cut the text, and further nodes could ask for more
    // records.
    if (items.size() != 1 || !items[0].is_string() || !fmt.ok() || !fmt.program()) return false;
    const auto& nodes = fmt.program()->nodes;
    return nodes.size() == 1 && nodes[0].op == Op::A && nodes[0].w < 0 && nodes[0].repeat == 1;
}

}  // namespace

int read_items(int unit, const Format& fmt, std::span<const In> items, std::optional<int64_t> rec) {
    Unit* u = nullptr;
    if (int r = find(unit, u)) return r;
    if (int r = check_transfer(*u, Form::Formatted, true, rec)) return r;
    if (u->where == Where::File && u->access == Access::Sequential && whole_line_read(fmt, items)) {
        if (int r = read_line(*u, u->line)) return r;
        // Copied rather than moved, so that u.line keeps its room for the next line. The item is
        // left as it was when the read fails.
        static_cast<std::string*>(items[0].target())->assign(u->line);
        return kOk;
    }
    UnitSource source(*u, rec);
    return detail::format_input(fmt, items, source);
}

// With no items a record is still written, holding one blank.
int write_list_items(int unit, std::span<const Out> items) {
    Unit* u = nullptr;
    if (int r = find(unit, u)) return r;
    if (int r = check_transfer(*u, Form::Formatted, false, {})) return r;
    UnitSink sink(*u, {});
    return detail::list_output(items, sink);
}

// Each call starts with a fresh record, and what is left of the last one is dropped. An empty item
// list therefore skips a line. Values may run over several lines.
int read_list_items(int unit, std::span<const In> items) {
    Unit* u = nullptr;
    if (int r = find(unit, u)) return r;
    if (int r = check_transfer(*u, Form::Formatted, true, {})) return r;
    UnitSource source(*u, {});
    return detail::list_input(items, source);
}

int write_unformatted_items(int unit, std::span<const Out> items, std::optional<int64_t> rec) {
    Unit* u = nullptr;
    if (int r = find(unit, u)) return r;
    if (int r = check_transfer(*u, Form::Unformatted, false, rec)) return r;
    std::vector<uint8_t> data;
    // The record is complete in memory before the file is touched.
    if (int r = encode(items, data)) return r;
    if (u->access == Access::Direct)
        return write_direct(*u, *rec, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), '\0');
    return write_framed(*u, data);
}

int read_unformatted_items(int unit, std::span<const In> items, std::optional<int64_t> rec) {
    Unit* u = nullptr;
    if (int r = find(unit, u)) return r;
    if (int r = check_transfer(*u, Form::Unformatted, true, rec)) return r;
    if (u->access == Access::Direct) {
        std::string data;
        if (int r = read_direct(*u, *rec, data, true)) return r;
        // The data is recl bytes long whatever the file held, so items beyond the stored bytes of
        // a short last record read as zeros; overflow comes only past recl.
        return decode(items, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }
    std::vector<uint8_t> data;
    if (int r = read_framed(*u, data)) return r;
    return decode(items, data.data(), data.size());
}

// --------------------------------------------------- internal files

namespace {

// An internal file has a single record: a second one is answered with kEnd, and the string keeps
// the first.
class StringSink : public detail::RecordSink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    int put(std::string_view record, bool) override {
        if (records_++ > 0) return kEnd;
        out_.assign(record.data(), record.size());
        return kOk;
    }

private:
    std::string& out_;
    int records_ = 0;
};

class TextSink : public detail::RecordSink {
public:
    explicit TextSink(Text out) : out_(out) {}
    int put(std::string_view record, bool) override {
        if (records_++ > 0) return kEnd;
        size_t len = static_cast<size_t>(out_.len);
        // Tested before the copy, so a record that does not fit leaves the text unchanged; a
        // shorter one is filled up with blanks.
        if (record.size() > len) return kRecordOverflow;
        std::copy(record.begin(), record.end(), out_.data);
        std::fill(out_.data + record.size(), out_.data + len, ' ');
        return kOk;
    }

private:
    Text out_;
    int records_ = 0;
};

class StringSource : public detail::RecordSource {
public:
    explicit StringSource(std::string_view in) : in_(in) {}
    int get(std::string& record) override {
        if (records_++ > 0) return kEnd;
        record.assign(in_.data(), in_.size());
        return kOk;
    }
    // Hands out the caller's own text without a copy, so the view lives only as long as that text.
    // It shares the counter with get, and the one record can be fetched once by either.
    int get_view(std::string_view& record, std::string&) override {
        if (records_++ > 0) return kEnd;
        record = in_;
        return kOk;
    }

private:
    std::string_view in_;
    int records_ = 0;
};

}  // namespace

int write_internal_items(std::string& out, const Format& fmt, std::span<const Out> items) {
    StringSink sink(out);
    return detail::format_output(fmt, items, sink);
}

int write_internal_items(Text out, const Format& fmt, std::span<const Out> items) {
    TextSink sink(out);
    return detail::format_output(fmt, items, sink);
}

int read_internal_items(std::string_view in, const Format& fmt, std::span<const In> items) {
    StringSource source(in);
    return detail::format_input(fmt, items, source);
}

int write_list_internal_items(std::string& out, std::span<const Out> items) {
    StringSink sink(out);
    return detail::list_output(items, sink);
}

// The blank before the value takes room too: a text of 3 characters holds 12 as " 12", but 123
// needs 4 and gives kRecordOverflow.
int write_list_internal_items(Text out, std::span<const Out> items) {
    TextSink sink(out);
    return detail::list_output(items, sink);
}

int read_list_internal_items(std::string_view in, std::span<const In> items) {
    int status = kOk;
    // A refusal has stored nothing, so the general reader can start over from the beginning of the
    // text.
    if (detail::plain_list_input(in, items, status)) return status;
    return detail::read_list_internal_full(in, items);
}

// There is no second record, so a text with fewer values than items ends in kEnd unless a '/'
// stops the read first.
int detail::read_list_internal_full(std::string_view in, std::span<const In> items) {
    StringSource source(in);
    return detail::list_input(items, source);
}

}  // namespace mvx::fio
