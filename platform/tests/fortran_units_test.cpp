// Units and the files behind them: connections, line records on disk,
// framed unformatted records, positioning, direct access and the console.
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "testutil/testutil.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace mvx::fio {
namespace {

using mvx::testing::hex;
using mvx::testing::read_file;
using mvx::testing::run_in_child;
using mvx::testing::TempDir;
using mvx::testing::write_file;

class FortranUnits : public ::testing::Test {
protected:
    void SetUp() override { reset_fortran_units(); }
    void TearDown() override { reset_fortran_units(); }

    static OpenSpec text(const std::string& name, Status status = Status::Unknown,
                         Position position = Position::AsIs) {
        OpenSpec s;
        s.file = name;
        s.status = status;
        s.position = position;
        return s;
    }
    static OpenSpec binary(const std::string& name, Status status = Status::Unknown,
                           Position position = Position::AsIs) {
        OpenSpec s = text(name, status, position);
        s.form = Form::Unformatted;
        return s;
    }
    static OpenSpec direct(const std::string& name, int32_t recl, Form form = Form::Unformatted) {
        OpenSpec s;
        s.file = name;
        s.access = Access::Direct;
        s.form = form;
        s.recl = recl;
        return s;
    }
    // Writes through PUT to the units that are no formatted sequential
    // file open for writing (READ_ONLY opened for reading, a direct one, an
    // unformatted one, one not connected, a bad number, console input) and,
    // in a child, to the console; their iostats go to RC, the console's
    // output and error text come back.
    static std::pair<std::string, std::string> put_to_other_units(int (*put)(int, std::string_view),
                                                                  const std::string& read_only,
                                                                  std::vector<int>& rc) {
        OpenSpec ro = text(read_only);
        ro.action = Action::Read;
        rc.push_back(open(4, ro));
        rc.push_back(put(4, "refused"));
        rc.push_back(open(7, direct("d.txt", 8, Form::Formatted)));
        rc.push_back(put(7, "no rec"));
        rc.push_back(open(8, binary("b.bin")));
        rc.push_back(put(8, "binary"));
        rc.push_back(put(9, "not connected"));
        rc.push_back(put(-1, "bad unit"));
        rc.push_back(put(5, "console input"));
        auto console = mvx::testing::run_in_child([put] {
            for (const char* t : {" plain", "0double", "1page", "+over", "", "x"}) put(6, t);
            put(0, " on error");
        });
        return {console.out, console.err};
    }
    // Every record of a formatted file, as "(A)" reads them.
    static std::vector<std::string> lines(int unit) {
        std::vector<std::string> out;
        std::string rec;
        while (read(unit, "(A)", rec) == kOk) out.push_back(rec);
        return out;
    }

