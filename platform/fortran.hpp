// Record input and output of the numerical modules: numbered units,
// formatted records driven by edit descriptors, free-form (list-directed)
// records, unformatted sequential and direct-access records. This is the
// small run-time layer those modules were written against; everything goes
// through plat::File and the plat console calls.
//
// Usage:
//     static const fio::Format kStamp("(I2,'/',I2,'/',I4,' - ',I2,':',I2,':',I2)");
//     int ios = fio::write(unit, kStamp, day, month, year, hour, minute, second);
//     fio::write_list(6, "value", 13.0f);          // console: "value 13.00000"
//     float x; int32_t n; char name[20];
//     ios = fio::read_list(unit, x, n, name);      // 0, kEnd (-1) or an error (> 0)
//
// Every call returns an iostat: 0 done, kEnd (-1) end of file, kEor (-2)
// end of record (only where stated), a positive code for an error. Nothing
// throws across these functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace mvx::fio {

// ------------------------------------------------------------- iostat

inline constexpr int kOk = 0;
inline constexpr int kEnd = -1;  // end of file (also: past the last record of an internal file)
inline constexpr int kEor = -2;  // end of record (reserved; no call returns it yet)

inline constexpr int kBadFormat = 1;         // format text does not parse
inline constexpr int kBadUnit = 2;           // unit number below 0
inline constexpr int kNotConnected = 3;      // no file is connected to the unit
inline constexpr int kFileNotFound = 4;      // status old on a missing file
inline constexpr int kFileExists = 5;        // status new on an existing file
inline constexpr int kOpenFailed = 6;        // the system refused the open (or the delete at close)
inline constexpr int kBadOpen = 7;           // open specifiers that do not go together
inline constexpr int kNotAllowed = 8;        // operation the connection does not allow
inline constexpr int kReadFailed = 9;        // the system failed a read
inline constexpr int kWriteFailed = 10;      // the system failed a write
inline constexpr int kBadInteger = 11;       // an integer field or value that does not read
inline constexpr int kBadReal = 12;          // a real field or value that does not read
inline constexpr int kBadLogical = 13;       // a logical field or value that does not read
inline constexpr int kBadListInput = 14;     // free-form input that does not read (repeat, quotes)
inline constexpr int kItemMismatch = 15;     // edit descriptor that does not suit the item
inline constexpr int kIntegerOverflow = 16;  // value out of the range of the integer item
inline constexpr int kRecordOverflow = 17;   // past the end of a record (direct, internal, unformatted)
inline constexpr int kBadRecordNumber = 18;  // direct-access record number below 1
inline constexpr int kDamagedFile = 19;      // unformatted framing that does not hold

// A short text for an iostat ("end of file", "bad integer input", ...).
std::string_view iostat_text(int iostat);

// ------------------------------------------------------------- format

// A format text parsed once: "(I2,'/',I2,'/',I4)". Parse errors are kept
// and reported by every transfer that uses the format (kBadFormat), so a
// static Format never throws at start-up.
//
// Descriptors: Iw Iw.m, Fw.d, Ew.d Ew.dEe, Dw.d, Gw.d Gw.dEe, A Aw, Lw, nX,
// Tn TLn TRn, '/', ':', '...' and "..." literals (a doubled quote is one),
// nHtext, kP, BN BZ, S SP SS, '$' and '\' (no line end after the record),
// repeat counts on descriptors and on parenthesised groups, case and blanks
// ignored outside literals. Format reversion as Fortran has it.
class Format {
public:
    // Implicit, so that a call may name its format in place:
    // write(u, "(i5)", n) parses the text at each call; keep a static
    // Format where the call is frequent.
    Format(std::string_view text);
    Format(const char* text) : Format(std::string_view(text)) {}
    Format(const std::string& text) : Format(std::string_view(text)) {}
    ~Format();
    Format(const Format&);
    Format& operator=(const Format&);

    bool ok() const { return error_ == 0; }
    int error() const { return error_; }             // 0 or kBadFormat
    int error_offset() const { return error_offset_; } // 0-based position of the fault
    const std::string& text() const { return text_; }

