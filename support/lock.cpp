#include "support/lock.hpp"

#include <optional>
#include <string>

#include "platform/os.hpp"
#include "support/nametext.hpp"

namespace mvx {

namespace {

struct LockState {
    bool verbose = false;
    LockCallback lock_callback = nullptr;
    void* lock_user = nullptr;
    LockCallback wait_callback = nullptr;
    void* wait_user = nullptr;
};
LockState g_lock;

constexpr size_t kNameLimit = 256;
constexpr int kPollMs = 200;
constexpr int64_t kStaleMs = 10000;
constexpr int64_t kStillHeldSeconds = 6;

// The name as used: its first 256 characters.
std::string used_name(const char* name) {
    std::string s(name ? name : "");
    if (s.size() > kNameLimit) s.resize(kNameLimit);
    return s;
}

// The path on this system: a '\' from a setting or a file is a separator.
std::string native_path(const std::string& used) { return nametext::fold_separators(used); }

void verbose(const std::string& text) {
    if (!g_lock.verbose) return;
    plat::console_out(text);
    plat::console_flush();
}

// The decimal number at the start of a lock file's content (blanks before
// it skipped); 0 when there is none.
uint64_t parse_pid(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    uint64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + static_cast<uint64_t>(text[i] - '0');
        if (v > 0xFFFFFFFFull * 10) break;  // no process id is that long
    }
    return v;
}

// At most 19 characters of the file, up to its first zero byte; nullopt
// when it cannot be opened.
std::optional<std::string> read_content(const std::string& path, size_t* nread = nullptr) {
    auto f = plat::File::open(path, "rb");
    if (!f) return std::nullopt;
    char buf[19];
    size_t n = f->read(buf, sizeof buf);
    f->close();
    if (nread) *nread = n;
    std::string s(buf, n);
    size_t nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
    return s;
}

// The modification time of the lock file when it holds process id `pid`,
// with the diagnostics of the verbose switch; nullopt otherwise.
std::optional<int64_t> owned_stamp(const std::string& path, uint32_t pid) {
    auto st = plat::stat(path);
    if (!st) {
        verbose("\nstat error : nomfic = " + path + "\n\n");
        return std::nullopt;
    }
    size_t nread = 0;
    auto content = read_content(path, &nread);
    if (!content) {
        verbose("\nopen error : handle = -1 , nomfic = " + path + "\n\n");
        return std::nullopt;
    }
    if (nread == 0) {
        verbose("\nread error : nblu = 0\n\n");
        return std::nullopt;
    }
    if (parse_pid(*content) != pid) {
        verbose("\nverif error : startpid = " + std::to_string(pid) + " , lockpid = " + *content + "\n\n");
        return std::nullopt;
    }
    return st->mtime;
}

// The name a lock may have been taken under when the directory part of
// `path` is not there: its bare name in the current directory. nullopt
// when the path has no directory part or the directory exists.
std::optional<std::string> bare_name_fallback(const std::string& path) {
    const size_t pos = path.rfind('/');
    if (pos == std::string::npos) return std::nullopt;
    const std::string dir = path.substr(0, pos);
    if (!dir.empty() && plat::exists(dir)) return std::nullopt;
    return path.substr(pos + 1);
}

// What one cycle of a wait found.
enum class Cycle {
    Done,   // the wait is over (the status says how)
    Again,  // look again at once
    Wait,   // sleep one poll, then look again
};

// The waiting of lockfile and waitunlock. `cycle(now)` looks once; while
// it says Wait, the callback hears, once a second but never in the first
// cycle, for how many seconds the wait has lasted since `since` (which
// the cycle may move on), and a non-zero answer ends the wait with status
// 3. At the end the callback hears the negated status.
template <class Look>
void wait_loop(LockCallback callback, void* user, const std::string& used, int32_t& status, const int64_t& since,
               Look cycle) {
    int64_t last_callback = plat::monotonic_ms();
    bool first_cycle = true;
    for (;;) {
        const int64_t now = plat::monotonic_ms();
        const Cycle c = cycle(now);
        if (c == Cycle::Done) break;
        if (c == Cycle::Again) continue;
        if (callback && !first_cycle && now - last_callback >= 1000) {
            last_callback = now;
            const int seconds = static_cast<int>((now - since) / 1000);
            if (callback(user, used.c_str(), seconds) != 0) {
                status = 3;
                break;
            }
        }
        first_cycle = false;
        plat::sleep_ms(kPollMs);
    }
    if (callback) callback(user, used.c_str(), -status);
}

}  // namespace