    TempDir dir_{true};
};

// -------------------------------------------------------- connections

TEST_F(FortranUnits, OpenStatusesAndInquiries) {
    EXPECT_EQ(open(3, text("missing.txt", Status::Old)), kFileNotFound);
    EXPECT_FALSE(is_connected(3));
    write_file("there.txt", "old\r\n");
    EXPECT_EQ(open(3, text("there.txt", Status::New)), kFileExists);
    ASSERT_EQ(open(3, text("there.txt", Status::Replace)), kOk);  // emptied
    ASSERT_EQ(close(3), kOk);
    EXPECT_EQ(read_file("there.txt"), "");

    ASSERT_EQ(open(4, text("new.txt", Status::New)), kOk);
    EXPECT_TRUE(is_connected(4));
    FileInquiry fi;
    ASSERT_EQ(inquire("./new.txt", fi), kOk);  // found by its absolute name
    EXPECT_TRUE(fi.exists);
    EXPECT_TRUE(fi.opened);
    EXPECT_EQ(fi.unit, 4);
    UnitInquiry ui;
    ASSERT_EQ(inquire(4, ui), kOk);
    EXPECT_TRUE(ui.opened);
    EXPECT_EQ(ui.name, "new.txt");
    EXPECT_EQ(ui.form, Form::Formatted);
    // One file, one unit.
    EXPECT_EQ(open(7, text(dir_.path() + "/new.txt")), kBadOpen);
    ASSERT_EQ(close(4, Disposition::Delete), kOk);
    EXPECT_FALSE(plat::exists("new.txt"));
    ASSERT_EQ(inquire("new.txt", fi), kOk);
    EXPECT_FALSE(fi.exists);
    EXPECT_FALSE(fi.opened);
    EXPECT_EQ(fi.unit, -1);

    // The free-unit search sees the console units as taken and nothing else.
    EXPECT_TRUE(is_connected(5));
    EXPECT_TRUE(is_connected(6));
    EXPECT_FALSE(is_connected(3));
    EXPECT_EQ(close(6), kOk);  // the console stays connected
    EXPECT_TRUE(is_connected(6));

    EXPECT_EQ(open(-1, text("x")), kBadUnit);
    EXPECT_EQ(open(3, OpenSpec{}), kBadOpen);  // no name
    EXPECT_EQ(open(3, direct("d.bin", 0)), kBadOpen);
    EXPECT_EQ(write(9, "(I1)", 1), kNotConnected);
    EXPECT_EQ(close(9), kOk);
}

TEST_F(FortranUnits, ActionsAndFormsAreEnforced) {
    write_file("in.txt", "1\r\n");
    OpenSpec ro = text("in.txt");
    ro.action = Action::Read;
    ASSERT_EQ(open(3, ro), kOk);
    EXPECT_EQ(write(3, "(I1)", 2), kNotAllowed);
    EXPECT_EQ(write_unformatted(3, 2), kNotAllowed);
    int32_t n = 0;
    EXPECT_EQ(read_unformatted(3, n), kNotAllowed);
    EXPECT_EQ(read_rec(3, 1, "(I1)", n), kNotAllowed);  // no record number on a sequential unit
    ASSERT_EQ(read(3, "(I1)", n), kOk);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(read(6, "(I1)", n), kNotAllowed);
    EXPECT_EQ(write(5, "(I1)", n), kNotAllowed);
}

TEST_F(FortranUnits, ScratchFilesGoAtClose) {
    mvx::testing::ScopedEnv env;
    env.set("TMPDIR", dir_.path());
    OpenSpec s;
    s.status = Status::Scratch;
    s.form = Form::Unformatted;
    ASSERT_EQ(open(3, s), kOk);
    UnitInquiry ui;
    inquire(3, ui);
    ASSERT_TRUE(plat::exists(ui.name));
    EXPECT_EQ(ui.name.rfind(dir_.path(), 0), 0u);
    ASSERT_EQ(write_unformatted(3, 1.0f), kOk);
    ASSERT_EQ(rewind(3), kOk);
    float x = 0;
    ASSERT_EQ(read_unformatted(3, x), kOk);
    EXPECT_EQ(x, 1.0f);
    ASSERT_EQ(close(3), kOk);
    EXPECT_FALSE(plat::exists(ui.name));
}

// ------------------------------------------------- formatted sequential

TEST_F(FortranUnits, LineRecordsOnDisk) {
    ASSERT_EQ(open(3, text("out.txt")), kOk);
    ASSERT_EQ(write(3, "(A)", "x"), kOk);
    ASSERT_EQ(write(3, "(I3)", 42), kOk);
    ASSERT_EQ(write_list(3, 13.0f), kOk);  // files keep the leading blank
    ASSERT_EQ(write(3, "(A,$)", "open "), kOk);
    ASSERT_EQ(write(3, "(A)", "line"), kOk);
    ASSERT_EQ(write(3, "(A/A)", "a", "b"), kOk);
    ASSERT_EQ(close(3), kOk);
    EXPECT_EQ(read_file("out.txt"), "x\r\n 42\r\n 13.00000\r\nopen line\r\na\r\nb\r\n");

    // CR LF and LF alike; a last line without a line end is a record; no CR in a value.
    write_file("in.txt", "a\nb\r\n\r\nc");
    ASSERT_EQ(open(3, text("in.txt")), kOk);
    EXPECT_EQ(lines(3), (std::vector<std::string>{"a", "b", "", "c"}));
    std::string rec;
    EXPECT_EQ(read(3, "(A)", rec), kEnd);
}

TEST_F(FortranUnits, ReversionStartsNewRecords) {
    ASSERT_EQ(open(3, text("rev.txt")), kOk);
    const int32_t v[] = {1, 2, 3, 4, 5};
    ASSERT_EQ(write(3, "(A,2(I2,','))", "x", v), kOk);
    ASSERT_EQ(close(3), kOk);
    EXPECT_EQ(read_file("rev.txt"), "x 1, 2,\r\n 3, 4,\r\n 5,\r\n");

    write_file("rev.txt", " 1 2\r\n 3 4\r\n 5\r\n");
    ASSERT_EQ(open(3, text("rev.txt")), kOk);
    int32_t back[5] = {};
    ASSERT_EQ(read(3, "(2I2)", back), kOk);
    EXPECT_EQ(back[4], 5);
    EXPECT_EQ(read(3, "(I2)", back[0]), kEnd);
}

TEST_F(FortranUnits, FreeFormInputRunsOverRecords) {
    write_file("vals.txt", "1 2\r\n3\r\n\r\n ,4,5 6\r\n7\r\n");  // line end and comma: one separator
    ASSERT_EQ(open(3, text("vals.txt")), kOk);
    int32_t v[5] = {};
    ASSERT_EQ(read_list(3, v), kOk);
    EXPECT_EQ(v[3], 4);
    EXPECT_EQ(v[4], 5);
    int32_t next = 0;
    ASSERT_EQ(read_list(3, next), kOk);  // the rest of the last record read was skipped
    EXPECT_EQ(next, 7);
    EXPECT_EQ(read_list(3, next), kEnd);
}

TEST_F(FortranUnits, AppendingFollowsTheLastLine) {
    write_file("log.txt", "one\r\ntwo");  // the last line lacks its line end
    ASSERT_EQ(open(3, text("log.txt", Status::Old, Position::Append)), kOk);
    ASSERT_EQ(write(3, "(A)", "three"), kOk);
    ASSERT_EQ(close(3), kOk);
    EXPECT_EQ(read_file("log.txt"), "one\r\ntwo\r\nthree\r\n");

    // Reading to the end and stepping back once leaves the file positioned
    // after its last line.
    ASSERT_EQ(open(3, text("log.txt")), kOk);
    EXPECT_EQ(lines(3).size(), 3u);
    ASSERT_EQ(backspace(3), kOk);
    ASSERT_EQ(write(3, "(A)", "four"), kOk);
    ASSERT_EQ(close(3), kOk);
    EXPECT_EQ(read_file("log.txt"), "one\r\ntwo\r\nthree\r\nfour\r\n");
}

TEST_F(FortranUnits, BackspaceRewindAndEndfileOnLines) {
    ASSERT_EQ(open(3, text("pos.txt")), kOk);
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(write(3, "(I1)", i), kOk);
    ASSERT_EQ(backspace(3), kOk);
    ASSERT_EQ(backspace(3), kOk);
    int32_t n = 0;
    ASSERT_EQ(read(3, "(I1)", n), kOk);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(write(3, "(A)", "X"), kOk);  // a write ends the file after it
    ASSERT_EQ(flush(3), kOk);
    EXPECT_EQ(read_file("pos.txt"), "1\r\n2\r\nX\r\n");

    ASSERT_EQ(rewind(3), kOk);
    ASSERT_EQ(read(3, "(I1)", n), kOk);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(endfile(3), kOk);
    EXPECT_EQ(read(3, "(I1)", n), kEnd);
    ASSERT_EQ(backspace(3), kOk);
    ASSERT_EQ(write(3, "(A)", "z"), kOk);
    ASSERT_EQ(close(3), kOk);
    EXPECT_EQ(read_file("pos.txt"), "1\r\nz\r\n");

    // Backspace over a last line without a line end, and at the start.
    write_file("pos.txt", "ab\ncd");
    ASSERT_EQ(open(3, text("pos.txt")), kOk);
    ASSERT_EQ(backspace(3), kOk);
    EXPECT_EQ(lines(3), (std::vector<std::string>{"ab", "cd"}));
    ASSERT_EQ(rewind(3), kOk);
    std::string rec;
    ASSERT_EQ(read(3, "(A)", rec), kOk);
    ASSERT_EQ(read(3, "(A)", rec), kOk);
    ASSERT_EQ(backspace(3), kOk);
    ASSERT_EQ(read(3, "(A)", rec), kOk);
    EXPECT_EQ(rec, "cd");
}

// ----------------------------------------------- unformatted sequential

std::string bytes(int n, char start = 0) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(start + i));
    return s;
}