    struct Program;  // the parsed form (fortran_format.cpp)
    const Program* program() const { return program_.get(); }

private:
    std::string text_;
    std::shared_ptr<const Program> program_;
    int error_ = 0;
    int error_offset_ = 0;
};

// -------------------------------------------------------------- items

// A writable fixed-length text (a CHARACTER*n variable): an address and a
// declared length, blank-padded, never NUL-terminated. Built from a char
// array, from (pointer, length), or from the project's fixed-text types
// (anything with data() -> char* and len(), or text() giving one).
struct Text {
    char* data = nullptr;
    int32_t len = 0;

    Text(char* p, int32_t n) : data(p), len(n < 0 ? 0 : n) {}
    template <size_t N>
    Text(char (&a)[N]) : data(a), len(static_cast<int32_t>(N)) {}
    template <class T>
        requires requires(T&& t) {
            { t.data() } -> std::same_as<char*>;
            { t.len() } -> std::convertible_to<int32_t>;
        }
    Text(T&& t) : Text(t.data(), static_cast<int32_t>(t.len())) {}
    template <class T>
        requires requires(T& t) {
            { t.text().data() } -> std::same_as<char*>;
            { t.text().len() } -> std::convertible_to<int32_t>;
        }
    Text(T& t) : Text(t.text().data(), static_cast<int32_t>(t.text().len())) {}
};

// `count` fixed texts of `len` characters each, one after the other.
struct TextArray {
    char* data = nullptr;
    int32_t len = 0;
    size_t count = 0;
};
struct ConstTextArray {
    const char* data = nullptr;
    int32_t len = 0;
    size_t count = 0;
};

// The kinds of value that pass through a transfer.
enum class Kind : uint8_t {
    Int32,   // INTEGER (4 bytes unformatted)
    Int16,   // INTEGER*2 (2 bytes unformatted)
    Real32,  // REAL (32-bit IEEE)
    Real64,  // DOUBLE PRECISION
    Logical, // LOGICAL (4 bytes unformatted: -1 true, 0 false; any non-zero reads true)
    Text,    // CHARACTER
    Bytes,   // raw bytes (unformatted transfers only)
};

// One output item: a value, a text, or a contiguous array of values
// (each element is one item to the format). Built implicitly, so calls
// read write(u, fmt, n, x, "text", span).
class Out {
public:
    Out(int32_t v) : kind_(Kind::Int32), n_(1) { v_.i32 = v; }
    Out(int16_t v) : kind_(Kind::Int16), n_(1) { v_.i16 = v; }
    Out(float v) : kind_(Kind::Real32), n_(1) { v_.f32 = v; }
    Out(double v) : kind_(Kind::Real64), n_(1) { v_.f64 = v; }
    Out(bool v) : kind_(Kind::Logical), n_(1) { v_.b = v; }
    Out(char c) : kind_(Kind::Text), n_(1), len_(1) { v_.c = c; }
    Out(std::string_view s) : kind_(Kind::Text), n_(1), p_(s.data()), len_(s.size()) {}
    Out(const char* s) : Out(std::string_view(s)) {}
    Out(const std::string& s) : Out(std::string_view(s)) {}
    template <class T>
        requires requires(const T& t) {
            { t.view() } -> std::convertible_to<std::string_view>;
        }
    Out(const T& t) : Out(std::string_view(t.view())) {}
    Out(std::span<const int32_t> a) : kind_(Kind::Int32), n_(a.size()), p_(a.data()) {}
    Out(std::span<const int16_t> a) : kind_(Kind::Int16), n_(a.size()), p_(a.data()) {}
    Out(std::span<const float> a) : kind_(Kind::Real32), n_(a.size()), p_(a.data()) {}
    Out(std::span<const double> a) : kind_(Kind::Real64), n_(a.size()), p_(a.data()) {}
    Out(std::span<const bool> a) : kind_(Kind::Logical), n_(a.size()), p_(a.data()) {}
    Out(std::span<const uint8_t> a) : kind_(Kind::Bytes), n_(1), p_(a.data()), len_(a.size()) {}
    Out(ConstTextArray a) : kind_(Kind::Text), n_(a.count), p_(a.data), len_(static_cast<size_t>(a.len)) {}
    Out(TextArray a) : kind_(Kind::Text), n_(a.count), p_(a.data), len_(static_cast<size_t>(a.len)) {}
    template <class T, size_t N>
        requires(!std::same_as<T, char>)
    Out(const T (&a)[N]) : Out(std::span<const T>(a, N)) {}
    template <class T, size_t N>
    Out(const std::array<T, N>& a) : Out(std::span<const T>(a)) {}
    template <class T>
    Out(const std::vector<T>& a) : Out(std::span<const T>(a)) {}
    Out(const void*) = delete;  // a stray pointer must not become a logical

