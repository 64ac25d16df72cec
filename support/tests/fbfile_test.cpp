// Buffered record files: header, layouts, units, opening and closing.
#include "support/fbfile.hpp"
#include "support/fbunit.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "support/profile.hpp"
#include "support/status.hpp"
#include "testutil/fbfixture.hpp"
#include "testutil/testutil.hpp"

using mvx::testing::hex;
using mvx::testing::slice;
using mvx::testing::read_file;
using mvx::testing::run_in_child;
using mvx::testing::TempDir;
using mvx::testing::write_file;

namespace {

// n zero bytes in the notation of hex().
std::string zeros(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += i ? " 00" : "00";
    return s;
}

std::string join(std::initializer_list<std::string> parts) {
    std::string s;
    for (const auto& p : parts) {
        if (p.empty()) continue;
        if (!s.empty()) s += ' ';
        s += p;
    }
    return s;
}

class FbFile : public mvx::testing::FbUnitTest {
protected:
    void TearDown() override {
        FbUnitTest::TearDown();
        mvx::reset_profile();
    }
};

const std::string kEmptySequential = join({"4D 4C 56 58 FF FF FF FF A0 00 00 00 A0 00 00 00 00 00 00 00 00 00 00 00",
                                           zeros(128), "01 01 01 01 00 00 00 00"});

TEST_F(FbFile, NewSequentialFileIsTheBareHeader) {
    int32_t u = 0;
    int32_t iret = 77;  // an open writes its status only on failure
    mvx::fbopens(u, mvx::ctext(path("a.seq")), 2, iret);
    EXPECT_EQ(iret, 77);
    EXPECT_EQ(u, 1);
    EXPECT_EQ(mvx::fbstate().fbcurunit, 1);
    EXPECT_EQ(mvx::fbstate().fbcur->status_address, &iret);
    EXPECT_EQ(close(u), 0);
    std::string bytes = read_file(path("a.seq"));
    ASSERT_EQ(bytes.size(), 160u);
    EXPECT_EQ(hex(bytes), kEmptySequential);
    EXPECT_EQ(bytes.substr(0, 4), "MLVX");
}

// A direct "3R" file: empty, then with records 1 and 3 written, so that
// record 2 fills the gap with default values.
TEST_F(FbFile, DirectFileLayoutWithGapRecord) {
    int32_t u = 0;
    ASSERT_EQ(opend(u, path("d.dat"), 2, "3R"), 0);
    ASSERT_EQ(close(u), 0);
    std::string bytes = read_file(path("d.dat"));
    ASSERT_EQ(bytes.size(), 160u + 6u + 128u);
    EXPECT_EQ(slice(bytes, 0, 24), "4D 4C 56 58 FF FF FF FF 26 01 00 00 A6 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(slice(bytes, 152, 8), "01 01 00 01 00 00 00 00");
    EXPECT_EQ(bytes.substr(160, 6), std::string("003R \0", 6));
    EXPECT_EQ(slice(bytes, 166, 128), zeros(128));

    u = 0;
    ASSERT_EQ(opend(u, path("d.dat"), 3, "3R"), 0);
    int32_t iret = 0;
    const float xyz[3] = {1.0f, 2.0f, 3.0f};
    mvx::fbwrited(u, 1, iret);
    EXPECT_EQ(iret, 0);
    mvx::fbputrv(3, xyz);
    mvx::fbwrited(u, 3, iret);
    EXPECT_EQ(iret, 0);
    mvx::fbputr(xyz[2]);
    EXPECT_EQ(iret, 0);
    ASSERT_EQ(close(u), 0);
    bytes = read_file(path("d.dat"));
    ASSERT_EQ(bytes.size(), 294u + 36u);
    EXPECT_EQ(slice(bytes, 8, 12), "4A 01 00 00 A6 00 00 00 03 00 00 00");
    EXPECT_EQ(slice(bytes, 294, 36),
              "00 00 80 3F 00 00 00 40 00 00 40 40 "   // record 1
              "FF FF 7F 7F FF FF 7F 7F FF FF 7F 7F "   // record 2: defaults
              "00 00 40 40 FF FF 7F 7F FF FF 7F 7F");  // record 3: one value put
}

TEST_F(FbFile, DefaultValuesOfEveryLetter) {
    int32_t u = 0;
    ASSERT_EQ(opend(u, path("d.dat"), 2, "L C W I R D"), 0);
    int32_t iret = 0;
    mvx::fbwrited(u, 1, iret);
    ASSERT_EQ(close(u), 0);
    std::string bytes = read_file(path("d.dat"));
    size_t data = 160 + 30 + 1;
    EXPECT_EQ(bytes.substr(160, 31), std::string("001L 001C 001W 001I 001R 001D \0", 31));
    EXPECT_EQ(slice(bytes, data + 128, 20), "01 2A FF 7F FF FF FF 7F FF FF 7F 7F FF FF FF FF FF FF EF 7F");
}

TEST_F(FbFile, TypeLists) {
    struct Case {
        const char* types;
        int32_t rc;
        const char* descriptor;
        int32_t size;
    };
    const Case cases[] = {
        {"3R", 0, "003R ", 12},
        {"5I", 0, "005I ", 20},
        {"2I,7R", 0, "002I 007R ", 36},
        {"12R", 0, "012R ", 48},
        {"1I,1I", 0, "002I ", 8},
        {" 2R , 1R ", 0, "003R ", 12},
        {"R", 0, "001R ", 4},
        {"I R I R I R I R I R I R", 0, "001I 001R 001I 001R 001I 001R 001I 001R 001I 001R 001I 001R ", 48},
        {"I R I R I R I R I R I R I", -31, "", 0},  // a 13th run
        {"1234R", -31, "", 0},
        {"3X", -31, "", 0},
        {"3S", -31, "", 0},  // texts have no fixed width
        {"3", -31, "", 0},
        {"", -31, "", 0},
        {"   ", -31, "", 0},
        {"999R,1R", -31, "", 0},  // a run of more than 999 values
    };
    for (const Case& c : cases) {
        std::string d;
        int32_t size = 0;
        EXPECT_EQ(mvx::fbparse_types(mvx::ctext(c.types, static_cast<int32_t>(strlen(c.types))), d, size), c.rc)
            << c.types;
        if (c.rc == 0) {
            EXPECT_EQ(d, c.descriptor) << c.types;
            EXPECT_EQ(size, c.size) << c.types;
        }
    }
    // A bad type list fails before any unit is touched.
    int32_t u = 5;
    EXPECT_EQ(opend(u, path("x.dat"), 2, "3Q"), -31);
    EXPECT_EQ(mvx::fbstate().fbcur, nullptr);
    EXPECT_FALSE(mvx::testing::file_exists(path("x.dat")));
}

TEST_F(FbFile, HighCharactersAreBlanksInTheTrackerProfile) {
    std::string d;
    int32_t size = 0;
    EXPECT_EQ(mvx::fbparse_types(mvx::ctext("2R\xA0" "1I\xFF"), d, size), -31);
    mvx::set_program_profile(mvx::Program::curvetrack);
    EXPECT_EQ(mvx::fbparse_types(mvx::ctext("2R\xA0" "1I\xFF"), d, size), 0);
    EXPECT_EQ(d, "002R 001I ");
    int32_t u = 0;
    EXPECT_EQ(opend(u, path("h.dat") + "\xA0\xA0", 2, "1I"), 0);
    EXPECT_EQ(close(u), 0);
    EXPECT_TRUE(mvx::testing::file_exists(path("h.dat")));
}

TEST_F(FbFile, ReopeningWithAnotherLayout) {
    int32_t u = 0;
    ASSERT_EQ(opend(u, path("d.dat"), 2, "3R"), 0);
    ASSERT_EQ(close(u), 0);
    write_file(path("s.seq"), "");
    u = 0;
    ASSERT_EQ(opens(u, path("s.seq"), 2), 0);
    ASSERT_EQ(close(u), 0);

    struct Case {
        const char* types;
        int32_t mode;
        int32_t rc;
    };
    // The stored descriptor must be the caller's exactly: "1R" only begins
    // like "003R " and would read records of the wrong size.
    const Case cases[] = {{"3R", 1, 0}, {"3R", 3, 0},    {"2R 1R", 3, 0}, {"3I", 3, -33},
                          {"1R", 1, -33}, {"1R", 3, -33}, {"3R,1I", 1, -33}};
    for (const Case& c : cases) {
        u = 0;
        EXPECT_EQ(opend(u, path("d.dat"), c.mode, c.types), c.rc) << c.types;
        if (c.rc == 0) {
            EXPECT_EQ(mvx::fbstate().fbcur->offset, 294);
            EXPECT_EQ(close(u), 0);
        } else {
            EXPECT_FALSE(mvx::fbstate().fbcur->is_open());
        }
    }
    // One kind of file cannot be opened as the other.
    u = 0;
    EXPECT_EQ(opens(u, path("d.dat"), 1), -13);
    EXPECT_EQ(opens(u, path("d.dat"), 3), -13);
    EXPECT_EQ(opend(u, path("s.seq"), 1, "3R"), -13);
    EXPECT_EQ(opend(u, path("s.seq"), 3, "3R"), -13);
    EXPECT_EQ(read_file(path("s.seq")).size(), 160u);
}

TEST_F(FbFile, CreateModeNeverShowsTheOldRecords) {
    int32_t u = 0, iret = 0;
    ASSERT_EQ(opend(u, path("d.dat"), 2, "1I"), 0);
    const int32_t v = 42;
    mvx::fbwrited(u, 1, iret);
    mvx::fbputi(v);
    mvx::fbwrited(u, 2, iret);
    ASSERT_EQ(close(u), 0);
    ASSERT_EQ(read_file(path("d.dat")).size(), 294u - 6u + 6u + 8u);

    u = 0;
    ASSERT_EQ(opend(u, path("d.dat"), 2, "1I"), 0);
    EXPECT_EQ(mvx::fbstate().fbcur->header.record_count, 0);
    EXPECT_EQ(mvx::fbstate().fbcur->offset, 166 + 128);
    ASSERT_EQ(close(u), 0);
    EXPECT_EQ(read_file(path("d.dat")).size(), 294u);

    // A name that can be neither removed nor created fails.
    std::filesystem::create_directory(path("sub"));
    u = 0;
    EXPECT_EQ(opend(u, path("sub"), 2, "1I"), -21);
    EXPECT_TRUE(std::filesystem::is_directory(path("sub")));
}

TEST_F(FbFile, CreateModeTruncatesAFileThatCannotBeRemoved) {
    namespace fs = std::filesystem;
    int32_t u = 0, iret = 0;
    fs::create_directory(path("ro"));
    std::string name = path("ro") + "/d.dat";
    ASSERT_EQ(opend(u, name, 2, "1I"), 0);
    mvx::fbwrited(u, 3, iret);
    ASSERT_EQ(close(u), 0);
    // The superuser removes what it likes: the open runs in a child that
    // has given that right up.
    mvx::testing::ChildResult r = mvx::testing::run_unprivileged(dir_.path(), [&] {
        fs::permissions(path("ro"), fs::perms::owner_read | fs::perms::owner_exec);
        write_file(path("ro") + "/probe", "x");
        if (mvx::testing::file_exists(path("ro") + "/probe")) {
            std::printf("unbound\n");
            return;
        }
        int32_t v = 0;
        int32_t st = opend(v, name, 2, "1I");
        int32_t count = st == 0 ? mvx::fbstate().fbcur->header.record_count : -1;
        std::printf("open %d count %d close %d\n", st, count, close(v));
    });
    fs::permissions(path("ro"), fs::perms::owner_all);
    if (r.exit_code == mvx::testing::kCannotDropPrivileges || r.out == "unbound\n")
        GTEST_SKIP() << "directory permissions do not bind this user";
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "open 0 count 0 close 0\n");
    EXPECT_EQ(read_file(name).size(), 294u);
}

TEST_F(FbFile, OtherByteOrderIsKept) {
    // A big-endian direct "1I" file without records, made by hand.
    std::string h = std::string("XVLM") + std::string("\xFF\xFF\xFF\xFF", 4) + std::string("\0\0\x01\x26", 4) +
                    std::string("\0\0\0\xA6", 4) + std::string(8, '\0') + std::string(128, '\0') +
                    std::string("\x01\x01\x00\x01\x00\x00\x00\x00", 8) + std::string("001I \0", 6) +
                    std::string(128, '\0');
    write_file(path("be.dat"), h);
    int32_t u = 0, iret = 0;
    ASSERT_EQ(opend(u, path("be.dat"), 3, "1I"), 0);
    EXPECT_TRUE(mvx::fbstate().fbcur->other_order());
    const int32_t one = 1;
    mvx::fbwrited(u, 1, iret);
    mvx::fbputi(one);
    mvx::fbwrited(u, 2, iret);  // left with its default value
    ASSERT_EQ(close(u), 0);
    std::string bytes = read_file(path("be.dat"));
    ASSERT_EQ(bytes.size(), 294u + 8u);
    EXPECT_EQ(slice(bytes, 0, 24), "58 56 4C 4D FF FF FF FF 00 00 01 2E 00 00 00 A6 00 00 00 02 00 00 00 00");
    EXPECT_EQ(slice(bytes, 294, 8), "00 00 00 01 7F FF FF FF");

    u = 0;
    ASSERT_EQ(opend(u, path("be.dat"), 1, "1I"), 0);
    int32_t got = 0;
    mvx::fbreadd(u, 1, iret);
    mvx::fbgeti(got);
    EXPECT_EQ(iret, 0);
    EXPECT_EQ(got, 1);
    mvx::fbreadd(u, 2, iret);
    mvx::fbgeti(got);
    EXPECT_EQ(got, 2147483647);
    EXPECT_EQ(close(u), 0);
}

// A direct file whose header puts the end of its records at the last
// offset a record file may have: a record after the last cannot move that
// end, so its write fails and the file stays as it was.
TEST_F(FbFile, ARecordAfterAnEndAtTheLimitIsAFailedWrite) {
    int32_t u = 0, iret = 0;
    const float xyz[3] = {1.0f, 2.0f, 3.0f};
    ASSERT_EQ(opend(u, path("d.dat"), 2, "3R"), 0);
    mvx::fbwrited(u, 1, iret);
    mvx::fbputrv(3, xyz);
    ASSERT_EQ(close(u), 0);
    std::string bytes = read_file(path("d.dat"));
    bytes.replace(8, 4, "\xF8\xFF\xFF\x7F");  // end of the records: 2^31 - 8
    write_file(path("d.dat"), bytes);

    u = 0;
    ASSERT_EQ(opend(u, path("d.dat"), 3, "3R"), 0);
    mvx::fbwrited(u, 2, iret);
    mvx::fbputrv(3, xyz);
    mvx::fbwrited(u, 1, iret);
    EXPECT_EQ(iret, mvx::kWriteError);
    EXPECT_EQ(read_file(path("d.dat")), bytes);
    close(u);
    EXPECT_EQ(read_file(path("d.dat")).substr(160), bytes.substr(160));
}

// Direct headers that leave no room: a data offset at the last offset has
// no room for the user block, and a record count whose records would end
// past the last offset cannot be updated. Neither is a record file, and
// neither is opened (nor changed).
TEST_F(FbFile, DirectHeadersWithoutRoomForTheirRecords) {
    int32_t u = 0;
    ASSERT_EQ(opend(u, path("made.dat"), 2, "3R"), 0);
    ASSERT_EQ(close(u), 0);
    const std::string made = read_file(path("made.dat"));
    std::string offset = made;
    offset.replace(8, 8, "\xFF\xFF\xFF\x7F\xFF\xFF\xFF\x7F");  // end and data offset: 2^31 - 1
    write_file(path("offset.dat"), offset);
    std::string count = made;
    count.replace(16, 4, std::string("\0\0\0\x10", 4));  // 2^28 records of 12 bytes
    write_file(path("count.dat"), count);
    struct Case {
        const char* name;
        int32_t mode;
    };
    for (const Case& c : {Case{"offset.dat", 1}, Case{"offset.dat", 3}, Case{"count.dat", 3}}) {
        u = 0;
        EXPECT_EQ(opend(u, path(c.name), c.mode, "3R"), mvx::kNotRecordFile) << c.name << " mode " << c.mode;
        EXPECT_FALSE(mvx::fbstate().fbcur->is_open());
    }
    EXPECT_EQ(read_file(path("offset.dat")), offset);
    EXPECT_EQ(read_file(path("count.dat")), count);
}

TEST_F(FbFile, DamagedHeaders) {
    write_file(path("trunc.seq"), read_file(path("none")) + std::string("MLVX") + std::string(100, '\0'));
    std::string bad(160, '\0');
    bad.replace(0, 4, "MVLX");
    write_file(path("sig.seq"), bad);
    int32_t u = 0;
    ASSERT_EQ(opens(u, path("made.seq"), 2), 0);
    ASSERT_EQ(close(u), 0);
    // Header words that no file can hold.
    std::string made = read_file(path("made.seq"));
    write_file(path("count.seq"), std::string(made).replace(16, 4, "\xFF\xFF\xFF\xFF"));
    write_file(path("data.seq"), std::string(made).replace(12, 4, std::string("\x10\0\0\0", 4)));
    write_file(path("end.seq"), std::string(made).replace(8, 4, std::string("\x9F\0\0\0", 4)));

    struct Case {
        std::string name;
        int32_t mode;
        int32_t rc;
    };
    const Case cases[] = {
        {"trunc.seq", 1, -25}, {"trunc.seq", 3, -25}, {"sig.seq", 1, -27}, {"sig.seq", 3, -27},
        {"made.seq", 1, -25},  // a file without records cannot be opened for reading
        {"count.seq", 3, -27}, {"data.seq", 3, -27}, {"end.seq", 3, -27},
        {"missing.seq", 1, -21}, {"missing.seq", 3, -21}, {"made.seq", 4, -13}, {"made.seq", 0, -13},
    };
    for (const Case& c : cases) {
        u = 0;
        EXPECT_EQ(opens(u, path(c.name), c.mode), c.rc) << c.name << " mode " << c.mode;
        EXPECT_FALSE(mvx::fbstate().fbcur->is_open());
        EXPECT_EQ(mvx::fbstate().fbcur->status, c.rc);
    }
    u = 0;
    EXPECT_EQ(opend(u, path("sig.seq"), 3, "1I"), -27);
    EXPECT_EQ(opend(u, path("trunc.seq"), 1, "1I"), -25);
    // A damaged file is not replaced by the update open.
    EXPECT_EQ(read_file(path("sig.seq")), bad);
}

TEST_F(FbFile, NamesAreTrimmedAndLimited) {
    int32_t u = 0;
    std::string name = path("n.seq");
    ASSERT_EQ(opens(u, name + std::string("  \0\t", 4), 2), 0);
    EXPECT_EQ(mvx::fbstate().fbcur->name, name);
    ASSERT_EQ(close(u), 0);
    EXPECT_TRUE(mvx::testing::file_exists(name));

    std::string longname = "/tmp/" + std::string(123, 'a');  // 128 characters
    int32_t v = 3;
    int32_t iret = 0;
    mvx::fbopens(v, mvx::ctext(longname + "   "), 2, iret);
    EXPECT_EQ(iret, -13);
    EXPECT_EQ(mvx::fbstate().fbcurunit, 1);  // untouched
    iret = 0;
    mvx::fbopend(v, mvx::ctext(longname), 2, mvx::ctext("1I"), iret);
    EXPECT_EQ(iret, -13);
    EXPECT_FALSE(mvx::testing::file_exists(longname));
}

TEST_F(FbFile, UnitTableInBlocksOfSixteen) {
    int32_t a = -1, b = -1, iret = 5;
    mvx::fbunit(a, iret);
    EXPECT_EQ(iret, 0);
    mvx::fbunit(b, iret);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);  // not reserved

