/*
 * Tests how sequential and unformatted files are opened on numbered units. A test opens a unit
 * through opensq or openuf, moves lines or records with the fio calls, closes the unit and
 * compares the file on disk. Connected units are shared by the whole process and decide what
 * freeunit returns, so they are reset around each test. Openings that must stop the program run in
 * a child process, whose exit code and output are checked.
 */
#include "support/fichfuns.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "testutil/testutil.hpp"

using mvx::testing::file_exists;
using mvx::testing::read_file;
using mvx::testing::run_in_child;
using mvx::testing::TempDir;
using mvx::testing::write_file;

namespace fio = mvx::fio;

namespace {

class FichfunsTest : public ::testing::Test {
protected:
    // Reset before and after: a unit left connected would change the numbers that freeunit hands
    // out and make a later open meet a unit in use.
    void SetUp() override { fio::reset_fortran_units(); }
    void TearDown() override { fio::reset_fortran_units(); }

    int32_t open(int32_t unit, const std::string& name, int32_t mode) {
        // Starts at a value no test expects, so an open that forgets to set the status is noticed.
        int32_t err = -99;
        mvx::opensq(unit, mvx::ctext(name), mode, err);
        return err;
    }
    // Returns nothing because ASSERT_EQ needs a void function. A failure leaves this helper but
    // not the calling test.
    void put(int32_t unit, const std::string& line) { ASSERT_EQ(fio::write(unit, "(A)", line), fio::kOk); }
    std::string get(int32_t unit) {
        std::string rec;
        EXPECT_EQ(fio::read(unit, "(A)", rec), fio::kOk);
        return rec;
    }