    Kind kind() const { return kind_; }
    size_t count() const { return n_; }  // elements
    // Element access (i < count()).
    int32_t int32(size_t i) const;
    int16_t int16(size_t i) const;
    float real32(size_t i) const;
    double real64(size_t i) const;
    bool logical(size_t i) const;
    std::string_view text(size_t i) const {
        if (!p_) return std::string_view(&v_.c, len_);  // a single char, or an empty text
        return std::string_view(static_cast<const char*>(p_) + i * len_, len_);
    }
    std::span<const uint8_t> bytes() const { return {static_cast<const uint8_t*>(p_), len_}; }

private:
    Kind kind_;
    size_t n_;
    const void* p_ = nullptr;  // array data or text; null for a single value
    size_t len_ = 0;           // text length (each element) or byte count
    union {
        int32_t i32;
        int16_t i16;
        float f32;
        double f64;
        bool b;
        char c;
    } v_{};
};

// One input item: a reference to a variable, a fixed text, a growing
// string or a contiguous array. A std::string receives, with A and no
// width, the rest of the record (as it stands, trailing blanks included);
// with Aw, w characters; in free form, one value; in an unformatted read,
// the rest of the record.
class In {
public:
    In(int32_t& v) : kind_(Kind::Int32), n_(1), p_(&v) {}
    In(int16_t& v) : kind_(Kind::Int16), n_(1), p_(&v) {}
    In(float& v) : kind_(Kind::Real32), n_(1), p_(&v) {}
    In(double& v) : kind_(Kind::Real64), n_(1), p_(&v) {}
    In(bool& v) : kind_(Kind::Logical), n_(1), p_(&v) {}
    In(Text t) : kind_(Kind::Text), n_(1), p_(t.data), len_(static_cast<size_t>(t.len)) {}
    In(TextArray a) : kind_(Kind::Text), n_(a.count), p_(a.data), len_(static_cast<size_t>(a.len)) {}
    template <size_t N>
    In(char (&a)[N]) : In(Text(a)) {}
    template <class T>
        requires std::constructible_from<Text, T&&> && (!std::same_as<std::remove_cvref_t<T>, Text>) &&
                 (!std::is_array_v<std::remove_reference_t<T>>)
    In(T&& t) : In(Text(std::forward<T>(t))) {}
    In(std::string& s) : kind_(Kind::Text), n_(1), p_(&s), string_(true) {}
    In(std::span<int32_t> a) : kind_(Kind::Int32), n_(a.size()), p_(a.data()) {}
    In(std::span<int16_t> a) : kind_(Kind::Int16), n_(a.size()), p_(a.data()) {}
    In(std::span<float> a) : kind_(Kind::Real32), n_(a.size()), p_(a.data()) {}
    In(std::span<double> a) : kind_(Kind::Real64), n_(a.size()), p_(a.data()) {}
    In(std::span<bool> a) : kind_(Kind::Logical), n_(a.size()), p_(a.data()) {}
    In(std::span<uint8_t> a) : kind_(Kind::Bytes), n_(1), p_(a.data()), len_(a.size()) {}
    template <class T, size_t N>
        requires(!std::same_as<T, char>)
    In(T (&a)[N]) : In(std::span<T>(a, N)) {}
    template <class T, size_t N>
    In(std::array<T, N>& a) : In(std::span<T>(a)) {}
    template <class T>
    In(std::vector<T>& a) : In(std::span<T>(a)) {}

    Kind kind() const { return kind_; }
    size_t count() const { return n_; }
    bool is_string() const { return string_; }
    size_t text_len() const { return len_; }  // fixed texts
    void* target() const { return p_; }

private:
    Kind kind_;
    size_t n_;
    void* p_;
    size_t len_ = 0;
    bool string_ = false;
};