    int32_t u = 40;
    ASSERT_EQ(opens(u, path("u40.seq"), 2), 0);
    mvx::fbunit(a, iret);
    EXPECT_EQ(a, 33);  // the newest block is searched first

    int32_t again = 40;
    iret = 0;
    mvx::fbopens(again, mvx::ctext(path("other.seq")), 2, iret);
    EXPECT_EQ(iret, -14);
    EXPECT_EQ(mvx::fbstate().fbcur->status, 0);
    EXPECT_EQ(mvx::fbstate().fbcur->status_address, &iret);
    EXPECT_FALSE(mvx::testing::file_exists(path("other.seq")));

    // Once units 1-16 and 33-48 are open, the first missing block is 17-32.
    for (int i = 1; i <= 48; ++i) {
        if (i == 40 || (i > 16 && i < 33)) continue;
        int32_t n = i;
        ASSERT_EQ(opens(n, path("f" + std::to_string(i)), 2), 0);
    }
    mvx::fbunit(a, iret);
    EXPECT_EQ(a, 17);
    int32_t z = 0;
    ASSERT_EQ(opens(z, path("f17"), 2), 0);
    EXPECT_EQ(z, 17);
    int32_t neg = -2;
    EXPECT_EQ(opens(neg, path("neg"), 2), -11);

