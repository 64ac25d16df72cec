// Typed records: records of a sequential record file that carry their own
// format descriptor, read and written by number.
//
// A format names the values in order ("003C 001I 004R ", "001C 002C 001S ");
// each value is passed as a reference to the caller's variable, one per
// value, in format order:
//   L, I  int32_t          W  int16_t          R  float
//   D     double           C  char
//   S     reading: a character array (or span, or std::string) that
//         receives the text and a NUL; writing: a NUL-terminated text or
//         string_view of at most 255 characters.
// A variable of another type than its letter asks is a type mismatch (-33).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mvx {

enum class RwKind : uint8_t { Int32, Int16, Real, Double, Char, Text, String };

// One variable that receives a value (reads).
class RwOut {
public:
    RwOut(int32_t& v) : kind_(RwKind::Int32), p_(&v) {}
    RwOut(int16_t& v) : kind_(RwKind::Int16), p_(&v) {}
    RwOut(float& v) : kind_(RwKind::Real), p_(&v) {}
    RwOut(double& v) : kind_(RwKind::Double), p_(&v) {}
    RwOut(char& v) : kind_(RwKind::Char), p_(&v) {}
    // Room for the text and its NUL: a text that does not fit is cut (-32).
    RwOut(std::span<char> text) : kind_(RwKind::Text), p_(text.data()), size_(text.size()) {}
    template <size_t N>
    RwOut(char (&text)[N]) : RwOut(std::span<char>(text, N)) {}
    RwOut(std::string& text) : kind_(RwKind::String), p_(&text) {}

    RwKind kind() const { return kind_; }
    void* ptr() const { return p_; }
    size_t size() const { return size_; }

private:
    RwKind kind_;
    void* p_;
    size_t size_ = 0;
};

// One value to be written.
class RwIn {
public:
    RwIn(const int32_t& v) : kind_(RwKind::Int32), p_(&v) {}
    RwIn(const int16_t& v) : kind_(RwKind::Int16), p_(&v) {}
    RwIn(const float& v) : kind_(RwKind::Real), p_(&v) {}
    RwIn(const double& v) : kind_(RwKind::Double), p_(&v) {}
    RwIn(const char& v) : kind_(RwKind::Char), p_(&v) {}
    RwIn(const char* text) : kind_(RwKind::Text), text_(text ? text : "") {}
    RwIn(std::string_view text) : kind_(RwKind::Text), text_(text) {}
    RwIn(const std::string& text) : kind_(RwKind::Text), text_(text) {}

    RwKind kind() const { return kind_; }
    const void* ptr() const { return p_; }
    std::string_view text() const { return text_; }

private:
    RwKind kind_;
    const void* p_ = nullptr;
    std::string_view text_;
};

// FORMAT (items of a count and a letter of "LCIWRDS", separated by blanks
// or commas) in its normalised form, one run "%03d%c " per item. 0, or -31
// (an item without a letter) / -32 (more than 64 characters, or a count
// above 999), also stored in the current unit's status. OUT, with room for
// 65 characters, holds the runs done before a failure.
int32_t rwseq_normalise_format(const char* format, char* out);
int32_t rwseq_normalise_format(std::string_view format, std::string& out);

// Positions the unit at the start of record RECNO (from 1), its buffer
// large enough for the record's body.
void rwseq_seek_record(const int32_t& unit, const int32_t& recno, int32_t& status);
// Positions the unit after its last record.
void rwseq_seek_end(const int32_t& unit, int32_t& status);

// Reads record RECNO, whose stored format must be FORMAT exactly (in the
// normalised form), into the variables. A value that fails is reported in
// STATUS and the read goes on with the next one.
void rwseq_read(const int32_t& unit, const int32_t& recno, const char* format, int32_t& status,
                std::span<const RwOut> values);
// RECNO >= 1 rewrites that record in place (a format of the same length,
// values that fit the old ones' room); RECNO <= 0 appends a record and
// stores its number in RECNO.
void rwseq_write(const int32_t& unit, int32_t& recno, const char* format, int32_t& status,
                 std::span<const RwIn> values);

// The value bytes of record RECNO after its first three (status byte and
// two-character code), or a negative status code.
void rwseq_record_size(const int32_t& unit, const int32_t& recno, int32_t& result);

template <class... V>
void rwseq_read(const int32_t& unit, const int32_t& recno, const char* format, int32_t& status, V&&... values) {
    if constexpr (sizeof...(V) == 0) {
        rwseq_read(unit, recno, format, status, std::span<const RwOut>());
    } else {
        const RwOut refs[] = {RwOut(values)...};
        rwseq_read(unit, recno, format, status, std::span<const RwOut>(refs));
    }
}

template <class... V>
void rwseq_write(const int32_t& unit, int32_t& recno, const char* format, int32_t& status, const V&... values) {
    if constexpr (sizeof...(V) == 0) {
        rwseq_write(unit, recno, format, status, std::span<const RwIn>());
    } else {
        const RwIn refs[] = {RwIn(values)...};
        rwseq_write(unit, recno, format, status, std::span<const RwIn>(refs));
    }
}

}  // namespace mvx
