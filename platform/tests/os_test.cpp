#include "platform/os.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testutil/testutil.hpp"

namespace plat = mvx::plat;
using mvx::testing::ChildResult;
using mvx::testing::TempDir;

TEST(PlatformFiles, CreateExclusiveFailsWhenTheFileExists) {
    TempDir dir;
    std::string p = dir / "x.lck";
    bool existed = true;
    auto f = plat::File::create_exclusive(p, &existed);
    ASSERT_TRUE(f);
    EXPECT_FALSE(existed);
    EXPECT_TRUE(f->write("123"));
    EXPECT_TRUE(f->close());
    auto g = plat::File::create_exclusive(p, &existed);
    EXPECT_FALSE(g);
    EXPECT_TRUE(existed);
    EXPECT_EQ(mvx::testing::read_file(p), "123");
}

TEST(PlatformFiles, ReadWriteSeekAndStatus) {
    TempDir dir;
    std::string p = dir / "a.bin";
    auto f = plat::File::open(p, "w+b");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->write("abcdef", 6), 6u);
    EXPECT_TRUE(f->seek(2));
    char buf[3] = {};
    EXPECT_EQ(f->read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "cde");
    EXPECT_EQ(f->tell(), 5);
    EXPECT_EQ(f->size(), 6);
    EXPECT_TRUE(f->truncate(4));
    EXPECT_EQ(f->size(), 4);
    f->close();
    auto st = plat::stat(p);
    ASSERT_TRUE(st);
    EXPECT_TRUE(st->is_regular);
    EXPECT_EQ(st->size, 4);
    EXPECT_TRUE(plat::set_mtime(p, 1000000000));
    EXPECT_EQ(plat::stat(p)->mtime, 1000000000);
    EXPECT_FALSE(plat::File::open(dir.path(), "rb"));  // a directory is not a file
    EXPECT_TRUE(plat::rename_file(p, dir / "b.bin"));
    EXPECT_FALSE(plat::exists(p));
    EXPECT_TRUE(plat::remove_file(dir / "b.bin"));
    EXPECT_FALSE(plat::remove_file(dir / "b.bin"));
    EXPECT_TRUE(plat::error_is_not_found(plat::last_error()));
}

// Modification times to the nanosecond and the identity of a file: what
// a reader compares to learn that a file is the one it saw.
TEST(PlatformFiles, TimesToTheNanosecondAndIdentity) {
    TempDir dir;
    const std::string a = dir / "a.bin", b = dir / "b.bin";
    ASSERT_TRUE(plat::replace_file_whole(a, "abc"));
    ASSERT_TRUE(plat::replace_file_whole(b, "abc"));
    const int64_t t = 1700000000123456789;
    EXPECT_TRUE(plat::set_mtime_ns(a, t));
    auto st = plat::stat(a);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->mtime_ns, t);
    EXPECT_EQ(st->mtime, t / 1000000000);
    EXPECT_EQ(st->device, plat::stat(b)->device);
    EXPECT_NE(st->inode, plat::stat(b)->inode);
    EXPECT_FALSE(plat::set_mtime_ns(dir / "none.bin", t));
    // The clock that stamps files: a write now is not stamped before it.
    const int64_t before = plat::file_clock_ns();
    ASSERT_TRUE(plat::replace_file_whole(b, "abcd"));
    EXPECT_GE(plat::stat(b)->mtime_ns + 20000000, before);  // within the file system's tick
}

TEST(PlatformFiles, RenameWithoutReplaceAndAccess) {
    TempDir dir;
    std::string a = dir / "a", b = dir / "b";
    mvx::testing::write_file(a, "one");
    mvx::testing::write_file(b, "two");
    EXPECT_FALSE(plat::rename_file_no_replace(a, b));
    EXPECT_TRUE(plat::error_is_exists(plat::last_error()));
    EXPECT_EQ(mvx::testing::read_file(a), "one");
    EXPECT_EQ(mvx::testing::read_file(b), "two");
    EXPECT_TRUE(plat::rename_file_no_replace(a, dir / "c"));
    EXPECT_FALSE(plat::exists(a));
    EXPECT_EQ(mvx::testing::read_file(dir / "c"), "one");

    EXPECT_TRUE(plat::access(b, 0));
    EXPECT_TRUE(plat::access(b, 6));
    EXPECT_FALSE(plat::access(a, 0));
    EXPECT_TRUE(plat::error_is_not_found(plat::last_error()));
}

