#include "platform/os.hpp"

#include <gtest/gtest.h>

#include <algorithm>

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

TEST(PlatformExit, HandlersRunByRankThenByRegistration) {
    ChildResult r = mvx::testing::run_in_child([] {
        plat::at_exit(plat::kExitRecordFiles, [] { plat::console_out("records\n"); });
        plat::at_exit(plat::kExitInfoFiles, [] { plat::console_out("info-1\n"); });
        plat::at_exit(plat::kExitInfoFiles, [] { plat::console_out("info-2\n"); });
        plat::exit_process(3);
    });
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, "info-1\ninfo-2\nrecords\n");
}

TEST(PlatformProcess, RunCommandGivesTheExitStatus) {
    EXPECT_EQ(plat::run_command("exit 7"), 7);
    EXPECT_EQ(plat::run_command("true"), 0);
    EXPECT_GT(plat::processor_count(), 0);
    EXPECT_GT(plat::available_memory(), 0u);
}
