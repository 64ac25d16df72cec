/*
 * Writes small direct-access files through typed record calls, checks their bytes, and reads the
 * values back through the same module. A file is opened with mode 2 to write it and with mode 1 to
 * read an existing one; records are numbered from 1. The open call sets the unit number that the
 * later calls take, and a status comes back through the last argument, 0 for success.
 */
#include "curvetrack/fordir.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/fbunit.hpp"
#include "support/trterror.hpp"
#include "testutil/testutil.hpp"

namespace ct = mvx::ct;
using mvx::testing::hex;
using mvx::testing::read_file;
using mvx::testing::TempDir;

namespace {

class FordirTest : public ::testing::Test {
protected:
    void SetUp() override {
        mvx::reset_fbfile();
        mvx::reset_trterror();
    }
    // Some tests end with a unit still open, so the unit table is cleared again here. This happens
    // before the directory member is destroyed.
    void TearDown() override { mvx::reset_fbfile(); }
    TempDir dir;
};

std::string zeros(size_t n) { return hex(std::string(n, '\0')); }

TEST_F(FordirTest, ThreeRealsByteForByte) {
    std::string name = dir / "recx.res";
    // The status starts at 99 so that a 0 must have been stored by the call.
    int32_t u = 0, st = 99;
    ct::ouvrir_3r(u, mvx::ctext(name), 2, st);
    ASSERT_EQ(st, 0);
    ASSERT_GT(u, 0);
    const float v[3] = {1.0f, 2.0f, 3.0f};
    ct::ecrire_3r(u, 1, v, st);
    EXPECT_EQ(st, 0);
    ct::ecrire_3r_xyz(u, 2, -1.0f, 0.5f, 0.0f, st);
    EXPECT_EQ(st, 0);
    ct::fermer_direct(u, st);
    EXPECT_EQ(st, 0);
    std::string bytes = read_file(name);
    // A 160-byte header, 6 bytes of layout text, a 128-byte user block and two records of 12
    // bytes: 318 in all.
    ASSERT_EQ(bytes.size(), 160u + 6u + 128u + 24u);
    EXPECT_EQ(bytes.substr(160, 6), std::string("003R \0", 6));
    EXPECT_EQ(hex(bytes.substr(166, 128)), zeros(128));
    // Reals are stored low byte first: 1.0 is 3F800000 and appears as 00 00 80 3F. The second
    // record follows without any framing.
    EXPECT_EQ(hex(bytes.substr(294)),
              "00 00 80 3F 00 00 00 40 00 00 40 40 00 00 80 BF 00 00 00 3F 00 00 00 00");

    ct::ouvrir_3r(u, mvx::ctext(name), 1, st);
    ASSERT_EQ(st, 0);
    float x = 0, y = 0, z = 0;
    // Record 2 is read before record 1, so access does not depend on order. Reading record 3, past
    // the end, gives -23.
    ct::lire_3r_xyz(u, 2, x, y, z, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(y, 0.5f);
    float w[3] = {};
    ct::lire_3r(u, 1, w, st);
    EXPECT_EQ(w[2], 3.0f);
    ct::lire_3r(u, 3, w, st);
    EXPECT_EQ(st, -23);
    // The layout is checked when an existing file is opened.
    int32_t u2 = 0;
    // The file holds three reals per record, so opening it as five integers is refused with -33.
    ct::ouvrir_5i(u2, mvx::ctext(name), 1, st);
    EXPECT_EQ(st, -33);
    // The module leaves the run's identification alone.
    EXPECT_TRUE(mvx::mvxsccs().text().blank());
}

TEST_F(FordirTest, FiveIntegersByteForByte) {
    std::string name = dir / "basex.res";
    int32_t u = 0, st = 99;
    ct::ouvrir_5i(u, mvx::ctext(name), 2, st);
    ASSERT_EQ(st, 0);
    // The values -1 and 258 show sign and byte order: FF FF FF FF, and 02 01 00 00 because 258 is
    // 0x0102.
    ct::ecrire_5i(u, 1, 1, 2, 3, -1, 258, st);
    EXPECT_EQ(st, 0);
    ct::fermer_direct(u, st);
    std::string bytes = read_file(name);
    ASSERT_EQ(bytes.size(), 160u + 6u + 128u + 20u);
    EXPECT_EQ(bytes.substr(160, 6), std::string("005I \0", 6));
    EXPECT_EQ(hex(bytes.substr(294)), "01 00 00 00 02 00 00 00 03 00 00 00 FF FF FF FF 02 01 00 00");

    ct::ouvrir_5i(u, mvx::ctext(name), 1, st);
    int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
    ct::lire_5i(u, 1, a, b, c, d, e, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(e, 258);
    EXPECT_EQ(d, -1);
    ct::lire_5i(u, 2, a, b, c, d, e, st);
    EXPECT_EQ(st, -23);
}

TEST_F(FordirTest, OtherLayouts) {
    // The count is padded with a blank to two places here, whereas the file carries three digits
    // with leading zeros, as in 007R.
    EXPECT_EQ(ct::layout_nr(7), " 7R ");
    EXPECT_EQ(ct::layout_nr(12), "12R ");
    int32_t u = 0, st = 99;
    std::string name = dir / "n.res";
    ct::ouvrir_nr(7, u, mvx::ctext(name), 2, st);
    ASSERT_EQ(st, 0);
    const float v[7] = {1, 2, 3, 4, 5, 6, 7};
    ct::ecrire_nr(7, u, 1, v, st);
    ct::fermer_direct(u, st);
    std::string bytes = read_file(name);
    EXPECT_EQ(bytes.substr(160, 6), std::string("007R \0", 6));
    EXPECT_EQ(bytes.size(), 160u + 6u + 128u + 28u);

    name = dir / "m.res";
    ct::ouvrir_2i7r(u, mvx::ctext(name), 2, st);
    ASSERT_EQ(st, 0);
    ct::ecrire_2i7r(u, 1, 4, 5, 1, 2, 3, 4, 5, 6, 7.5f, st);
    ct::fermer_direct(u, st);
    // A mixed layout has one five-character part for each type and a single closing null, 11 bytes
    // instead of 6.
    EXPECT_EQ(read_file(name).substr(160, 11), std::string("002I 007R \0", 11));
    ct::ouvrir_2i7r(u, mvx::ctext(name), 1, st);
    int32_t i1 = 0, i2 = 0;
    float r[7] = {};
    ct::lire_2i7r(u, 1, i1, i2, r[0], r[1], r[2], r[3], r[4], r[5], r[6], st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(i2, 5);
    EXPECT_EQ(r[6], 7.5f);
    ct::fermer_direct(u, st);

    // The open calls share one signature and fit in a table; the read and write calls differ in
    // their number of arguments and need the switches.
    struct Small {
        void (*open)(int32_t&, mvx::ctext, int32_t, int32_t&);
        int32_t count;
    };
    const Small smalls[] = {{ct::ouvrir_1i, 1}, {ct::ouvrir_2i, 2}, {ct::ouvrir_3i, 3}, {ct::ouvrir_4i, 4}};
    for (const Small& s : smalls) {
        name = dir / ("i" + std::to_string(s.count));
        s.open(u, mvx::ctext(name), 2, st);
        ASSERT_EQ(st, 0);
        switch (s.count) {
        case 1: ct::ecrire_1i(u, 1, 11, st); break;
        case 2: ct::ecrire_2i(u, 1, 11, 12, st); break;
        case 3: ct::ecrire_3i(u, 1, 11, 12, 13, st); break;
        default: ct::ecrire_4i(u, 1, 11, 12, 13, 14, st); break;
        }
        ct::fermer_direct(u, st);
        s.open(u, mvx::ctext(name), 1, st);
        int32_t g[4] = {};
        switch (s.count) {
        case 1: ct::lire_1i(u, 1, g[0], st); break;
        case 2: ct::lire_2i(u, 1, g[0], g[1], st); break;
        case 3: ct::lire_3i(u, 1, g[0], g[1], g[2], st); break;
        default: ct::lire_4i(u, 1, g[0], g[1], g[2], g[3], st); break;
        }
        EXPECT_EQ(st, 0);
        // The last field is checked, since it shows a wrong record width first: three integers
        // must end in 13.
        EXPECT_EQ(g[s.count - 1], 10 + s.count);
        ct::fermer_direct(u, st);
    }

    ct::ouvrir_1r(u, mvx::ctext(dir / "r1"), 2, st);
    ct::ecrire_1r(u, 1, 2.5f, st);
    ct::fermer_direct(u, st);
    ct::ouvrir_1r(u, mvx::ctext(dir / "r1"), 1, st);
    float one = 0;
    ct::lire_1r(u, 1, one, st);
    EXPECT_EQ(one, 2.5f);
    float seven[7] = {};
    // This reads the seven-real file written at the start of the test, after several other files
    // have used the same unit variable.
    ct::ouvrir_nr(7, u, mvx::ctext(dir / "n.res"), 1, st);
    ct::lire_nr(7, u, 1, seven, st);
    EXPECT_EQ(seven[6], 7.0f);
    ct::ouvrir_1r(u, mvx::ctext(dir / "missing"), 1, st);
    // Mode 1 does not create a file: a missing one gives -21.
    EXPECT_EQ(st, -21);
    EXPECT_FALSE(ct::fordir_version().empty());
}

}  // namespace