TEST(PlatformDirectories, MakeListAndCurrent) {
    TempDir dir;
    EXPECT_EQ(plat::make_directory(dir / "d"), plat::MkdirResult::Made);
    EXPECT_EQ(plat::make_directory(dir / "d"), plat::MkdirResult::Exists);
    EXPECT_EQ(plat::make_directory(dir / "no/such"), plat::MkdirResult::Failed);
    mvx::testing::write_file(dir / "f.dat", "x");
    auto names = plat::list_directory(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "d", "f.dat"}));
    EXPECT_TRUE(plat::list_directory(dir / "missing").empty());
    EXPECT_TRUE(plat::is_directory(dir / "d"));
    EXPECT_FALSE(plat::is_directory(dir / "f.dat"));
}

TEST(PlatformEnvironment, SetGetUnset) {
    mvx::testing::ScopedEnv env;
    env.unset("MVX_PLATFORM_TEST");
    EXPECT_FALSE(plat::env_get("MVX_PLATFORM_TEST"));
    EXPECT_TRUE(plat::env_set("MVX_PLATFORM_TEST", "v 1"));
    EXPECT_EQ(plat::env_get("MVX_PLATFORM_TEST").value_or(""), "v 1");
    EXPECT_TRUE(plat::env_set("MVX_PLATFORM_TEST", ""));
    EXPECT_EQ(plat::env_get("MVX_PLATFORM_TEST").value_or("?"), "");
    EXPECT_TRUE(plat::env_unset("MVX_PLATFORM_TEST"));
    EXPECT_FALSE(plat::env_get("MVX_PLATFORM_TEST"));
    EXPECT_FALSE(plat::env_set("A=B", "x"));
}

TEST(PlatformClock, LocalTimeCanBeFixed) {
    plat::set_local_time_source([] { return plat::LocalTime{2026, 1, 1, 7, 8, 9, true}; });
    auto t = plat::local_time();
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.second, 9);
    plat::set_local_time_source(nullptr);
    auto real = plat::local_time();
    EXPECT_TRUE(real.valid);
    EXPECT_GE(real.year, 2024);
    EXPECT_GE(real.month, 1);
}

TEST(PlatformClock, ManualClockAdvancesOnSleep) {
    std::vector<int64_t> seen;
    {
        mvx::testing::ScopedManualClock mc(5000);
        mc.clock.on_sleep = [&](int64_t now) { seen.push_back(now); };
        const int64_t real0 = plat::wall_seconds();
        EXPECT_EQ(plat::monotonic_ms(), 5000);
        plat::sleep_ms(10000);
        plat::sleep_ms(0);
        EXPECT_EQ(plat::monotonic_ms(), 15000);
        EXPECT_LE(plat::wall_seconds() - real0, 1);  // no real wait
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{15000, 15000}));
    const int64_t a = plat::monotonic_ms();
    plat::sleep_ms(20);
    EXPECT_GE(plat::monotonic_ms() - a, 20);  // the real clock is back
}

// A clock that drives the wall seconds moves them with its sleeps; the
// real seconds come back with the real clock.
TEST(PlatformClock, ManualClockCanDriveTheWallSeconds) {
    const int64_t real0 = plat::wall_seconds();
    {
        mvx::testing::ScopedManualClock mc(1700000000900);
        EXPECT_LE(plat::wall_seconds() - real0, 1);  // not asked to: real
        mc.clock.drives_wall = true;
        EXPECT_EQ(plat::wall_seconds(), 1700000000);
        plat::sleep_ms(100);
        EXPECT_EQ(plat::wall_seconds(), 1700000001);
    }
    EXPECT_LE(plat::wall_seconds() - real0, 1);
}

