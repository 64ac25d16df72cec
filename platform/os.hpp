// The one door to the operating system: files, directories, environment,
// process, clock, exit handlers and console. Nothing outside platform/ calls
// the C library or POSIX for these, so tests can point everything at a
// temporary tree and a fixed clock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mvx::plat {

// ---------------------------------------------------------------- files

enum class Whence { Set, Cur, End };

// A binary stream. Mode strings are those of C streams ("rb", "r+b", "w+b",
// "a+b", "wb", "ab"); the platform never translates line ends.
class File {
public:
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // nullptr when the file cannot be opened; last_error() tells why.
    static std::unique_ptr<File> open(const std::string& path, std::string_view mode);
    // Creates the file only when it does not exist yet (read-write, mode
    // 0666 before umask). nullptr on failure; `existed` tells whether the
    // failure was because the file was already there.
    static std::unique_ptr<File> create_exclusive(const std::string& path, bool* existed = nullptr);

    size_t read(void* buf, size_t n);
    size_t write(const void* buf, size_t n);
    bool write(std::string_view s) { return write(s.data(), s.size()) == s.size(); }
    // One byte, or -1 at the end or on error.
    int getc();
    // The bytes up to the next '\n' (not kept) or the end of the file, into
    // `line` (its room kept). Returns how many bytes were taken, the '\n'
    // included; `ended` tells whether a '\n' ended the line.
    size_t read_line(std::string& line, bool& ended);
    // A stream buffer of `size` bytes instead of the C library's default:
    // fewer system calls for files read or written line by line. Before the
    // first transfer only.
    void set_buffer_size(size_t size);
    bool seek(int64_t offset, Whence whence = Whence::Set);
    int64_t tell();
    int64_t size();
    bool flush();
    bool truncate(int64_t length);
    bool eof() const;
    bool error() const;
    void clear_error();
    // Closes the stream; false when buffered data could not be written.
    bool close();
    bool is_open() const { return fp_ != nullptr; }

private:
    explicit File(std::FILE* fp) : fp_(fp) {}
    std::FILE* fp_;
    std::unique_ptr<char[]> buffer_;  // the stream's buffer, when set here
    struct FreeLine {
        void operator()(char* p) const;
    };
    std::unique_ptr<char, FreeLine> line_;  // read_line's buffer (the C library's)
    size_t line_room_ = 0;
    bool injected_error_ = false;  // a write failed through the fault seam
};

// errno of the last failing platform call of this thread.
int last_error();
bool error_is_access_denied(int err);
bool error_is_exists(int err);
bool error_is_not_found(int err);

struct FileStat {
    bool is_dir = false;
    bool is_regular = false;
    int64_t size = 0;
    int64_t mtime = 0;  // seconds since the epoch
    int64_t mtime_ns = 0;  // the same time to the nanosecond
    // Which file it is: a file removed and made again under the same name
    // is another one.
    uint64_t device = 0;
    uint64_t inode = 0;
};
std::optional<FileStat> stat(const std::string& path);
bool exists(const std::string& path);
bool is_directory(const std::string& path);
// A fresh file written in place (below) is the target itself: removing
// it only gives the write up.
bool remove_file(const std::string& path);
// Replaces `to` when it exists (atomic on one file system). A fresh file
// renamed onto the target it was made for (below) replaces the file that
// the target's links end at, or nothing when it was written in place.
bool rename_file(const std::string& from, const std::string& to);
// Never replaces `to`: an existing one fails with an error that
// error_is_exists() recognises, and nothing changes.
bool rename_file_no_replace(const std::string& from, const std::string& to);
// true when the error says that a rename would cross file systems.
bool error_is_cross_device(int err);

// Files written whole: a new file beside TARGET under a name that no other
// process or call uses ("<target>.tmp.<pid>.<n>", created exclusively), so
// that renaming it over TARGET once it is complete replaces the target in
// one step and a failed run leaves the old file or none, never a cut one.
// FRESH receives the name; nullptr when none can be made (FRESH then holds
// the last name tried). A fresh file that is neither renamed nor removed
// by the time the process exits (a stop half-way) is removed then.
//  - A TARGET that is a symbolic link (or a chain of them) stays one: the
//    fresh file is made beside the link's final target, and rename_file()
//    of the fresh file onto TARGET puts it in place of that final target.
//  - A TARGET that exists and is neither a regular file nor a directory (a
//    device, a fifo) is written in place: FRESH is that file itself, opened
//    for writing; rename_file() onto TARGET then changes nothing and
//    remove_file() of it removes nothing.
//  - Before making its fresh file, the writer removes the fresh files of
//    the same target left by processes that no longer run (the process id
//    in their name); those of a running process stay.
std::unique_ptr<File> create_fresh_beside(const std::string& target, std::string& fresh);
// The name of such a file, made and closed empty, for writers that open it
// through another layer; empty when none can be made.
std::string fresh_name_beside(const std::string& target);
// CONTENT as the whole of TARGET through a fresh file; false after any
// failed write, close or rename, TARGET then untouched and no fresh file
// left behind.
bool replace_file_whole(const std::string& target, std::string_view content);
// The target a fresh name not yet committed was made for (the name its
// writer gave), or nothing for any other name. Name limits that apply to
// the writer's name are checked on this one: the fresh name is longer.
std::optional<std::string> fresh_target(const std::string& name);
// Starts the numbering of fresh names again from 0 (for tests).
void reset_fresh_names();
// The C library's access test: mode 0 existence, bits 2 write and 4 read.
bool access(const std::string& path, int mode);
// Sets the modification time (tests of stale locks).
bool set_mtime(const std::string& path, int64_t mtime);
// Sets the modification time to the nanosecond, the access time left as
// it is. Needs the file's owner (or the superuser).
bool set_mtime_ns(const std::string& path, int64_t mtime_ns);