    TempDir dir;
};

TEST_F(FichfunsTest, FreeUnitStartsAtThreeAndSkipsTheConsole) {
    EXPECT_EQ(mvx::freeunit(), 3);
    std::string f = dir / "a.txt";
    ASSERT_EQ(open(3, f, 2), 0);
    EXPECT_EQ(mvx::freeunit(), 4);
    ASSERT_EQ(open(4, dir / "b.txt", 2), 0);
    // With 3 and 4 taken the next number is 7, since 5 and 6 belong to the console. Closing 3
    // makes it the lowest free one again.
    EXPECT_EQ(mvx::freeunit(), 7);
    fio::close(3);
    EXPECT_EQ(mvx::freeunit(), 3);
}

TEST_F(FichfunsTest, ReadModeOnMissingAndExistingFiles) {
    std::string missing = dir / "missing.txt";
    // A failed read open must leave no trace, neither a connected unit nor an empty file.
    EXPECT_EQ(open(3, missing, 1), mvx::kSqMissing);
    EXPECT_FALSE(fio::is_connected(3));
    EXPECT_FALSE(file_exists(missing));
    // A blank name: missing in mode 1, not openable in modes 2 and 3.
    EXPECT_EQ(open(3, "   ", 1), mvx::kSqMissing);
    EXPECT_EQ(open(3, "   ", 2), mvx::kSqOpenFailed);
    EXPECT_EQ(open(3, "", 3), mvx::kSqOpenFailed);
    EXPECT_FALSE(fio::is_connected(3));

    std::string f = dir / "in.txt";
    write_file(f, "first\r\nsecond\r\n");
    // Names come as blank-padded text, so the trailing blanks are not part of the file name. The
    // reads below drop the carriage return as well as the line feed.
    ASSERT_EQ(open(3, f + "    ", 1), 0);
    EXPECT_EQ(get(3), "first");
    EXPECT_EQ(get(3), "second");
}

TEST_F(FichfunsTest, WriteModeReplacesOrCreates) {
    std::string f = dir / "out.txt";
    write_file(f, "old content\r\n");
    ASSERT_EQ(open(3, f, 2), 0);
    fio::close(3);
    EXPECT_EQ(read_file(f), "");  // gone although nothing was written

    std::string g = dir / "new.txt";
    ASSERT_EQ(open(3, g, 2), 0);
    put(3, "abc");
    fio::close(3);
    EXPECT_EQ(read_file(g), "abc\r\n");

    // Missing directories are not created on the way; the open fails and the unit stays free.
    EXPECT_EQ(open(3, dir / "no/dir/x.txt", 2), mvx::kSqOpenFailed);
    EXPECT_FALSE(fio::is_connected(3));
}

TEST_F(FichfunsTest, AppendModeFollowsTheLastLine) {
    struct Case {
        const char* before;  // nullptr: no file
        const char* after;
    } cases[] = {
        {nullptr, "new\r\n"},
        {"", "new\r\n"},
        {"l1\r\nl2\r\n", "l1\r\nl2\r\nnew\r\n"},
        {"l1\nl2\n", "l1\nl2\nnew\r\n"},
        // The last line has no line end: it is ended first, so the new
        // record does not run on from it.
        {"l1\r\nl2", "l1\r\nl2\r\nnew\r\n"},
        {"l1\r\nl2\r", "l1\r\nl2\r\nnew\r\n"},
    };
    int i = 0;
    // Each case has a file name of its own, so no case sees what another one wrote. Old line ends
    // are kept as they are, while the new record ends in CR LF. A lone CR at the end is completed
    // to one line end, not followed by a second.
    for (const Case& c : cases) {
        std::string f = dir / ("app" + std::to_string(i++) + ".txt");
        if (c.before) write_file(f, c.before);
        ASSERT_EQ(open(3, f, 3), 0) << f;
        put(3, "new");
        fio::close(3);
        // The null case needs its own text here, because a null char pointer must not be streamed.
        EXPECT_EQ(read_file(f), c.after) << (c.before ? c.before : "(none)");
    }
}

TEST_F(FichfunsTest, FileExistence) {
    std::string f = dir / "here.txt";
    write_file(f, "x");
    int32_t flag = -1;
    mvx::fexist(mvx::ctext(f), flag);
    EXPECT_EQ(flag, 1);
    mvx::fexist(mvx::ctext(dir / "not-here.txt"), flag);
    EXPECT_EQ(flag, 0);
    int32_t v = 0;
    mvx::fichconst(v);
    EXPECT_EQ(v, 960);
}

TEST_F(FichfunsTest, NegativeModeFailureIsAFatalStop) {
    std::string f = dir / "missing.txt";
    // The stop ends the process, so the call runs in a child. The message gives the mode without
    // its sign and the status 3, the code that a positive mode would return for a missing file.
    auto r = run_in_child([&] {
        int32_t err = 0;
        mvx::opensq(3, mvx::ctext(f), -1, err);
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Fatal error in opensq : \nFichier " + f + " iomode= 1, err= 3\nProgram terminated.\n"
                     "Stop - Program terminated.\n");

    // A success with a negative mode returns ERR 0.
    int32_t err = -1;
    mvx::opensq(3, mvx::ctext(dir / "made.txt"), -2, err);
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(fio::is_connected(3));
}

TEST_F(FichfunsTest, ModeOutsideOneToThreeIsAlwaysFatal) {
    std::string f = dir / "x.txt";
    // Here the sign makes no difference: 4 and 0 are as fatal as -4. The message shows the mode
    // without its sign, so 4 and -4 both give "mode=4".
    for (int32_t mode : {4, 0, -4}) {
        auto r = run_in_child([&] {
            int32_t err = 0;
            mvx::opensq(3, mvx::ctext(f), mode, err);
        });
        EXPECT_EQ(r.exit_code, 1);
        std::string m = std::to_string(mode < 0 ? -mode : mode);
        EXPECT_EQ(r.out, "Fatal error in opensq(" + f + ") : \nmode=" + m + "\nProgram terminated.\n"
                         "Stop - Program terminated.\n");
    }
    EXPECT_FALSE(file_exists(f));
}

TEST_F(FichfunsTest, FatalMessagesNameTheFirst64Characters) {
    // A directory of 80 characters pushes the full name past 64 wherever the temporary directory
    // lies, so the message has to cut it.
    std::string sub = dir / std::string(80, 'd');
    ASSERT_EQ(mvx::plat::make_directory(sub), mvx::plat::MkdirResult::Made);
    std::string f = sub + "/f.txt";
    auto r = run_in_child([&] {
        int32_t err = 0;
        mvx::opensq(3, mvx::ctext(f), -1, err);
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("\nFichier " + f.substr(0, 64) + " iomode= 1, err= 3\n"), std::string::npos) << r.out;
}

// A directory whose name makes FILE in it exactly LENGTH characters long.
std::string name_of_length(const TempDir& dir, const std::string& file, size_t length) {
    // The 2 stands for the two separators. With a directory path of 20 characters, a 9-character
    // file and a length of 195, room is 164, and 20 + 1 + 164 + 1 + 9 = 195. The length has to
    // exceed the other parts, because the subtraction is unsigned.
    const size_t room = length - dir.path().size() - file.size() - 2;
    const std::string sub = dir / std::string(room, 'd');
    mvx::plat::make_directory(sub);
    return sub + "/" + file;
}

// The name limit is the caller's: the fresh name of a whole-file writer,
// longer than its target, opens whenever the target would; a name that
// is refused is named in the stop, whole.
TEST_F(FichfunsTest, AFreshNameCountsAsItsTargetAgainstTheNameLimit) {
    const std::string target = name_of_length(dir, "outil.res", 195);
    const std::string fresh = mvx::plat::fresh_name_beside(target);
    // Makes sure that the fresh name is really long enough to test the limit while its target is
    // short enough to pass.
    ASSERT_GT(fresh.size(), 200u);
    ASSERT_EQ(open(3, fresh, 2), 0);
    put(3, "whole");
    // Closed before the rename, so the target receives the complete line.
    ASSERT_EQ(fio::close(3), fio::kOk);
    ASSERT_TRUE(mvx::plat::rename_file(fresh, target));
    EXPECT_EQ(read_file(target), "whole\r\n");

    const std::string too_long = name_of_length(dir, "outil.res", 230);
    for (const bool as_fresh : {false, true}) {
        const std::string name = as_fresh ? mvx::plat::fresh_name_beside(too_long) : too_long;
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(open(3, name, 2), mvx::kSqOpenFailed);
        auto r = run_in_child([&] {
            int32_t err = 0;
            mvx::opensq(3, mvx::ctext(name), -2, err);
        });
        EXPECT_EQ(r.exit_code, 1);
        // Both rounds expect the target's name in the message, also when the fresh name was passed
        // in. It is printed in full, all 230 characters, unlike the cut name of a missing file.
        EXPECT_NE(r.out.find("\nFichier " + too_long + " iomode= 2, err= 1\n"), std::string::npos) << r.out;
        if (as_fresh) mvx::plat::remove_file(name);
    }
}

// A new file written over a fifo or a device writes into it: it is not
// replaced by a regular file.
TEST_F(FichfunsTest, WriteModeOnAFifoWritesInPlace) {
    const std::string fifo = dir / "pipe";
    ASSERT_TRUE(mvx::testing::make_fifo(fifo));
    // The reader has to be there first: opening a fifo for writing waits until some process has it
    // open for reading.
    mvx::testing::FifoReader reader(fifo);
    ASSERT_EQ(open(3, fifo, 2), 0);
    put(3, "line");
    fio::close(3);
    EXPECT_EQ(reader.read_available(), "line\r\n");
    auto st = mvx::plat::stat(fifo);
    ASSERT_TRUE(st);
    EXPECT_FALSE(st->is_regular);
}

TEST_F(FichfunsTest, UnformattedOpens) {
    std::string f = dir / "work.bin";
    int32_t err = 99;
    // A new file: ERR tells that it did not exist, and the unit is open.
    mvx::openuf(3, mvx::ctext(f), 2, err);
    // The status -21 reports that the file was absent, not that the open failed. Mode 1 gives the
    // same code below without opening anything, so callers have to look at the mode or the
    // connection too.
    EXPECT_EQ(err, -21);
    ASSERT_TRUE(fio::is_connected(3));
    ASSERT_EQ(fio::write_unformatted(3, int32_t(7), 2.5f), fio::kOk);
    fio::close(3);
    ASSERT_TRUE(file_exists(f));

    mvx::openuf(4, mvx::ctext(f), 1, err);
    EXPECT_EQ(err, 0);
    int32_t n = 0;
    float x = 0;
    ASSERT_EQ(fio::read_unformatted(4, n, x), fio::kOk);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(x, 2.5f);
    fio::close(4);

    // IOMODE 2 on an existing file: ERR 0 and the old records are gone.
    mvx::openuf(3, mvx::ctext(f), 2, err);
    EXPECT_EQ(err, 0);
    fio::close(3);
    mvx::openuf(3, mvx::ctext(f), 1, err);
    // Reaching the end on the first read proves that the mode 2 open emptied the file.
    EXPECT_EQ(fio::read_unformatted(3, n), fio::kEnd);
    fio::close(3);

    // Reading a missing file opens nothing.
    mvx::openuf(5 + 2, mvx::ctext(dir / "none.bin"), 1, err);
    EXPECT_EQ(err, -21);
    EXPECT_FALSE(fio::is_connected(7));
}

TEST_F(FichfunsTest, UnformattedOpenThatFailsEndsTheProgram) {
    std::string f = dir / "no/dir/work.bin";
    auto r = run_in_child([&] {
        int32_t err = 0;
        // The mode is positive, yet the failure stops the program, where opensq would have
        // returned a status. The reason goes to the error output and the stop line to the standard
        // output.
        mvx::openuf(3, mvx::ctext(f), 2, err);
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("unit 3"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Stop - Program terminated."), std::string::npos);

    // A name over the limit of the resolution is named all the same.
    const std::string too_long = name_of_length(dir, "work.bin", 230);
    r = run_in_child([&] {
        int32_t err = 0;
        mvx::openuf(3, mvx::ctext(too_long), 2, err);
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("unit 3, file " + too_long + ":"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(too_long));
}

}  // namespace