// Each kind of call fails once, at the count asked, with the errno asked;
// the calls before and after it work.
TEST(PlatformFaults, TheNthCallFailsWithTheChosenErrno) {
    TempDir dir;
    mvx::testing::ScopedFileFaults faults;
    const std::string p = dir / "f.bin";

    faults.fail(plat::FileOp::Write, 2, ENOSPC);
    auto f = plat::File::open(p, "wb");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->write("ab"));
    EXPECT_FALSE(f->write("cd"));
    EXPECT_EQ(plat::last_error(), ENOSPC);
    EXPECT_TRUE(f->error());
    f->clear_error();
    EXPECT_FALSE(f->error());
    EXPECT_TRUE(f->write("ef"));

    faults.fail(plat::FileOp::Flush, 1, EIO);
    EXPECT_FALSE(f->flush());
    EXPECT_EQ(plat::last_error(), EIO);
    EXPECT_TRUE(f->flush());

    faults.fail(plat::FileOp::Close, 1, EDQUOT);
    EXPECT_FALSE(f->close());
    EXPECT_EQ(plat::last_error(), EDQUOT);
    EXPECT_FALSE(f->is_open());
    EXPECT_EQ(mvx::testing::read_file(p), "abef");  // the stream was closed all the same

    faults.fail(plat::FileOp::Rename, 1, EXDEV);
    EXPECT_FALSE(plat::rename_file(p, dir / "g.bin"));
    EXPECT_EQ(plat::last_error(), EXDEV);
    EXPECT_TRUE(plat::exists(p));
    EXPECT_FALSE(plat::exists(dir / "g.bin"));
    EXPECT_TRUE(plat::rename_file(p, dir / "g.bin"));

    faults.fail(plat::FileOp::Write, 1, ENOSPC);
    plat::clear_file_faults();
    auto g = plat::File::open(dir / "h.bin", "wb");
    EXPECT_TRUE(g->write("x"));
}

TEST(PlatformExit, HandlersRunByRankThenByRegistration) {
    ChildResult r = mvx::testing::run_in_child([] {
        plat::at_exit(plat::kExitMiddle, [] { plat::console_out("records\n"); });
        plat::at_exit(plat::kExitEarly, [] { plat::console_out("info-1\n"); });
        plat::at_exit(plat::kExitEarly, [] { plat::console_out("info-2\n"); });
        plat::exit_process(3);
    });
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, "info-1\ninfo-2\nrecords\n");
}

