#include "platform/os.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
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