// ------------------------------------------------------- unit table

inline constexpr int kConsoleError = 0;   // standard error, always connected
inline constexpr int kConsoleInput = 5;   // standard input, always connected
inline constexpr int kConsoleOutput = 6;  // standard output, always connected

enum class Status { Old, New, Unknown, Replace, Scratch };
enum class Access { Sequential, Direct };
enum class Form { Formatted, Unformatted };
enum class Action { ReadWrite, Read, Write };
enum class Position { AsIs, Rewind, Append };
enum class Disposition { Keep, Delete };

struct OpenSpec {
    std::string file;                // the file name (unused for Scratch)
    Status status = Status::Unknown;
    Access access = Access::Sequential;
    std::optional<Form> form;        // default: formatted for sequential, unformatted for direct
    Action action = Action::ReadWrite;
    Position position = Position::AsIs;
    int32_t recl = 0;                // direct access: record length in bytes (required, > 0)
};

// Connects `file` to `unit`. A unit already connected is closed first
// (keeping its file). ReadWrite falls back to read-only when the file can
// only be read (writes then fail with kNotAllowed). Old and Unknown keep
// an existing file; New fails on an existing one; Replace empties it;
// Scratch makes a nameless file (in $TMPDIR, else /tmp) that is deleted at
// close. A file already connected to another unit is kBadOpen. The name
// "CON" (any case; formatted sequential) is the console: records written
// there get carriage control, records read come from the console input.
// Opening 5, 6 or 0 on a file redirects that unit until it is closed.
int open(int unit, const OpenSpec& spec);

// Ends the connection; Delete removes the file (a scratch file always
// goes). Closing 0, 5 or 6 gives it back to the console. Closing a unit
// that is not connected is no error.
int close(int unit, Disposition disposition = Disposition::Keep);

// Sequential units: back to the first record.
int rewind(int unit);
// Sequential units: back over the last record read or written; after an
// end of file, back before the end of the file (so that a write appends).
int backspace(int unit);
// Sequential units: the file ends at the current record (the rest is cut).
int endfile(int unit);
// Writes what the unit holds in buffers to the file.
int flush(int unit);

// Whether the unit has a connection (the console units always have one).
bool is_connected(int unit);

struct UnitInquiry {
    bool opened = false;
    bool console = false;
    std::string name;        // the file name as given to open
    Access access = Access::Sequential;
    Form form = Form::Formatted;
    Action action = Action::ReadWrite;
    int32_t recl = 0;
    int64_t next_record = 0; // direct access: the record after the last one moved
    // Unformatted sequential, after an end of file: the file ended without
    // its end byte 0x82 (it was never closed, or was cut after a record).
    bool end_unmarked = false;
};
int inquire(int unit, UnitInquiry& info);

struct FileInquiry {
    bool exists = false;
    bool opened = false;     // connected to some unit
    int unit = -1;           // that unit, or -1
};
// The file is found by its absolute name, so "a.dat" and "./a.dat" agree.
int inquire(const std::string& file, FileInquiry& info);

// Closes every unit (keeping files, deleting scratch files) and gives the
// console units back to the console. Tests call it; the process exit runs
// the same close through plat::at_exit.
void reset_fortran_units();

// Console input of unit 5: by default plat::console_read_line. Tests give
// their own source; an empty function puts the default back.
void set_console_input(std::function<bool(std::string& line)> source);

// -------------------------------------------------- formatted transfers

// One formatted record transfer on a unit (sequential or direct). For
// direct access `rec` is the record number (from 1); it must be absent
// for sequential units. Output to the console: the first character of
// each record is carriage control and is not shown (' ' and any other
// character an ordinary line, '0' one empty line first, '1' and '+' an
// ordinary line); '$' or '\' leaves the console line open and flushes.
//
// Sequential files: every record ends with CR LF; reading takes CR LF or
// LF (no CR reaches a value), a last line without a line end is a record,
// and a record shorter than the format reads blanks beyond its end. A write
// after a last line that lacks its line end supplies the line end first.
// A sequential write ends the file after the record written. Direct files:
// records of exactly recl characters, blank-padded, without line ends; a
// record longer than recl is kRecordOverflow.
int write_items(int unit, const Format& fmt, std::span<const Out> items, std::optional<int64_t> rec = {});
int read_items(int unit, const Format& fmt, std::span<const In> items, std::optional<int64_t> rec = {});

