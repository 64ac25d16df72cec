#include "support/openc2.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/fixedtext.hpp"
#include "support/status.hpp"
#include "testutil/testutil.hpp"

using mvx::c2close;
using mvx::c2open;
using mvx::c2read;
using mvx::c2write;
using mvx::C2Channel;
using mvx::testing::read_file;
using mvx::testing::TempDir;
using mvx::testing::write_file;

namespace {

class C2Test : public ::testing::Test {
protected:
    void SetUp() override { mvx::reset_openc2(); }
    void TearDown() override { mvx::reset_openc2(); }

    C2Channel open(const std::string& name, int32_t mode, int32_t expect = 0) {
        C2Channel ch = -7;
        int32_t st = 99;
        c2open(ch, mvx::ctext(name), mode, st);
        EXPECT_EQ(st, expect) << name << " mode " << mode;
        if (expect != 0) {
            EXPECT_EQ(ch, -1);
        }
        return ch;
    }
    // One read into a text of `len` characters.
    std::pair<std::string, int32_t> read(C2Channel ch, size_t len = 80) {
        std::string line(len, '#');
        int32_t st = 99;
        c2read(ch, mvx::ftext(line), st);
        return {line, st};
    }
    void close(C2Channel ch) {
        int32_t st = 99;
        c2close(ch, st);
        EXPECT_EQ(st, 0);
    }
    TempDir dir;
};

std::string padded(const std::string& s, size_t len = 80) { return s + std::string(len - s.size(), ' '); }

TEST_F(C2Test, WrittenLinesAreTrimmedAndEndedByCrLf) {
    std::string f = dir / "out.txt";
    C2Channel ch = open(f, 2);
    EXPECT_EQ(ch, 0);
    int32_t st = 99;
    c2write(ch, mvx::ctext("abc     "), st);
    EXPECT_EQ(st, 0);
    c2write(ch, mvx::ctext("      "), st);  // all blank: one blank stays
    c2write(ch, mvx::ctext("  x y  "), st);  // leading blanks are content
    c2write(ch, mvx::ctext(""), st);
    close(ch);
    EXPECT_EQ(read_file(f), "abc\r\n \r\n  x y\r\n\r\n");
}

TEST_F(C2Test, WriteTakesAtMost1024CharactersAndStopsAtNul) {
    std::string f = dir / "long.txt";
    C2Channel ch = open(f, 2);
    std::string big(1500, 'q');
    std::string withnul("ab\0cd", 5);
    int32_t st = 99;
    c2write(ch, mvx::ctext(big), st);
    EXPECT_EQ(st, 0);
    c2write(ch, mvx::ctext(withnul), st);
    close(ch);
    EXPECT_EQ(read_file(f), std::string(1024, 'q') + "\r\nab\r\n");
}

TEST_F(C2Test, WrittenLinesReadBackTrimmed) {
    std::string f = dir / "rt.txt";
    C2Channel ch = open(f, 2);
    int32_t st;
    for (std::string s : {"first line   ", "  second", " "}) c2write(ch, mvx::ctext(s), st);
    close(ch);
    ch = open(f, 1);
    EXPECT_EQ(read(ch), std::make_pair(padded("first line"), 0));
    EXPECT_EQ(read(ch), std::make_pair(padded("  second"), 0));
    EXPECT_EQ(read(ch), std::make_pair(padded(""), 0));
    EXPECT_EQ(read(ch), std::make_pair(padded(""), int32_t(mvx::kEndOfFile)));
    close(ch);
}

TEST_F(C2Test, ReadsLineEndsOfBothKindsAndALastLineWithoutLf) {
    std::string f = dir / "in.txt";
    write_file(f, "dos\r\nunix\n\r\n\ntail");
    C2Channel ch = open(f, 1);
    EXPECT_EQ(read(ch), std::make_pair(padded("dos"), 0));
    EXPECT_EQ(read(ch), std::make_pair(padded("unix"), 0));
    EXPECT_EQ(read(ch), std::make_pair(padded(""), 0));  // CR LF only
    EXPECT_EQ(read(ch), std::make_pair(padded(""), 0));  // LF only
    EXPECT_EQ(read(ch), std::make_pair(padded("tail"), int32_t(mvx::kReadError)));
    EXPECT_EQ(read(ch), std::make_pair(padded(""), int32_t(mvx::kEndOfFile)));
    EXPECT_EQ(read(ch), std::make_pair(padded(""), int32_t(mvx::kEndOfFile)));
    close(ch);
}

TEST_F(C2Test, ShortTextCutsTheLineAndNothingIsWrittenPastIt) {
    std::string f = dir / "in.txt";
    write_file(f, "abcdefghij\r\nnext\r\n");
    C2Channel ch = open(f, 1);
    // A text of 4 characters inside a larger buffer: the bytes after it
    // must stay as they were.
    std::string buf(12, '#');
    int32_t st = 99;
    c2read(ch, mvx::ftext(buf.data(), 4), st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(buf, "abcd########");
    // The rest of the cut line is not handed out again.
    EXPECT_EQ(read(ch, 6), std::make_pair(std::string("next  "), 0));
    close(ch);
}

TEST_F(C2Test, LongLineComesInPiecesOf1023Bytes) {
    std::string f = dir / "long.txt";
    std::string line2000;
    for (int i = 0; i < 2000; ++i) line2000.push_back(static_cast<char>('a' + i % 26));
    write_file(f, line2000 + "\r\nend\r\n");
    C2Channel ch = open(f, 1);
    auto [p1, s1] = read(ch, 2000);
    EXPECT_EQ(s1, mvx::kTooLong);
    EXPECT_EQ(p1, line2000.substr(0, 1023) + std::string(977, ' '));
    auto [p2, s2] = read(ch, 2000);
    EXPECT_EQ(s2, 0);
    EXPECT_EQ(p2, line2000.substr(1023) + std::string(1023, ' '));
    EXPECT_EQ(read(ch, 3), std::make_pair(std::string("end"), 0));
    close(ch);
}

TEST_F(C2Test, LineOfExactly1022BytesBeforeItsLfFitsOneRead) {
    std::string f = dir / "edge.txt";
    write_file(f, std::string(1022, 'z') + "\n");
    C2Channel ch = open(f, 1);
    auto [p, s] = read(ch, 1100);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(p, std::string(1022, 'z') + std::string(78, ' '));
    EXPECT_EQ(read(ch).second, mvx::kEndOfFile);
    close(ch);
}

TEST_F(C2Test, OpenModesAndTheirFailures) {
    std::string missing = dir / "missing.txt";
    open(missing, 1, mvx::kNotOpen);
    open(missing, 0, mvx::kNotOpen);
    open(missing, -1, mvx::kNotOpen);
    open(missing, 4, mvx::kBadOperation);
    open(missing, -4, mvx::kBadOperation);
    open(missing, std::numeric_limits<int32_t>::min(), mvx::kBadOperation);
    open(dir / "no/such/dir.txt", 2, mvx::kCreateFailed);
    open(dir / "no/such/dir.txt", 3, mvx::kNotOpen);
    EXPECT_FALSE(mvx::testing::file_exists(missing));

    // Names are trimmed of their trailing blanks.
    std::string f = dir / "m.txt";
    C2Channel ch = open(f + "     ", -3);  // append creates the file
    int32_t st;
    c2write(ch, mvx::ctext("one"), st);
    close(ch);
    ch = open(f, 3);
    c2write(ch, mvx::ctext("two"), st);
    close(ch);
    EXPECT_EQ(read_file(f), "one\r\ntwo\r\n");

    // Read and write on one channel, with the switch between them.
    ch = open(f, 0);
    EXPECT_EQ(read(ch), std::make_pair(padded("one"), 0));
    c2write(ch, mvx::ctext("TWO"), st);
    EXPECT_EQ(st, 0);
    close(ch);
    EXPECT_EQ(read_file(f), "one\r\nTWO\r\n");

    ch = open(f, 2);  // empties the file
    close(ch);
    EXPECT_EQ(read_file(f), "");
}

TEST_F(C2Test, OperationsOnChannelsThatAreNotOpen) {
    int32_t st = 0;
    std::string line(5, '#');
    for (C2Channel ch : {-1, 0, 99, 100}) {
        c2read(ch, mvx::ftext(line), st);
        EXPECT_EQ(st, mvx::kNotOpen);
        c2write(ch, mvx::ctext("x"), st);
        EXPECT_EQ(st, mvx::kNotOpen);
        c2close(ch, st);
        EXPECT_EQ(st, mvx::kNotOpen);
    }
    C2Channel ch = open(dir / "a.txt", 2);
    close(ch);
    c2close(ch, st);  // a second close of the same channel
    EXPECT_EQ(st, mvx::kNotOpen);
}

TEST_F(C2Test, HundredChannelsThenAFullTableThatTouchesNoFile) {
    std::vector<C2Channel> chans;
    for (int i = 0; i < mvx::kC2ChannelCount; ++i) {
        C2Channel ch = open(dir / ("f" + std::to_string(i)), 2);
        EXPECT_EQ(ch, i);
        chans.push_back(ch);
    }
    // Table full: the open fails and neither empties nor creates a file.
    std::string keep = dir / "keep.txt";
    write_file(keep, "precious\r\n");
    open(keep, 2, mvx::kTooLong);
    open(dir / "new.txt", 3, mvx::kTooLong);
    EXPECT_EQ(read_file(keep), "precious\r\n");
    EXPECT_FALSE(mvx::testing::file_exists(dir / "new.txt"));
    // Writing through -1 reaches no stream.
    int32_t st = 0;
    c2write(-1, mvx::ctext("lost"), st);
    EXPECT_EQ(st, mvx::kNotOpen);

    // Freed channels are handed out again, lowest first.
    close(chans[57]);
    close(chans[12]);
    EXPECT_EQ(open(keep, 1), 12);
    EXPECT_EQ(open(keep, 1), 57);
}

// A write or close that fails on the way: the status, and what is on
// disk (the lines before are kept; a failed line leaves nothing).
TEST_F(C2Test, FailedWritesAndClosesThroughTheFaultSeam) {
    struct Case {
        mvx::plat::FileOp op;
        int32_t write_status;
        int32_t close_status;
        std::string on_disk;
    };
    const std::vector<Case> cases = {
        {mvx::plat::FileOp::Write, -26, 0, "one\r\n"},
        {mvx::plat::FileOp::Close, 0, -12, "one\r\ntwo\r\n"},
    };
    for (const Case& c : cases) {
        mvx::testing::ScopedFileFaults faults;
        const std::string f = dir / "fault.txt";
        C2Channel ch = open(f, 2);
        int32_t st = 99;
        c2write(ch, mvx::ctext("one"), st);
        ASSERT_EQ(st, 0);
        faults.fail(c.op, 1, ENOSPC);
        c2write(ch, mvx::ctext("two"), st);
        EXPECT_EQ(st, c.write_status) << static_cast<int>(c.op);
        st = 99;
        c2close(ch, st);
        EXPECT_EQ(st, c.close_status) << static_cast<int>(c.op);
        EXPECT_EQ(read_file(f), c.on_disk) << static_cast<int>(c.op);
        c2close(ch, st);
        EXPECT_EQ(st, -12);  // the slot is free either way
    }
}

}  // namespace
