/*
 * Mirrors the records of an information file as entries in memory, answers reads and changes from
 * them, and later replays the changes through the by-key file operations in spec_. The usual path
 * is edit, which keeps the file open and calls load, then read, write, remove and find, then
 * write_back to go on editing or end to finish. loaded_ says which image can be read, editing_
 * which file is being edited, and number_ which file the entries belong to. Positions carry
 * results both ways: a positive one is an entry number, a negative one coming back is an error
 * code.
 */
#include "workzone/infoimage.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/decimal.hpp"
#include "platform/os.hpp"
#include "support/fbunit.hpp"
#include "support/rwseq.hpp"
#include "support/status.hpp"

namespace mvx {

// A 0 tells the callers that the value has no fixed size, so the length must come from the text
// itself.
int32_t info_value_bytes(InfoValue v) {
    switch (v) {
        case InfoValue::Int:
        case InfoValue::Real: return 4;
        case InfoValue::Pair: return 8;
        case InfoValue::Point: return 20;
        case InfoValue::Text: break;
    }
    return 0;
}

void info_blank_after(ftext text, int32_t length, int32_t position) {
    // A failed read leaves a position of 0 or below, and the whole text is then blanked. With a
    // 10-character text, length 4 and position 3, characters 5 to 10 become blanks; a length at or
    // past the end changes nothing.
    if (position <= 0 || length < 0) length = 0;
    if (length < text.len()) std::memset(text.data() + length, ' ', static_cast<size_t>(text.len() - length));
}

namespace {

// Reverses the four bytes: 0x11223344 becomes 0x44332211.
uint32_t swap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

// Only the number goes through the format. b is appended afterwards, so percent signs in a stored
// text are not interpreted and its length is not bound by the 32 bytes of head.
std::string printf_line(const char* format, int32_t a, const std::string& b) {
    char head[32];
    std::snprintf(head, sizeof head, format, static_cast<int>(a));
    return head + b;
}

// Data too short for four bytes at this offset gives 0. The copy is needed because a string's
// bytes need not be aligned for an integer.
int32_t get_int(const std::string& d, size_t at) {
    int32_t v = 0;
    if (d.size() >= at + 4) std::memcpy(&v, d.data() + at, 4);
    return v;
}

// A "PP" value: X, Y, Zmax, Zmin, type in a caller's buffer; the type
// first in the file and in the image.
std::string point_to_file_order(const std::string& b) { return b.substr(16, 4) + b.substr(0, 16); }
// Inverse of point_to_file_order: bytes 0 to 3, the type, move to bytes 16 to 19, and the four
// reals move to the front. Both expect the full 20 bytes.
std::string point_to_buffer_order(const std::string& f) { return f.substr(4, 16) + f.substr(0, 4); }

float get_real(const std::string& d, size_t at) {
    float v = 0;
    if (d.size() >= at + 4) std::memcpy(&v, d.data() + at, 4);
    return v;
}

}  // namespace

// file_ is a reference, so the InfoFile must outlive this object.
InfoImage::InfoImage(InfoFile& file, InfoImageSpec spec) : file_(file), spec_(std::move(spec)) {}

// Works on memory alone: pending changes are lost, and a file that is kept open stays kept.
void InfoImage::reset() {
    entries_.clear();
    loaded_ = editing_ = number_ = file_count_ = 0;
    modified_ = rebuild_ = false;
}

// Leaves number_, editing_ and modified_ for the caller to settle. clear alone would keep the
// capacity, so shrink_to_fit asks for the memory back.
void InfoImage::drop() {
    entries_.clear();
    entries_.shrink_to_fit();
    file_count_ = 0;
    rebuild_ = false;
    loaded_ = 0;
}

bool InfoImage::any_live() const {
    for (const InfoEntry& e : entries_)
        if (e.key != -1) return true;
    return false;
}

// ------------------------------------------------------------------ loading

void InfoImage::edit(int32_t number, int32_t& status) {
    // Cleared first, so that a failure on any path below leaves nothing being edited. If the file
    // cannot be kept open, an image loaded earlier still serves reads.
    editing_ = 0;
    status = kOk;
    if (!file_.keep_open(number, status)) {
        // keep_open can refuse without giving a reason; the caller must still see a failure.
        if (status == kOk) status = kNotOpen;
        return;
    }
    load(number, status);
    rebuild_ = false;
    if (status == kOk) editing_ = number;
}

void InfoImage::load(int32_t number, int32_t& status) {
    status = kOk;
    modified_ = false;
    // Taken before open, because it decides how the file is let go at the end: a file that was
    // already kept stays open after a good load, another one is finished.
    const bool kept = file_.holds(number);
    int32_t unit = 0;
    if (!file_.open(unit, number, status)) {
        // finish gets a copy, so that its own result cannot replace the error from open.
        int32_t ignored = status;
        file_.finish(ignored);
        loaded_ = editing_ = 0;
        return;
    }
    drop();
    number_ = number;
    const std::vector<InfoKind>& kinds = file_.spec().kinds;
    // Kinds 1 to typed are recognised by their two-character code and get the keys 101 and up;
    // other codes are read as numbers.
    const int32_t typed = file_.numeric_kind() - 1;
    try {
        FbUnit* u = fbunitptr(unit);
        const int32_t count = u ? u->header.record_count : 0;
        // The entries come as their records are read: a damaged header
        // may name any count, which no memory is taken for up front.
        if (count > 0) rwseq_seek_record(unit, 1, status);
        std::string body;
        for (int32_t i = 0; i < count && status == kOk; ++i) {
            int16_t length = 0, previous = 0;
            if (!fbio::read_prefix(*u, length, previous) || length <= 0) {
                status = kReadError;
                break;
            }
            // Whatever length the chain gives is read: nothing in a body
            // lies outside it.
            body.resize(static_cast<size_t>(length));
            if (!fbio::read_exact(*u, body.data(), length)) {
                status = kReadError;
                break;
            }
            // A body is a run of bytes up to a NUL, one state byte, two code characters, then the
            // value. The test for nul + 4 bytes is what makes the indexing below valid.
            const size_t nul = body.find('\0');
            if (nul == std::string::npos || body.size() < nul + 4) {
                status = kReadError;
                break;
            }
            // Added before the record is judged, so that deleted records get an entry too and
            // entry i keeps standing for record i + 1. Such an entry stays free, with its capacity
            // ready for reuse: a length of 40 with the NUL at 8 gives 40 - 8 - 4 = 28.
            InfoEntry& e = entries_.emplace_back();
            e.size = length - static_cast<int32_t>(nul) - 4;
            const char state = body[nul + 1];
            if (state == kInfoDeleted || state == kInfoReserved) continue;
            const char code[2] = {body[nul + 2], body[nul + 3]};
            if (code[0] == '?' && code[1] == '?') continue;
            int32_t key = -1;
            for (int32_t k = 1; k <= typed && key < 0; ++k)
                if (code[0] == kinds[static_cast<size_t>(k)].code[0] && code[1] == kinds[static_cast<size_t>(k)].code[1])
                    key = 100 + k;
            if (key < 0) {
                // Digits are taken up to the first other character: "07" gives 7, "4x" gives 4,
                // and an unmatched "ab" gives 0. Numeric keys therefore stay below 100 and cannot
                // meet the typed ones.
                key = 0;
                for (char c : code) {
                    if (c < '0' || c > '9') break;
                    key = key * 10 + (c - '0');
                }
            }
            const size_t at = nul + 4;
            const InfoValue v = spec_.value_of(key);
            std::string value;
            if (v == InfoValue::Text) {
                // The length byte must leave its characters inside the body.
                if (body.size() < at + 1 || body.size() < at + 1 + static_cast<uint8_t>(body[at])) {
                    status = kReadError;
                    break;
                }
                value.assign(body, at + 1, static_cast<uint8_t>(body[at]));
                // A filler in first place makes the whole text empty, whatever follows it;
                // otherwise only the fillers at the end are cut. An empty text is still a value,
                // so reads find it and return length 0.
                if (!value.empty() && value.front() == kInfoFiller) value.clear();
                while (!value.empty() && value.back() == kInfoFiller) value.pop_back();
            } else {
                const size_t n = static_cast<size_t>(info_value_bytes(v));
                if (body.size() < at + n) {
                    status = kReadError;
                    break;
                }
                value.assign(body, at, n);
                // Fixed values are made of 4-byte words, and each word is swapped on its own. A
                // pair keeps its two integers in their order.
                if (u->other_order())
                    for (size_t w = 0; w + 4 <= n; w += 4) {
                        uint32_t x;
                        std::memcpy(&x, value.data() + w, 4);
                        x = swap32(x);
                        std::memcpy(value.data() + w, &x, 4);
                    }
            }
            e.key = key;
            e.loaded_key = key;
            e.data = std::move(value);
        }
        // The stream was moved behind the unit's back.
        if (u) u->position_state = 0;
    } catch (const std::bad_alloc&) {
        status = kNoMemory;
    }
    if (status != kOk) {
        // No partial image survives a failure. A kept file is released as well, so a failed edit
        // does not leave it held.
        drop();
        int32_t ignored = kOk;
        if (kept) {
            file_.release(ignored);
        } else {
            file_.finish(ignored);
        }
        loaded_ = editing_ = 0;
        return;
    }
    // Marks the boundary between entries that stand for records and those write appends later.
    // With 5 records, indexes 0 to 4 are in the file and index 5 is new.
    file_count_ = static_cast<int32_t>(entries_.size());
    loaded_ = number;
    if (!kept) file_.finish(status);
}

// ------------------------------------------------------------- writing back

void InfoImage::apply(int32_t& status) {
    const int32_t number = number_;
    // Saved here and put back on both ways out, since the by-key operations must see no image
    // during the pass.
    const int32_t loaded = loaded_, editing = editing_;
    // The operations below must reach the file, not the image.
    loaded_ = editing_ = 0;
    // Once the file has been recreated, the old record numbers mean nothing: entries with data are
    // then all written with position 0, changed or not, and free ones are left out.
    bool rebuilt = false;
    if (rebuild_) {
        rebuild_ = false;
        if (!any_live()) {
            // Nothing left: the file goes, with its lock.
            file_.remove(number);
            loaded_ = loaded;
            editing_ = editing;
            return;
        }
        const int32_t rc = file_.recreate(number);
        if (rc != kOk && status == kOk) status = rc;
        rebuilt = true;
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        const InfoEntry& e = entries_[i];
        const bool in_file = !rebuilt && static_cast<int32_t>(i) < file_count_;
        int32_t position = 0;
        if (rebuilt) {
            // The file holds the live entries, in entry order.
            if (!e.data) continue;
        } else if (e.state == -1) {
            continue;
        }
        if (e.data) {
            position = in_file ? static_cast<int32_t>(i) + 1 : 0;
            // write_file takes a value as a caller would pass it, so a point leaves the image's
            // order, type first, for the buffer's order, type last.
            const std::string value =
                spec_.value_of(e.key) == InfoValue::Point ? point_to_buffer_order(*e.data) : *e.data;
            spec_.write_file(number, position, e.key, value.data(), static_cast<int32_t>(value.size()));
        } else if (in_file && e.loaded_key != -1) {
            // The record goes under the key it has in the file, whatever
            // the entry held in between.
            position = static_cast<int32_t>(i) + 1;
            spec_.delete_file(number, position, e.loaded_key);
        } else {
            // For example, an entry appended and removed again before the write-back, or a record
            // already free at loading that was filled and then emptied.
            continue;  // no record stands for it
        }
        // The first failure is the one reported; the pass still goes on to the remaining entries.
        if (position < 0 && status == kOk) status = position;
    }
    loaded_ = loaded;
    editing_ = editing;
}

// Keeps the image's file open for a write-back; false (the failure in
// `status`) when it cannot be had.
bool InfoImage::hold(int32_t& status) {
    // The outcome of keep_open is judged by asking holds again, so a call that reports kOk without
    // holding the file becomes kNotOpen. An error already in status is not overwritten.
    if (file_.holds(number_)) return true;
    int32_t rc = kOk;
    file_.keep_open(number_, rc);
    if (rc == kOk && file_.holds(number_)) return true;
    if (status == kOk) status = rc == kOk ? kNotOpen : rc;
    return false;
}

void InfoImage::write_back(int32_t& status) {
    status = kOk;
    if (number_ == 0) return;
    const int32_t number = number_;
    // Must be read before hold, which may itself open the file; only a file opened here is
    // released here.
    const bool was_kept = file_.holds(number);
    if (!hold(status)) return;
    apply(status);
    modified_ = false;
    if (!was_kept) {
        int32_t rc = kOk;
        // apply removes a file that has no live entry left, together with its lock, so there may
        // be nothing to release.
        if (file_.holds(number)) file_.release(rc);
        if (status == kOk) status = rc;
        return;
    }
    // Entry numbers follow the file again.
    if (editing_ == number && file_.holds(number)) {
        // Reloading gives appended entries their record numbers and sets the states back to
        // unchanged; without it the next write-back would apply the same changes again. The
        // separate status keeps an error from apply in front.
        int32_t reload = kOk;
        load(number, reload);
        if (reload == kOk) {
            editing_ = number;
        } else if (status == kOk) {
            status = reload;
        }
    }
}

void InfoImage::end(int32_t& status) {
    status = kOk;
    // Written back while the file is still kept, so locked: no other
    // process can change the records between the image and the file.
    if (modified_ && number_ != 0 && hold(status)) apply(status);
    int32_t rc = kOk;
    // When apply has removed an emptied file, nothing is held any more. modified_ is still set
    // then, which keeps this case from being reported as kNotOpen; that code is for an end with
    // neither a held file nor changes.
    if (number_ != 0 && file_.holds(number_)) {
        file_.release(rc);
    } else if (!modified_) {
        rc = kNotOpen;
    }
    if (rc != kOk) {
        if (status == kOk) status = rc;
        // Reads still have the image.
        editing_ = 0;
        modified_ = false;
        rebuild_ = false;
        return;
    }
    // With number_ at 0 as well, a later write_back returns at once with kOk.
    drop();
    editing_ = 0;
    number_ = 0;
    modified_ = false;
}

// Frees the entries without writing them back or releasing the file; editing_, number_ and
// modified_ keep their values.
void InfoImage::free(int32_t& status) {
    status = kOk;
    if (loaded_ == 0 && editing_ == 0) {
        status = kBadOperation;
        return;
    }
    drop();
}

bool InfoImage::switch_to(int32_t number, int32_t& status) {
    status = kOk;
    // Both must match: an image freed while its file was being edited has loaded_ at 0, so it is
    // ended and loaded afresh.
    if (editing_ == number && loaded_ == number) return true;
    if (editing_ != 0) {
        // Writes the other file's changes first; if that fails, the switch is given up and the new
        // file is not touched.
        end(status);
        if (status != kOk) return false;
    } else if (loaded_ != 0) {
        free(status);
    }
    edit(number, status);
    return status == kOk;
}

// ------------------------------------------------------------------ access

int32_t InfoImage::read(int32_t& position, int32_t key, char* buffer, int32_t size) {
    // The search starts just after the entry named by position, so passing the returned position
    // back walks through repeated keys. From 0 it starts at entry 1; a hit at index 2 returns 3,
    // and the next call starts at entry 4.
    if (position < 0) {
        if (!spec_.read_from_start_when_negative) {
            position = kEndOfFile;
            return 0;
        }
        position = 0;
    }
    // Neither load nor write produces an entry with key 100, so the search below ends in
    // kEndOfFile; the buffer is emptied here so that the caller still finds a valid empty text.
    if (spec_.key100_reads_empty && key == 100 && buffer && size > 0) buffer[0] = '\0';
    const InfoEntry* found = nullptr;
    for (size_t i = static_cast<size_t>(position); i < entries_.size(); ++i)
        if (entries_[i].key == key && entries_[i].data) {
            found = &entries_[i];
            position = static_cast<int32_t>(i) + 1;
            break;
        }
    if (!found) {
        position = kEndOfFile;
        return 0;
    }
    const std::string& d = *found->data;
    const int32_t length = static_cast<int32_t>(d.size());
    const InfoValue v = spec_.value_of(key);
    if (v != InfoValue::Text) {
        if (!buffer || size < length) {
            position = kTooLong;
            return 0;
        }
        if (v == InfoValue::Point) {
            // X, Y, Zmax, Zmin, then the type that the image keeps first.
            std::memcpy(buffer, d.data() + 4, 16);
            std::memcpy(buffer + 16, d.data(), 4);
        } else {
            std::memcpy(buffer, d.data(), d.size());
        }
        return length;
    }
    if (!buffer || size < length) {
        if (spec_.too_long_message) {
            char line[128];
            std::snprintf(line, sizeof line, spec_.too_long_message, static_cast<int>(length), static_cast<int>(size));
            plat::console_out(line);
        }
        position = kTooLong;
        return 0;
    }
    std::memcpy(buffer, d.data(), d.size());
    // A text may fill the buffer exactly, and then no NUL follows: 8 characters in 8 bytes come
    // back unterminated, and the returned length must be used.
    if (length < size) buffer[length] = '\0';
    return length;
}

// The blanks also cover the NUL that read may put after the value. On failure the position is
// negative, which blanks the whole text.
void InfoImage::read_f(int32_t& position, int32_t key, ftext text) {
    const int32_t n = read(position, key, text.data(), text.len());
    info_blank_after(text, n, position);
}

// A positive position overwrites that entry, 0 or one past the end appends, and -m takes the m-th
// free entry that is large enough, or appends when there is none. The entry number comes back in
// position.
void InfoImage::write(int32_t& position, int32_t key, const char* value, int32_t length) {
    // Key 100 stands for no record of its own (it would be read back as
    // the records "00" by one path and not by another): refused before
    // anything changes.
    if (key == 100) {
        position = kBadType;
        return;
    }
    // A negative key is no value's (-1 marks a free entry).
    if (key < 0) {
        position = kSyntax;
        return;
    }
    const InfoValue v = spec_.value_of(key);
    int32_t needed = info_value_bytes(v);
    if (v == InfoValue::Text) {
        if (length < 0) length = 0;
        // The file refuses such a text, so the image does too, at once.
        if (length >= kInfoTextLimit) {
            position = kTooLong;
            return;
        }
        // The extra byte is for the length byte that stands before the characters.
        needed = info_padded_length(length) + 1;
    } else {
        if (!value || length < needed) {
            position = kOverflow;
            return;
        }
        // Bytes beyond the fixed size are ignored: an integer passed with length 10 keeps its
        // first 4.
        length = needed;
    }
    const int32_t count = static_cast<int32_t>(entries_.size());
    if (position < 0) {
        // With -2 and 9 bytes needed, free entries of sizes 4, 12 and 9 give the third: the first
        // is too small and does not count. The 64-bit type is needed because the lowest 32-bit
        // integer has no positive counterpart.
        int64_t m = -int64_t{position};
        int32_t chosen = 0;
        for (int32_t i = 0; i < count; ++i)
            if (entries_[static_cast<size_t>(i)].key == -1 && !entries_[static_cast<size_t>(i)].reserved &&
                entries_[static_cast<size_t>(i)].size >= needed && --m == 0) {
                chosen = i + 1;
                break;
            }
        position = chosen;
    }
    if (position > count) position = 0;
    if (position > 0 && entries_[static_cast<size_t>(position - 1)].size < needed) {
        position = kOverflow;
        return;
    }
    try {
        // Built before any entry is touched, so running out of memory leaves the image as it was.
        // A null value is stored as an empty text.
        std::string data(value ? value : "", value ? static_cast<size_t>(length) : 0);
        if (v == InfoValue::Point) data = point_to_file_order(data);
        if (position == 0) {
            InfoEntry e;
            e.key = key;
            e.size = needed;
            e.state = -2;
            e.data = std::move(data);
            entries_.push_back(std::move(e));
            position = static_cast<int32_t>(entries_.size());
        } else {
            InfoEntry& e = entries_[static_cast<size_t>(position - 1)];
            // size and loaded_key stay as they are: the capacity belongs to the record, and a
            // later removal must still delete it under the key it has in the file.
            e.key = key;
            e.state = key;
            e.data = std::move(data);
        }
    } catch (const std::bad_alloc&) {
        position = kNoMemory;
        return;
    }
    modified_ = true;
}

void InfoImage::remove(int32_t& position, int32_t key) {
    // Keeps size, so that the entry can be reused, and loaded_key, which apply needs to delete the
    // record. Setting state to the key marks the entry as changed.
    auto free_entry = [&](InfoEntry& e) {
        e.data.reset();
        e.key = -1;
        e.state = key;
        modified_ = true;
    };
    if (key == -1) {
        // Key -1 empties the whole image. If nothing is written afterwards, apply removes the
        // file; otherwise it recreates it with the new entries.
        entries_.clear();
        modified_ = true;
        rebuild_ = true;
        return;
    }
    if (position < 0) {
        position = kEndOfFile;  // no entry has a negative number
    } else if (position == 0) {
        // Position 0 frees all entries with this key, and finding none is no error.
        for (InfoEntry& e : entries_)
            if (e.key == key && e.data) free_entry(e);
    } else if (position > static_cast<int32_t>(entries_.size())) {
        position = kReadError;
    } else {
        InfoEntry& e = entries_[static_cast<size_t>(position - 1)];
        if (e.key == key && e.data) {
            free_entry(e);
        } else if (e.key == -1) {
            // An entry that is already free gives 0, while one holding another key gives kBadType
            // and is left alone.
            position = 0;
        } else {
            position = kBadType;
        }
    }
    // The flag stays set if values are written later, so the file is then recreated and holds only
    // the live entries.
    if (!any_live()) rebuild_ = true;
}

void InfoImage::find(int32_t& position, int32_t key) const {
    // Unlike read, this does not consult read_from_start_when_negative: a negative position ends
    // the search in any case.
    if (position < 0) {
        position = kEndOfFile;
        return;
    }
    for (size_t i = static_cast<size_t>(position); i < entries_.size(); ++i)
        if (entries_[i].key == key && entries_[i].data) {
            position = static_cast<int32_t>(i) + 1;
            return;
        }
    position = kEndOfFile;
}

void InfoImage::entry_size(int32_t& position, int32_t& size) const {
    // 0 and below ask for entry 1, and position itself is left unchanged on success. The size
    // given is the capacity, not the length of the value; on failure it is not set.
    const int32_t n = position <= 0 ? 1 : position;
    if (n > static_cast<int32_t>(entries_.size())) {
        position = kReadError;
        return;
    }
    size = entries_[static_cast<size_t>(n - 1)].size;
}

void InfoImage::take_free(int32_t& position, int32_t& size, bool reserve) {
    // The smaller count is needed because removing key -1 empties entries_ while file_count_ keeps
    // its value.
    const int32_t end = std::min(file_count_, static_cast<int32_t>(entries_.size()));
    for (int32_t i = position < 0 ? 0 : position; i < end; ++i) {
        InfoEntry& e = entries_[static_cast<size_t>(i)];
        if (e.key != -1 || e.reserved || e.size < size) continue;
        // The flag also hides the entry from the negative positions of write, and it lasts until
        // the entries are dropped or loaded again.
        if (reserve) e.reserved = true;
        position = i + 1;
        size = e.size;
        return;
    }
    position = 0;
    size = 0;
}

void InfoImage::dump() const {
    char head[64];
    std::snprintf(head, sizeof head, " : %d records\n\n", static_cast<int>(entries_.size()));
    plat::console_out("\n" + spec_.dump_title(number_) + head);
    const std::vector<InfoKind>& kinds = file_.spec().kinds;
    const int32_t typed = file_.numeric_kind() - 1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const InfoEntry& e = entries_[i];
        const int32_t n = static_cast<int32_t>(i) + 1;
        std::string line;
        // Free entries come first, as their key of -1 would otherwise pass the test for numeric
        // keys; they show their capacity, or a dash when they have none.
        if (e.key == -1 || !e.data) {
            line = e.size <= 0 ? printf_line("[%3d]  --  : -\n", n, "")
                               : printf_line("[%3d]  --  : (", n, std::to_string(e.size) + " bytes)\n");
        } else if (e.key < 100) {
            char code[24];
            std::snprintf(code, sizeof code, "'%.2d' : ", static_cast<int>(e.key));
            line = printf_line("[%3d] ", n, code + *e.data + "\n");
        } else if (e.key - 100 >= 1 && e.key - 100 <= typed) {
            const std::string code = std::string("'") + kinds[static_cast<size_t>(e.key - 100)].code + "' : ";
            const std::string& d = *e.data;
            std::string value;
            // Values are kept in file order, so a point is read with its type at offset 0 and X,
            // Y, Zmax and Zmin at 4, 8, 12 and 16.
            switch (spec_.value_of(e.key)) {
                case InfoValue::Text: value = d; break;
                case InfoValue::Int: value = std::to_string(get_int(d, 0)); break;
                case InfoValue::Real: value = plat::format_fixed(get_real(d, 0), 4); break;
                case InfoValue::Pair: value = std::to_string(get_int(d, 0)) + " " + std::to_string(get_int(d, 4)); break;
                case InfoValue::Point:
                    value = "type " + std::to_string(get_int(d, 0)) + ", X = " + plat::format_fixed(get_real(d, 4), 4) +
                            ", Y = " + plat::format_fixed(get_real(d, 8), 4) +
                            ", Zmax = " + plat::format_fixed(get_real(d, 12), 4) +
                            ", Zmin = " + plat::format_fixed(get_real(d, 16), 4);
                    break;
            }
            line = printf_line("[%3d] ", n, code + value + "\n");
        } else {
            const std::string code = spec_.unknown_code ? spec_.unknown_code() : std::string("??");
            line = printf_line("[%3d] '", n, code + "' (" + std::to_string(e.key) + ")\n");
        }
        plat::console_out(line);
    }
}

}  // namespace mvx
