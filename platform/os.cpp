#include "platform/os.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace mvx::plat {

namespace {
thread_local int g_last_error = 0;

void remember_errno() { g_last_error = errno; }

// The file-fault seam: per kind of call, how many calls are still to pass
// before the one that fails (0: none pending), and its errno.
struct FaultSlot {
    int countdown = 0;
    int err = 0;
};
struct FaultTable {
    FaultSlot slots[4];
};
FaultTable g_faults;

// True when this call of `op` is the one to fail; errno and last_error()
// then tell `err`.
bool injected_fault(FileOp op) {
    FaultSlot& s = g_faults.slots[static_cast<int>(op)];
    if (s.countdown <= 0 || --s.countdown > 0) return false;
    errno = s.err;
    g_last_error = s.err;
    return true;
}
}  // namespace

void inject_file_fault(FileOp op, int nth, int err) {
    g_faults.slots[static_cast<int>(op)] = FaultSlot{nth > 0 ? nth : 0, err};
}

void clear_file_faults() { g_faults = FaultTable{}; }

// ---------------------------------------------------------------- files

File::~File() {
    if (fp_) std::fclose(fp_);
}

std::unique_ptr<File> File::open(const std::string& path, std::string_view mode) {
    std::string m(mode);
    std::FILE* fp = std::fopen(path.c_str(), m.c_str());
    if (!fp) {
        remember_errno();
        return nullptr;
    }
    // A directory opens for reading on Linux; callers expect a file.
    struct ::stat st {};
    if (::fstat(::fileno(fp), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(fp);
        g_last_error = EISDIR;
        return nullptr;
    }
    return std::unique_ptr<File>(new File(fp));
}

std::unique_ptr<File> File::create_exclusive(const std::string& path, bool* existed) {
    if (existed) *existed = false;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        remember_errno();
        if (existed) *existed = (errno == EEXIST);
        return nullptr;
    }
    std::FILE* fp = ::fdopen(fd, "w+b");
    if (!fp) {
        // Leave nothing behind: an empty lock file would hold others off.
        remember_errno();
        ::close(fd);
        ::unlink(path.c_str());
        return nullptr;
    }
    return std::unique_ptr<File>(new File(fp));
}

