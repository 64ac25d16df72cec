// Helpers shared by the tests: a fresh temporary directory per test, an
// environment that is put back afterwards, and runs in a child process
// whose exit status and console output are collected.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/os.hpp"

namespace mvx::testing {

// A new empty directory, removed with its content at the end. With
// `enter`, the process works inside it until the end.
class TempDir {
public:
    explicit TempDir(bool enter = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string old_cwd_;
};

// Sets or removes process variables and puts the old values back.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv();
    ScopedEnv& set(const std::string& name, const std::string& value);
    ScopedEnv& unset(const std::string& name);

private:
    void remember(const std::string& name);
    std::map<std::string, std::optional<std::string>> saved_;
};

struct ChildResult {
    int exit_code = -1;    // 0-255, or -1 when the child died of a signal
    std::string out;       // what it wrote on standard output
    std::string err;       // what it wrote on standard error
};

// Runs `body` in a forked child; when `body` returns, the child exits with
// 0 through the normal exit (exit handlers run).
ChildResult run_in_child(const std::function<void()>& body);
// As run_in_child, guarded against a body that never ends: a child still
// running after `seconds` is ended by the alarm signal (exit_code -1).
ChildResult run_in_child_within(unsigned seconds, const std::function<void()>& body);
// Runs `body(i)` for i = 0 .. count - 1 in as many children forked at
// once, so that they run side by side; their results in that order.
std::vector<ChildResult> run_in_children(int count, const std::function<void(int)>& body);

// A program started as a process of its own, for the tests that interrupt
// it: working directory DIR, exactly the environment ENV ("NAME=value"),
// standard input from IN and standard output and error to OUT (files; an
// empty IN is /dev/null).
struct ProgramRun {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string dir;
    std::string in;
    std::string out;
};
// The process id of the started program.
int start_program(const ProgramRun& run);
// Sends signal SIG to process PID.
void send_signal(int pid, int sig);
// Waits for PID to end: its exit status (0-255), or -N when signal N
// killed it.
int wait_program(int pid);
// Polls CONDITION every few milliseconds for at most TIMEOUT_MS; whether
// it came true.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 20000);

// The names in DIR of fresh files of whole-file writers
// ("<target>.tmp.<pid>.<n>"), sorted; with TARGET, those of that target.
std::vector<std::string> fresh_files(const std::string& dir, const std::string& target = "");

// A fifo (named pipe) at PATH; false when it cannot be made.
bool make_fifo(const std::string& path);
// The reading end of a fifo, opened without waiting for a writer; what
// writers have put into it so far is taken by read_available().
class FifoReader {
public:
    explicit FifoReader(const std::string& path);
    ~FifoReader();
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;
    bool is_open() const { return fd_ >= 0; }
    std::string read_available();

private:
    int fd_ = -1;
};

// Exit status of a child of run_unprivileged that could not give up the
// rights of the superuser.
inline constexpr int kCannotDropPrivileges = 125;

// As run_in_child, for a body that needs the file permissions to bind: a
// child of the superuser first hands `dir` and everything in it to an
// unprivileged user and group, then becomes that user (exiting with
// kCannotDropPrivileges when it cannot). Other users run `body` as they are.
ChildResult run_unprivileged(const std::string& dir, const std::function<void()>& body);

// Fixes the platform's local time until it is put back (in a child that
// exits, the exit handlers see it too).
void fix_local_time(int year, int month, int day, int hour, int minute, int second);
// Fixes the platform's local time for the life of the object.
class FixedLocalTime {
public:
    explicit FixedLocalTime(const plat::LocalTime& t);
    FixedLocalTime(int year, int month, int day, int hour, int minute, int second);
    ~FixedLocalTime();
    FixedLocalTime(const FixedLocalTime&) = delete;
    FixedLocalTime& operator=(const FixedLocalTime&) = delete;
};

// Installs a manual clock (sleeps advance it at once) for the life of the
// object; `clock.on_sleep` plays what other processes would do meanwhile.
class ScopedManualClock {
public:
    explicit ScopedManualClock(int64_t start_ms = 1000000);
    ~ScopedManualClock();
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;
    plat::ManualClock clock;
};

// Forgets every injected file fault when it ends, so that a failing test
// leaves none for the next.
class ScopedFileFaults {
public:
    ScopedFileFaults() { plat::clear_file_faults(); }
    ~ScopedFileFaults() { plat::clear_file_faults(); }
    ScopedFileFaults(const ScopedFileFaults&) = delete;
    ScopedFileFaults& operator=(const ScopedFileFaults&) = delete;
    void fail(plat::FileOp op, int nth, int err) { plat::inject_file_fault(op, nth, err); }
};

// The file names of a directory, "." and ".." left out, sorted.
std::vector<std::string> list_names(const std::string& dir);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
bool file_exists(const std::string& path);
// Bytes as two-digit hexadecimal words separated by blanks.
std::string hex(const std::string& bytes);
// The text of a tool path's parameter file: 140 lines, each the value (0
// for those not given) as F14.5, "   : " and the parameter number.
std::string parameter_file(const std::map<int, double>& values);
// The lines of a text whose lines end with CR LF, without their ends.
std::vector<std::string> crlf_lines(const std::string& text);

}  // namespace mvx::testing
