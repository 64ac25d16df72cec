// Inside the record layer: the parsed form of a format, the record channels
// the transfer engines talk to, and the engines themselves. Not for use
// outside platform/fortran_*.cpp.
#pragma once

#include "platform/fortran.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace mvx::fio {

enum class Op : uint8_t {
    // data descriptors
    I, F, E, D, G, A, L,
    // control descriptors
    X, T, TL, TR, Slash, Colon, Literal, P, BN, BZ, S, SP, SS, Dollar,
    GroupBegin, GroupEnd,
};

inline bool is_data(Op op) { return op <= Op::L; }

struct FormatNode {
    Op op = Op::Literal;
    int32_t repeat = 1;  // data descriptors, groups, '/'
    int32_t w = -1;      // field width; -1 absent
    int32_t d = -1;      // decimals or minimum digits (Iw.m); -1 absent
    int32_t e = -1;      // exponent digits; -1 absent
    int32_t n = 0;       // X, T, TL, TR count; P scale factor
    std::string text;    // literal
};

struct Format::Program {
    std::vector<FormatNode> nodes;  // between the outer parentheses
    size_t reversion = 0;           // where the format starts again when items remain
    bool has_data = false;          // a data descriptor from `reversion` on
};

namespace detail {

// Where records of a transfer go. `advance` is false for a record ended by
// '$' or '\' (the line stays open).
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual int put(std::string_view record, bool advance) = 0;
};

// Where records of a transfer come from: 0 with the record (without its
// line end), kEnd, or an error.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    virtual int get(std::string& record) = 0;
    // The same record as a view: into `buf` (filled by get), or into the
    // source's own text when it holds the record whole already, so that
    // reading a field of a long line copies nothing.
    virtual int get_view(std::string_view& record, std::string& buf) {
        int r = get(buf);
        record = buf;
        return r;
    }
};

int format_output(const Format& fmt, std::span<const Out> items, RecordSink& sink);
int format_input(const Format& fmt, std::span<const In> items, RecordSource& source);
int list_output(std::span<const Out> items, RecordSink& sink);
int list_input(std::span<const In> items, RecordSource& source);

// The plain-number fast path of free-form input: true, with the iostat in
// `status`, when the record `rec` was read (a line of plain numbers into
// numeric items); false, with nothing stored, for every other record, which
// the general reader (list_input) then reads with the same results.
bool plain_list_input(std::string_view rec, std::span<const In> items, int& status);
// A free-form read of one internal record by the general reader alone, the
// fast path skipped (read_list_internal_items tries the fast path first).
int read_list_internal_full(std::string_view in, std::span<const In> items);

// F editing (Fw.d, no scale factor) and I editing (Iw, no minimum digits)
// of the usual fields straight into `out`, w characters: true when done,
// false, with nothing written, when the general editor must write the
// field (a width beyond kFastFieldWidth or of 0, a rounding that needs the
// decimal expansion, a value that is not finite). The general editors are
// there too, so that tests can compare the two.
inline constexpr int kFastFieldWidth = 64;
bool edit_fixed_fast(char* out, double x, int w, int d, bool plus);
bool edit_int_fast(char* out, int64_t v, int w, bool plus);
std::string edit_fixed_general(double x, int w, int d, bool plus);
std::string edit_int_general(int64_t v, int w, bool plus);

// The free-form text of one value (without its separating blank).
std::string list_real(double x, int significant);

// Stores a text in an input item element (fixed text: blank-padded or cut;
// std::string: as it is).
void store_text(const In& item, size_t element, std::string_view value);
// Stores an integer in an Int32 or Int16 element; kIntegerOverflow when it
// does not fit.
int store_integer(const In& item, size_t element, int64_t value);
void store_real(const In& item, size_t element, double value64, float value32);
void store_logical(const In& item, size_t element, bool value);

// Reads a real from a decimal text that has been checked: sign, digits,
// decimal exponent. `target32` tells whether a float is wanted (rounded
// once, from the decimal text).
struct DecimalText {
    bool negative = false;
    std::string digits;  // no point
    int64_t exponent = 0;
};
// value = digits x 10^exponent; false on overflow.
bool decimal_to_binary(const DecimalText& t, double* value64, float* value32);

}  // namespace detail
}  // namespace mvx::fio
