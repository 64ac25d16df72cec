// Fixed-length text of the numerical form: an address and a declared
// length, blank-padded and never NUL-terminated. Only the blank (code 32)
// counts when a text is trimmed; a NUL or a tab at the end is content.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace mvx {

// Trimmed length of a fixed text: position of the last character that is
// not a blank (code 32).
inline int32_t fixed_trimmed_length(const char* p, int32_t len) {
    while (len > 0 && p[len - 1] == ' ') --len;
    return len;
}

// Read-only fixed text (an input argument).
class ctext {
public:
    constexpr ctext() = default;
    constexpr ctext(const char* p, int32_t len) : p_(p), len_(len < 0 ? 0 : len) {}
    ctext(std::string_view s) : p_(s.data()), len_(static_cast<int32_t>(s.size())) {}
    ctext(const std::string& s) : p_(s.data()), len_(static_cast<int32_t>(s.size())) {}
    // A literal is a text of its own length (the terminating NUL excluded).
    template <size_t N>
    constexpr ctext(const char (&lit)[N]) : p_(lit), len_(static_cast<int32_t>(N - 1)) {}

    const char* data() const { return p_; }
    int32_t len() const { return len_; }
    // 0-based access to the declared text.
    char operator[](int32_t i) const { return p_[i]; }
    std::string_view view() const { return std::string_view(p_, static_cast<size_t>(len_)); }
    int32_t trimmed_length() const { return fixed_trimmed_length(p_, len_); }
    std::string_view trimmed() const { return std::string_view(p_, static_cast<size_t>(trimmed_length())); }
    std::string str() const { return std::string(trimmed()); }
    bool blank() const { return trimmed_length() == 0; }

private:
    const char* p_ = "";
    int32_t len_ = 0;
};

// Writable fixed text (an output or in-place argument).
class ftext {
public:
    ftext(char* p, int32_t len) : p_(p), len_(len < 0 ? 0 : len) {}
    template <size_t N>
    ftext(char (&a)[N]) : p_(a), len_(static_cast<int32_t>(N)) {}
    // The whole string is the text (its size is the declared length).
    ftext(std::string& s) : p_(s.data()), len_(static_cast<int32_t>(s.size())) {}

    operator ctext() const { return ctext(p_, len_); }

    char* data() const { return p_; }
    int32_t len() const { return len_; }
    char& operator[](int32_t i) const { return p_[i]; }
    std::string_view view() const { return std::string_view(p_, static_cast<size_t>(len_)); }
    int32_t trimmed_length() const { return fixed_trimmed_length(p_, len_); }
    std::string_view trimmed() const { return std::string_view(p_, static_cast<size_t>(trimmed_length())); }
    std::string str() const { return std::string(trimmed()); }
    bool blank() const { return trimmed_length() == 0; }

    // The text result rule: copied in, blank-padded to the declared length,
    // or cut at it. Returns false when the value was cut.
    bool assign(std::string_view v) const {
        size_t n = std::min(v.size(), static_cast<size_t>(len_));
        if (n) std::memmove(p_, v.data(), n);
        if (static_cast<size_t>(len_) > n) std::memset(p_ + n, ' ', static_cast<size_t>(len_) - n);
        return n == v.size();
    }
    void fill(char c = ' ') const {
        if (len_) std::memset(p_, c, static_cast<size_t>(len_));
    }

private:
    char* p_;
    int32_t len_;
};

// A text variable of declared length N (a CHARACTER*N), blank at start.
template <size_t N>
struct fchar {
    std::array<char, N> c;
    fchar() { c.fill(' '); }
    fchar(std::string_view v) {
        c.fill(' ');
        text().assign(v);
    }
    ftext text() { return ftext(c.data(), static_cast<int32_t>(N)); }
    ctext text() const { return ctext(c.data(), static_cast<int32_t>(N)); }
    operator ftext() { return text(); }
    operator ctext() const { return text(); }
    std::string str() const { return text().str(); }
    std::string_view view() const { return std::string_view(c.data(), N); }
    static constexpr int32_t size() { return static_cast<int32_t>(N); }
};

}  // namespace mvx