namespace {

uint64_t g_fresh_counter = 0;

// A fresh file not yet renamed into place nor removed: the name its writer
// gave, and the file that the rename replaces (the final target of a link).
// A file written in place is its own fresh file.
struct FreshEntry {
    std::string target;
    std::string final_target;
    bool in_place = false;
};

// A run that stops before committing its fresh files leaves its targets
// as they were; the fresh files themselves go at exit, after the record
// layer has closed its units. Never destroyed: the exit handler reads it.
std::map<std::string, FreshEntry>& fresh_files() {
    static auto* files = new std::map<std::string, FreshEntry>;
    return *files;
}

void remember_fresh(const std::string& name, FreshEntry entry) {
    static bool registered = false;
    if (!registered) {
        registered = true;
        at_exit(kExitLate, [] {
            for (const auto& [f, e] : fresh_files())
                if (!e.in_place) ::unlink(f.c_str());
            fresh_files().clear();
        });
    }
    fresh_files()[name] = std::move(entry);
}

const FreshEntry* fresh_entry(const std::string& name) {
    auto it = fresh_files().find(name);
    return it == fresh_files().end() ? nullptr : &it->second;
}

void forget_fresh(const std::string& name) {
    if (!fresh_files().empty()) fresh_files().erase(name);
}

std::string fresh_prefix(const std::string& target) { return target + ".tmp."; }

std::string next_fresh_name(const std::string& target) {
    return fresh_prefix(target) + std::to_string(process_id()) + "." + std::to_string(g_fresh_counter++);
}

// The directory part of PATH with its separator ("" for a bare name).
std::string directory_part(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a chain of symbolic links ends at (PATH itself when it is no
// link); empty when the chain does not end.
std::string final_target(const std::string& path) {
    constexpr int kMaxLinks = 40;  // as the system's own resolution
    std::string p = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct ::stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        for (;;) {
            const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
            if (n < 0) {
                remember_errno();
                return std::string();
            }
            if (static_cast<size_t>(n) < buf.size()) {
                buf.resize(static_cast<size_t>(n));
                break;
            }
            buf.resize(buf.size() * 2);
        }
        std::string link(buf.begin(), buf.end());
        p = (link.empty() || link[0] == '/') ? link : directory_part(p) + link;
    }
    g_last_error = ELOOP;
    return std::string();
}

// The process id in the name of a fresh file of TARGET ("<target>.tmp.
// <pid>.<n>"), 0 when NAME is no such name.
uint32_t fresh_name_pid(const std::string& name, const std::string& base) {
    const std::string prefix = fresh_prefix(base);
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
    uint64_t pid = 0;
    size_t i = prefix.size();
    const size_t pid_start = i;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        pid = pid * 10 + static_cast<uint64_t>(name[i] - '0');
        if (pid > UINT32_MAX) return 0;
    }
    if (i == pid_start || i >= name.size() || name[i] != '.') return 0;
    const size_t n_start = ++i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
    if (i == n_start || i != name.size()) return 0;
    return static_cast<uint32_t>(pid);
}

// Fresh files of FINAL left by processes that no longer run: a writer
// killed before its exit handlers could run leaves its fresh file, and
// nothing else would ever remove it. A running process's stays, this
// one's too (its id says it runs, whoever made the file).
void remove_stale_fresh(const std::string& final) {
    const std::string dir = directory_part(final);
    const std::string base = final.substr(dir.size());
    const uint32_t self = process_id();
    for (const std::string& name : list_directory(dir.empty() ? "." : dir)) {
        const uint32_t pid = fresh_name_pid(name, base);
        if (pid == 0 || pid == self || process_runs(pid)) continue;
        const std::string path = dir + name;
        struct ::stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
}

// The whole-program tests' hold (see os.hpp): a fresh file of a target
// named as MVX_TEST_HOLD says has just been made.
void hold_for_test(const std::string& target) {
    const char* hold = std::getenv("MVX_TEST_HOLD");
    if (!hold || !*hold) return;
    const std::string dir = directory_part(target);
    if (target.compare(dir.size(), std::string::npos, hold) != 0) return;
    constexpr int kStepMs = 10;
    constexpr int kMaxSteps = 6000;
    for (int i = 0; i < kMaxSteps && stop_signal() == 0; ++i) {
        struct ::timespec ts {0, kStepMs * 1000000L};
        ::nanosleep(&ts, nullptr);
    }
}

// Where a whole-file write of TARGET goes: the final target of its links,
// and whether that file is written in place. false when the links do not
// end.
bool plan_whole_write(const std::string& target, std::string& final, bool& in_place) {
    final = final_target(target);
    if (final.empty()) return false;
    struct ::stat st {};
    in_place = ::stat(final.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    return true;
}

}  // namespace

void reset_fresh_names() { g_fresh_counter = 0; }

std::unique_ptr<File> create_fresh_beside(const std::string& target, std::string& fresh) {
    std::string final;
    bool in_place = false;
    fresh.clear();
    if (!plan_whole_write(target, final, in_place)) return nullptr;
    if (in_place) {
        // Read-write: a fifo opened so does not wait for a reader.
        fresh = final;
        auto file = File::open(final, "r+b");
        if (file) remember_fresh(final, FreshEntry{target, final, true});
        return file;
    }
    remove_stale_fresh(final);
    for (int attempt = 0; attempt < 100; ++attempt) {
        fresh = next_fresh_name(final);
        bool existed = false;
        if (auto file = File::create_exclusive(fresh, &existed)) {
            remember_fresh(fresh, FreshEntry{target, final, false});
            hold_for_test(target);
            return file;
        }
        if (!existed) break;
    }
    return nullptr;
}

std::string fresh_name_beside(const std::string& target) {
    std::string final;
    bool in_place = false;
    if (!plan_whole_write(target, final, in_place)) return std::string();
    if (in_place) {
        remember_fresh(final, FreshEntry{target, final, true});
        return final;
    }
    remove_stale_fresh(final);
    // Made empty and closed at once: nothing is written, so this close is
    // not one of the stream closes that can lose data.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string fresh = next_fresh_name(final);
        int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            ::close(fd);
            remember_fresh(fresh, FreshEntry{target, final, false});
            hold_for_test(target);
            return fresh;
        }
        remember_errno();
        if (errno != EEXIST) break;
    }
    return std::string();
}

