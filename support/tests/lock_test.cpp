/*
 * Drives the lock-file routines with real files, forked processes and recorded callbacks. A lock
 * is a file holding its owner's process id; lockfile returns its modification time as a stamp, and
 * lockstillheld later compares that stamp with the file, while unlockfile goes by the id. For
 * lockfile, status 0 means taken, 1 taken after breaking a stale lock, 2 failed and 3 given up by
 * the callback, which receives elapsed seconds while waiting and the negated status at the end.
 * Long waits run on a manual clock, installed only after the real processes have reached their
 * starting state.
 */
#include "support/lock.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os.hpp"
#include "testutil/testutil.hpp"

namespace {

namespace plat = mvx::plat;
using mvx::testing::read_file;
using mvx::testing::run_in_child;
using mvx::testing::TempDir;
using mvx::testing::write_file;

// The zero byte is added as a counted string, because appending the literal "\0" would add
// nothing. Id 42 gives three bytes.
std::string pid_content(uint32_t pid) { return std::to_string(pid) + std::string(1, '\0'); }

// A second process running `body`; its exit code is what body returns.
class Process {
public:
    // Pending stdio output is flushed before the fork; otherwise the child would start with a copy
    // of it and could write it a second time.
    explicit Process(const std::function<int()>& body) {
        std::fflush(nullptr);
        pid_ = ::fork();
        // The child leaves by _exit, so it neither carries on with the rest of the test nor runs
        // the destructors and exit handlers it shares with the parent.
        if (pid_ == 0) ::_exit(body());
    }
    // Reaps the child when a failed assertion leaves the test early. This blocks until the child
    // ends, so a body needs a bounded run time.
    ~Process() {
        if (pid_ > 0 && !waited_) wait();
    }
    // Gives the exit code, or -1 if the child was ended by a signal.
    int wait() {
        int st = 0;
        ::waitpid(pid_, &st, 0);
        // Keeps the destructor from waiting again for a child that is already reaped.
        waited_ = true;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    uint32_t pid() const { return static_cast<uint32_t>(pid_); }

private:
    pid_t pid_ = -1;
    bool waited_ = false;
};

// Waits (at most 5 s) until the file exists and holds `pid`.
bool wait_for_holder(const std::string& path, uint32_t pid) {
    for (int i = 0; i < 500; ++i) {
        // Existence alone is not enough: the file can be there before the id has been written to
        // it.
        if (plat::exists(path) && read_file(path) == pid_content(pid)) return true;
        plat::sleep_ms(10);
    }
    return false;
}

// The two vectors run in parallel, one entry for each call, with times from the platform clock so
// that they follow a manual clock too.
struct CallbackLog {
    std::vector<int> seconds;
    std::vector<int64_t> at_ms;
    int give_up_on_call = 0;  // 1-based; 0: never
};

// The call is logged before the count is tested, so the count includes the current call. With
// give_up_on_call = 2 the second call returns 1, which ends the wait, and the closing call returns
// 0 again.
int record_callback(void* user, const char*, int seconds) {
    auto* log = static_cast<CallbackLog*>(user);
    log->seconds.push_back(seconds);
    log->at_ms.push_back(plat::monotonic_ms());
    return (log->give_up_on_call != 0 && static_cast<int>(log->seconds.size()) == log->give_up_on_call) ? 1 : 0;
}

class LockTest : public ::testing::Test {
protected:
    // Callbacks and verbosity are shared by the whole process. Resetting on both sides keeps a
    // callback from outliving the local log it points to.
    void SetUp() override { mvx::reset_lock(); }
    void TearDown() override { mvx::reset_lock(); }
    // The fallback tests need this directory to be the current one as well: a bare cw.lck has to
    // name the file in it.
    TempDir dir{true};
    uint32_t me = plat::process_id();
};

TEST_F(LockTest, TrylockCreatesReadsAndFails) {
    const std::string lck = dir / "a.lck";
    EXPECT_EQ(mvx::trylock(lck.c_str()), 0);
    EXPECT_EQ(read_file(lck), pid_content(me));  // decimal id and one zero byte
    EXPECT_EQ(mvx::trylock(lck.c_str()), 0);     // already ours

    // Any id other than our own means the lock is taken; trylock answers at once and does not
    // wait.
    write_file(lck, pid_content(me + 1));
    EXPECT_EQ(mvx::trylock(lck.c_str()), -1);
    write_file(lck, "");
    EXPECT_EQ(mvx::trylock(lck.c_str()), -1);  // nothing readable: id 0

    // The separate code tells a lock file that cannot be created from one that somebody holds.
    EXPECT_EQ(mvx::trylock((dir / "missing/a.lck").c_str()), -2);
}

TEST_F(LockTest, ChecklockAndItsDiagnostics) {
    const std::string lck = dir / "c.lck";
    write_file(lck, pid_content(me));
    // A fixed time makes the result predictable: checklock returns the modification time if the id
    // matches and 0 if not.
    ASSERT_TRUE(plat::set_mtime(lck, 1700000000));
    EXPECT_EQ(mvx::checklock(lck.c_str(), me), 1700000000);
    EXPECT_EQ(mvx::checklock(lck.c_str(), me + 1), 0);

    // Runs in a child so that the console output can be captured and the verbosity change stays
    // there.
    auto r = run_in_child([&] {
        mvx::setlockverbose(1);
        mvx::checklock((dir / "none.lck").c_str(), 42);
        write_file(dir / "empty.lck", "");
        mvx::checklock((dir / "empty.lck").c_str(), 42);
        write_file(dir / "other.lck", pid_content(43));
        mvx::checklock((dir / "other.lck").c_str(), 42);
        // With verbosity off the last call prints nothing, so the expected text has three messages
        // for four calls.
        mvx::setlockverbose(0);
        mvx::checklock((dir / "none.lck").c_str(), 42);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "\nstat error : nomfic = " + (dir / "none.lck") + "\n\n" +
                         "\nread error : nblu = 0\n\n" +
                         "\nverif error : startpid = 42 , lockpid = 43\n\n");
}

TEST_F(LockTest, OwnIdIsTakenAtOnce) {
    const std::string lck = dir / "own.lck";
    write_file(lck, pid_content(me));
    ASSERT_TRUE(plat::set_mtime(lck, 1600000000));
    CallbackLog log;
    mvx::setlockcallback(record_callback, &log);
    int32_t status = -9;
    const int64_t t0 = plat::monotonic_ms();
    // Getting the old time back as the stamp shows that the existing file was kept and not written
    // anew.
    int64_t stamp = mvx::lockfile(lck.c_str(), status);
    EXPECT_LT(plat::monotonic_ms() - t0, 150);  // no poll
    EXPECT_EQ(status, 0);
    EXPECT_EQ(stamp, 1600000000);
    // The closing call passes the negated status, and minus 0 is 0.
    EXPECT_EQ(log.seconds, std::vector<int>{0});  // only the final call, -0
}

TEST_F(LockTest, NewLockAndReleaseWithBackslashNames) {
    ASSERT_EQ(plat::make_directory(dir / "sub"), plat::MkdirResult::Made);
    // Backslashes and slashes are mixed on purpose; the name has to reach the same file as
    // sub/n.lck.
    const std::string name = dir.path() + "\\sub\\n.lck";
    int32_t status = -9;
    int64_t stamp = mvx::lockfile(name.c_str(), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(dir / "sub/n.lck"), pid_content(me));
    EXPECT_EQ(stamp, plat::stat(dir / "sub/n.lck")->mtime);
    EXPECT_EQ(mvx::lockstillheld(name.c_str(), stamp), 1);
    mvx::unlockfile(name.c_str(), status);
    // For unlockfile 1 means removed and 2 means nothing was removed, unlike the codes of
    // lockfile.
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(plat::exists(dir / "sub/n.lck"));
    EXPECT_EQ(mvx::lockstillheld(name.c_str(), stamp), 0);
}

TEST_F(LockTest, MissingDirectoryFailsAtOnce) {
    int32_t status = -9;
    CallbackLog log;
    mvx::setlockcallback(record_callback, &log);
    EXPECT_EQ(mvx::lockfile((dir / "missing/x.lck").c_str(), status), 0);
    EXPECT_EQ(status, 2);
    // One closing call and no seconds before it: a missing directory is not waited for.
    EXPECT_EQ(log.seconds, std::vector<int>{-2});
}

TEST_F(LockTest, WaitsForALiveHolderInAnotherProcess) {
    const std::string lck = dir / "busy.lck";
    // The exit codes 10 and 11 tell whether taking or releasing the lock went wrong in the child.
    Process holder([&] {
        int32_t st = -9;
        mvx::lockfile(lck.c_str(), st);
        if (st != 0) return 10;
        plat::sleep_ms(1200);
        mvx::unlockfile(lck.c_str(), st);
        return st == 1 ? 0 : 11;
    });
    // Without this the parent could take the lock before the child does, and there would be
    // nothing to wait for.
    ASSERT_TRUE(wait_for_holder(lck, holder.pid()));
    const int64_t t0 = plat::monotonic_ms();
    int32_t status = -9;
    mvx::lockfile(lck.c_str(), status);
    const int64_t waited = plat::monotonic_ms() - t0;
    // Status 0 and not 1: the lock was released in time, so it did not have to be broken.
    EXPECT_EQ(status, 0);
    // The holder keeps the lock for 1200 ms. The lower bound leaves room for the parent noticing
    // the file late, the upper one stays well short of the 10 s after which a lock is stale.
    EXPECT_GE(waited, 700);
    EXPECT_LT(waited, 5000);
    EXPECT_EQ(read_file(lck), pid_content(me));
    EXPECT_EQ(holder.wait(), 0);
}

// The holder takes the lock and dies without releasing it; on the waiter's
// clock it changes the modification time twice (at 1 s and 2 s) before
// that. The lock is broken 10 s after the last change was seen.
TEST_F(LockTest, BreaksAStaleLockTenSecondsAfterItsLastChange) {
    const std::string lck = dir / "stale.lck";
    // The waiter runs in a child of its own, so its verbose output can be compared and its clock
    // and callbacks do not reach the other tests.
    auto r = run_in_child([&] {
        Process holder([&] {
            int32_t st = -9;
            mvx::lockfile(lck.c_str(), st);
            return st == 0 ? 0 : 10;  // ends without releasing
        });
        if (!wait_for_holder(lck, holder.pid())) plat::exit_process(20);
        // Read before the clock is replaced; the later times are counted from this one.
        const int64_t m = plat::stat(lck)->mtime;
        mvx::testing::ScopedManualClock mc;
        const int64_t start = plat::monotonic_ms();
        int touched = 0;
        // Called as the waiter sleeps. At 1000 ms the file time becomes m + 5 and at 2000 ms m +
        // 10; counting the changes makes each happen once, even if a sleep oversteps its moment.
        mc.clock.on_sleep = [&](int64_t now) {
            if (touched < 2 && now - start >= 1000 * (touched + 1)) {
                ++touched;
                plat::set_mtime(lck, m + 5 * touched);
            }
        };
        CallbackLog log;
        mvx::setlockcallback(record_callback, &log);
        mvx::setlockverbose(1);
        const int64_t t0 = plat::monotonic_ms();
        int32_t status = -9;
        int64_t stamp = mvx::lockfile(lck.c_str(), status);
        const int64_t waited = plat::monotonic_ms() - t0;
        mvx::setlockverbose(0);
        std::ostringstream out;
        // The findings travel as one line of text, because an expectation that failed in this
        // child would not count in the parent's test run.
        out << "m=" << m << " status=" << status << " waited=" << waited
            << " stampok=" << (stamp == plat::stat(lck)->mtime) << " mine=" << (read_file(lck) == pid_content(plat::process_id()))
            << " holder=" << holder.wait() << " calls=";
        for (int s : log.seconds) out << s << ',';
        out << '\n';
        plat::console_out(out.str());
    });
    ASSERT_EQ(r.exit_code, 0) << r.out;
    // The verbose lines come first, so the last "m=" marks the start of the report.
    const std::string last = r.out.substr(r.out.rfind("m="));
    long long m = 0, waited = 0;
    int status = 0, stampok = 0, mine = 0, holder = 0;
    ASSERT_EQ(std::sscanf(last.c_str(), "m=%lld status=%d waited=%lld stampok=%d mine=%d holder=%d", &m, &status,
                          &waited, &stampok, &mine, &holder),
              6)
        << r.out;
    EXPECT_EQ(status, 1);
    // The last change at 2 s plus 10 s gives 12 s; the margins allow for the polling interval.
    EXPECT_GE(waited, 11500);  // last change at about 2 s, then 10 s unchanged
    EXPECT_LT(waited, 14000);
    EXPECT_EQ(stampok, 1);
    EXPECT_EQ(mine, 1);
    EXPECT_EQ(holder, 0);
    const std::string name = lck;
    // Each change is logged as old and new time. The time-out line shows m + 10 twice, since
    // nothing changed during the last 10 s.
    const std::string verbose = "[Lock " + name + "] " + std::to_string(m) + " -> " + std::to_string(m + 5) + "\n" +
                                "[Lock " + name + "] " + std::to_string(m + 5) + " -> " + std::to_string(m + 10) +
                                "\n" + "TIME OUT [Lock " + name + "] (" + std::to_string(m + 10) + " , " +
                                std::to_string(m + 10) + ")\n";
    EXPECT_EQ(r.out.substr(0, r.out.rfind("m=")), verbose);
    // About once a second with the seconds of the current stale timer,
    // then the negated status.
    std::string calls = last.substr(last.find("calls=") + 6);
    std::vector<int> seconds;
    // The stream works on its own copy of the text, so calls can be reused for the pieces. The
    // newline after the last comma is skipped, as it is no number.
    for (std::istringstream in(calls); std::getline(in, calls, ',');)
        if (!calls.empty() && calls != "\n") seconds.push_back(std::stoi(calls));
    ASSERT_GE(seconds.size(), 9u) << last;
    EXPECT_LE(seconds.size(), 14u) << last;
    EXPECT_EQ(seconds.back(), -1);
    // Stops before the last entry, which is the negated status.
    for (size_t i = 0; i + 1 < seconds.size(); ++i) {
        EXPECT_GE(seconds[i], 0) << last;
        // About 12 s pass in all, yet no value exceeds 10, because each change of the file starts
        // the count again.
        EXPECT_LE(seconds[i], 10) << last;
    }
}

// A stale lock that cannot be removed ends the taking.
TEST_F(LockTest, StaleLockThatCannotBeRemovedFails) {
    const std::string lck = dir / "dir.lck";  // a directory: never unlinked
    ASSERT_EQ(plat::make_directory(lck), plat::MkdirResult::Made);
    // Content in the directory keeps it from being removed as an empty one.
    write_file(lck + "/keep", "x");
    // The 10 s pass on the manual clock, so the test does not really wait for them.
    mvx::testing::ScopedManualClock mc;
    int32_t status = -9;
    const int64_t t0 = plat::monotonic_ms();
    mvx::lockfile(lck.c_str(), status);
    const int64_t waited = plat::monotonic_ms() - t0;
    EXPECT_EQ(status, 2);
    EXPECT_GE(waited, 10000);
    EXPECT_LT(waited, 12000);
    EXPECT_TRUE(plat::is_directory(lck));
}

TEST_F(LockTest, CallbackThatGivesUpEndsWithStatusThree) {
    const std::string lck = dir / "held.lck";
    // The holder waits for the .done file, so the lock stays taken for as long as the test needs
    // it. The limit of 1000 x 10 ms ends it even if the test stops early.
    Process holder([&] {
        int32_t st = -9;
        mvx::lockfile(lck.c_str(), st);
        // Holds the lock until the test is done with it.
        for (int i = 0; i < 1000 && !plat::exists(lck + ".done"); ++i) plat::sleep_ms(10);
        mvx::unlockfile(lck.c_str(), st);
        return st == 1 ? 0 : 1;
    });
    ASSERT_TRUE(wait_for_holder(lck, holder.pid()));
    // Set up after the fork, so the holder in its own process keeps the real clock.
    mvx::testing::ScopedManualClock mc;
    CallbackLog log;
    log.give_up_on_call = 2;
    mvx::setlockcallback(record_callback, &log);
    const int64_t t0 = plat::monotonic_ms();
    int32_t status = -9;
    mvx::lockfile(lck.c_str(), status);
    EXPECT_EQ(status, 3);
    // Two calls with the seconds 1 and 2, then the closing one with -3.
    ASSERT_EQ(log.seconds.size(), 3u);
    EXPECT_EQ(log.seconds[2], -3);
    EXPECT_GE(log.at_ms[0] - t0, 1000);  // not in the first cycle
    EXPECT_GE(log.at_ms[1] - log.at_ms[0], 1000);  // at most once a second
    EXPECT_EQ(log.seconds[0], 1);
    EXPECT_EQ(log.seconds[1], 2);
    EXPECT_EQ(read_file(lck), pid_content(holder.pid()));  // the holder's lock is untouched
    // Lets the holder go. Its exit code 0 confirms that it could still release its own lock.
    write_file(lck + ".done", "");
    EXPECT_EQ(holder.wait(), 0);
}

TEST_F(LockTest, UnlockLeavesALockTakenOverByAnotherProcess) {
    const std::string lck = dir / "over.lck";
    int32_t status = -9;
    int64_t stamp = mvx::lockfile(lck.c_str(), status);
    ASSERT_EQ(status, 0);
    // Another process breaks our lock and takes it.
    Process other([&] {
        plat::remove_file(lck);
        int32_t st = -9;
        mvx::lockfile(lck.c_str(), st);
        return st;
    });
    ASSERT_EQ(other.wait(), 0);
    // Both locks may have been created within the same second, so the time is moved forward to
    // make the takeover visible in the stamp.
    ASSERT_TRUE(plat::set_mtime(lck, stamp + 20));
    EXPECT_EQ(mvx::lockstillheld(lck.c_str(), stamp), 0);  // re-created 6 s or more later
    mvx::unlockfile(lck.c_str(), status);
    // The file holds another id, so it stays. It makes no difference that this process has already
    // ended.
    EXPECT_EQ(status, 2);
    EXPECT_EQ(read_file(lck), pid_content(other.pid()));

    mvx::unlockfile((dir / "never.lck").c_str(), status);
    EXPECT_EQ(status, 2);
}

TEST_F(LockTest, UnlockFallsBackToTheCurrentDirectoryOnlyForOurLock) {
    // The directory part is missing: the bare name in the current
    // directory is the lock.
    write_file(dir / "cw.lck", pid_content(me + 1));
    int32_t status = -9;
    // The fallback finds cw.lck, but with a foreign id in it, so the file is left in place.
    mvx::unlockfile("nowhere/cw.lck", status);
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(plat::exists(dir / "cw.lck"));
    mvx::unlockfile("nowhere\\deeper\\cw.lck", status);
    EXPECT_EQ(status, 2);

    write_file(dir / "cw.lck", pid_content(me));
    mvx::unlockfile("nowhere\\cw.lck", status);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(plat::exists(dir / "cw.lck"));

    // An existing directory part gives no fallback.
    ASSERT_EQ(plat::make_directory(dir / "d"), plat::MkdirResult::Made);
    write_file(dir / "cw.lck", pid_content(me));
    // The directory exists and merely lacks the file, so the name is taken as it stands, even
    // though the lock in the current directory is ours.
    mvx::unlockfile("d/cw.lck", status);
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(plat::exists(dir / "cw.lck"));
    mvx::unlockfile("cw.lck", status);  // no separator: the name itself
    EXPECT_EQ(status, 1);
}

TEST_F(LockTest, StillHeldComparesTheModificationTime) {
    const std::string lck = dir / "h.lck";
    EXPECT_EQ(mvx::lockstillheld(lck.c_str(), 1700000000), 0);  // no file
    write_file(lck, pid_content(me));
    ASSERT_TRUE(plat::set_mtime(lck, 1700000000));
    // A stamp of 0, which lockfile returns when it fails, does not count as held although the file
    // is there.
    EXPECT_EQ(mvx::lockstillheld(lck.c_str(), 0), 0);
    EXPECT_EQ(mvx::lockstillheld(lck.c_str(), 1700000000), 1);
    // A drift of up to 5 s still counts as our lock: 1700000005 passes and 1700000006 does not.
    ASSERT_TRUE(plat::set_mtime(lck, 1700000005));
    EXPECT_EQ(mvx::lockstillheld(lck.c_str(), 1700000000), 1);
    ASSERT_TRUE(plat::set_mtime(lck, 1700000006));
    EXPECT_EQ(mvx::lockstillheld(lck.c_str(), 1700000000), 0);
    // Missing directory part: the bare name in the current directory.
    ASSERT_TRUE(plat::set_mtime(lck, 1700000001));
    EXPECT_EQ(mvx::lockstillheld("gone/h.lck", 1700000000), 1);
    ASSERT_EQ(plat::make_directory(dir / "d"), plat::MkdirResult::Made);
    EXPECT_EQ(mvx::lockstillheld("d/h.lck", 1700000000), 0);
}

TEST_F(LockTest, WaitunlockSeesTheFileGo) {
    const std::string f = dir / "w.lck";
    write_file(f, "x");
    // Removes the file after half a second of real time, before the first callback with seconds
    // would be due.
    Process remover([&] {
        plat::sleep_ms(500);
        return plat::remove_file(f) ? 0 : 1;
    });
    CallbackLog log;
    mvx::setwaitcallback(record_callback, &log);
    int32_t status = -9;
    const int64_t t0 = plat::monotonic_ms();
    mvx::waitunlock(f.c_str(), status, 5);
    EXPECT_EQ(status, 0);
    EXPECT_LT(plat::monotonic_ms() - t0, 3000);
    // Only the closing call with status 0, as the wait was over in less than a second.
    EXPECT_EQ(log.seconds, std::vector<int>{0});
    EXPECT_EQ(remover.wait(), 0);

    mvx::waitunlock((dir / "absent").c_str(), status, 5);
    EXPECT_EQ(status, 0);
}

TEST_F(LockTest, WaitunlockRemovesAfterTheTimeOut) {
    const std::string f = dir / "t.lck";
    write_file(f, "x");
    mvx::testing::ScopedManualClock mc;
    int32_t status = -9;
    const int64_t t0 = plat::monotonic_ms();
    // When the time-out of 1 s runs out, waitunlock removes the file itself and reports 1.
    mvx::waitunlock(f.c_str(), status, 1);
    const int64_t waited = plat::monotonic_ms() - t0;
    EXPECT_EQ(status, 1);
    EXPECT_GE(waited, 1000);
    EXPECT_LT(waited, 2500);
    EXPECT_FALSE(plat::exists(f));

    // Not removable (a directory with content).
    ASSERT_EQ(plat::make_directory(dir / "d"), plat::MkdirResult::Made);
    write_file(dir / "d/keep", "x");
    CallbackLog log;
    mvx::setwaitcallback(record_callback, &log);
    // A time-out of 0 leads to the attempt at removal at once, so the closing call with -2 is the
    // only one.
    mvx::waitunlock((dir / "d").c_str(), status, 0);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(log.seconds, std::vector<int>{-2});
}

TEST_F(LockTest, WaitunlockCallbackGivesUp) {
    const std::string f = dir / "g.lck";
    write_file(f, "x");
    mvx::testing::ScopedManualClock mc;
    CallbackLog log;
    // The first call comes after a second and ends the wait long before the 30 s are over.
    log.give_up_on_call = 1;
    mvx::setwaitcallback(record_callback, &log);
    int32_t status = -9;
    const int64_t t0 = plat::monotonic_ms();
    mvx::waitunlock(f.c_str(), status, 30);
    EXPECT_EQ(status, 3);
    ASSERT_EQ(log.seconds.size(), 2u);
    EXPECT_GE(log.at_ms[0] - t0, 1000);
    EXPECT_EQ(log.seconds[0], 1);
    EXPECT_EQ(log.seconds[1], -3);
    // Giving up leaves the file in place, unlike running into the time-out.
    EXPECT_TRUE(plat::exists(f));
}

// A negative time-out means 10 seconds.
TEST_F(LockTest, WaitunlockDefaultTimeOutIsTenSeconds) {
    const std::string f = dir / "d.lck";
    write_file(f, "x");
    mvx::testing::ScopedManualClock mc;
    int32_t status = -9;
    const int64_t t0 = plat::monotonic_ms();
    mvx::waitunlock(f.c_str(), status, -1);
    const int64_t waited = plat::monotonic_ms() - t0;
    EXPECT_EQ(status, 1);
    EXPECT_GE(waited, 10000);
    EXPECT_LT(waited, 11500);
    EXPECT_FALSE(plat::exists(f));
}

}  // namespace