TEST_F(FortranUnits, FramingIsByteExact) {
    ASSERT_EQ(open(3, binary("two.bin")), kOk);
    ASSERT_EQ(write_unformatted(3, int32_t{1}, 2.0f), kOk);
    ASSERT_EQ(close(3), kOk);
    EXPECT_EQ(hex(read_file("two.bin")), "4B 08 01 00 00 00 00 00 00 40 08 82");

    ASSERT_EQ(open(3, binary("sizes.bin")), kOk);
    for (int n : {0, 128, 129, 300}) {
        std::string payload = bytes(n, 1);
        std::span<const uint8_t> raw(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
        ASSERT_EQ(write_unformatted(3, raw), kOk) << n;
    }
    ASSERT_EQ(close(3), kOk);
    std::string f = read_file("sizes.bin");
    std::string expected = "\x4b";
    expected += std::string("\x00\x00", 2);                                   // 0 bytes
    expected += "\x80" + bytes(128, 1) + "\x80";                              // 128 bytes
    expected += "\x81" + bytes(128, 1) + "\x81" + "\x01" + bytes(1, static_cast<char>(129)) + "\x01";
    expected += "\x81" + bytes(128, 1) + "\x81" + "\x81" + bytes(128, static_cast<char>(129)) + "\x81" + "\x2c" +
                bytes(44, 1) + "\x2c";  // 300 bytes: 128 + 128 + 44
    expected += "\x82";
    EXPECT_EQ(hex(f), hex(expected));

    ASSERT_EQ(open(3, binary("sizes.bin", Status::Old)), kOk);
    for (int n : {0, 128, 129, 300}) {
        std::vector<uint8_t> back(static_cast<size_t>(n));
        ASSERT_EQ(read_unformatted(3, back), kOk) << n;
        EXPECT_EQ(std::string(back.begin(), back.end()), bytes(n, 1)) << n;
    }
    uint8_t one = 0;
    std::span<uint8_t> none(&one, 0);
    EXPECT_EQ(read_unformatted(3, none), kEnd);
}

TEST_F(FortranUnits, ReadingChecksEveryLengthByte) {
    struct Case {
        const char* name;
        std::string content;
        int rc;
    };
    const Case cases[] = {
        {"not started by 0x4B", std::string("\x4a\x04\x01\x00\x00\x00\x04\x82", 8), kDamagedFile},
        {"length bytes differ", std::string("\x4b\x04\x01\x00\x00\x00\x03\x82", 8), kDamagedFile},
        {"length byte too big", std::string("\x4b\x90\x01\x00\x00\x00\x90\x82", 8), kDamagedFile},
        {"cut inside a block", std::string("\x4b\x04\x01\x00", 4), kDamagedFile},
        {"end byte inside a record", "\x4b\x81" + bytes(128) + "\x81\x82", kDamagedFile},
        {"end of file", std::string("\x4b\x82", 2), kEnd},
        {"empty file", "", kEnd},
        {"no end byte after a record", std::string("\x4b\x04\x01\x00\x00\x00\x04", 7), kOk},
    };
    for (const auto& c : cases) {
        write_file("d.bin", c.content);
        ASSERT_EQ(open(3, binary("d.bin", Status::Old)), kOk);
        int32_t n = 0;
        EXPECT_EQ(read_unformatted(3, n), c.rc) << c.name;
        if (c.rc == kOk) {
            EXPECT_EQ(read_unformatted(3, n), kEnd) << c.name;
        }
        ASSERT_EQ(close(3), kOk);
    }
}

// The end of a file without its end byte reads as an end like any other;
// the unit tells it apart for a reader that needs a closed file. A
// rewind, or a file that was closed, shows no such end.
TEST_F(FortranUnits, AnEndWithoutTheEndByteIsToldApart) {
    struct Case {
        const char* name;
        std::string content;
        bool unmarked;
    };
    const Case cases[] = {
        {"end byte", std::string("\x4b\x04\x01\x00\x00\x00\x04\x82", 8), false},
        {"no end byte after a record", std::string("\x4b\x04\x01\x00\x00\x00\x04", 7), true},
        {"start byte only", std::string("\x4b", 1), true},
        {"empty file", "", true},
    };
    for (const auto& c : cases) {
        write_file("d.bin", c.content);
        ASSERT_EQ(open(3, binary("d.bin", Status::Old)), kOk);
        UnitInquiry info;
        int32_t n = 0;
        while (read_unformatted(3, n) == kOk) {
            ASSERT_EQ(inquire(3, info), kOk);
            EXPECT_FALSE(info.end_unmarked) << c.name;
        }
        ASSERT_EQ(inquire(3, info), kOk);
        EXPECT_EQ(info.end_unmarked, c.unmarked) << c.name;
        ASSERT_EQ(rewind(3), kOk);
        ASSERT_EQ(inquire(3, info), kOk);
        EXPECT_FALSE(info.end_unmarked) << c.name;
        ASSERT_EQ(close(3), kOk);
    }
}

TEST_F(FortranUnits, ShortAndLongReadsOfARecord) {
    ASSERT_EQ(open(3, binary("r.bin")), kOk);
    ASSERT_EQ(write_unformatted(3, int32_t{7}, int32_t{8}, int16_t{9}), kOk);
    ASSERT_EQ(write_unformatted(3, 1.5, true, "abc"), kOk);
    ASSERT_EQ(rewind(3), kOk);
    int32_t a = 0;
    ASSERT_EQ(read_unformatted(3, a), kOk);  // the rest of the record is skipped
    EXPECT_EQ(a, 7);
    double d = 0;
    bool t = false;
    char txt[3];
    ASSERT_EQ(read_unformatted(3, d, t, txt), kOk);
    EXPECT_EQ(d, 1.5);
    EXPECT_TRUE(t);
    EXPECT_EQ(std::string(txt, 3), "abc");
    ASSERT_EQ(rewind(3), kOk);
    int32_t b = 0, c = 0, e = 0;
    EXPECT_EQ(read_unformatted(3, b, c, e), kRecordOverflow);  // 10 bytes hold no third integer
    std::string rest;
    ASSERT_EQ(read_unformatted(3, d, rest), kOk);  // a string takes the rest of the record
    EXPECT_EQ(rest, std::string("\xff\xff\xff\xff", 4) + "abc");
}

TEST_F(FortranUnits, BackspaceAndAppendOnFramedRecords) {
    ASSERT_EQ(open(3, binary("b.bin")), kOk);
    std::vector<float> big(75, 2.0f);  // 300 bytes: three blocks
    ASSERT_EQ(write_unformatted(3, int32_t{1}), kOk);
    ASSERT_EQ(write_unformatted(3, big), kOk);
    ASSERT_EQ(write_unformatted(3, int32_t{3}), kOk);
    ASSERT_EQ(backspace(3), kOk);
    int32_t n = 0;
    ASSERT_EQ(read_unformatted(3, n), kOk);
    EXPECT_EQ(n, 3);
    ASSERT_EQ(backspace(3), kOk);
    ASSERT_EQ(backspace(3), kOk);
    std::vector<float> back(75);
    ASSERT_EQ(read_unformatted(3, back), kOk);
    EXPECT_EQ(back, big);
    ASSERT_EQ(write_unformatted(3, int32_t{4}), kOk);  // replaces the third record
    ASSERT_EQ(close(3), kOk);
    std::string f = read_file("b.bin");
    EXPECT_EQ(hex(f.substr(f.size() - 7)), "04 04 00 00 00 04 82");

    ASSERT_EQ(open(3, binary("b.bin", Status::Old, Position::Append)), kOk);
    ASSERT_EQ(write_unformatted(3, int32_t{5}), kOk);
    ASSERT_EQ(close(3), kOk);
    ASSERT_EQ(open(3, binary("b.bin", Status::Old)), kOk);
    std::vector<int32_t> firsts;
    for (;;) {
        int32_t v = 0;
        std::string rest;
        int rc = read_unformatted(3, v, rest);
        if (rc != kOk) {
            EXPECT_EQ(rc, kEnd);
            break;
        }
        firsts.push_back(v);
    }
    EXPECT_EQ(firsts.size(), 4u);
    EXPECT_EQ(firsts.back(), 5);
    // ENDFILE cuts after the current record and leaves one end byte.
    ASSERT_EQ(rewind(3), kOk);
    ASSERT_EQ(read_unformatted(3, n), kOk);
    ASSERT_EQ(endfile(3), kOk);
    ASSERT_EQ(close(3), kOk);
    EXPECT_EQ(hex(read_file("b.bin")), "4B 04 01 00 00 00 04 82");
}

// ------------------------------------------------------- direct access

TEST_F(FortranUnits, DirectAccessRecords) {
    ASSERT_EQ(open(3, direct("d.bin", 8)), kOk);
    ASSERT_EQ(write_unformatted_rec(3, 3, int32_t{30}, 3.0f), kOk);
    ASSERT_EQ(write_unformatted_rec(3, 1, int32_t{10}), kOk);  // padded with zero bytes
    EXPECT_EQ(write_unformatted_rec(3, 2, 1.0, 2.0), kRecordOverflow);
    EXPECT_EQ(write_unformatted_rec(3, 0, int32_t{1}), kBadRecordNumber);
    EXPECT_EQ(write_unformatted(3, int32_t{1}), kNotAllowed);  // a record number is needed
    int32_t n = 0;
    float x = 0;
    ASSERT_EQ(read_unformatted_rec(3, 3, n, x), kOk);
    EXPECT_EQ(n, 30);
    EXPECT_EQ(x, 3.0f);
    n = 5;
    ASSERT_EQ(read_unformatted_rec(3, 2, n), kOk);  // never written: zeros
    EXPECT_EQ(n, 0);
    EXPECT_EQ(read_unformatted_rec(3, 4, n), kEnd);
    double too_much[2];
    EXPECT_EQ(read_unformatted_rec(3, 1, too_much), kRecordOverflow);
    UnitInquiry ui;
    inquire(3, ui);
    EXPECT_EQ(ui.recl, 8);
    EXPECT_EQ(backspace(3), kNotAllowed);
    ASSERT_EQ(close(3), kOk);
    EXPECT_EQ(hex(read_file("d.bin")), "0A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 1E 00 00 00 00 00 40 40");

    // A last record cut by the end of the file (82-byte records of an
    // 80-column file without its last line end).
    write_file("lines.dat", std::string(82, 'a') + std::string(80, 'b'));
    ASSERT_EQ(open(3, direct("lines.dat", 82)), kOk);
    char rec[82];
    ASSERT_EQ(read_unformatted_rec(3, 2, rec), kOk);
    EXPECT_EQ(std::string(rec, 80), std::string(80, 'b'));
    EXPECT_EQ(rec[80], '\0');

    ASSERT_EQ(open(4, direct("f.dat", 10, Form::Formatted)), kOk);
    ASSERT_EQ(write_rec(4, 2, "(I5)", 42), kOk);
    ASSERT_EQ(write_rec(4, 1, "(A)", "first"), kOk);
    EXPECT_EQ(write_rec(4, 3, "(A)", "eleven char"), kRecordOverflow);
    ASSERT_EQ(read_rec(4, 2, "(I5)", n), kOk);
    EXPECT_EQ(n, 42);
    std::string s;
    ASSERT_EQ(read_rec(4, 1, "(A)", s), kOk);
    EXPECT_EQ(s, "first     ");
    ASSERT_EQ(close(4), kOk);
    EXPECT_EQ(read_file("f.dat"), "first        42     ");
}

// ------------------------------------------------------------- console

TEST_F(FortranUnits, ConsoleCarriageControl) {
    auto r = run_in_child([] {
        write(6, "(A)", " plain");
        write(6, "(A)", "0double");
        write(6, "(A)", "1page");
        write(6, "(A)", "+over");
        write(6, "(I3)", 42);  // a formatted record loses its first character
        write_list(6, 13.0f, "abc");
        write_list(6);
        write(6, "(' Enter: ',$)");
        prompt("name? ");
        write(0, "(A)", " on error");
        OpenSpec con;
        con.file = "con";
        open(7, con);
        write(7, "(A)", " through CON");
        close(7);
        write(7, "(A)", " not connected");
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "plain\n\ndouble\npage\nover\n42\n13.00000 abc\n\nEnter: name? through CON\n");
    EXPECT_EQ(r.err, "on error\n");
}

// A unit written again and again, then closed, opened on another file,
// or gone with the table: each transfer reaches the connection there is.
TEST_F(FortranUnits, ATransferReachesTheUnitsCurrentConnection) {
    ASSERT_EQ(open(3, text("a.txt")), kOk);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(write_text_record(3, "a"), kOk);
    ASSERT_EQ(close(3), kOk);
    EXPECT_EQ(write_text_record(3, "lost"), kNotConnected);
    EXPECT_EQ(write(3, "(A)", "lost"), kNotConnected);
    ASSERT_EQ(open(3, text("b.txt")), kOk);
    ASSERT_EQ(write_text_record(3, "b"), kOk);
    ASSERT_EQ(open(3, text("c.txt")), kOk);  // reopened on another file: b.txt closed
    ASSERT_EQ(write_text_record(3, "c"), kOk);
    ASSERT_EQ(open(4, text("d.txt")), kOk);
    ASSERT_EQ(write_text_record(4, "d"), kOk);
    ASSERT_EQ(write_text_record(3, "c2"), kOk);
    reset_fortran_units();
    EXPECT_EQ(write_text_record(3, "gone"), kNotConnected);
    EXPECT_EQ(read_file("a.txt"), "a\r\na\r\na\r\n");
    EXPECT_EQ(read_file("b.txt"), "b\r\n");
    EXPECT_EQ(read_file("c.txt"), "c\r\nc2\r\n");
    EXPECT_EQ(read_file("d.txt"), "d\r\n");
}

// write_text_record is the "(A)" write without its engine: the same steps
// through either give the same iostats, the same file bytes and the same
// console text, faults and refused units included.
TEST_F(FortranUnits, TextRecordsWriteAsTheAEditWrites) {
    using Writer = int (*)(int, std::string_view);
    const Writer through_format = [](int unit, std::string_view t) { return write(unit, "(A)", t); };
    const Writer direct_entry = [](int unit, std::string_view t) { return write_text_record(unit, t); };
    auto run = [](Writer put) {
        reset_fortran_units();
        plat::clear_file_faults();
        std::vector<int> rc;
        write_file("t.txt", "one\r\ntwo");  // the last line lacks its line end
        rc.push_back(open(3, text("t.txt", Status::Old, Position::Append)));
        rc.push_back(put(3, "three"));
        rc.push_back(put(3, ""));
        rc.push_back(put(3, std::string(300, 'x') + "\t*"));
        rc.push_back(backspace(3));
        rc.push_back(backspace(3));
        rc.push_back(put(3, "cut here"));  // the file ends after it
        rc.push_back(rewind(3));
        std::string rec;
        rc.push_back(read(3, "(A)", rec));
        rc.push_back(put(3, "second"));
        rc.push_back(endfile(3));
        rc.push_back(backspace(3));
        rc.push_back(put(3, "after endfile"));
        plat::inject_file_fault(plat::FileOp::Write, 2, ENOSPC);
        rc.push_back(put(3, "passes"));
        rc.push_back(put(3, "fails"));
        plat::clear_file_faults();
        rc.push_back(close(3));
        std::string bytes = read_file("t.txt");
        const auto [out, err] = put_to_other_units(put, "t.txt", rc);
        reset_fortran_units();
        return std::make_tuple(rc, bytes, out, err);
    };
    const auto a = run(through_format);
    const auto b = run(direct_entry);
    EXPECT_EQ(std::get<0>(a), std::get<0>(b));
    EXPECT_EQ(hex(std::get<1>(a)), hex(std::get<1>(b)));
    EXPECT_EQ(std::get<2>(a), std::get<2>(b));
    EXPECT_EQ(std::get<3>(a), std::get<3>(b));
    // The steps did what they are meant to: the fault was met, the file cut
    // after the record read, the failed write left nothing.
    EXPECT_NE(std::find(std::get<0>(a).begin(), std::get<0>(a).end(), kWriteFailed), std::get<0>(a).end());
    EXPECT_EQ(std::get<1>(a), "one\r\nsecond\r\nafter endfile\r\npasses\r\n");
}

// write_text_line is write_text_record given the line end. Steps that
// put a unit in each state a write meets (a fresh file, after a read, a
// backspace, a rewind, ENDFILE, a last line without its line end, after a
// failed write, a reopened file), a fixed sequence and random ones, each
// run once per writer with a write fault injected at each stream write in
// turn: the same iostats, the same bytes, so the same writes.
TEST_F(FortranUnits, TextLinesWriteAsTextRecords) {
    using Writer = int (*)(int, std::string_view);
    const Writer general = [](int unit, std::string_view t) { return write_text_record(unit, t); };
    const Writer ended = [](int unit, std::string_view t) {
        return write_text_line(unit, std::string(t) + "\r\n");
    };
    enum Step { Put, PutEmpty, PutLong, Back, Rewind, Read, EndFile, Reopen, Flush, Steps };
    auto run = [this](Writer put, const std::vector<int>& steps, int fault_at) {
        reset_fortran_units();
        plat::clear_file_faults();
        write_file("s.txt", "one\r\ntwo");  // the last line lacks its line end
        std::vector<int> rc;
        rc.push_back(open(3, text("s.txt", Status::Old, Position::Append)));
        if (fault_at > 0) plat::inject_file_fault(plat::FileOp::Write, fault_at, ENOSPC);
        int n = 0;
        for (const int step : steps) {
            std::string rec;
            switch (step) {
            case Put: rc.push_back(put(3, "line " + std::to_string(++n))); break;
            case PutEmpty: rc.push_back(put(3, "")); break;
            case PutLong: rc.push_back(put(3, std::string(200 + n, 'x') + "\t*")); break;
            case Back: rc.push_back(backspace(3)); break;
            case Rewind: rc.push_back(rewind(3)); break;
            case Read:
                rc.push_back(read(3, "(A)", rec));
                rc.push_back(static_cast<int>(rec.size()));
                break;
            case EndFile: rc.push_back(endfile(3)); break;
            case Reopen:
                rc.push_back(close(3));
                rc.push_back(open(3, text("s.txt", Status::Old, Position::Append)));
                break;
            case Flush: rc.push_back(flush(3)); break;
            }
        }
        plat::clear_file_faults();
        rc.push_back(close(3));
        return std::make_pair(rc, read_file("s.txt"));
    };
    auto compare = [&](const std::vector<int>& steps, const std::string& what) {
        for (int fault_at = 0; fault_at <= 12; ++fault_at) {
            const auto a = run(general, steps, fault_at);
            const auto b = run(ended, steps, fault_at);
            ASSERT_EQ(a.first, b.first) << what << " fault at " << fault_at;
            ASSERT_EQ(hex(a.second), hex(b.second)) << what << " fault at " << fault_at;
        }
    };
    compare({Put, Put, PutEmpty, PutLong, Back, Back, Put, Rewind, Read, Put, EndFile, Back, Put, Put, Read, Put,
             Reopen, Put, Flush, Put, Rewind, Read, Read, Read, Put, EndFile, Put},
            "fixed");
    std::mt19937 rng(53);
    for (int i = 0; i < 150; ++i) {
        std::vector<int> steps(rng() % 24 + 1);
        for (int& s : steps) s = rng() % 3 == 0 ? static_cast<int>(rng() % Steps) : Put;
        std::string what = "steps";
        for (const int s : steps) what += " " + std::to_string(s);
        compare(steps, what);
    }
    // Units that are no formatted sequential file take the general write.
    auto others = [](Writer put) {
        reset_fortran_units();
        std::vector<int> rc;
        write_file("r.txt", "kept\r\n");
        const auto [out, err] = put_to_other_units(put, "r.txt", rc);
        reset_fortran_units();
        return std::make_tuple(rc, read_file("r.txt"), read_file("d.txt"), read_file("b.bin"), out, err);
    };
    EXPECT_EQ(others(general), others(ended));
}

TEST_F(FortranUnits, ConsoleInputLines) {
    std::deque<std::string> input = {"1 2", "3\r", "  hello"};
    set_console_input([&](std::string& line) {
        if (input.empty()) return false;
        line = input.front();
        input.pop_front();
        return true;
    });
    int32_t v[3] = {};
    ASSERT_EQ(read_list(5, v), kOk);
    EXPECT_EQ(v[2], 3);
    std::string rec;
    ASSERT_EQ(read(5, "(A)", rec), kOk);
    EXPECT_EQ(rec, "  hello");
    EXPECT_EQ(read(5, "(A)", rec), kEnd);
    input = {"typed"};
    OpenSpec con;
    con.file = "CON";
    ASSERT_EQ(open(8, con), kOk);
    ASSERT_EQ(read(8, "(A)", rec), kOk);
    EXPECT_EQ(rec, "typed");
    ASSERT_EQ(close(8), kOk);
    EXPECT_FALSE(is_connected(8));
}

TEST_F(FortranUnits, FilesAreClosedAtExit) {
    std::string path = dir_ / "left.bin";
    auto r = run_in_child([&] {
        OpenSpec s;
        s.file = path;
        s.form = Form::Unformatted;
        if (open(3, s) != kOk) plat::exit_process(3);
        write_unformatted(3, int32_t{1});
        plat::exit_process(0);  // no close: the exit handlers finish the file
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(hex(read_file(path)), "4B 04 01 00 00 00 04 82");
}

}  // namespace
}  // namespace mvx::fio