int trylock(const char* name) {
    const std::string path = native_path(used_name(name));
    const uint32_t pid = plat::process_id();
    bool existed = false;
    auto f = plat::File::create_exclusive(path, &existed);
    if (f) {
        std::string content = std::to_string(pid);
        content.push_back('\0');
        bool written = f->write(content);
        bool closed = f->close();
        if (!written || !closed) {
            // A lock file without our id would look like someone else's
            // and hold every process off until it turned stale.
            plat::remove_file(path);
            return -2;
        }
        return 0;
    }
    if (!existed) return -2;
    auto content = read_content(path);
    if (!content) return -1;
    return parse_pid(*content) == pid ? 0 : -1;
}

int64_t checklock(const char* name, uint32_t pid) {
    auto stamp = owned_stamp(native_path(used_name(name)), pid);
    return stamp ? *stamp : 0;
}

int64_t lockfile(const char* name, int32_t& status) {
    const std::string used = used_name(name);
    const std::string path = native_path(used);
    const uint32_t pid = plat::process_id();

    status = 0;
    int64_t stamp = 0;
    if (auto st = plat::stat(path)) stamp = st->mtime;
    int64_t timer_start = plat::monotonic_ms();

    wait_loop(g_lock.lock_callback, g_lock.lock_user, used, status, timer_start, [&](int64_t now) {
        const int attempt = trylock(path.c_str());
        if (attempt >= 0) {
            // Make sure the file is really ours: it may have been replaced
            // between its creation and now.
            if (auto own = owned_stamp(path, pid)) {
                stamp = *own;
                return Cycle::Done;
            }
            return Cycle::Again;
        }
        if (attempt == -2) {
            status = 2;
            return Cycle::Done;
        }

        // Busy: a holder that changes the modification time is alive.
        if (auto st = plat::stat(path)) {
            if (stamp == 0) stamp = st->mtime;
            if (st->mtime != stamp) {
                verbose("[Lock " + used + "] " + std::to_string(stamp) + " -> " + std::to_string(st->mtime) + "\n");
                stamp = st->mtime;
                timer_start = now;
            } else if (now - timer_start >= kStaleMs) {
                verbose("TIME OUT [Lock " + used + "] (" + std::to_string(stamp) + " , " +
                        std::to_string(st->mtime) + ")\n");
                if (plat::remove_file(path)) {
                    status = 1;
                    // Whoever takes the lock before us is a new holder and
                    // gets its own 10 seconds.
                    stamp = 0;
                    timer_start = now;
                } else if (plat::exists(path)) {
                    status = 2;
                    return Cycle::Done;
                }
            }
        }
        return Cycle::Wait;
    });
    return stamp;
}

void unlockfile(const char* name, int32_t& status) {
    const std::string path = native_path(used_name(name));
    const uint32_t pid = plat::process_id();
    // Only a lock that still holds our id is removed: after another process
    // has broken ours as stale and taken it, the file is theirs.
    if (owned_stamp(path, pid) && plat::remove_file(path)) {
        status = 1;
        return;
    }
    status = 2;
    if (auto base = bare_name_fallback(path))
        if (owned_stamp(*base, pid) && plat::remove_file(*base)) status = 1;
}

int lockstillheld(const char* name, int64_t stamp) {
    if (stamp == 0) return 0;
    const std::string path = native_path(used_name(name));
    auto st = plat::stat(path);
    if (!st)
        if (auto base = bare_name_fallback(path)) st = plat::stat(*base);
    return st && st->mtime - stamp < kStillHeldSeconds ? 1 : 0;
}

void waitunlock(const char* name, int32_t& status, int timeout_seconds) {
    const std::string used = used_name(name);
    const std::string path = native_path(used);
    const int64_t timeout_ms = static_cast<int64_t>(timeout_seconds < 0 ? 10 : timeout_seconds) * 1000;

    status = 0;
    const int64_t start = plat::monotonic_ms();
    wait_loop(g_lock.wait_callback, g_lock.wait_user, used, status, start, [&](int64_t now) {
        if (!plat::exists(path)) return Cycle::Done;
        if (now - start >= timeout_ms) {
            status = 1;
            if (!plat::remove_file(path) && plat::exists(path)) {
                status = 2;
                return Cycle::Done;
            }
            return Cycle::Again;
        }
        return Cycle::Wait;
    });
}

void setlockcallback(LockCallback callback, void* user) {
    g_lock.lock_callback = callback;
    g_lock.lock_user = user;
}

void setwaitcallback(LockCallback callback, void* user) {
    g_lock.wait_callback = callback;
    g_lock.wait_user = user;
}

void setlockverbose(int on) { g_lock.verbose = on != 0; }

void reset_lock() { g_lock = LockState{}; }

}  // namespace mvx