// A run that stops before putting its fresh files in place leaves the
// targets as they were and no fresh file behind; committed ones stay.
TEST(PlatformFresh, UncommittedFreshFilesGoAtExit) {
    TempDir dir;
    mvx::testing::write_file(dir / "a.txt", "old a");
    mvx::testing::write_file(dir / "b.txt", "old b");
    const std::string a = dir / "a.txt", b = dir / "b.txt", c = dir / "c.txt";
    ChildResult r = mvx::testing::run_in_child([&] {
        EXPECT_TRUE(plat::replace_file_whole(c, "new c"));
        std::string fresh;
        auto f = plat::create_fresh_beside(a, fresh);
        f->write(std::string_view("half"));
        f->close();
        const std::string named = plat::fresh_name_beside(b);
        plat::console_out(named.empty() ? "none\n" : "named\n");
        plat::exit_process(1);
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "named\n");
    std::vector<std::string> names;
    for (const auto& n : plat::list_directory(dir.path()))
        if (n != "." && n != "..") names.push_back(n);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(mvx::testing::read_file(a), "old a");
    EXPECT_EQ(mvx::testing::read_file(c), "new c");
}

TEST(PlatformProcess, RunCommandGivesTheExitStatus) {
    EXPECT_EQ(plat::run_command("exit 7"), 7);
    EXPECT_EQ(plat::run_command("true"), 0);
    EXPECT_GT(plat::processor_count(), 0);
    EXPECT_GT(plat::available_memory(), 0u);
}

namespace {

namespace fs = std::filesystem;

// The names of a directory without "." and "..", sorted.
std::vector<std::string> names_in(const std::string& dir) { return mvx::testing::list_names(dir); }

// The id of a process that has ended: a child that exits at once, waited for.
uint32_t dead_process_id() {
    ChildResult r = mvx::testing::run_in_child([] { plat::console_out(std::to_string(plat::process_id())); });
    return static_cast<uint32_t>(std::stoul(r.out));
}

}  // namespace

// A target that is a symbolic link stays one: the fresh file is made
// beside the link's final target and takes its place, through every
// writer's way in.
TEST(PlatformFresh, ALinkStaysAndItsFinalTargetGetsTheContent) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // link name, its text, in the order made
        std::string final;                                        // relative to the test directory
    };
    const std::vector<Case> cases = {
        {"to a file in another directory", {{"t.par", "data/real.par"}}, "data/real.par"},
        {"to a link to a file", {{"t.par", "hop.par"}, {"hop.par", "data/real.par"}}, "data/real.par"},
        {"relative to the link's own directory", {{"data/t.par", "real.par"}}, "data/real.par"},
        {"to a file not there yet", {{"t.par", "data/none.par"}}, "data/none.par"},
    };
    for (int way = 0; way < 3; ++way) {
        for (const Case& c : cases) {
            TempDir dir;
            plat::make_directory(dir / "data");
            mvx::testing::write_file(dir / "data/real.par", "old");
            for (const auto& [link, text] : c.links) fs::create_symlink(text, dir / link);
            const std::string target = dir / c.links.front().first;
            bool ok = false;
            if (way == 0) {
                ok = plat::replace_file_whole(target, "new");
            } else if (way == 1) {
                std::string fresh;
                auto f = plat::create_fresh_beside(target, fresh);
                ASSERT_TRUE(f) << c.what;
                EXPECT_EQ(fresh.rfind(dir / c.final + ".tmp.", 0), 0u) << fresh;
                ok = f->write("new") && f->close() && plat::rename_file(fresh, target);
            } else {
                const std::string fresh = plat::fresh_name_beside(target);
                ASSERT_FALSE(fresh.empty()) << c.what;
                EXPECT_EQ(fresh.rfind(dir / c.final + ".tmp.", 0), 0u) << fresh;
                auto f = plat::File::open(fresh, "wb");
                ok = f && f->write("new") && f->close() && plat::rename_file(fresh, target);
            }
            EXPECT_TRUE(ok) << c.what << " way " << way;
            for (const auto& [link, text] : c.links) {
                EXPECT_TRUE(fs::is_symlink(dir / link)) << c.what << " way " << way;
                EXPECT_EQ(fs::read_symlink(dir / link).string(), text);
            }
            EXPECT_EQ(mvx::testing::read_file(dir / c.final), "new") << c.what << " way " << way;
            for (const std::string& d : {dir.path(), dir / "data"})
                for (const std::string& n : names_in(d)) EXPECT_EQ(n.find(".tmp."), std::string::npos) << n;
        }
    }
}

// Links that never end give no fresh file; a fresh file given up beside a
// link's target is removed, the target untouched.
TEST(PlatformFresh, ALinkLoopIsRefusedAndAFailedRenameKeepsTheTarget) {
    TempDir dir;
    fs::create_symlink("b", dir / "a");
    fs::create_symlink("a", dir / "b");
    EXPECT_FALSE(plat::replace_file_whole(dir / "a", "x"));
    EXPECT_TRUE(plat::fresh_name_beside(dir / "a").empty());
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a", "b"}));

    mvx::testing::write_file(dir / "real", "old");
    fs::create_symlink("real", dir / "link");
    mvx::testing::ScopedFileFaults faults;
    faults.fail(plat::FileOp::Rename, 1, EIO);
    EXPECT_FALSE(plat::replace_file_whole(dir / "link", "new"));
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(mvx::testing::read_file(dir / "real"), "old");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a", "b", "link", "real"}));
}

// A target that exists and is no regular file is written in place: a fifo
// stays a fifo and its reader gets the content; giving the write up
// removes nothing.
TEST(PlatformFresh, AFifoIsWrittenInPlace) {
    TempDir dir;
    const std::string fifo = dir / "pipe";
    ASSERT_TRUE(mvx::testing::make_fifo(fifo));
    fs::create_symlink("pipe", dir / "link");
    mvx::testing::FifoReader reader(fifo);
    ASSERT_TRUE(reader.is_open());
    EXPECT_TRUE(plat::replace_file_whole(fifo, "through "));
    EXPECT_TRUE(plat::replace_file_whole(dir / "link", "the link"));
    EXPECT_EQ(reader.read_available(), "through the link");

    const std::string fresh = plat::fresh_name_beside(fifo);
    EXPECT_EQ(fresh, fifo);
    EXPECT_EQ(plat::fresh_target(fresh), fifo);
    EXPECT_TRUE(plat::remove_file(fresh));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"link", "pipe"}));
}

