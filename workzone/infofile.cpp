#include "workzone/infofile.hpp"

#include <cstring>
#include <deque>

#include "platform/os.hpp"
#include "support/expand.hpp"
#include "support/fbfile.hpp"
#include "support/fbunit.hpp"
#include "support/lock.hpp"
#include "support/status.hpp"
#include "workzone/wzfile.hpp"

namespace mvx {

namespace {

bool expansion_usable(int32_t rc) { return rc == kOk || rc == kUndefined; }

// Room for the values of one record read only to learn its status and
// code: one variable per value of the format.
class Scratch {
public:
    explicit Scratch(std::string_view format) {
        fbio::for_each_run(format, [&](int32_t count, char letter) {
            for (int32_t k = 0; k < count; ++k) add(letter);
        });
    }
    std::span<const RwOut> outs() const { return outs_; }
    // The first three characters: status and code.
    char at(size_t i) const { return i < chars_.size() ? chars_[i] : '\0'; }

private:
    void add(char letter) {
        switch (letter) {
            case 'L':
            case 'I': outs_.emplace_back(ints_.emplace_back(0)); break;
            case 'W': outs_.emplace_back(shorts_.emplace_back(0)); break;
            case 'R': outs_.emplace_back(reals_.emplace_back(0.0f)); break;
            case 'D': outs_.emplace_back(doubles_.emplace_back(0.0)); break;
            case 'C': outs_.emplace_back(chars_.emplace_back(' ')); break;
            default: outs_.emplace_back(texts_.emplace_back()); break;
        }
    }
    // Deques keep the addresses that the references hold.
    std::deque<int32_t> ints_;
    std::deque<int16_t> shorts_;
    std::deque<float> reals_;
    std::deque<double> doubles_;
    std::deque<char> chars_;
    std::deque<std::string> texts_;
    std::vector<RwOut> outs_;
};

}  // namespace

InfoFile::InfoFile(InfoFileSpec spec) : spec_(std::move(spec)) { set_numeric_code(0); }

void InfoFile::reset() {
    // A registered handler stays with the platform: registering again
    // would only close the same file twice.
    const bool registered = st_.exit_registered;
    st_ = InfoFileState{};
    st_.exit_registered = registered;
    set_numeric_code(0);
}

void InfoFile::set_numeric_code(int32_t key) {
    char* code = spec_.kinds.back().code;
    code[0] = static_cast<char>('0' + (key / 10) % 10);
    code[1] = static_cast<char>('0' + key % 10);
    code[2] = '\0';
}

// ------------------------------------------------------------- names, locks

int32_t InfoFile::make_path(int32_t number) {
    st_.dir = spec_.directory();
    std::string path = st_.dir + "/" + spec_.file_name(number);
    // The path is used whole: a cut path would name another file.
    int32_t rc = expfic_string(path, wzfile::kWholeNameRoom);
    if (!st_.exit_registered) {
        plat::at_exit(kExitInfoFiles, [this] { close_at_exit(); });
        st_.exit_registered = true;
    }
    if (!expansion_usable(rc)) return rc;
    st_.path = std::move(path);
    return rc;
}

int32_t InfoFile::lock_take(int32_t number) {
    if (!st_.locks_ready) {
        st_.locks.assign(spec_.lock_slots, InfoLockSlot{});
        st_.locks_ready = true;
    }
    if (st_.dir.empty()) st_.dir = spec_.directory();
    std::string path = st_.dir + "/" + spec_.lock_name(number);
    int32_t rc = expfic_string(path, wzfile::kWholeNameRoom);
    if (!expansion_usable(rc)) return rc;

    InfoLockSlot* slot = nullptr;
    for (InfoLockSlot& s : st_.locks)
        if (s.number == -1) {
            slot = &s;
            break;
        }
    if (!slot) {
        // Every slot in use: the first one is given up.
        slot = &st_.locks.front();
        unlockfile(slot->path.c_str(), slot->lock_status);
        slot->stamp = 0;
    }
    slot->number = number;
    slot->path = std::move(path);
    // What the lock says does not stop the open: the file is opened
    // whatever happens to its lock.
    if (!lockstillheld(slot->path.c_str(), slot->stamp)) slot->stamp = lockfile(slot->path.c_str(), slot->lock_status);
    return kOk;
}

const InfoLockSlot* InfoFile::lock_find(int32_t number) const {
    for (const InfoLockSlot& s : st_.locks)
        if (s.number == number) return &s;
    return nullptr;
}

void InfoFile::lock_drop(int32_t number) {
    for (InfoLockSlot& s : st_.locks) {
        if (s.number != number) continue;
        unlockfile(s.path.c_str(), s.lock_status);
        s.path.clear();
        s.number = -1;
        s.stamp = 0;
        return;
    }
}

bool InfoFile::lock_still_held(int32_t number) const {
    const InfoLockSlot* s = lock_find(number);
    return s && lockstillheld(s->path.c_str(), s->stamp) != 0;
}

// --------------------------------------------------------------- open, close

void InfoFile::park() {
    if (st_.unit <= 0) return;
    if (FbUnit* u = fbunitptr(st_.unit)) u->status_address = &st_.unit_status;
}

int32_t InfoFile::open_file(int32_t& unit, int32_t number, int32_t& status) {
    // 0 stands for "no file" in the module's state: a file numbered 0
    // could be neither closed nor unlocked.
    if (number <= 0) {
        status = kBadFileName;
        return 0;
    }
    int32_t rc = make_path(number);
    if (!expansion_usable(rc)) {
        status = rc;
        return 0;
    }
    // The record files take names of limited length; a longer one is
    // refused before anything is locked.
    if (static_cast<int32_t>(st_.path.size()) > kFbMaxName) {
        status = kBadOperation;
        return 0;
    }
    int32_t u = fbfreeunit();
    if (u <= 0) {
        status = kNoUnit;
        return 0;
    }
    rc = lock_take(number);
    if (!expansion_usable(rc)) {
        status = rc;
        return 0;
    }
    // A file is created only when there is none or when it is too short
    // to hold a header, so holds nothing. An existing file that cannot be
    // updated is read, never replaced: it may hold records that cannot be
    // had back.
    auto fs = plat::stat(st_.path);
    const bool fresh = !fs || (fs->is_regular && fs->size < kFbHeaderSize);
    // Under the lock: the file as this process left it, or what is known
    // of it is read again.
    InfoFileCache& cache = st_.cache;
    const bool known = !fresh && cache.stamped && cache.path == st_.path && fs->size == cache.stamp.size &&
                       fs->mtime_ns == cache.stamp.mtime_ns && fs->device == cache.stamp.device &&
                       fs->inode == cache.stamp.inode;
    if (!known) forget();
    cache.path = st_.path;
    cache.read_since_open = false;
    cache.kept = false;
    cache.opened = fresh ? plat::FileStat{} : *fs;
    int64_t last = -1;
    if (known) {
        FbHeader h;
        bool other = false;
        if (fbheader_decode(cache.header.data(), h, other) == kOk) last = cache.index.chain_end(h.end_pointer);
    }
    const int32_t fresh_modes[] = {2};
    const int32_t existing_modes[] = {3, 1};
    std::span<const int32_t> modes = fresh ? std::span<const int32_t>(fresh_modes) : std::span<const int32_t>(existing_modes);
    const auto try_open = [&](int32_t mode, int64_t chain_end) {
        status = kOk;
        if (mode == 3 && chain_end >= 0)
            fbopens_known_end(u, ctext(st_.path), chain_end, fs->size, status);
        else
            fbopens(u, ctext(st_.path), mode, status);
    };
    for (int32_t mode : modes) {
        try_open(mode, last);
        if (status == kOk) {
            st_.open_mode = mode;
            break;
        }
    }
    if (status == kOk && known) {
        FbUnit* fu = fbunitptr(u);
        if (fu && fbheader_encode(fu->header, fu->other_order()) == cache.header) {
            cache.trusted = cache.index.built();
        } else {
            // Another header behind the same stamp: the end of the chain
            // given to the open may not be the file's.
            forget();
            if (fu && st_.open_mode == 3 && last >= 0) {
                fu->mode = 1;  // nothing to write back
                fbcloseunit(u);
                try_open(3, -1);
                if (status != kOk) try_open(1, -1);
                if (status == kOk) st_.open_mode = fu->mode;
            }
        }
    }
    if (status == kOk) {
        st_.unit = u;
        st_.open_number = number;
        st_.name = spec_.file_name(number);
        if (FbUnit* fu = fbunitptr(u)) fu->known_offsets = &cache.index.offsets();
    } else {
        lock_drop(number);
    }
    unit = u;
    return status == kOk ? 1 : 0;
}

void InfoFile::forget() {
    InfoFileCache& cache = st_.cache;
    cache.index.clear();
    cache.trusted = false;
    cache.stamped = false;
}

InfoIndex* InfoFile::index() {
    InfoFileCache& cache = st_.cache;
    if (st_.open_number == 0) return nullptr;
    if (!cache.trusted) {
        FbUnit* u = fbunitptr(st_.unit);
        if (!u || !u->is_open()) return nullptr;
        cache.trusted = cache.index.build(*u);
        cache.read_since_open = cache.trusted;
    }
    return cache.trusted ? &cache.index : nullptr;
}

bool InfoFile::lock_is_ours(int32_t number) const {
    const InfoLockSlot* s = lock_find(number);
    if (!s || (s->lock_status != 0 && s->lock_status != 1)) return false;
    return !st_.cache.kept || lockstillheld(s->path.c_str(), s->stamp) != 0;
}

void InfoFile::stamp(const std::array<uint8_t, kFbHeaderSize>& header) {
    InfoFileCache& cache = st_.cache;
    // The time of this close to the nanosecond, set by this process: a
    // write by another process, even in the same tick of the file system's
    // clock, then leaves another time. A file this process does not own
    // keeps the time the system gave it.
    const int64_t now = plat::file_clock_ns();
    const bool timed = plat::set_mtime_ns(st_.path, now);
    if (timed && cache.opened.inode != 0) {
        // The file found at the open, of the size the index knows, and
        // that time.
        cache.stamp = cache.opened;
        cache.stamp.size = cache.index.file_size();
        cache.stamp.mtime_ns = now;
        cache.stamp.mtime = now / 1000000000;
    } else if (auto fs = plat::stat(st_.path)) {
        cache.stamp = *fs;
    } else {
        forget();
        return;
    }
    cache.header = header;
    cache.stamped = true;
}

bool InfoFile::is_open(int32_t number) const {
    return number != 0 && st_.open_number == number && st_.name == spec_.file_name(number);
}

bool InfoFile::holds(int32_t number) const { return st_.keep_number == number && is_open(number); }

int32_t InfoFile::open(int32_t& unit, int32_t number, int32_t& status) {
    status = kOk;
    if (st_.keep_number != 0) {
        if (holds(number) && lock_still_held(number)) {
            unit = st_.unit;
        } else {
            // The kept file is another one, or another process broke its
            // lock: close it and keep this one open instead. A process
            // that broke the lock may have written the file since; when
            // nothing was written here, the header held here is only an
            // old copy of the one on file and is not written back.
            int32_t ignored = kOk;
            st_.keep_number = 0;
            forget();  // the other process may have changed it
            if (st_.open_number != 0) {
                FbUnit* u = fbunitptr(st_.unit);
                if (u && u->is_open() && !st_.written && is_open(number)) u->mode = 1;
                close_file(ignored);
            }
            open_file(unit, number, status);
            st_.keep_number = status == kOk ? number : 0;
            st_.cache.kept = st_.keep_number != 0;
        }
    } else {
        open_file(unit, number, status);
    }
    if (status != kOk) return 0;
    if (!fbselect(unit, &status)) status = kNoUnit;
    return status == kOk ? 1 : 0;
}

void InfoFile::close_file(int32_t& status) {
    FbUnit* u = fbselect(st_.unit, &st_.unit_status);
    // What is known of the file stays known only when nobody else could
    // change it meanwhile: the lock is this process's own.
    const bool keep = st_.cache.trusted && u && u->is_open() && lock_is_ours(st_.open_number);
    const bool writes_header = u && u->is_open() && u->mode != 1;
    std::array<uint8_t, kFbHeaderSize> header{};
    if (keep) {
        FbHeader h = u->header;
        if (writes_header) h.reserved_byte1 = h.reserved_byte2 = 1;  // as the close writes it
        header = fbheader_encode(h, u->other_order());
    }
    status = fbcloseunit(st_.unit);
    bool removed = false;
    // A file that holds no record and to which nothing was written since
    // its open is removed; one whose header lost count of records that are
    // there (a run that ended before its close) is kept.
    if (!st_.written && u && u->header.record_count == 0) {
        auto fs = plat::stat(st_.path);
        if (fs && fs->size <= kFbHeaderSize) removed = plat::remove_file(st_.path);
    }
    if (!keep || status != kOk || removed) {
        forget();
    } else if (writes_header) {
        stamp(header);
    }
    // A file only read keeps the stamp it had when it was opened.
    st_.cache.trusted = false;
    st_.path.clear();
    st_.name.clear();
    st_.written = false;
    lock_drop(st_.open_number);
    st_.open_number = 0;
}

void InfoFile::close(int32_t& status) {
    status = kOk;
    if (st_.keep_number != 0) return;
    if (st_.open_number == 0) {
        status = kNotOpen;
        return;
    }
    close_file(status);
}

int32_t InfoFile::keep_open(int32_t number, int32_t& status) {
    int32_t unit = 0;
    const int32_t ok = open(unit, number, status);
    st_.keep_number = ok ? number : 0;
    if (ok) st_.cache.kept = true;
    park();
    return st_.keep_number;
}

void InfoFile::release(int32_t& status) {
    st_.keep_number = 0;
    close(status);
}

void InfoFile::close_at_exit() {
    if (st_.open_number == 0) return;
    st_.keep_number = 0;
    int32_t ignored = kOk;
    close_file(ignored);
}

void InfoFile::finish(int32_t& status) {
    int32_t closed = kOk;
    close(closed);
    if (status == kOk && closed != kOk) status = closed;
    park();
}

// ------------------------------------------------------------------- records

int32_t InfoFile::code_index(const char* code) const {
    if (!code) return 0;
    for (size_t k = 1; k < spec_.kinds.size(); ++k)
        if (code[0] == spec_.kinds[k].code[0] && code[1] == spec_.kinds[k].code[1]) return static_cast<int32_t>(k);
    return 0;
}

int32_t InfoFile::read_record_kind(int32_t position, int32_t kind, int32_t& status, char& status_byte) {
    if (kind < 1 || kind > numeric_kind()) {
        status = kBadType;
        return 0;
    }
    index();  // the walk to the record starts where the record starts
    Scratch scratch(spec_.kinds[static_cast<size_t>(kind)].format);
    status = kOk;
    rwseq_read(st_.unit, position, spec_.kinds[static_cast<size_t>(kind)].format, status, scratch.outs());
    if (status != kOk) return 0;
    status_byte = scratch.at(0);
    const char code[2] = {scratch.at(1), scratch.at(2)};
    return code_index(code);
}

int32_t InfoFile::next_of_kind(const InfoIndex& index, int32_t kind, int32_t position, int32_t& terminal) const {
    // A deleted or reserved record is of kind 0, any other of the kind of
    // its code. When the kind's own code is the kind's, only the records of
    // that code need be looked at.
    if (kind >= 1 && kind <= numeric_kind()) {
        const char* code = spec_.kinds[static_cast<size_t>(kind)].code;
        if (code_index(code) == kind) return index.next_live(code, position, terminal);
    }
    return index.next_where(
        position,
        [&](char status, char c1, char c2) {
            const char code[2] = {c1, c2};
            return ((status == kInfoDeleted || status == kInfoReserved) ? 0 : code_index(code)) == kind;
        },
        terminal);
}

int32_t InfoFile::find_next_kind(int32_t unit, int32_t kind, int32_t& position, int32_t& status) {
    if (position < 0) {
        status = kEndOfFile;
        return 0;
    }
    // The open file's index; another unit's file is read for the scan.
    InfoIndex other;
    const InfoIndex* found_in = nullptr;
    if (st_.open_number != 0 && unit == st_.unit) {
        found_in = index();
    } else if (FbUnit* u = fbunitptr(unit); u && u->is_open() && u->sequential() && other.build(*u)) {
        found_in = &other;
    }
    if (!found_in) {
        status = kEndOfFile;
        return 0;
    }
    int32_t terminal = 0;
    const int32_t found = next_of_kind(*found_in, kind, position, terminal);
    // The unit is left where a scan leaves it: at the start of the record
    // found, or at the record where the scan stopped.
    int32_t st = kOk;
    rwseq_seek_record(unit, found > 0 ? found : terminal, st);
    if (found > 0 && st == kOk) {
        position = found;
        return position;
    }
    status = kEndOfFile;
    return 0;
}

// The unit stands at the start of a record (after a seek): its status byte
// becomes `byte`.
static int32_t patch_current(int32_t unit, char byte) {
    FbUnit* u = fbunitptr(unit);
    if (!u) return kWriteError;
    const bool done = fbio::seek(*u, int64_t{u->offset} + kInfoStatusOffset) && fbio::write_exact(*u, &byte, 1);
    if (!done && u->stream) u->stream->clear_error();
    u->position_state = 0;
    return done ? kOk : kWriteError;
}

int32_t InfoFile::patch_status(int32_t record, char byte) {
    InfoIndex* known = index();
    // A byte that is not a status byte of its own record changes more than
    // the index can follow: the file is read again after it.
    const bool follows = known && known->patchable(record);
    int32_t st = kOk;
    rwseq_seek_record(st_.unit, record, st);
    if (st != kOk) return kWriteError;
    st = patch_current(st_.unit, byte);
    if (st != kOk || !follows || !known->patched(record, static_cast<uint8_t>(byte))) forget();
    return st;
}

int32_t InfoFile::patch_span(const std::vector<int32_t>& records, char byte) {
    InfoIndex* known = index();
    FbUnit* u = fbunitptr(st_.unit);
    if (records.empty()) return kOk;
    if (!known || !u) return kWriteError;
    const int64_t first = int64_t{known->offsets()[static_cast<size_t>(records.front() - 1)]} + kInfoStatusOffset;
    const int64_t last = int64_t{known->offsets()[static_cast<size_t>(records.back() - 1)]} + kInfoStatusOffset;
    std::vector<uint8_t> span(static_cast<size_t>(last - first + 1));
    const int32_t n = static_cast<int32_t>(span.size());
    if (!fbio::seek(*u, first) || !fbio::read_exact(*u, span.data(), n)) {
        u->position_state = 0;
        forget();
        return kWriteError;
    }
    for (int32_t r : records)
        span[static_cast<size_t>(known->offsets()[static_cast<size_t>(r - 1)] + kInfoStatusOffset - first)] =
            static_cast<uint8_t>(byte);
    const bool done = fbio::seek(*u, first) && fbio::write_exact(*u, span.data(), n);
    if (!done && u->stream) u->stream->clear_error();
    u->position_state = 0;
    if (!done) {
        forget();  // some of them may be marked
        return kWriteError;
    }
    for (int32_t r : records) known->patched(r, static_cast<uint8_t>(byte));
    return kOk;
}

template <class Next>
int32_t InfoFile::patch_each(int32_t after, char byte, Next&& next) {
    for (;;) {
        InfoIndex* known = index();
        if (!known) return kReadError;
        // The records whose status byte is their own go in one write; a
        // record too short for it is marked alone, as the record layer
        // marks one, and what it changed is read again.
        std::vector<int32_t> span;
        int32_t odd = 0;
        for (int32_t r = next(*known, after); r > 0; r = next(*known, r)) {
            if (!known->patchable(r)) {
                odd = r;
                break;
            }
            span.push_back(r);
        }
        if (int32_t st = patch_span(span, byte); st != kOk) return st;
        if (odd == 0) return kOk;
        if (int32_t st = patch_status(odd, byte); st != kOk) return st;
        forget();
        after = odd;
    }
}

template <class Body>
int32_t InfoFile::operate(int32_t number, Body&& body) {
    int32_t status = kOk;
    int32_t unit = 0;
    if (!open(unit, number, status)) {
        park();
        return status;
    }
    body(unit, status);
    finish(status);
    return status;
}

void InfoFile::delete_kind(int32_t number, int32_t& position, int32_t kind) {
    const int32_t status = operate(number, [&](int32_t unit, int32_t& status) {
        if (position > 0) {
            char byte = kInfoLive;
            int32_t st = kOk;
            const int32_t found = read_record_kind(position, kind, st, byte);
            if (st == kSyntax) {
                status = kBadType;  // a record of another format is of another kind
            } else if (st != kOk) {
                status = st;
            } else if (byte == kInfoLive) {
                status = found == kind ? patch_status(position, kInfoDeleted) : kBadType;
            }
        } else if (position == 0) {
            int32_t st = kOk;
            index();
            rwseq_seek_record(unit, 1, st);
            if (st != kOk) {
                status = st;
                return;
            }
            // Every live record of the kind, in file order.
            status = patch_each(0, kInfoDeleted, [&](const InfoIndex& known, int32_t after) {
                int32_t terminal = 0;
                return next_of_kind(known, kind, after, terminal);
            });
        } else {
            status = kEndOfFile;  // no record has a negative number
        }
    });
    // A single delete leaves the position as it was; a delete of every
    // record leaves it at 0.
    if (status != kOk) position = status;
}

void InfoFile::mark_all_deleted(int32_t number, int32_t& position) {
    const int32_t from = position < 0 ? 0 : position;
    position = operate(number, [&](int32_t, int32_t& status) {
        // Every record after the position, whatever it holds.
        status = patch_each(from, kInfoDeleted,
                            [](const InfoIndex& known, int32_t after) { return after < known.count() ? after + 1 : 0; });
    });
}

int32_t InfoFile::remove(int32_t number) {
    int32_t status = kOk;
    int32_t unit = 0;
    // A file that cannot be opened is not one of ours to remove.
    if (!open(unit, number, status)) {
        park();
        return status;
    }
    forget();
    st_.keep_number = 0;
    fbselect(unit, &st_.unit_status);
    fbcloseunit(unit);
    plat::remove_file(st_.path);
    st_.path.clear();
    st_.name.clear();
    st_.written = false;
    lock_drop(number);
    st_.open_number = 0;
    return kOk;
}

int32_t InfoFile::recreate(int32_t number) {
    if (!holds(number)) return kNotOpen;
    forget();
    const std::string path = st_.path;
    fbselect(st_.unit, &st_.unit_status);
    int32_t status = fbcloseunit(st_.unit);
    if (status == kOk && !plat::remove_file(path)) status = kBadFileName;
    if (status == kOk) {
        fbopens(st_.unit, ctext(path), 2, status);
        if (status == kOk) st_.open_mode = 2;
    }
    st_.written = false;
    if (status != kOk) {
        st_.keep_number = 0;
        st_.path.clear();
        st_.name.clear();
        lock_drop(number);
        st_.open_number = 0;
        return status;
    }
    if (FbUnit* u = fbunitptr(st_.unit)) u->known_offsets = &st_.cache.index.offsets();
    park();
    return kOk;
}

void InfoFile::find(int32_t number, int32_t& position, int32_t kind) {
    int32_t status = kOk;
    int32_t unit = 0;
    if (!open(unit, number, status)) {
        finish(status);
        position = status;
        return;
    }
    int32_t scan = kOk;
    if (!find_next_kind(unit, kind, position, scan)) position = kEndOfFile;
    int32_t closed = kOk;
    finish(closed);  // what the close says is not reported
}

void InfoFile::find_free_record(int32_t number, int32_t key, int32_t& size, int32_t& position, int32_t reserve) {
    const int32_t from = position < 0 ? 0 : position;
    const int32_t needed = size;
    int32_t found = 0;
    const int32_t status = operate(number, [&](int32_t unit, int32_t& status) {
        const bool any_text_format = key == 100 || key == 0;
        const int32_t kind = key - 100;
        const bool known = kind >= 1 && kind <= numeric_kind();
        const char* format = known ? spec_.kinds[static_cast<size_t>(kind)].format : "";
        const int32_t format_length = known ? static_cast<int32_t>(std::strlen(format)) : kInfoDescriptorLength;
        FbUnit* u = fbunitptr(unit);
        if (!u) return;
        // A record qualifies when its descriptor is the kind's format (any
        // descriptor of 15 characters for keys 100 and 0), its status is
        // 'X' and it has the room; the first that does, or for a needed
        // size of 0 the last of the largest room.
        const auto search = [&](const InfoIndex& index) {
            const InfoIndex::FreeAnswer a =
                index.find_free(any_text_format, format, format_length, needed, from, u->header.record_count);
            size = a.size_set ? a.size : needed;
            found = a.failed ? 0 : a.found;
            if (a.failed) status = kReadError;
        };
        if (!known && !any_text_format) return;  // no record has the format of no kind
        InfoIndex* index = this->index();
        const bool read_now = st_.cache.read_since_open;
        if (!index) {
            status = kReadError;
            return;
        }
        search(*index);
        if (!reserve || status != kOk || found == 0) return;
        // Under the lock, the candidate's status byte as the file has it:
        // another writer may have taken it without the file's stamp showing
        // a change. Then the file is read again and searched again.
        const InfoIndex::Record& r = index->record(found);
        uint8_t mark = 0;
        const int64_t at = int64_t{index->offsets()[static_cast<size_t>(found - 1)]} + 4 + r.descriptor_length + 1;
        if (!fbio::seek(*u, at) || !fbio::read_exact(*u, &mark, 1)) {
            u->position_state = 0;
            status = kReadError;
            return;
        }
        u->position_state = 0;
        if (mark != static_cast<uint8_t>(kInfoDeleted)) {
            if (read_now) {
                found = 0;  // the file changes under the lock: no record is shared
                return;
            }
            forget();
            index = this->index();
            if (!index) {
                status = kReadError;
                return;
            }
            search(*index);
            if (status != kOk || found == 0) return;
        }
        // The mark 'x' keeps other writers off the record until its writer
        // has rewritten it, while the file is closed in between.
        status = patch_status(found, kInfoReserved);
    });
    // Nothing found, or a search that failed: the writer appends.
    position = status == kOk ? found : 0;
}

void InfoFile::entry_size(int32_t number, int32_t& position, int32_t& size) {
    const int32_t status = operate(number, [&](int32_t unit, int32_t& status) {
        index();
        rwseq_record_size(unit, position, size);
        if (size < 0) status = size;
    });
    if (status != kOk) position = status;
}

// -------------------------------------------------------------------- values

namespace {

// Positions for a read: on record `position` when it is one, then on the
// next record of the kind after it. 0 with the record's number, or a
// status code.
int32_t locate(InfoFile& f, int32_t unit, int32_t kind, int32_t position, int32_t& found) {
    if (position < 0) return kEndOfFile;
    f.index();  // walks to a record start where the record starts
    if (position >= 1) {
        int32_t st = kOk;
        rwseq_seek_record(unit, position, st);
        if (st != kOk) return st;
    }
    int32_t p = position;
    int32_t st = kOk;
    if (!f.find_next_kind(unit, kind, p, st)) return st;
    found = p;
    return kOk;
}

}  // namespace

void InfoFile::read_fixed(int32_t number, int32_t& position, int32_t kind, std::span<const RwOut> payload) {
    int32_t found = 0;
    const int32_t status = operate(number, [&](int32_t unit, int32_t& status) {
        status = locate(*this, unit, kind, position, found);
        if (status != kOk) return;
        char c[3];
        std::vector<RwOut> values{RwOut(c[0]), RwOut(c[1]), RwOut(c[2])};
        values.insert(values.end(), payload.begin(), payload.end());
        rwseq_read(unit, found, spec_.kinds[static_cast<size_t>(kind)].format, status, std::span<const RwOut>(values));
    });
    position = status == kOk ? found : status;
}

int32_t InfoFile::read_text(int32_t number, int32_t& position, int32_t kind, char* buffer, int32_t size) {
    if (!buffer || size <= 0) {
        position = kOverflow;  // no room even for the NUL
        return 0;
    }
    std::memset(buffer, 0, static_cast<size_t>(size));
    int32_t found = 0;
    int32_t copied = 0;
    const int32_t status = operate(number, [&](int32_t unit, int32_t& status) {
        status = locate(*this, unit, kind, position, found);
        if (status != kOk) return;
        char c[3];
        std::string text;
        rwseq_read(unit, found, spec_.kinds[static_cast<size_t>(kind)].format, status, c[0], c[1], c[2], text);
        if (status != kOk) return;
        while (!text.empty() && text.back() == kInfoFiller) text.pop_back();
        copied = static_cast<int32_t>(std::min(text.size(), static_cast<size_t>(size - 1)));
        std::memcpy(buffer, text.data(), static_cast<size_t>(copied));
        buffer[copied] = '\0';
    });
    position = status == kOk ? found : status;
    return copied;
}

int32_t InfoFile::write_record(int32_t number, int32_t& position, int32_t kind, int32_t needed,
                               std::span<const RwIn> payload) {
    const InfoKind& k = spec_.kinds[static_cast<size_t>(kind)];
    // A negative position asks for a deleted record with room, found from
    // record |position| on and reserved for this write; none: append.
    if (position < 0) {
        int32_t from = static_cast<int32_t>(-(int64_t{position}) - 1);
        int32_t room = needed;
        if (spec_.find_free) {
            spec_.find_free(number, 100 + kind, room, from);
        } else {
            find_free_record(number, 100 + kind, room, from, 1);
        }
        position = from;
    }
    int32_t record = position;
    const int32_t status = operate(number, [&](int32_t unit, int32_t& status) {
        // Set once the file is open, so that the open finds it as the last
        // operation left it.
        st_.written = true;
        const char live = kInfoLive;
        const char c1 = k.code[0], c2 = k.code[1];
        std::vector<RwIn> values{RwIn(live), RwIn(c1), RwIn(c2)};
        values.insert(values.end(), payload.begin(), payload.end());
        InfoIndex* known = index();
        const bool rewrite = record >= 1;
        rwseq_write(unit, record, k.format, status, std::span<const RwIn>(values));
        // The index follows the record written; when it cannot, or the
        // write failed half-way, the file is read again next time.
        FbUnit* u = fbunitptr(unit);
        const bool followed = status == kOk && known && u &&
                              (rewrite ? known->rewritten(*u, record) : known->appended(*u, u->header.end_pointer));
        if (!followed) forget();
    });
    position = status == kOk ? record : status;
    return status;
}

void InfoFile::write_fixed(int32_t number, int32_t& position, int32_t kind, std::span<const RwIn> payload) {
    write_record(number, position, kind, spec_.kinds[static_cast<size_t>(kind)].payload, payload);
}

void InfoFile::write_text(int32_t number, int32_t& position, int32_t kind, std::string_view text) {
    // Refused before any file is touched.
    if (static_cast<int64_t>(text.size()) >= kInfoTextLimit) {
        position = kTooLong;
        return;
    }
    const int32_t padded_length = info_padded_length(static_cast<int32_t>(text.size()));
    std::string padded(text);
    padded.resize(static_cast<size_t>(padded_length), kInfoFiller);
    const RwIn value[] = {RwIn(std::string_view(padded))};
    write_record(number, position, kind, padded_length + 1, value);
}

}  // namespace mvx
