#include "workzone/infoindex.hpp"

#include <algorithm>
#include <cstring>

#include "support/fbunit.hpp"

namespace mvx {

namespace {

constexpr int32_t kHeadOffset = 20;  // status and code, 20 bytes into a record
constexpr int32_t kHeadBytes = 3;
constexpr int32_t kPassChunk = 256 * 1024;
constexpr int32_t kRecordChunk = 512;

uint16_t code_key(const uint8_t* code) { return static_cast<uint16_t>(code[0] | (code[1] << 8)); }

// Bytes of the unit's file read forward in large pieces: what one record
// needs (its prefix, its body, its head) comes from the piece in hand, so a
// pass over the file makes one read per piece, not per record.
class Window {
public:
    Window(FbUnit& u, int64_t file_size, int32_t chunk) : u_(u), size_(file_size), chunk_(chunk) {}

    // Bytes [offset, offset + n) of the file; none past its end or when the
    // file cannot be read (failed() then tells).
    const uint8_t* get(int64_t offset, int32_t n) {
        if (offset < 0 || n < 0 || offset + n > size_) return nullptr;
        if (offset >= base_ && offset + n <= base_ + static_cast<int64_t>(bytes_.size()))
            return bytes_.data() + (offset - base_);
        const int64_t want = std::min<int64_t>(size_ - offset, std::max<int32_t>(n, chunk_));
        bytes_.resize(static_cast<size_t>(want));
        if (!fbio::seek(u_, offset) || !fbio::read_exact(u_, bytes_.data(), static_cast<int32_t>(want))) {
            failed_ = true;
            bytes_.clear();
            return nullptr;
        }
        base_ = offset;
        return bytes_.data();
    }
    bool failed() const { return failed_; }

private:
    FbUnit& u_;
    int64_t size_;
    int32_t chunk_;
    int64_t base_ = 0;
    std::vector<uint8_t> bytes_;
    bool failed_ = false;
};

// Record n's entry from the bytes of the file: its head and, when the whole
// body is there, its descriptor and mark. False when the file could not be
// read.
template <class FormatId>
bool fill_record(Window& w, int64_t offset, int16_t body, InfoIndex::Record& r, FormatId&& format_id) {
    r = InfoIndex::Record{};
    r.body = body;
    if (const uint8_t* h = w.get(offset + kHeadOffset, kHeadBytes)) {
        r.head_ok = true;
        std::memcpy(r.head, h, kHeadBytes);
    } else if (w.failed()) {
        return false;
    }
    const uint8_t* b = w.get(offset + 4, body);
    if (!b) return !w.failed();
    r.body_ok = true;
    const void* nul = std::memchr(b, 0, static_cast<size_t>(body));
    if (!nul) return true;
    r.descriptor_length = static_cast<int32_t>(static_cast<const uint8_t*>(nul) - b);
    if (r.descriptor_length < kFbDescriptorSize)
        r.format = format_id(std::string_view(reinterpret_cast<const char*>(b), static_cast<size_t>(r.descriptor_length)));
    if (body > r.descriptor_length + 1) {
        r.has_mark = true;
        r.mark = b[r.descriptor_length + 1];
    }
    return true;
}

}  // namespace

void InfoIndex::clear() {
    built_ = false;
    records_.clear();
    offsets_.clear();
    file_size_ = 0;
    data_offset_ = 0;
    formats_.clear();
    live_.clear();
    free_.clear();
}

int32_t InfoIndex::format_id(std::string_view descriptor) {
    for (size_t k = 0; k < formats_.size(); ++k)
        if (formats_[k] == descriptor) return static_cast<int32_t>(k);
    formats_.emplace_back(descriptor);
    return static_cast<int32_t>(formats_.size()) - 1;
}

bool InfoIndex::is_live(const Record& r) {
    return r.head_ok && r.head[0] != static_cast<uint8_t>('X') && r.head[0] != static_cast<uint8_t>('x');
}

bool InfoIndex::is_free(const Record& r) {
    return r.body_ok && r.format >= 0 && r.has_mark && r.mark == static_cast<uint8_t>('X');
}

void InfoIndex::add_to_sets(int32_t n) {
    const Record& r = record(n);
    if (is_live(r)) live_[code_key(r.head + 1)].insert(n);
    if (is_free(r)) free_[{r.format, r.body}].insert(n);
}

void InfoIndex::remove_from_sets(int32_t n) {
    const Record& r = record(n);
    if (is_live(r)) {
        auto it = live_.find(code_key(r.head + 1));
        if (it != live_.end()) it->second.erase(n);
    }
    if (is_free(r)) {
        auto it = free_.find({r.format, r.body});
        if (it != free_.end()) {
            it->second.erase(n);
            if (it->second.empty()) free_.erase(it);
        }
    }
}

bool InfoIndex::build(FbUnit& u) {
    clear();
    const int64_t size = u.stream ? u.stream->size() : -1;
    if (size < 0) return false;
    file_size_ = size;
    data_offset_ = u.header.data_offset;
    const bool other = u.other_order();
    const auto id = [this](std::string_view d) { return format_id(d); };
    Window w(u, size, kPassChunk);
    // The chain as the record layer walks it: record n + 1 starts after
    // record n's body; a length that is not positive ends it, and so does
    // a length prefix that cannot be read.
    int64_t offset = data_offset_;
    bool ok = true;
    for (;;) {
        if (offset + 4 > kFbMaxOffset) break;
        const uint8_t* p = w.get(offset, 4);
        if (!p) {
            ok = !w.failed();
            break;
        }
        const int16_t body = static_cast<int16_t>(fbio::load16(p, other));
        if (body <= 0) break;
        Record r;
        if (!fill_record(w, offset, body, r, id)) {
            ok = false;
            break;
        }
        records_.push_back(r);
        offsets_.push_back(static_cast<int32_t>(offset));
        offset += 4 + body;
    }
    u.position_state = 0;
    if (!ok) {
        clear();
        return false;
    }
    for (int32_t n = 1; n <= count(); ++n) add_to_sets(n);
    built_ = true;
    return true;
}

int64_t InfoIndex::chain_end(int32_t end_pointer) const {
    if (records_.empty()) return -1;
    const int64_t last = offsets_.back();
    if (last + 4 + records_.back().body != file_size_) return -1;
    if (!std::binary_search(offsets_.begin(), offsets_.end(), end_pointer)) return -1;
    return last;
}

int32_t InfoIndex::next_live(const char code[2], int32_t position, int32_t& terminal) const {
    const uint8_t c[2] = {static_cast<uint8_t>(code[0]), static_cast<uint8_t>(code[1])};
    auto it = live_.find(code_key(c));
    if (it != live_.end()) {
        auto n = it->second.upper_bound(position);
        if (n != it->second.end()) return *n;
    }
    terminal = scan_end(position);
    return 0;
}

int32_t InfoIndex::scan_end(int32_t position) const {
    // Heads that cannot be read are those of the last records only: a
    // scan stops at the first of them, or past the chain.
    int32_t first_unreadable = count() + 1;
    while (first_unreadable > 1 && !record(first_unreadable - 1).head_ok) --first_unreadable;
    // A position at the largest record number there can be stops there.
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(int64_t{position} + 1, first_unreadable), INT32_MAX));
}