// Before a writer makes its fresh file, the fresh files of the same target
// left by processes that no longer run go; a running process's, this
// process's own, other targets' and names of other forms stay.
TEST(PlatformFresh, FreshFilesOfProcessesThatNoLongerRunAreRemoved) {
    TempDir dir;
    const std::string dead = std::to_string(dead_process_id());
    const std::string self = std::to_string(plat::process_id());
    const struct {
        std::string name;
        bool stays;
    } cases[] = {
        {"out.res.tmp." + dead + ".0", false},
        {"out.res.tmp." + dead + ".17", false},
        {"out.res.tmp.1.0", true},  // the init process runs
        {"out.res.tmp." + self + ".40", true},
        {"other.res.tmp." + dead + ".0", true},
        {"out.res.tmp." + dead + ".0.bak", true},
        {"out.res.tmp." + dead + ".", true},
        {"out.res.tmp..0", true},
        {"out.res.tmp.x" + dead + ".0", true},
        {"out.res.tmp.99999999999.0", true},
        {"out.res", true},
    };
    for (const auto& c : cases) mvx::testing::write_file(dir / c.name, "left");
    plat::make_directory(dir / ("out.res.tmp." + dead + ".5"));  // not a file: stays
    EXPECT_TRUE(plat::replace_file_whole(dir / "out.res", "new"));
    for (const auto& c : cases) EXPECT_EQ(mvx::testing::file_exists(dir / c.name), c.stays) << c.name;
    EXPECT_TRUE(plat::is_directory(dir / ("out.res.tmp." + dead + ".5")));
    EXPECT_EQ(mvx::testing::read_file(dir / "out.res"), "new");
    EXPECT_TRUE(plat::process_runs(plat::process_id()));
    EXPECT_FALSE(plat::process_runs(static_cast<uint32_t>(std::stoul(dead))));
    EXPECT_FALSE(plat::process_runs(0));
}

// The target of a fresh name, while it is under way.
TEST(PlatformFresh, TheTargetOfAFreshName) {
    TempDir dir;
    const std::string target = dir / "t.txt";
    const std::string fresh = plat::fresh_name_beside(target);
    EXPECT_EQ(plat::fresh_target(fresh), target);
    EXPECT_FALSE(plat::fresh_target(target));
    EXPECT_TRUE(plat::rename_file(fresh, target));
    EXPECT_FALSE(plat::fresh_target(fresh));
}

// A stop signal is only noted; the process ends at the next safe point
// through the exit handlers, with 128 + the signal's number. A wait is a
// safe point; the exit handlers are none.
TEST(PlatformSignals, AStopSignalEndsTheProcessAtTheNextSafePoint) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        ChildResult r = mvx::testing::run_in_child([sig] {
            plat::catch_stop_signals();
            plat::at_exit(plat::kExitEarly, [] {
                plat::sleep_ms(1);
                plat::stop_if_signalled();
                plat::console_out("handlers\n");
            });
            std::raise(sig);
            plat::console_out("noted " + std::to_string(plat::stop_signal()) + "\n");
            plat::sleep_ms(1);
            plat::console_out("not reached\n");
        });
        EXPECT_EQ(r.exit_code, 128 + sig);
        EXPECT_EQ(r.out, "noted " + std::to_string(sig) + "\nhandlers\n");
    }
    // A stop that comes after the signal keeps its own status.
    ChildResult r = mvx::testing::run_in_child([] {
        plat::catch_stop_signals();
        plat::at_exit(plat::kExitEarly, [] { plat::sleep_ms(1); });
        std::raise(SIGTERM);
        plat::exit_process(1);
    });
    EXPECT_EQ(r.exit_code, 1);
}

// A process started with a signal ignored (nohup, a background job) keeps
// ignoring it.
TEST(PlatformSignals, ASignalIgnoredAtTheStartStaysIgnored) {
    ChildResult r = mvx::testing::run_in_child([] {
        std::signal(SIGHUP, SIG_IGN);
        plat::catch_stop_signals();
        std::raise(SIGHUP);
        plat::stop_if_signalled();
        plat::console_out("went on " + std::to_string(plat::stop_signal()) + "\n");
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "went on 0\n");
}