    EXPECT_EQ(close(0), -11);
    EXPECT_EQ(close(20), -12);
    EXPECT_EQ(close(1000), -12);
    EXPECT_EQ(close(40), 0);
    EXPECT_EQ(close(40), -12);
}

TEST_F(FbFile, CloseReportsAHeaderThatCannotBeWritten) {
    // Writes to /dev/full fail when they reach the device: the open's
    // header sits in the stream's buffer, the close must flush it.
    if (!mvx::testing::file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    int32_t u = 0;
    ASSERT_EQ(opens(u, "/dev/full", 2), 0);
    EXPECT_EQ(close(u), -26);
    EXPECT_FALSE(mvx::fbstate().fbcur->is_open());
    EXPECT_EQ(close(u), -12);
}

TEST_F(FbFile, ValuesAfterTheCurrentUnitIsClosed) {
    int32_t u = 0, iret = 0;
    ASSERT_EQ(opend(u, path("d.dat"), 2, "1R"), 0);
    mvx::fbwrited(u, 1, iret);
    ASSERT_EQ(close(u), 0);
    const float x = 1.5f;
    float y = 0;
    mvx::fbputr(x);
    EXPECT_EQ(iret, -12);
    iret = 0;
    mvx::fbgetr(y);
    EXPECT_EQ(iret, -12);
    EXPECT_EQ(y, 0.0f);
    // After the close of every unit there is no current unit at all.
    mvx::fbcloseall();
    EXPECT_EQ(mvx::fbstate().fbcur, nullptr);
    mvx::fbputr(x);
}

TEST_F(FbFile, FileLeftOpenAtExit) {
    std::string seq = path("left.seq"), dir = path("left.dat");
    auto r = run_in_child([&] {
        int32_t u = 0, iret = 0;
        mvx::fbopens(u, mvx::ctext(seq), 2, iret);
        mvx::fbwrite(u, iret);
        const int32_t v = 7;
        mvx::fbputi(v);
        int32_t d = 0;
        mvx::fbopend(d, mvx::ctext(dir), 2, mvx::ctext("1I"), iret);
        mvx::fbwrited(d, 1, iret);
        mvx::fbputi(v);
        if (iret != 0) mvx::plat::exit_process(3);
    });
    EXPECT_EQ(r.exit_code, 0);
    std::string s = read_file(seq);
    ASSERT_EQ(s.size(), 160u + 4u + 6u + 4u);
    EXPECT_EQ(slice(s, 8, 12), "A0 00 00 00 A0 00 00 00 01 00 00 00");
    EXPECT_EQ(static_cast<int>(s[156]), 1);
    EXPECT_EQ(slice(s, 160, 14), "0A 00 00 00 30 30 31 49 20 00 07 00 00 00");
    std::string d = read_file(dir);
    ASSERT_EQ(d.size(), 294u - 6u + 6u + 4u);
    EXPECT_EQ(static_cast<int>(d[156]), 1);
    EXPECT_EQ(slice(d, 294, 4), "07 00 00 00");

    // A normal close keeps the marker as it was read.
    int32_t u = 0;
    ASSERT_EQ(opens(u, seq, 3), 0);
    ASSERT_EQ(close(u), 0);
    EXPECT_EQ(static_cast<int>(read_file(seq)[156]), 1);
}

TEST_F(FbFile, CloseAllSetsTheMarkerAndEmptiesTheTable) {
    int32_t a = 0, b = 0;
    ASSERT_EQ(opens(a, path("a.seq"), 2), 0);
    ASSERT_EQ(opens(b, path("b.seq"), 2), 0);
    EXPECT_EQ(b, 2);
    mvx::wfbcloseall();
    EXPECT_EQ(mvx::fbstate().blocks, nullptr);
    EXPECT_EQ(static_cast<int>(read_file(path("a.seq"))[156]), 1);
    EXPECT_EQ(static_cast<int>(read_file(path("b.seq"))[156]), 1);
    int32_t c = 0;
    ASSERT_EQ(opens(c, path("c.seq"), 2), 0);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(close(c), 0);
}

TEST_F(FbFile, ExitStopsWithStatusOne) {
    auto r = run_in_child([] { mvx::fbexit(); });
    EXPECT_EQ(r.exit_code, 1);
}

// A close whose writes or stream close fail reports -26. A pending record
// that cannot be written keeps the unit open (the record itself is
// dropped, as the -26 told; the second close writes the header);
// otherwise the unit is closed, and the disk holds the header as it was
// before (a failed header write) or complete (a failed close that still
// flushed). A unit opened for reading writes nothing: its close stays 0.
TEST_F(FbFile, CloseThatFailsThroughTheFaultSeam) {
    struct Case {
        const char* what;
        int32_t mode;
        bool record_written_first;
        mvx::plat::FileOp op;
        int nth;
        int32_t rc;
        bool still_open;
        const char* count_on_disk;  // the header's record count, in hex()
    };
    const Case cases[] = {
        {"pending", 2, false, mvx::plat::FileOp::Write, 1, -26, true, "00 00 00 00"},
        {"header", 2, true, mvx::plat::FileOp::Write, 1, -26, false, "00 00 00 00"},
        {"descriptor", 2, true, mvx::plat::FileOp::Write, 2, -26, false, "01 00 00 00"},
        {"close", 2, true, mvx::plat::FileOp::Close, 1, -26, false, "01 00 00 00"},
        {"read-only", 1, true, mvx::plat::FileOp::Close, 1, 0, false, "01 00 00 00"},
    };
    for (const Case& c : cases) {
        const std::string name = path(std::string(c.what) + ".dat");
        int32_t u = 0;
        int32_t iret = 0;
        if (c.mode == 1) {
            ASSERT_EQ(opend(u, name, 2, "1I"), 0);
            mvx::fbwrited(u, 1, iret);
            mvx::fbputi(7);
            ASSERT_EQ(close(u), 0);
            u = 0;
        }
        ASSERT_EQ(opend(u, name, c.mode, "1I"), 0) << c.what;
        if (c.mode == 2) {
            mvx::fbwrited(u, 1, iret);
            mvx::fbputi(7);
            if (c.record_written_first) {
                ASSERT_EQ(mvx::fbflush(*mvx::fbunitptr(u)), 0);
            }
        }
        {
            mvx::testing::ScopedFileFaults faults;
            faults.fail(c.op, c.nth, ENOSPC);
            EXPECT_EQ(close(u), c.rc) << c.what;
        }
        EXPECT_EQ(mvx::fbunitptr(u)->is_open(), c.still_open) << c.what;
        if (c.still_open) {
            EXPECT_EQ(close(u), 0) << c.what;
        }
        EXPECT_EQ(slice(read_file(name), 16, 4), c.count_on_disk) << c.what;
    }
}

}  // namespace
