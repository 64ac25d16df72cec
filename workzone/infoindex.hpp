// What the information-file engine knows of one of its files: where each
// record starts, the bytes a scan reads 20 bytes into each record (status
// and code), what a reuse search reads of each body (descriptor, mark,
// length), and, from these, the live records of each code and the deleted
// records of each descriptor and body length. The engine answers its scans
// and reuse searches from it, and the record layer walks to a record
// straight from its start, so that an operation costs the same whatever
// the file holds.
//
// It is made in one buffered pass over the file and kept exact by the
// engine through every change it makes; the engine keeps it between its
// operations only while the file is as it left it. Records are numbered
// from 1, as the record layer's walk along the chain numbers them: records
// past a record whose length is not positive, or whose length prefix lies
// past the end of the file, are not in the chain. Not for use outside
// workzone/.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/fbunit.hpp"

namespace mvx {

class InfoIndex {
public:
    struct Record {
        int16_t body = 0;
        // The three bytes 20 bytes after the record's start (status, code),
        // read whatever the record's format, as a scan reads them; none
        // when they lie past the end of the file.
        bool head_ok = false;
        uint8_t head[3] = {0, 0, 0};
        // The whole body lies in the file.
        bool body_ok = false;
        // The body's descriptor: the bytes before its first NUL (-1: none)
        // and their entry in the table of descriptors (-1: none kept, for a
        // descriptor longer than a descriptor can be).
        int32_t descriptor_length = -1;
        int32_t format = -1;
        // The byte after the descriptor's NUL (the status byte of a record
        // of its format); none when the body ends there.
        bool has_mark = false;
        uint8_t mark = 0;
    };

    // The answer of a reuse search (see find_free).
    struct FreeAnswer {
        int32_t found = 0;     // the record, 0 when none
        int32_t size = 0;      // its capacity, or the largest met
        bool size_set = false; // `size` is to be given back
        bool failed = false;   // the search met a record it could not read
    };

    // Reads the file of `u` from its data offset in one buffered pass. False
    // when the file cannot be read (the index then empty).
    bool build(FbUnit& u);
    void clear();
    bool built() const { return built_; }

    // Records in the chain, and where each starts (record n at
    // offsets()[n - 1]).
    int32_t count() const { return static_cast<int32_t>(records_.size()); }
    // The size of the file as the index knows it.
    int64_t file_size() const { return file_size_; }
    const std::vector<int32_t>& offsets() const { return offsets_; }
    const Record& record(int32_t n) const { return records_[static_cast<size_t>(n - 1)]; }

    // The offset of the chain's last record when the chain ends exactly at
    // the end of the file and `end_pointer` is the start of one of its
    // records (what the walk from the end pointer reaches); -1 otherwise.
    int64_t chain_end(int32_t end_pointer) const;

    // The first record after `position` whose head is readable and whose
    // status and code satisfy `is_kind(status, code)`, when the code alone
    // does not decide; 0 when none. `terminal` receives the record at which
    // a scan from `position` stops when it finds none: the first whose head
    // cannot be read, or the one past the chain.
    template <class IsKind>
    int32_t next_where(int32_t position, IsKind&& is_kind, int32_t& terminal) const {
        for (int64_t n = int64_t{position} + 1; n <= count(); ++n) {
            const Record& r = record(static_cast<int32_t>(n));
            if (!r.head_ok) {
                terminal = static_cast<int32_t>(n);
                return 0;
            }
            if (is_kind(static_cast<char>(r.head[0]), static_cast<char>(r.head[1]), static_cast<char>(r.head[2])))
                return static_cast<int32_t>(n);
        }
        terminal = scan_end(position);
        return 0;
    }
    // The first live record (status neither 'X' nor 'x') of code `code`
    // after `position`; 0 when none, `terminal` as for next_where.
    int32_t next_live(const char code[2], int32_t position, int32_t& terminal) const;
    // Where a scan from `position` that finds nothing stops (`terminal`
    // above).
    int32_t scan_end(int32_t position) const;

    // The byte 20 bytes into record n can be patched as a status byte: it
    // lies in the file, in the record's own body, after its descriptor.
    bool patchable(int32_t n) const;

    // The reuse search over records `from` + 1 to `record_count` (the
    // header's count): a record qualifies when its descriptor is `format`
    // (with `any_text`: any descriptor of `format_length` characters), its
    // mark is 'X' and its capacity (body - `format_length` - 4) is at least
    // `size`. A
    // `size` other than 0 takes the first that qualifies; 0 takes the last
    // of the largest capacity. A record that cannot be read (one past the
    // chain included) ends the search as failed, unless a first fit was
    // found before it.
    FreeAnswer find_free(bool any_text, std::string_view format, int32_t format_length, int32_t size, int32_t from,
                         int32_t record_count) const;

    // The byte 20 bytes into record n became `byte` (a deletion or a
    // reservation patched it). False when that byte does not lie in the
    // record's own body: the index no longer tells the file then.
    bool patched(int32_t n, uint8_t byte);
    // Record n was rewritten in place: read again from the file. False when
    // it cannot be (the index then no longer tells the file).
    bool rewritten(FbUnit& u, int32_t n);
    // A record was appended at `offset`: read from the file and added.
    // False when it does not follow the chain's last record at the end of
    // the file, or cannot be read.
    bool appended(FbUnit& u, int64_t offset);

private:
    // Reads record n's entry at `offset` from the file (size `file_size`).
    bool read_record(FbUnit& u, int64_t offset, int64_t file_size, Record& r);
    int32_t format_id(std::string_view descriptor);
    void add_to_sets(int32_t n);
    void remove_from_sets(int32_t n);
    static bool is_free(const Record& r);
    static bool is_live(const Record& r);

    bool built_ = false;
    std::vector<Record> records_;
    std::vector<int32_t> offsets_;
    int64_t file_size_ = 0;
    int64_t data_offset_ = 0;
    std::vector<std::string> formats_;
    std::unordered_map<uint16_t, std::set<int32_t>> live_;
    // Deleted records by (descriptor, body length).
    std::map<std::pair<int32_t, int32_t>, std::set<int32_t>> free_;
};

}  // namespace mvx