// --------------------------------------------------------- directories

enum class MkdirResult { Made, Exists, Denied, Failed };
MkdirResult make_directory(const std::string& path);
bool remove_directory(const std::string& path);
// Every entry of the directory, "." and ".." included, in the order the
// system gives them; empty when the directory cannot be read.
std::vector<std::string> list_directory(const std::string& dir);
std::string current_directory();
bool change_directory(const std::string& path);

// --------------------------------------------------------- environment

std::optional<std::string> env_get(const std::string& name);
bool env_set(const std::string& name, const std::string& value);
bool env_unset(const std::string& name);

// ------------------------------------------------------------- process

uint32_t process_id();
// false only when no process of that id runs (a process of another user
// runs too).
bool process_runs(uint32_t pid);
void sleep_ms(int milliseconds);
int processor_count();
// Memory the system could give this process now, in bytes (read from the
// system's own accounting; nothing is allocated to find out).
uint64_t available_memory();
// Runs a command line with /bin/sh -c; the command's exit status, or -1.
int run_command(const std::string& command_line);

// ----------------------------------------------------------------- clock

struct LocalTime {
    int year = 0;    // four digits
    int month = 0;   // 1-12
    int day = 0;     // 1-31
    int hour = 0;    // 0-23
    int minute = 0;
    int second = 0;
    bool valid = true;  // false when the platform could not convert the time
};
LocalTime local_time();
// Seconds since the epoch (the scale of file modification times).
int64_t wall_seconds();
// A clock that only moves forward, in milliseconds.
int64_t monotonic_ms();
// The real time in nanoseconds since the epoch, on the scale of file
// modification times; always the system's clock, never a test's.
int64_t file_clock_ns();
// Tests fix the local time; an empty function puts the real clock back.
void set_local_time_source(std::function<LocalTime()> source);

// A clock that tests drive, for code that waits (lock files): while one is
// installed, monotonic_ms() answers `now_ms`, and sleep_ms(n) advances
// `now_ms` by n at once instead of sleeping, then calls `on_sleep` with
// the new time (a test plays the other processes there: touches a lock,
// removes a file). File times stay real, and so does wall_seconds()
// unless `drives_wall` is set: then it answers now_ms / 1000, now_ms being
// read as milliseconds since the epoch (code that names files after the
// second it runs in, and waits for the next one).
struct ManualClock {
    int64_t now_ms = 0;
    std::function<void(int64_t now_ms)> on_sleep;
    bool drives_wall = false;
};
// nullptr puts the real clock back. The clock must outlive its use.
void set_manual_clock(ManualClock* clock);

// ------------------------------------------------------ file-fault seam

// Tests make one platform file call fail as a full disk or a lost device
// would, to show that a writer loses nothing and leaves nothing
// half-written. inject_file_fault(op, n, err) makes the n-th call of `op`
// from now on (1 = the next one) fail with errno `err`; later calls work
// again. Each kind counts its own calls, process-wide:
//  - Write: File::write writes nothing, returns 0 and leaves the stream in
//    error (error() true until clear_error());
//  - Flush: File::flush returns false, nothing is written out yet;
//  - Close: File::close closes the stream (its buffered data written or
//    not) and returns false;
//  - Rename: rename_file leaves both names as they were and returns false.
// last_error() answers `err` after an injected failure.
enum class FileOp { Write, Flush, Close, Rename };
void inject_file_fault(FileOp op, int nth, int err);
// Forgets every pending fault and the counts.
void clear_file_faults();

// --------------------------------------------------------- exit handlers

// Handlers run at process exit in increasing order of their rank, handlers
// of one rank in the order they were registered. The layers above name
// their own ranks from these (files that sit on other files close before
// the files below them).
enum ExitRank : int {
    kExitEarly = 10,
    kExitMiddle = 20,
    kExitLate = 30,
};
void at_exit(int rank, std::function<void()> handler);
// Runs the registered handlers now (as the process exit would) and forgets
// them. For tests that check what the handlers write.
void run_exit_handlers();
[[noreturn]] void exit_process(int status);

// --------------------------------------------------------------- signals

// SIGINT, SIGTERM and SIGHUP end a program the way a stop does: the
// handler only notes the signal, and the program ends at its next safe
// point through the exit handlers (fresh files removed, locks released,
// records closed), with exit status 128 + the signal's number. A signal
// that the process was started with ignored (nohup, a background job)
// stays ignored. The main program calls this first.
void catch_stop_signals();
// The stop signal noted and not yet acted on; 0 when none.
int stop_signal();
// A safe point: when a stop signal has come, the process ends here (not
// while the exit handlers already run). sleep_ms() and console_read_line()
// are safe points too: a wait or a console read ends at once.
void stop_if_signalled();

// Test seam of the whole-program tests, documented in the README: when
// MVX_TEST_HOLD names a file (without its directory), the writer that has
// just made the fresh file of a target of that name waits there, for at
// most a minute, until a stop signal has come; then the work goes on to
// its next safe point. Without the variable nothing waits.

// --------------------------------------------------------------- console

void console_out(std::string_view text);
void console_err(std::string_view text);
void console_flush();
// One line without its line end (CR LF or LF); false at the end of input.
bool console_read_line(std::string& line);

}  // namespace mvx::plat