bool replace_file_whole(const std::string& target, std::string_view content) {
    std::string fresh;
    auto file = create_fresh_beside(target, fresh);
    if (!file) return false;
    bool ok = file->write(content);
    ok = file->close() && ok;
    if (ok && rename_file(fresh, target)) return true;
    remove_file(fresh);
    return false;
}

std::optional<std::string> fresh_target(const std::string& name) {
    if (const FreshEntry* e = fresh_entry(name)) return e->target;
    return std::nullopt;
}

size_t File::read(void* buf, size_t n) {
    if (!fp_ || n == 0) return 0;
    size_t got = std::fread(buf, 1, n, fp_);
    if (got < n && std::ferror(fp_)) remember_errno();
    return got;
}

size_t File::write(const void* buf, size_t n) {
    if (!fp_ || n == 0) return 0;
    if (injected_fault(FileOp::Write)) {
        injected_error_ = true;
        return 0;
    }
    // The stream belongs to one thread, as for getc: no lock per write.
    size_t put = fwrite_unlocked(buf, 1, n, fp_);
    if (put < n) remember_errno();
    return put;
}

// A stream belongs to one thread: the per-character lock of fgetc buys
// nothing and costs most of a line read.
int File::getc() { return fp_ ? getc_unlocked(fp_) : -1; }

size_t File::read_line(std::string& line, bool& ended) {
    line.clear();
    ended = false;
    if (!fp_) return 0;
    // getdelim finds the line end in the stream's buffer with one call;
    // its own buffer is kept for the next line.
    char* buf = line_.release();
    size_t room = line_room_;
    const ssize_t got = ::getdelim(&buf, &room, '\n', fp_);
    line_.reset(buf);
    line_room_ = room;
    if (got <= 0) return 0;
    size_t n = static_cast<size_t>(got);
    ended = buf[n - 1] == '\n';
    line.assign(buf, ended ? n - 1 : n);
    return n;
}

void File::FreeLine::operator()(char* p) const { std::free(p); }

void File::set_buffer_size(size_t size) {
    if (!fp_ || size == 0) return;
    auto buffer = std::make_unique<char[]>(size);
    if (std::setvbuf(fp_, buffer.get(), _IOFBF, size) == 0) buffer_ = std::move(buffer);
}

bool File::seek(int64_t offset, Whence whence) {
    if (!fp_) return false;
    int w = whence == Whence::Set ? SEEK_SET : whence == Whence::Cur ? SEEK_CUR : SEEK_END;
    if (::fseeko(fp_, static_cast<off_t>(offset), w) != 0) {
        remember_errno();
        return false;
    }
    return true;
}

int64_t File::tell() { return fp_ ? static_cast<int64_t>(::ftello(fp_)) : -1; }