// One record of exactly TEXT on a sequential unit or the console: what
// write(unit, Format("(A)"), text) writes, with the same iostat, the same
// single stream write per record and the same faults, without the format
// engine (the writers of large text files write each line this way).
int write_text_record(int unit, std::string_view text);
// The same record given with its line end: LINE is the record's text
// followed by CR LF. A formatted sequential file written last, with
// nothing to end or cut before the record, takes LINE in its one stream
// write as it stands; every other unit and state is write_text_record's
// of the text before the line end (same iostat, bytes and faults).
int write_text_line(int unit, std::string_view line);

template <class... T>
    requires(std::constructible_from<Out, const T&> && ...)
int write(int unit, const Format& fmt, const T&... items) {
    const std::array<Out, sizeof...(T)> list{Out(items)...};
    return write_items(unit, fmt, list);
}
template <class... T>
    requires(std::constructible_from<In, T &&> && ...)
int read(int unit, const Format& fmt, T&&... items) {
    const std::array<In, sizeof...(T)> list{In(std::forward<T>(items))...};
    return read_items(unit, fmt, list);
}
template <class... T>
    requires(std::constructible_from<Out, const T&> && ...)
int write_rec(int unit, int64_t rec, const Format& fmt, const T&... items) {
    const std::array<Out, sizeof...(T)> list{Out(items)...};
    return write_items(unit, fmt, list, rec);
}
template <class... T>
    requires(std::constructible_from<In, T &&> && ...)
int read_rec(int unit, int64_t rec, const Format& fmt, T&&... items) {
    const std::array<In, sizeof...(T)> list{In(std::forward<T>(items))...};
    return read_items(unit, fmt, list, rec);
}

// ------------------------------------------------- free-form transfers

// Free-form output: one record that begins with a blank; each item
// follows one blank, except that a text directly after a text follows it
// without one; integers in their minimal width; float with 7 significant
// digits, fixed when 0.1 <= |x| < 10^7 after rounding ("13.00000",
// "0.1000000"), else "d.ddddddE+xx" (zero too: "0.000000E+00"); double
// likewise with 16 significant digits and 10^16; logicals T and F; texts
// as they stand. Records are never split.
int write_list_items(int unit, std::span<const Out> items);

// Free-form input: values separated by blanks, commas or line ends, read
// on over further records while items remain; r*value repeats a value,
// r* and an empty value between commas leave items unchanged, '/' ends
// the read and leaves the rest unchanged. Reals accept integer texts and
// D or E exponents; an integer item given "12.5" is kBadInteger; texts
// quoted ('...' or "...", a doubled quote is one) or bare (up to the next
// blank, comma or '/'); logicals T, F, .TRUE., .false. ... The rest of the
// last record read is skipped. kEnd when the file ends before the items.
int read_list_items(int unit, std::span<const In> items);

template <class... T>
    requires(std::constructible_from<Out, const T&> && ...)
int write_list(int unit, const T&... items) {
    const std::array<Out, sizeof...(T)> list{Out(items)...};
    return write_list_items(unit, list);
}
template <class... T>
    requires(std::constructible_from<In, T &&> && ...)
int read_list(int unit, T&&... items) {
    const std::array<In, sizeof...(T)> list{In(std::forward<T>(items))...};
    return read_list_items(unit, list);
}

// A text shown on the console as it stands (no carriage control), without
// a line end, and flushed.
int prompt(std::string_view text);

// ---------------------------------------------- unformatted transfers

// One record of an unformatted unit: sequential records in the framed
// layout below, or direct-access record `rec` (from 1; a record shorter
// than the record length is padded with zero bytes on writing).
//
// Sequential layout: the file begins with the byte 0x4B; a record is one
// or more blocks of [length byte, data, the same length byte]; every block
// but the last holds 128 bytes and has the length byte 0x81; the last
// holds the remaining 0 to 128 bytes and has their number as its length
// byte; the byte 0x82 ends the file. Values little-endian, reals IEEE.
//
// Reading: fewer items than the record holds skips the rest; more is
// kRecordOverflow; a framing fault is kDamagedFile; kEnd at the end. A
// direct-access record wholly past the end of the file is kEnd; one cut by
// the end reads zero bytes for its missing part.
int write_unformatted_items(int unit, std::span<const Out> items, std::optional<int64_t> rec = {});
int read_unformatted_items(int unit, std::span<const In> items, std::optional<int64_t> rec = {});

