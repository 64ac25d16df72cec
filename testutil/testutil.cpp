/*
 * Gives tests private directories, restorable environment variables, child processes, fixed clocks
 * and small file and text helpers. Child work takes two routes: a function run in a fork, waited
 * for and returned with its captured output, or a separate program that is started, signalled and
 * waited for through its process id. The scoped objects undo their change to the process when they
 * are destroyed, while the file readers give an empty result instead of reporting an error.
 */
#include "testutil/testutil.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mvx::testing {

namespace fs = std::filesystem;

namespace {

// The root of every test directory: short and free of blanks whatever the
// machine's $TMPDIR holds, since path lists split at blanks and traces
// shorten long names. $TMPDIR only stands in when /tmp cannot be used.
std::string make_test_directory(const char* stem) {
    for (const std::string& root : {std::string("/tmp"), fs::temp_directory_path().string()}) {
        std::string tmpl = root + "/" + stem + ".XXXXXX";
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer that ends in a
        // null byte.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data())) return buf.data();
    }
    throw std::runtime_error("mkdtemp failed");
}

}  // namespace

TempDir::TempDir(bool enter) {
    path_ = make_test_directory("mvxtest");
    if (enter) {
        old_cwd_ = fs::current_path().string();
        fs::current_path(path_);
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // Steps out before the directory is removed; an empty old_cwd_ means the constructor never
    // entered it. Failures go to ec because a destructor must not throw.
    if (!old_cwd_.empty()) fs::current_path(old_cwd_, ec);
    fs::remove_all(path_, ec);
}

ScopedEnv::~ScopedEnv() {
    for (auto& [name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

void ScopedEnv::remember(const std::string& name) {
    // Only the first value seen is kept: after set("A", "1") and set("A", "2") the destructor
    // still restores what A held before both. A null option records that the variable was
    // undefined.
    if (saved_.count(name)) return;
    const char* v = std::getenv(name.c_str());
    saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
}

ScopedEnv& ScopedEnv::set(const std::string& name, const std::string& value) {
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
    return *this;
}

ScopedEnv& ScopedEnv::unset(const std::string& name) {
    remember(name);
    ::unsetenv(name.c_str());
    return *this;
}

std::vector<ChildResult> run_in_children(int count, const std::function<void(int)>& body) {
    std::string dir = make_test_directory("mvxchild");
    // Output still buffered at the fork would be copied into each child and written again from
    // there.
    std::fflush(nullptr);
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        std::string out_path = dir + "/out" + std::to_string(i), err_path = dir + "/err" + std::to_string(i);
        pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            // _exit leaves without running the exit handlers inherited from the test process,
            // whereas the std::exit after the body does run them and flushes the captured output.
            if (!std::freopen(out_path.c_str(), "w", stdout)) ::_exit(121);
            if (!std::freopen(err_path.c_str(), "w", stderr)) ::_exit(122);
            body(i);
            std::exit(0);
        }
        pids.push_back(pid);
    }
    // Waiting starts once the last child is forked, so the children run side by side; results
    // follow the child's index, not the order of finishing.
    std::vector<ChildResult> results(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        int status = 0;
        ::waitpid(pids[static_cast<size_t>(i)], &status, 0);
        ChildResult& r = results[static_cast<size_t>(i)];
        // A child ended by a signal has no exit code and reports -1.
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = read_file(dir + "/out" + std::to_string(i));
        r.err = read_file(dir + "/err" + std::to_string(i));
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return results;
}

ChildResult run_in_child(const std::function<void()>& body) {
    return run_in_children(1, [&](int) { body(); }).front();
}

// The alarm is set in the child alone. Unless the body handles or blocks SIGALRM, running over
// time kills the child and gives exit_code -1; 0 seconds sets no limit.
ChildResult run_in_child_within(unsigned seconds, const std::function<void()>& body) {
    return run_in_child([&] {
        ::alarm(seconds);
        body();
    });
}

int start_program(const ProgramRun& run) {
    std::vector<std::string> argv_text{run.program};
    argv_text.insert(argv_text.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv, envp;
    // Pointers are taken only once argv_text is complete, since growing the vector could move the
    // strings they point into.
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = run.env;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const std::string in = run.in.empty() ? "/dev/null" : run.in;
        if (!std::freopen(in.c_str(), "r", stdin)) ::_exit(120);
        if (!std::freopen(run.out.c_str(), "w", stdout)) ::_exit(121);
        if (::dup2(::fileno(stdout), 2) < 0) ::_exit(122);
        // The change of directory follows the redirections, so relative in and out paths are
        // resolved from the caller's directory, but a relative program path from run.dir.
        if (!run.dir.empty() && ::chdir(run.dir.c_str()) != 0) ::_exit(123);
        // The program starts with the default handling of every signal,
        // whatever this test process had.
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, SIG_DFL);
        ::execve(run.program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    return static_cast<int>(pid);
}

void send_signal(int pid, int sig) { ::kill(static_cast<pid_t>(pid), sig); }

// Exit codes come back as 0 to 255 and a death by signal as its negative, SIGKILL as -9, so -1000
// cannot be mistaken for either. The wait also reaps the process: its id is good for one call.
int wait_program(int pid) {
    int status = 0;
    while (::waitpid(static_cast<pid_t>(pid), &status, 0) < 0)
        if (errno != EINTR) return -1000;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return -1000;
}

bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Tested before the deadline, so a timeout of 0 still checks once and a change during the
        // last sleep is noticed.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::vector<std::string> fresh_files(const std::string& dir, const std::string& target) {
    std::vector<std::string> found;
    auto digits = [](const std::string& s, size_t from, size_t to) {
        return to > from && std::all_of(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(to),
                                        [](char c) { return c >= '0' && c <= '9'; });
    };
    // Accepts target.tmp.digits.digits. In "outil.res.tmp.43.9" the marker is at 9, the first
    // number spans 14 to 16 and the second starts at 17. An empty target accepts any prefix.
    for (const std::string& n : list_names(dir)) {
        const size_t tmp = n.rfind(".tmp.");
        if (tmp == std::string::npos || (!target.empty() && n.compare(0, tmp, target) != 0)) continue;
        const size_t pid = tmp + 5;
        const size_t dot = n.find('.', pid);
        if (dot != std::string::npos && digits(n, pid, dot) && digits(n, dot + 1, n.size())) found.push_back(n);
    }
    return found;
}

bool make_fifo(const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0; }

// With O_NONBLOCK the open returns at once even when no writer has the pipe open.
FifoReader::FifoReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK)) {}

FifoReader::~FifoReader() {
    if (fd_ >= 0) ::close(fd_);
}

// Stops at end of file or when the pipe is empty for now, so it never waits for a writer; an
// unopened pipe gives an empty string.
std::string FifoReader::read_available() {
    std::string got;
    char buf[4096];
    ssize_t n;
    while (fd_ >= 0 && (n = ::read(fd_, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    return got;
}

ChildResult run_unprivileged(const std::string& dir, const std::function<void()>& body) {
    return run_in_child([&] {
        if (::geteuid() == 0) {
            // The customary "nobody": no file of the test belongs to it
            // unless handed over here.
            const uid_t uid = 65534;
            const gid_t gid = 65534;
            std::error_code ec;
            // Ownership is handed over while the process is still root; lchown changes a symbolic
            // link itself, not its target.
            bool handed = ::chown(dir.c_str(), uid, gid) == 0;
            for (fs::recursive_directory_iterator it(dir, ec), end; handed && !ec && it != end; it.increment(ec))
                handed = ::lchown(it->path().c_str(), uid, gid) == 0;
            // The user id goes last: once it is given up, the process may no longer change its
            // groups.
            if (!handed || ec || ::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 ||
                ::geteuid() == 0)
                std::_Exit(kCannotDropPrivileges);
        }
        body();
    });
}

void fix_local_time(int year, int month, int day, int hour, int minute, int second) {
    const plat::LocalTime t{year, month, day, hour, minute, second, true};
    plat::set_local_time_source([t] { return t; });
}

FixedLocalTime::FixedLocalTime(const plat::LocalTime& t) {
    plat::set_local_time_source([t] { return t; });
}

FixedLocalTime::FixedLocalTime(int year, int month, int day, int hour, int minute, int second)
    : FixedLocalTime(plat::LocalTime{year, month, day, hour, minute, second, true}) {}

// Installs an empty source, not the one set before, so nested objects do not restore each other.
FixedLocalTime::~FixedLocalTime() { plat::set_local_time_source({}); }

ScopedManualClock::ScopedManualClock(int64_t start_ms) {
    clock.now_ms = start_ms;
    // The platform gets the address of this object's own clock, which a test can advance through
    // now_ms; the destructor must withdraw it before the member goes.
    plat::set_manual_clock(&clock);
}

ScopedManualClock::~ScopedManualClock() { plat::set_manual_clock(nullptr); }

std::vector<std::string> list_names(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::string parameter_file(const std::map<int, double>& values) {
    std::string r;
    // Always 140 lines, with 0 for numbers not in the map and keys outside 1 to 140 ignored. {2:
    // 7} makes the second line "       7.00000   :   2 p".
    for (int i = 1; i <= 140; ++i) {
        auto it = values.find(i);
        char line[64];
        std::snprintf(line, sizeof line, "%14.5f   : %3d p\r\n", it == values.end() ? 0.0 : it->second, i);
        r += line;
    }
    return r;
}

std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> r;
    size_t i = 0;
    while (i < text.size()) {
        size_t e = text.find("\r\n", i);
        // A last line without its ending is kept, while a final "\r\n" adds no empty line:
        // "a\r\n\r\nb" gives "a", "" and "b".
        if (e == std::string::npos) e = text.size();
        r.push_back(text.substr(i, e - i));
        i = e + 2;
    }
    return r;
}

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Without the unsigned cast, a byte above 127 could be negative and index before the
        // digits. Byte 10 gives "0A".
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (i) out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

}  // namespace mvx::testing