int64_t File::size() {
    if (!fp_) return -1;
    std::fflush(fp_);
    struct ::stat st {};
    if (::fstat(::fileno(fp_), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool File::flush() {
    if (!fp_) return false;
    if (injected_fault(FileOp::Flush)) return false;
    if (std::fflush(fp_) != 0) {
        remember_errno();
        return false;
    }
    return true;
}

bool File::truncate(int64_t length) {
    if (!fp_) return false;
    std::fflush(fp_);
    if (::ftruncate(::fileno(fp_), static_cast<off_t>(length)) != 0) {
        remember_errno();
        return false;
    }
    return true;
}

bool File::eof() const { return fp_ && std::feof(fp_); }
bool File::error() const { return fp_ && (injected_error_ || std::ferror(fp_)); }
void File::clear_error() {
    injected_error_ = false;
    if (fp_) std::clearerr(fp_);
}

bool File::close() {
    if (!fp_) return false;
    int rc = std::fclose(fp_);
    fp_ = nullptr;
    if (rc != 0) remember_errno();
    if (injected_fault(FileOp::Close)) return false;
    return rc == 0;
}

int last_error() { return g_last_error; }
bool error_is_access_denied(int err) { return err == EACCES || err == EPERM || err == EROFS; }
bool error_is_exists(int err) { return err == EEXIST; }
bool error_is_not_found(int err) { return err == ENOENT || err == ENOTDIR; }
bool error_is_cross_device(int err) { return err == EXDEV; }

std::optional<FileStat> stat(const std::string& path) {
    struct ::stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        remember_errno();
        return std::nullopt;
    }
    FileStat fs;
    fs.is_dir = S_ISDIR(st.st_mode);
    fs.is_regular = S_ISREG(st.st_mode);
    fs.size = static_cast<int64_t>(st.st_size);
    fs.mtime = static_cast<int64_t>(st.st_mtime);
    fs.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<int64_t>(st.st_mtim.tv_nsec);
    fs.device = static_cast<uint64_t>(st.st_dev);
    fs.inode = static_cast<uint64_t>(st.st_ino);
    return fs;
}

bool exists(const std::string& path) { return stat(path).has_value(); }

bool is_directory(const std::string& path) {
    auto st = stat(path);
    return st && st->is_dir;
}

bool remove_file(const std::string& path) {
    // A file written in place is the target itself: giving up its write
    // must not take the device or fifo away.
    if (const FreshEntry* e = fresh_entry(path); e && e->in_place) {
        forget_fresh(path);
        return true;
    }
    if (::unlink(path.c_str()) != 0) {
        remember_errno();
        return false;
    }
    // Still remembered: a writer may make the same name again (a sequential
    // open that replaces its file), and only a rename commits it.
    return true;
}

bool rename_file(const std::string& from, const std::string& to) {
    if (injected_fault(FileOp::Rename)) return false;
    // A fresh file put in place of the target it was made for replaces the
    // final target of the target's links, so that the links stay.
    std::string dest = to;
    if (const FreshEntry* e = fresh_entry(from); e && e->target == to) {
        if (e->in_place) {
            forget_fresh(from);
            return true;
        }
        dest = e->final_target;
    }
    if (std::rename(from.c_str(), dest.c_str()) != 0) {
        remember_errno();
        return false;
    }
    forget_fresh(from);
    return true;
}

bool rename_file_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        forget_fresh(from);
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        remember_errno();
        return false;
    }
    // A file system without the flag: test first (not atomic, but the
    // same answer whenever nobody creates the name in between).
    struct ::stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        g_last_error = EEXIST;
        return false;
    }
    return rename_file(from, to);
}

bool access(const std::string& path, int mode) {
    int m = 0;
    if (mode & 2) m |= W_OK;
    if (mode & 4) m |= R_OK;
    if (::access(path.c_str(), m == 0 ? F_OK : m) != 0) {
        remember_errno();
        return false;
    }
    return true;
}

bool set_mtime(const std::string& path, int64_t mtime) {
    struct ::utimbuf times {};
    times.actime = static_cast<time_t>(mtime);
    times.modtime = static_cast<time_t>(mtime);
    if (::utime(path.c_str(), &times) != 0) {
        remember_errno();
        return false;
    }
    return true;
}

bool set_mtime_ns(const std::string& path, int64_t mtime_ns) {
    struct ::timespec times[2] {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(mtime_ns / 1000000000);
    times[1].tv_nsec = static_cast<long>(mtime_ns % 1000000000);
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
        remember_errno();
        return false;
    }
    return true;
}

// --------------------------------------------------------- directories

