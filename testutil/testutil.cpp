#include "testutil/testutil.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <grp.h>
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
    std::fflush(nullptr);
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        std::string out_path = dir + "/out" + std::to_string(i), err_path = dir + "/err" + std::to_string(i);
        pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            if (!std::freopen(out_path.c_str(), "w", stdout)) ::_exit(121);
            if (!std::freopen(err_path.c_str(), "w", stderr)) ::_exit(122);
            body(i);
            std::exit(0);
        }
        pids.push_back(pid);
    }
    std::vector<ChildResult> results(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        int status = 0;
        ::waitpid(pids[static_cast<size_t>(i)], &status, 0);
        ChildResult& r = results[static_cast<size_t>(i)];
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

ChildResult run_in_child_within(unsigned seconds, const std::function<void()>& body) {
    return run_in_child([&] {
        ::alarm(seconds);
        body();
    });
}

ChildResult run_unprivileged(const std::string& dir, const std::function<void()>& body) {
    return run_in_child([&] {
        if (::geteuid() == 0) {
            // The customary "nobody": no file of the test belongs to it
            // unless handed over here.
            const uid_t uid = 65534;
            const gid_t gid = 65534;
            std::error_code ec;
            bool handed = ::chown(dir.c_str(), uid, gid) == 0;
            for (fs::recursive_directory_iterator it(dir, ec), end; handed && !ec && it != end; it.increment(ec))
                handed = ::lchown(it->path().c_str(), uid, gid) == 0;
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

FixedLocalTime::~FixedLocalTime() { plat::set_local_time_source({}); }

ScopedManualClock::ScopedManualClock(int64_t start_ms) {
    clock.now_ms = start_ms;
    plat::set_manual_clock(&clock);
}

ScopedManualClock::~ScopedManualClock() { plat::set_manual_clock(nullptr); }

std::vector<std::string> list_names(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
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
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (i) out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

}  // namespace mvx::testing