bool InfoIndex::patchable(int32_t n) const {
    if (n < 1 || n > count()) return false;
    const Record& r = record(n);
    const int32_t at = kHeadOffset - 4;  // in the body
    // A byte of the descriptor, of its end or of the next record would
    // change more than a status.
    return r.body > at && r.descriptor_length < at && offsets_[static_cast<size_t>(n - 1)] + int64_t{kHeadOffset} < file_size_;
}

InfoIndex::FreeAnswer InfoIndex::find_free(bool any_text, std::string_view format, int32_t format_length, int32_t size,
                                           int32_t from, int32_t record_count) const {
    FreeAnswer a;
    // Only the last record of the chain can have a body past the end of
    // the file; the search cannot read it, nor any record past the chain.
    const int64_t unreadable = (count() >= 1 && !record(count()).body_ok) ? count() : int64_t{count()} + 1;
    const int64_t last_read = std::min<int64_t>(record_count, unreadable - 1);
    const bool meets_unreadable = record_count >= std::max<int64_t>(int64_t{from} + 1, unreadable);
    const auto matches = [&](int32_t fmt) {
        const std::string& d = formats_[static_cast<size_t>(fmt)];
        return any_text ? static_cast<int32_t>(d.size()) == format_length : d == format;
    };
    if (size != 0) {
        // The first that fits; found before any record it could not read.
        int32_t best = 0, best_capacity = 0;
        for (const auto& [key, records] : free_) {
            if (!matches(key.first)) continue;
            const int32_t capacity = key.second - format_length - 4;
            if (capacity < size) continue;
            auto n = records.upper_bound(from);
            if (n == records.end() || *n > last_read) continue;
            if (best == 0 || *n < best) {
                best = *n;
                best_capacity = capacity;
            }
        }
        if (best > 0) {
            a.found = best;
            a.size = best_capacity;
            a.size_set = true;
        } else {
            a.failed = meets_unreadable;
        }
        return a;
    }
    // Size 0: the largest capacity, the last record that has it.
    int32_t largest = -1, best = 0;
    for (const auto& [key, records] : free_) {
        if (last_read <= from) break;
        if (!matches(key.first)) continue;
        const int32_t capacity = key.second - format_length - 4;
        if (capacity < 0) continue;
        auto n = records.upper_bound(static_cast<int32_t>(last_read));
        if (n == records.begin()) continue;
        const int32_t last = *std::prev(n);
        if (last <= from || last > last_read) continue;
        if (capacity > largest) {
            largest = capacity;
            best = last;
        } else if (capacity == largest) {
            best = std::max(best, last);
        }
    }
    if (best > 0) {
        a.found = best;
        a.size = largest;
        a.size_set = true;
    }
    a.failed = meets_unreadable;
    return a;
}