template <class... T>
    requires(std::constructible_from<Out, const T&> && ...)
int write_unformatted(int unit, const T&... items) {
    const std::array<Out, sizeof...(T)> list{Out(items)...};
    return write_unformatted_items(unit, list);
}
template <class... T>
    requires(std::constructible_from<In, T &&> && ...)
int read_unformatted(int unit, T&&... items) {
    const std::array<In, sizeof...(T)> list{In(std::forward<T>(items))...};
    return read_unformatted_items(unit, list);
}
template <class... T>
    requires(std::constructible_from<Out, const T&> && ...)
int write_unformatted_rec(int unit, int64_t rec, const T&... items) {
    const std::array<Out, sizeof...(T)> list{Out(items)...};
    return write_unformatted_items(unit, list, rec);
}
template <class... T>
    requires(std::constructible_from<In, T &&> && ...)
int read_unformatted_rec(int unit, int64_t rec, T&&... items) {
    const std::array<In, sizeof...(T)> list{In(std::forward<T>(items))...};
    return read_unformatted_items(unit, list, rec);
}

// ------------------------------------------------------ internal files

// An internal file is one record held in memory. Writing into a std::string
// makes it that record (as long as written); into a fixed text, fills it
// and pads it with blanks (a record longer than the text is
// kRecordOverflow). A second record ('/' or reversion) is kEnd. Reading
// takes the text as the one record, blank-padded beyond its end.
int write_internal_items(std::string& out, const Format& fmt, std::span<const Out> items);
int write_internal_items(Text out, const Format& fmt, std::span<const Out> items);
int read_internal_items(std::string_view in, const Format& fmt, std::span<const In> items);
int write_list_internal_items(std::string& out, std::span<const Out> items);
int write_list_internal_items(Text out, std::span<const Out> items);
int read_list_internal_items(std::string_view in, std::span<const In> items);

template <class... T>
    requires(std::constructible_from<Out, const T&> && ...)
int write_internal(std::string& out, const Format& fmt, const T&... items) {
    const std::array<Out, sizeof...(T)> list{Out(items)...};
    return write_internal_items(out, fmt, list);
}
template <class... T>
    requires(std::constructible_from<Out, const T&> && ...)
int write_internal(Text out, const Format& fmt, const T&... items) {
    const std::array<Out, sizeof...(T)> list{Out(items)...};
    return write_internal_items(out, fmt, list);
}
template <class... T>
    requires(std::constructible_from<In, T &&> && ...)
int read_internal(std::string_view in, const Format& fmt, T&&... items) {
    const std::array<In, sizeof...(T)> list{In(std::forward<T>(items))...};
    return read_internal_items(in, fmt, list);
}
template <class... T>
    requires(std::constructible_from<Out, const T&> && ...)
int write_list_internal(std::string& out, const T&... items) {
    const std::array<Out, sizeof...(T)> list{Out(items)...};
    return write_list_internal_items(out, list);
}
template <class... T>
    requires(std::constructible_from<Out, const T&> && ...)
int write_list_internal(Text out, const T&... items) {
    const std::array<Out, sizeof...(T)> list{Out(items)...};
    return write_list_internal_items(out, list);
}
template <class... T>
    requires(std::constructible_from<In, T &&> && ...)
int read_list_internal(std::string_view in, T&&... items) {
    const std::array<In, sizeof...(T)> list{In(std::forward<T>(items))...};
    return read_list_internal_items(in, list);
}

// The formatted record as a string (what write_internal would give), for
// callers that want no iostat: an empty string when the transfer fails.
template <class... T>
    requires(std::constructible_from<Out, const T&> && ...)
std::string format(const Format& fmt, const T&... items) {
    std::string s;
    if (write_internal(s, fmt, items...) != kOk) s.clear();
    return s;
}

}  // namespace mvx::fio
