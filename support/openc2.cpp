#include "support/openc2.hpp"

#include <array>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/os.hpp"
#include "support/status.hpp"

namespace mvx {

namespace {

enum class LastOp { None, Read, Write };

constexpr size_t kWriteBufferSize = 64 * 1024;

struct Channel {
    std::unique_ptr<plat::File> file;
    LastOp last = LastOp::None;
    // A written line and its end, in room kept from line to line: a
    // channel writes thousands of lines, and a new string for each was
    // most of the cost of a line.
    std::string record;
};

struct C2State {
    std::array<Channel, kC2ChannelCount> slots;
};

// Built before main (a namespace-scope object, not a function's static),
// so that a line written takes no first-use guard.
C2State g_state;

C2State& state() { return g_state; }

Channel* channel_of(C2Channel ch) {
    if (ch < 0 || ch >= kC2ChannelCount) return nullptr;
    Channel& c = state().slots[static_cast<size_t>(ch)];
    return c.file ? &c : nullptr;
}

// The first min(LEN, 1024) characters without their trailing blanks; the
// first character always stays, so an all-blank text is one blank.
std::string_view trim_argument(ctext text) {
    int32_t n = text.len() < kC2TextLimit ? text.len() : kC2TextLimit;
    while (n > 1 && text[n - 1] == ' ') --n;
    return std::string_view(text.data(), static_cast<size_t>(n));
}

std::string_view up_to_nul(std::string_view s) {
    size_t z = s.find('\0');
    return z == std::string_view::npos ? s : s.substr(0, z);
}

// A stream that both reads and writes must be repositioned between the two
// kinds of access; a seek to where it stands does that.
void switch_to(Channel& c, LastOp op) {
    if (c.last != LastOp::None && c.last != op) c.file->seek(0, plat::Whence::Cur);
    c.last = op;
}

}  // namespace

void c2open(C2Channel& channel, ctext name, const int32_t& mode, int32_t& status) {
    static constexpr std::string_view kModes[] = {"r+b", "rb", "w+b", "a+b"};
    status = kOk;
    channel = -1;
    std::string path(up_to_nul(trim_argument(name)));
    // Widened first: the most negative mode has no positive counterpart.
    int64_t m = mode < 0 ? -static_cast<int64_t>(mode) : mode;
    if (m >= 4) {
        status = kBadOperation;
        return;
    }
    // Look for a slot before touching the file: with every channel in use a
    // "w+b" or "a+b" open must not empty or create anything.
    C2State& s = state();
    size_t slot = 0;
    while (slot < s.slots.size() && s.slots[slot].file) ++slot;
    if (slot == s.slots.size()) {
        status = kTooLong;
        return;
    }
    auto f = plat::File::open(path, kModes[m]);
    if (!f) {
        status = m == 2 ? kCreateFailed : kNotOpen;
        return;
    }
    // A file written from its start is written line by line and read by
    // nobody until it is closed: a large buffer saves most of the system
    // calls of the C library's default one.
    if (m == 2) f->set_buffer_size(kWriteBufferSize);
    s.slots[slot].file = std::move(f);
    s.slots[slot].last = LastOp::None;
    channel = static_cast<C2Channel>(slot);
}

void c2read(const C2Channel& ch, ftext line, int32_t& status) {
    status = kOk;
    Channel* c = channel_of(ch);
    if (!c) {
        status = kNotOpen;
        line.fill();
        return;
    }
    switch_to(*c, LastOp::Read);
    std::string buf;
    buf.reserve(kC2ReadLimit);
    bool failed = false;
    bool got_lf = false;
    while (static_cast<int32_t>(buf.size()) < kC2ReadLimit) {
        int b = c->file->getc();
        if (b < 0) {
            failed = true;
            break;
        }
        buf.push_back(static_cast<char>(b));
        if (b == '\n') {
            got_lf = true;
            break;
        }
    }
    if (failed) status = kReadError;
    if (!got_lf && !failed) {
        // The line goes on beyond one read: hand out this piece and leave
        // the rest in the file for the next call.
        status = kTooLong;
        while (!buf.empty() && (buf.back() == '\r' || buf.back() == '\n')) buf.pop_back();
    } else if (failed && buf.empty()) {
        status = kEndOfFile;
        c->file->clear_error();
        line.fill();
        return;
    } else {
        if (got_lf) buf.pop_back();
        while (!buf.empty() && buf.back() == '\r') buf.pop_back();
    }
    if (failed) c->file->clear_error();
    // Only what the caller's text can hold is copied.
    line.assign(up_to_nul(buf));
}

void c2write(const C2Channel& ch, ctext line, int32_t& status) {
    status = kOk;
    Channel* c = channel_of(ch);
    if (!c) {
        status = kNotOpen;
        return;
    }
    switch_to(*c, LastOp::Write);
    std::string_view text = up_to_nul(trim_argument(line));
    // The line and its end in one write: a failed write leaves neither a
    // line without its end nor a line end without its text.
    bool ok = false;
    try {
        std::string& record = c->record;
        record.assign(text);
        record += "\r\n";
        ok = c->file->write(record);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) status = kWriteError;
}

void c2close(const C2Channel& ch, int32_t& status) {
    Channel* c = channel_of(ch);
    if (!c) {
        status = kNotOpen;
        return;
    }
    // A stream is gone after its close even when the close failed, so the
    // slot is freed either way; keeping it would leave a dead stream that a
    // second close would close again.
    bool ok = c->file->close();
    c->file.reset();
    c->last = LastOp::None;
    status = ok ? kOk : kNotOpen;
}

void reset_openc2() {
    for (Channel& c : state().slots) {
        c.file.reset();
        c.last = LastOp::None;
    }
}

}  // namespace mvx