MkdirResult make_directory(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return MkdirResult::Made;
    remember_errno();
    if (errno == EEXIST) return MkdirResult::Exists;
    if (error_is_access_denied(errno)) return MkdirResult::Denied;
    return MkdirResult::Failed;
}

bool remove_directory(const std::string& path) {
    if (::rmdir(path.c_str()) != 0) {
        remember_errno();
        return false;
    }
    return true;
}

std::vector<std::string> list_directory(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) {
        remember_errno();
        return names;
    }
    while (struct dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
    return names;
}

std::string current_directory() {
    std::vector<char> buf(4096);
    for (;;) {
        if (::getcwd(buf.data(), buf.size())) return std::string(buf.data());
        if (errno != ERANGE) {
            remember_errno();
            return std::string();
        }
        buf.resize(buf.size() * 2);
    }
}

bool change_directory(const std::string& path) {
    if (::chdir(path.c_str()) != 0) {
        remember_errno();
        return false;
    }
    return true;
}

// --------------------------------------------------------- environment

std::optional<std::string> env_get(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

bool env_set(const std::string& name, const std::string& value) {
    if (name.empty() || name.find('=') != std::string::npos) return false;
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool env_unset(const std::string& name) {
    if (name.empty() || name.find('=') != std::string::npos) return false;
    return ::unsetenv(name.c_str()) == 0;
}

// ------------------------------------------------------------- process

uint32_t process_id() { return static_cast<uint32_t>(::getpid()); }

bool process_runs(uint32_t pid) {
    // 0 and the negative ids of kill() name groups, not one process.
    if (pid == 0 || pid > static_cast<uint32_t>(INT32_MAX)) return false;
    if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
    remember_errno();
    return errno != ESRCH;
}

namespace {
ManualClock* g_manual_clock = nullptr;
}  // namespace

void sleep_ms(int milliseconds) {
    if (ManualClock* c = g_manual_clock) {
        if (milliseconds > 0) c->now_ms += milliseconds;
        if (c->on_sleep) c->on_sleep(c->now_ms);
        stop_if_signalled();
        return;
    }
    if (milliseconds > 0) {
        struct ::timespec left {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
        // A stop signal cuts the sleep short and ends the process here.
        while (::nanosleep(&left, &left) != 0 && errno == EINTR) stop_if_signalled();
    }
    stop_if_signalled();
}

int processor_count() {
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 0;
}

uint64_t available_memory() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t value = 0;
    std::string unit;
    while (in >> key >> value) {
        std::getline(in, unit);
        if (key == "MemAvailable:") return value * 1024;
    }
    long pages = ::sysconf(_SC_AVPHYS_PAGES);
    long page = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page);
    return 0;
}

int run_command(const std::string& command_line) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) {
        remember_errno();
        return -1;
    }
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command_line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            remember_errno();
            return -1;
        }
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
}

// ----------------------------------------------------------------- clock

namespace {
std::function<LocalTime()>& time_source() {
    static std::function<LocalTime()> source;
    return source;
}
}  // namespace

LocalTime local_time() {
    if (time_source()) return time_source()();
    LocalTime lt;
    std::time_t now = std::time(nullptr);
    struct std::tm tm {};
    if (now == static_cast<std::time_t>(-1) || !::localtime_r(&now, &tm)) {
        lt.valid = false;
        return lt;
    }
    lt.year = tm.tm_year + 1900;
    lt.month = tm.tm_mon + 1;
    lt.day = tm.tm_mday;
    lt.hour = tm.tm_hour;
    lt.minute = tm.tm_min;
    lt.second = tm.tm_sec;
    return lt;
}

int64_t wall_seconds() {
    if (g_manual_clock && g_manual_clock->drives_wall) return g_manual_clock->now_ms / 1000;
    return static_cast<int64_t>(std::time(nullptr));
}