bool InfoIndex::patched(int32_t n, uint8_t byte) {
    if (byte == 0 || !patchable(n)) return false;
    Record& r = records_[static_cast<size_t>(n - 1)];
    const int32_t at = kHeadOffset - 4;  // in the body
    remove_from_sets(n);
    if (r.head_ok) r.head[0] = byte;
    if (r.has_mark && r.descriptor_length + 1 == at) r.mark = byte;
    add_to_sets(n);
    return true;
}

bool InfoIndex::read_record(FbUnit& u, int64_t offset, int64_t file_size, Record& r) {
    Window w(u, file_size, kRecordChunk);
    const uint8_t* p = w.get(offset, 4);
    if (!p) return false;
    const int16_t body = static_cast<int16_t>(fbio::load16(p, u.other_order()));
    if (body <= 0) return false;
    const auto id = [this](std::string_view d) { return format_id(d); };
    const bool ok = fill_record(w, offset, body, r, id);
    u.position_state = 0;
    return ok;
}

bool InfoIndex::rewritten(FbUnit& u, int32_t n) {
    if (!built_ || n < 1 || n > count()) return false;
    Record r;
    if (!read_record(u, offsets_[static_cast<size_t>(n - 1)], file_size_, r) || r.body != record(n).body) return false;
    remove_from_sets(n);
    records_[static_cast<size_t>(n - 1)] = r;
    add_to_sets(n);
    return true;
}

bool InfoIndex::appended(FbUnit& u, int64_t offset) {
    if (!built_ || !u.stream) return false;
    const int64_t end = records_.empty() ? data_offset_ : offsets_.back() + 4 + records_.back().body;
    if (offset != end || end != file_size_) return false;
    const int64_t size = u.stream->size();
    Record r;
    if (size < 0 || !read_record(u, offset, size, r) || offset + 4 + r.body != size) return false;
    file_size_ = size;
    // The head of a short record before it may now lie in the file.
    if (!records_.empty() && !records_.back().head_ok) {
        const int32_t last = count();
        Record before;
        if (!read_record(u, offsets_.back(), size, before)) return false;
        remove_from_sets(last);
        records_.back() = before;
        add_to_sets(last);
    }
    records_.push_back(r);
    offsets_.push_back(static_cast<int32_t>(offset));
    add_to_sets(count());
    return true;
}

}  // namespace mvx
