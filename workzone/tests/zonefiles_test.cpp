/*
 * Tests how a file kind's code and a base name become a path, and how view and axis-system files
 * are written and read. A code gives a pattern, the base name takes the place of its star, and the
 * variables are then expanded into the caller's buffer. The file tests share one sample view and
 * its exact text: axis systems use its first 32 reals, and broken files are made by cutting or
 * changing that text. The load and save tests join both halves, going from a base name to the
 * file's content.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/environ.hpp"
#include "support/status.hpp"
#include "workzone/zonefiles.hpp"
#include "wzfixture.hpp"

namespace {

using mvx::testing::read_file;
using mvx::testing::write_file;

class ZoneFiles : public mvx::testing::WorkZoneFixture {};

// Codes without a kind, such as 107, 0 and -1, give "*" for both the pattern and the extension.
// 65536 + 1016 is 66552, whose low 16 bits are 1016, so it counts as that kind.
TEST_F(ZoneFiles, PatternsAndExtensionsOfTheKinds) {
    struct Case {
        int code;
        const char* pattern;
        const char* ext;
    } cases[] = {
        {101, "$MVXZONE/$MVXDATA/*.trn", "trn"},
        {105, "$MVXDATA/*.ref", "ref"},
        {1016, "$MVXZONE/*.mul", "mul"},
        {1020, "$MVXZONE/basepart.bas", "bas"},
        {1022, "$MVXZONE/transfo.dat", "dat"},
        {1026, "$MVXZONE/*.hld", "hld"},
        {107, "*", "*"},
        {0, "*", "*"},
        {65536 + 1016, "$MVXZONE/*.mul", "mul"},  // the code is 16 bits wide
        {-1, "*", "*"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(mvx::zonefilepattern(c.code), c.pattern) << c.code;
        EXPECT_STREQ(mvx::zonefileext(c.code), c.ext) << c.code;
    }
}

TEST_F(ZoneFiles, AConfiguredPatternWinsWhenNotEmpty) {
    std::string cfg = tmp.path() + "/cfg";
    mvx::plat::make_directory(cfg);
    write_file(cfg + "/names.cfg", "[MolVex files names]\nTOOL_VIEW = $MVXZONE/views/*.mv\nPART =\n");
    // Has to be set before loadcfg, which is given the bare name names.cfg and finds the file
    // through this path.
    env.set("CFGPATH", cfg);
    ASSERT_EQ(mvx::loadcfg("names.cfg", "?CFG"), 0);
    EXPECT_STREQ(mvx::zonefilepattern(1016), "$MVXZONE/views/*.mv");
    // The extension follows the configured pattern, so it turns from "mul" into "mv" without a
    // setting of its own.
    EXPECT_STREQ(mvx::zonefileext(1016), "mv");
    EXPECT_STREQ(mvx::zonefilepattern(1020), "$MVXZONE/basepart.bas");
}

// The base name replaces the star. A pattern without one ignores it, and an empty or null base
// leaves the star in the name. For a code whose pattern is "*" the base is the whole path: its
// variables are expanded, and "a//./b\c" is tidied to "a/b/c".
TEST_F(ZoneFiles, NamesBuiltFromAKindAndABaseName) {
    struct Case {
        int code;
        const char* base;
        std::string expected;
    } cases[] = {
        {1016, "outil12", zone + "/outil12.mul"},
        {1020, "ignored", zone + "/basepart.bas"},
        {1016, "", zone + "/*.mul"},
        {1016, nullptr, zone + "/*.mul"},
        {107, "a//./b\\c", "a/b/c"},
        {0, "$MVXZONE/x", zone + "/x"},
    };
    for (const auto& c : cases) {
        char buf[256];
        EXPECT_EQ(mvx::zonefilename(buf, c.code, c.base, sizeof buf), 0) << c.code;
        EXPECT_EQ(std::string(buf), c.expected) << c.code;
    }
}

TEST_F(ZoneFiles, NamesThatDoNotFitTheBuffer) {
    // The pattern itself does not fit: the buffer keeps what it held.
    char small[10];
    std::strcpy(small, "kept");
    EXPECT_EQ(mvx::zonefilename(small, 1016, "x", sizeof small), mvx::kTooLong);
    EXPECT_STREQ(small, "kept");

    // Pattern and base name together are longer than the buffer: the base
    // name, cut to the buffer, and nothing written past it.
    char buf[32];
    // The fill makes a write past the end visible. The call is told 20 of the 32 bytes, so 19
    // letters and the closing zero may be written, and byte 20 must still be '#'.
    std::memset(buf, '#', sizeof buf);
    std::string base(40, 'b');
    EXPECT_EQ(mvx::zonefilename(buf, 1016, base.c_str(), 20), mvx::kTooLong);
    EXPECT_EQ(std::string(buf), std::string(19, 'b'));
    EXPECT_EQ(buf[20], '#');

    // Pattern and base name one longer than the buffer: refused, the base
    // name whole in the buffer; shorter: built.
    char fit[40];
    const std::string b16(16, 'c'), b14(14, 'c');
    EXPECT_EQ(mvx::zonefilename(fit, 1012, b16.c_str(), 29), mvx::kTooLong);  // 14 + 16 > 29
    EXPECT_EQ(std::string(fit), b16);
    // The expanded name must fit as well, and the zone's real path could be too long for 29 bytes.
    // With "z" the result is 2 + 14 + 4 = 20 characters, and 14 + 14 = 28 passes the length test.
    env.set("MVXZONE", "z");
    EXPECT_EQ(mvx::zonefilename(fit, 1012, b14.c_str(), 29), 0);
    EXPECT_EQ(std::string(fit), "z/" + b14 + ".par");
}

TEST_F(ZoneFiles, AnUndefinedVariableIsTheExpansionsStatus) {
    char buf[256];
    // The pattern of code 101 uses $MVXDATA, which the fixture does not set, although $MVXZONE is
    // there.
    EXPECT_EQ(mvx::zonefilename(buf, 101, "v", sizeof buf), mvx::kUndefined);
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().front(), "Undefined variable : '$MVXDATA'");
}

// A view whose matrices show where each element goes: A[r][c] = 10r + c,
// B[r][c] = -(10r + c), rows and columns from 1.
std::vector<float> sample_view() {
    std::vector<float> v(mvx::kViewReals);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Stored by rows: A[2][3] = 23 lies at 4 * 1 + 2 = 6, and the same element of B lies
            // 16 further on.
            v[4 * r + c] = static_cast<float>(10 * (r + 1) + (c + 1));
            v[16 + 4 * r + c] = -static_cast<float>(10 * (r + 1) + (c + 1));
        }
    // The values probe the six decimals of the file: 1e-7 is written as 0.000000 and 2/3 as
    // 0.666667, so these two do not come back as they were.
    const float pairs[6] = {1.5f, -2.25f, 0.0f, 1e-7f, 123456.125f, 2.0f / 3.0f};
    for (int i = 0; i < 6; ++i) v[32 + i] = pairs[i];
    return v;
}

// The exact text of sample_view. The leading 1 says that A is not the identity. Each matrix line
// holds one column of the array: the first is 11 21 31 41, taken from v[0], v[4], v[8] and v[12].
// A comes first, then B, then the three pairs from v[32] on.
const char* const kSampleViewFile =
    "  1\r\n"
    "  11.000000  21.000000  31.000000  41.000000\r\n"
    "  12.000000  22.000000  32.000000  42.000000\r\n"
    "  13.000000  23.000000  33.000000  43.000000\r\n"
    "  14.000000  24.000000  34.000000  44.000000\r\n"
    "  -11.000000  -21.000000  -31.000000  -41.000000\r\n"
    "  -12.000000  -22.000000  -32.000000  -42.000000\r\n"
    "  -13.000000  -23.000000  -33.000000  -43.000000\r\n"
    "  -14.000000  -24.000000  -34.000000  -44.000000\r\n"
    "  1.500000  -2.250000\r\n"
    "  0.000000  0.000000\r\n"
    "  123456.125000  0.666667\r\n";

TEST_F(ZoneFiles, ViewFileWrittenByteExactAndReadBack) {
    std::string path = zone + "/v.trn";
    std::vector<float> v = sample_view();
    ASSERT_EQ(mvx::writeview(path.c_str(), v.data()), 0);
    EXPECT_EQ(read_file(path), kSampleViewFile);
    // The written file is the sole entry, so no temporary file remains after a success.
    EXPECT_EQ(mvx::testing::list_names(zone), std::vector<std::string>{"v.trn"});

    // Filled with a value that the file does not hold, so a real that readview left out would
    // show.
    std::vector<float> back(mvx::kViewReals, 99.0f);
    ASSERT_EQ(mvx::readview(path.c_str(), back.data()), 0);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(back[i], v[i]) << i;
    EXPECT_EQ(back[37], 0.666667f);
    EXPECT_EQ(back[35], 0.0f);

    // An identity A gives the flag 0; LF line ends read as well.
    std::vector<float> id(mvx::kViewReals, 0.0f);
    // Steps of 5 hit 0, 5, 10 and 15, the diagonal of the first matrix. B stays zero.
    for (int i = 0; i < 16; i += 5) id[i] = 1.0f;
    ASSERT_EQ(mvx::writeview(path.c_str(), id.data()), 0);
    EXPECT_EQ(read_file(path).substr(0, 5), "  0\r\n");
    std::string lf = kSampleViewFile;
    for (size_t p; (p = lf.find('\r')) != std::string::npos;) lf.erase(p, 1);
    write_file(path, lf);
    ASSERT_EQ(mvx::readview(path.c_str(), back.data()), 0);
    // Index 13 is row 4, column 2, so 42 shows that the transposed layout is undone when reading.
    EXPECT_EQ(back[4 * 3 + 1], 42.0f);
}

TEST_F(ZoneFiles, ViewFilesThatDoNotRead) {
    std::string path = zone + "/v.trn";
    std::vector<float> back(mvx::kViewReals, 99.0f);
    EXPECT_EQ(mvx::readview(path.c_str(), back.data()), mvx::kBadFileName);

    // Line 11 with one number: the reals before it stay.
    std::string text = kSampleViewFile;
    size_t line11 = text.find("  0.000000  0.000000");
    // Replaces both numbers of the line, 20 characters in all, with a single one.
    text.replace(line11, 20, "  7.5");
    write_file(path, text);
    EXPECT_EQ(mvx::readview(path.c_str(), back.data()), mvx::kReadError);
    EXPECT_EQ(back[33], -2.25f);
    // Reals are stored as they are read, so a failed reading leaves the caller's array partly
    // changed. The missing second number is not taken from the next line either: 99 stays.
    EXPECT_EQ(back[34], 7.5f);
    EXPECT_EQ(back[35], 99.0f);

    // A file that ends early.
    write_file(path, text.substr(0, text.find("  1.500000")));
    EXPECT_EQ(mvx::readview(path.c_str(), back.data()), mvx::kReadError);
}

TEST_F(ZoneFiles, AxisSystemFileHasTheMatricesOnly) {
    std::string path = zone + "/a.ref";
    std::vector<float> v = sample_view();
    ASSERT_EQ(mvx::writeaxissystem(path.c_str(), v.data()), 0);
    std::string expected = kSampleViewFile;
    // Cuts the sample text before its first pair, which leaves the flag line and the eight matrix
    // lines.
    expected.resize(expected.find("  1.500000"));
    EXPECT_EQ(read_file(path), expected);
    std::vector<float> back(mvx::kAxisSystemReals, 0.0f);
    ASSERT_EQ(mvx::readaxissystem(path.c_str(), back.data()), 0);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(back[i], v[i]) << i;
    // Drops the last line of B, so the reader runs out of numbers in the second matrix.
    write_file(path, expected.substr(0, expected.rfind("  -14")));
    EXPECT_EQ(mvx::readaxissystem(path.c_str(), back.data()), mvx::kReadError);
}

TEST_F(ZoneFiles, AViewThatCannotBeWrittenLeavesNothingBehind) {
    std::vector<float> v = sample_view();
    // The directory "missing" does not exist, so the file cannot be created there.
    EXPECT_EQ(mvx::writeview((zone + "/missing/v.trn").c_str(), v.data()), mvx::kWriteError);
    // The target is a directory: the rename fails, the old entry stays and
    // the temporary file is gone.
    mvx::plat::make_directory(zone + "/d.trn");
    EXPECT_EQ(mvx::writeview((zone + "/d.trn").c_str(), v.data()), mvx::kWriteError);
    EXPECT_EQ(mvx::testing::list_names(zone), (std::vector<std::string>{"d.trn"}));
    EXPECT_TRUE(mvx::plat::is_directory(zone + "/d.trn"));
}

TEST_F(ZoneFiles, LoadAndSaveByBaseName) {
    std::vector<float> v = sample_view();
    // Without $MVXDATA the name does not expand: nothing is written.
    EXPECT_EQ(mvx::saveview("v1", v.data()), mvx::kUndefined);
    EXPECT_EQ(mvx::testing::list_names(zone), std::vector<std::string>{});

    env.set("MVXDATA", "data");
    mvx::plat::make_directory(zone + "/data");
    ASSERT_EQ(mvx::saveview("v1", v.data()), 0);
    EXPECT_EQ(read_file(zone + "/data/v1.trn"), kSampleViewFile);
    std::vector<float> back(mvx::kViewReals, 0.0f);
    ASSERT_EQ(mvx::loadview("v1", back.data()), 0);
    EXPECT_EQ(back[4 * 2 + 3], 34.0f);
    EXPECT_EQ(mvx::loadview("v2", back.data()), mvx::kBadFileName);
    // A base name too long for the 128-character name.
    EXPECT_EQ(mvx::loadview(std::string(130, 'n').c_str(), back.data()), mvx::kTooLong);

    // Axis systems lie in $MVXDATA itself.
    env.set("MVXDATA", zone + "/data");
    ASSERT_EQ(mvx::saveaxissystem("s", v.data()), 0);
    EXPECT_TRUE(mvx::testing::file_exists(zone + "/data/s.ref"));
    ASSERT_EQ(mvx::loadaxissystem("s", back.data()), 0);
    EXPECT_EQ(back[16], -11.0f);
}

}  // namespace