int64_t monotonic_ms() {
    if (g_manual_clock) return g_manual_clock->now_ms;
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t file_clock_ns() {
    struct ::timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + static_cast<int64_t>(now.tv_nsec);
}

void set_local_time_source(std::function<LocalTime()> source) { time_source() = std::move(source); }

void set_manual_clock(ManualClock* clock) { g_manual_clock = clock; }

// --------------------------------------------------------- exit handlers

namespace {
struct ExitEntry {
    int rank;
    size_t order;
    std::function<void()> handler;
};

struct ExitTable {
    std::vector<ExitEntry> entries;
    size_t next_order = 0;
    bool registered = false;
    bool running = false;
};

ExitTable& exit_table() {
    static ExitTable* table = new ExitTable();  // never destroyed: runs at exit
    return *table;
}

// Set once the process has begun to exit: no safe point may start a
// second exit then.
bool g_exit_begun = false;

void run_exit_table() {
    g_exit_begun = true;
    run_exit_handlers();
}
}  // namespace

void at_exit(int rank, std::function<void()> handler) {
    ExitTable& t = exit_table();
    if (!t.registered) {
        t.registered = true;
        std::atexit(run_exit_table);
    }
    t.entries.push_back(ExitEntry{rank, t.next_order++, std::move(handler)});
}

void run_exit_handlers() {
    ExitTable& t = exit_table();
    if (t.running) return;
    t.running = true;
    // A handler may register another one; keep going until none is left.
    while (!t.entries.empty()) {
        std::vector<ExitEntry> batch;
        batch.swap(t.entries);
        std::stable_sort(batch.begin(), batch.end(), [](const ExitEntry& a, const ExitEntry& b) {
            return a.rank != b.rank ? a.rank < b.rank : a.order < b.order;
        });
        for (auto& e : batch) e.handler();
    }
    t.running = false;
    std::fflush(nullptr);
}

void exit_process(int status) {
    g_exit_begun = true;
    std::fflush(nullptr);
    std::exit(status);
}

// --------------------------------------------------------------- signals

namespace {

volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void note_stop_signal(int sig) {
    if (g_stop_signal == 0) g_stop_signal = sig;
}

}  // namespace

void catch_stop_signals() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct ::sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct ::sigaction sa {};
        sa.sa_handler = note_stop_signal;
        ::sigemptyset(&sa.sa_mask);
        // System calls go on after the handler; the waits that must end at
        // once (sleeps, console reads) look at the flag themselves.
        sa.sa_flags = SA_RESTART;
        ::sigaction(sig, &sa, nullptr);
    }
}

int stop_signal() { return static_cast<int>(g_stop_signal); }

void stop_if_signalled() {
    const int sig = static_cast<int>(g_stop_signal);
    if (sig == 0 || g_exit_begun || exit_table().running) return;
    exit_process(128 + sig);
}

// --------------------------------------------------------------- console

void console_out(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void console_err(std::string_view text) {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void console_flush() {
    std::fflush(stdout);
    std::fflush(stderr);
}

namespace {

// Standard input read through its descriptor, so that a stop signal ends
// a wait for the console at once (a stream read would resume the wait).
struct ConsoleInput {
    char buf[4096];
    size_t pos = 0;
    size_t end = 0;
    bool ended = false;
};

ConsoleInput& console_input() {
    static ConsoleInput in;
    return in;
}

// The next byte of standard input; -1 at its end or on an error.
int console_getc() {
    ConsoleInput& in = console_input();
    while (in.pos == in.end) {
        if (in.ended) return -1;
        stop_if_signalled();
        struct ::pollfd p {0, POLLIN, 0};
        if (::poll(&p, 1, -1) < 0) {
            if (errno == EINTR) continue;
            in.ended = true;
            return -1;
        }
        const ssize_t n = ::read(0, in.buf, sizeof in.buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            in.ended = true;
            return -1;
        }
        in.pos = 0;
        in.end = static_cast<size_t>(n);
    }
    return static_cast<unsigned char>(in.buf[in.pos++]);
}

}  // namespace

bool console_read_line(std::string& line) {
    std::fflush(stdout);
    line.clear();
    int c;
    bool any = false;
    while ((c = console_getc()) >= 0) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

}  // namespace mvx::plat
