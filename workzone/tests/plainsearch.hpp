// The plain searches of an information file, on its bytes, as the record
// layer and the engine made them before they kept an index: a walk along
// the chain from the first record for every record looked at, the status
// and code read 20 bytes into each record, the whole body read for the
// reuse search. The reference the tests hold the engine to.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace mvx::testing {

struct PlainFile {
    explicit PlainFile(std::string b) : bytes(std::move(b)) {
        other = bytes.size() >= 4 && bytes.compare(0, 4, "XVLM") == 0;
        data_offset = word(12);
        record_count = word(16);
    }

    std::string bytes;
    bool other = false;
    int32_t data_offset = 0;
    int32_t record_count = 0;

    int32_t word(size_t at) const {
        if (at + 4 > bytes.size()) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + static_cast<size_t>(other ? 3 - i : i)])) << (8 * i);
        return static_cast<int32_t>(v);
    }
    // The body length of the prefix at `at`; false past the end.
    bool length(int64_t at, int16_t& body) const {
        if (at < 0 || at + 4 > static_cast<int64_t>(bytes.size())) return false;
        const auto b0 = static_cast<uint8_t>(bytes[static_cast<size_t>(at)]);
        const auto b1 = static_cast<uint8_t>(bytes[static_cast<size_t>(at) + 1]);
        body = static_cast<int16_t>(other ? (b0 << 8) | b1 : b0 | (b1 << 8));
        return true;
    }
    // The start of record n by the walk from record 1; false when the walk
    // does not reach it.
    bool seek(int32_t n, int64_t& start) const {
        int64_t at = data_offset;
        int16_t body = 0;
        if (!length(at, body)) return false;
        for (int32_t k = 1; k != n && body > 0; ++k) {
            at += 4 + body;
            if (!length(at, body)) return false;
        }
        if (body <= 0) return false;
        start = at;
        return true;
    }
    // Records the walk reaches.
    int32_t chain() const {
        int32_t n = 0;
        int64_t start = 0;
        while (seek(n + 1, start)) ++n;
        return n;
    }

    // The next record after `position` whose status and code satisfy
    // `is_kind`; 0 when the scan ends.
    template <class IsKind>
    int32_t next(int32_t position, IsKind&& is_kind) const {
        if (position < 0) return 0;
        for (int32_t i = position + 1;; ++i) {
            int64_t start = 0;
            if (!seek(i, start)) return 0;
            if (start + 23 > static_cast<int64_t>(bytes.size())) return 0;
            const char* h = bytes.data() + start + 20;
            if (is_kind(h[0], h[1], h[2])) return i;
        }
    }
    // The next live record of `code` after `position` (a code that no
    // other kind of the table has).
    int32_t next_live(int32_t position, std::string_view code) const {
        return next(position, [&](char s, char c1, char c2) {
            return s != 'X' && s != 'x' && c1 == code[0] && c2 == code[1];
        });
    }
    std::vector<int32_t> all_live(std::string_view code) const {
        std::vector<int32_t> out;
        for (int32_t p = next_live(0, code); p > 0; p = next_live(p, code)) out.push_back(p);
        return out;
    }

    struct Free {
        int32_t found = 0;
        int32_t size = 0;
        bool failed = false;
        bool operator==(const Free&) const = default;
    };
    // The reuse search from record `from` + 1 to the header's count:
    // `format` (empty with `any_text`: any descriptor of 15 characters),
    // status 'X', capacity at least `size`; the first, or for a size of 0
    // the last of the largest. A record that cannot be read fails it.
    Free find_free(std::string_view format, bool any_text, int32_t size, int32_t from) const {
        Free r;
        r.size = size;
        const int32_t flen = any_text ? 15 : static_cast<int32_t>(format.size());
        const bool first_fit = size != 0;
        for (int32_t i = from + 1; i <= record_count; ++i) {
            int64_t start = 0;
            int16_t body = 0;
            if (!seek(i, start) || !length(start, body) || body <= 0 ||
                start + 4 + body > static_cast<int64_t>(bytes.size())) {
                r.failed = true;
                r.found = 0;
                return r;
            }
            const char* b = bytes.data() + start + 4;
            const void* nul = std::memchr(b, 0, static_cast<size_t>(body));
            if (!nul) continue;
            const int32_t dlen = static_cast<int32_t>(static_cast<const char*>(nul) - b);
            const bool same = any_text ? dlen == 15
                                       : dlen == flen && std::memcmp(b, format.data(), static_cast<size_t>(dlen)) == 0;
            if (!same || body <= dlen + 1 || b[dlen + 1] != 'X') continue;
            const int32_t capacity = body - flen - 4;
            if (capacity < r.size) continue;
            r.found = i;
            r.size = capacity;
            if (first_fit) break;
        }
        return r;
    }
    // The status byte of record n (20 bytes into it).
    char status(int32_t n) const {
        int64_t start = 0;
        return seek(n, start) && start + 20 < static_cast<int64_t>(bytes.size()) ? bytes[static_cast<size_t>(start) + 20]
                                                                                 : '?';
    }
};

}  // namespace mvx::testing
