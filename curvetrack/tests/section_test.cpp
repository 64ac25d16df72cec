/*
 * Checks how point sections are written to and read from framed binary files, along with small
 * routines on point arrays, file names and command words. Most tests build a file byte by byte or
 * let the writers make it, open it on one fixed unit, pass the header record and call a reader
 * until its end flag is set. A record with a very large x separates two sections. The tests fix
 * what a reader returns at separators, at a proper end, on damage and when its array is full. A
 * unit stays connected until it is closed or reset, so loops over several files reset the units on
 * each pass.
 */
#include "curvetrack/section.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cmdline.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/trterror.hpp"
#include "testutil/testutil.hpp"
#include "ctfixture.hpp"

namespace ct = mvx::ct;
namespace fio = mvx::fio;
using mvx::testing::file_exists;
using mvx::testing::hex;
using mvx::testing::read_file;
using mvx::testing::run_in_child;
using mvx::testing::TempDir;
using mvx::testing::write_file;

namespace {

constexpr int32_t kUnit = 12;

using mvx::ct::testing::framed;
using mvx::ct::testing::point_record;
using mvx::ct::testing::real;

const std::string& kHeader = mvx::ct::testing::header_record();
std::string sep() { return mvx::ct::testing::separator(); }
// The result is the byte 4B, the header record, the given records and the closing byte 82. The
// first record passed in therefore starts at offset 11: one framing byte plus ten header bytes.
std::string file_of(const std::string& records) { return framed(records); }

// Units are reset both before and after a test, so one that stops early at a failed ASSERT does
// not leave kUnit connected for the next.
class SectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        fio::reset_fortran_units();
        mvx::reset_trterror();
    }
    void TearDown() override { fio::reset_fortran_units(); }

    // Opens a file for reading and passes its header.
    void open_past_header(const std::string& name) {
        // A start value of 99 makes a status that was never set fail the check.
        int32_t st = 99;
        ct::ouvrir_binaire(kUnit, mvx::ctext(name), 1, st);
        ASSERT_EQ(st, 0);
        int32_t h1 = 0, h2 = 0;
        // The header must be consumed first: it is an 8-byte record, and the section reader
        // expects points of 12 bytes.
        ASSERT_EQ(fio::read_unformatted(kUnit, h1, h2), fio::kOk);
    }

    struct Got {
        ct::SectionRead r;
        std::vector<float> xs;
        // Kept for each read, so that a test can tell on which call the flag rose.
        int32_t end;
    };
    // Every read until the end flag, each with the x of its points.
    std::vector<Got> read_all(const std::string& name) {
        open_past_header(name);
        std::vector<Got> got;
        std::array<ct::Point, 8> p{};
        int32_t end = 0;
        // The guard bounds a reader that never raises the flag: after 20 reads the size check of
        // the caller fails instead of the test hanging.
        for (int guard = 0; end == 0 && guard < 20; ++guard) {
            // If the reader left n at -1, the loop below would collect no points.
            int32_t n = -1;
            ct::SectionRead r = ct::lire_section(kUnit, p, n, end);
            Got g{r, {}, end};
            for (int32_t i = 0; i < n; ++i) g.xs.push_back(p[i].x);
            got.push_back(g);
        }
        return got;
    }

    TempDir dir;
};

TEST_F(SectionTest, WrittenFileIsByteExactAndReadsBack) {
    std::string name = dir / "s.sav";
    int32_t st = 99;
    ct::ouvrir_binaire(kUnit, mvx::ctext(name), 2, st);
    ASSERT_EQ(st, 0);
    const ct::Point pts[] = {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}};
    // The section writers add no header of their own, so the test writes the two zero integers
    // first.
    ASSERT_EQ(fio::write_unformatted(kUnit, int32_t(0), int32_t(0)), fio::kOk);
    ASSERT_EQ(ct::ecrire_section_sep(kUnit, pts, 1, 2), 0);
    fio::close(kUnit);
    EXPECT_EQ(hex(read_file(name)),
              hex(file_of(point_record(1, 2, 3) + point_record(4, 5, 6) + sep())));
    // The 25 bytes are the framing byte 4B, the header (08, eight zero bytes, 08) and the first
    // point (0C, three little-endian reals, 0C): 1 + 10 + 14. Each length byte stands on both
    // sides of its record.
    EXPECT_EQ(hex(read_file(name).substr(0, 25)),
              "4B 08 00 00 00 00 00 00 00 00 08 0C 00 00 80 3F 00 00 00 40 00 00 40 40 0C");

    // The separator closes the first section without raising the flag. Only the next read, which
    // finds no points, reports the end.
    auto got = read_all(name);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].r, ct::SectionRead::section);
    EXPECT_EQ(got[0].xs, (std::vector<float>{1, 4}));
    EXPECT_EQ(got[0].end, 0);
    EXPECT_EQ(got[1].r, ct::SectionRead::end);
    EXPECT_TRUE(got[1].xs.empty());
    EXPECT_EQ(got[1].end, 1);
    EXPECT_EQ(mvx::mvxsccs().str(), "@(#)section\t1.8  11/18/98 MOLVEX");
}

TEST_F(SectionTest, SeparatorCases) {
    struct Case {
        const char* what;
        std::string records;
        std::vector<std::vector<float>> sections;  // the points of each read
        ct::SectionRead last;
    };
    // Separators never yield an empty section between two full ones: leading and repeated ones are
    // skipped. When points run up to the end of the file with no separator, that same read returns
    // them together with the end result, so a caller must use the points before it acts on the
    // flag. After a last separator, one more read comes back empty.
    const Case cases[] = {
        {"leading separators", sep() + sep() + point_record(1, 0, 0) + sep(), {{1}, {}}, ct::SectionRead::end},
        {"two in a row", point_record(1, 0, 0) + sep() + sep() + point_record(2, 0, 0) + point_record(3, 0, 0) + sep(),
         {{1}, {2, 3}, {}}, ct::SectionRead::end},
        {"no last separator", point_record(1, 0, 0) + sep() + point_record(2, 0, 0), {{1}, {2}},
         ct::SectionRead::end},
        {"ends after separators", point_record(1, 0, 0) + sep() + sep() + sep(), {{1}, {}}, ct::SectionRead::end},
        {"any x above 99998", point_record(1, 0, 0) + point_record(99998.5f, 0, 7) + point_record(2, 0, 0),
         {{1}, {2}}, ct::SectionRead::end},
        {"empty file", "", {{}}, ct::SectionRead::end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = dir / "c.sav";
        write_file(name, file_of(c.records));
        auto got = read_all(name);
        ASSERT_EQ(got.size(), c.sections.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].xs, c.sections[i]) << i;
        EXPECT_EQ(got.back().r, c.last);
        EXPECT_EQ(got.back().end, 1);
        // The next case opens another file on the same unit.
        fio::reset_fortran_units();
    }
}

TEST_F(SectionTest, DamagedFilesReadAsErrorsNotEnds) {
    std::string good = file_of(point_record(1, 0, 0) + sep());
    std::string unequal = good;
    // Offset 24 is 11 for the start of the point record, 1 for its opening length byte and 12 for
    // its data.
    unequal[10 + 1 + 13] = 0x0B;  // the closing length byte of the first point
    // Keeps the opening length byte and six of the twelve data bytes of the first point.
    std::string cut = good.substr(0, 11 + 7);
    // The framing and both length bytes agree here, but the record holds one real where a point
    // needs three.
    std::string bad_length = "\x4B" + kHeader + std::string("\x04", 1) + real(1) + std::string("\x04\x82", 2);
    for (const std::string& bytes : {unequal, cut, bad_length}) {
        std::string name = dir / "d.sav";
        write_file(name, bytes);
        open_past_header(name);
        std::array<ct::Point, 4> p{};
        int32_t n = -1, end = 0;
        EXPECT_EQ(ct::lire_section(kUnit, p, n, end), ct::SectionRead::error) << hex(bytes);
        // An error raises the end flag too, so a loop on the flag alone stops; only the result
        // tells damage from a proper end.
        EXPECT_EQ(end, 1);
        EXPECT_EQ(n, 0);
        fio::reset_fortran_units();
    }
    // A file that does not begin with the framing byte.
    std::string name = dir / "e.sav";
    // Opening still succeeds with a wrong first byte. The failure appears at the first read, as a
    // positive code.
    write_file(name, "\x4C" + good.substr(1));
    int32_t st = 99;
    ct::ouvrir_binaire(kUnit, mvx::ctext(name), 1, st);
    ASSERT_EQ(st, 0);
    int32_t h1 = 0, h2 = 0;
    EXPECT_GT(fio::read_unformatted(kUnit, h1, h2), 0);
}

// A file that ends at a record boundary without its end byte was never
// closed by its writer: its last read is an error, whole sections before
// it read as they stand.
TEST_F(SectionTest, AFileWithoutItsEndByteReadsAsAnError) {
    struct Case {
        const char* what;
        std::string records;
        std::vector<std::vector<float>> sections;  // the points of each read
    };
    const Case cases[] = {
        {"after a separator", point_record(1, 0, 0) + sep(), {{1}, {}}},
        {"inside a section", point_record(1, 0, 0) + sep() + point_record(2, 0, 0), {{1}, {2}}},
        {"after the header", "", {{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = dir / "u.sav";
        std::string bytes = file_of(c.records);
        // What remains ends exactly after a whole record, so only the absent end byte can give the
        // file away.
        bytes.pop_back();  // the end byte
        write_file(name, bytes);
        auto got = read_all(name);
        // The points gathered before the error are still delivered: in the second case the last
        // read returns the point 2 along with the error.
        ASSERT_EQ(got.size(), c.sections.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].xs, c.sections[i]) << i;
        EXPECT_EQ(got.back().r, ct::SectionRead::error);
        EXPECT_EQ(got.back().end, 1);
        fio::reset_fortran_units();
    }
}

TEST_F(SectionTest, EndFlagIsNeverCleared) {
    std::string name = dir / "s.sav";
    write_file(name, file_of(point_record(1, 0, 0) + sep()));
    open_past_header(name);
    std::array<ct::Point, 4> p{};
    // The flag goes in as 1 and stays 1 although a section was read, so a caller that reuses the
    // variable must set it to 0 before a new file.
    int32_t n = 0, end = 1;
    EXPECT_EQ(ct::lire_section(kUnit, p, n, end), ct::SectionRead::section);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(end, 1);
}

TEST_F(SectionTest, ArrayTooSmallIsRefused) {
    std::string name = dir / "s.sav";
    write_file(name, file_of(point_record(1, 0, 0) + point_record(2, 0, 0) + point_record(3, 0, 0) + sep()));
    open_past_header(name);
    std::array<ct::Point, 2> p{};
    int32_t n = 0, end = 0;
    // The third point does not fit in two places. The two that do are kept, and the end flag stays
    // 0 because the file is not finished.
    EXPECT_EQ(ct::lire_section(kUnit, p, n, end), ct::SectionRead::full);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(end, 0);

    std::array<ct::Point, 3> src{};
    std::array<ct::Point, 2> dst{};
    int32_t m = 1;
    // Here m is the next free position, counted from 1. Three points from position 1 need places 1
    // to 3 and dst has two, so the copy is refused and m stays as it was.
    EXPECT_FALSE(ct::copier_section(src, 1, 3, dst, m));
    EXPECT_EQ(m, 1);
    // Position 4 lies beyond the three source points.
    EXPECT_FALSE(ct::copier_section(src, 1, 4, src, m));
    // Positions count from 1, so a range that starts at 0 is outside the array.
    EXPECT_EQ(ct::ecrire_section(kUnit, src, 0, 2), ct::kOutsideArray);
}

TEST_F(SectionTest, FilteringReadersAttributeAndRunningIndex) {
    std::string name = dir / "f.sav";
    write_file(name, file_of(point_record(1, 0, 0) + point_record(1.005f, 0, 0) + point_record(2, 0, 0) +
                             point_record(99999, 99999, 7.9f) + point_record(5, 0, 0) +
                             point_record(6, 0, -3.5f)));
    open_past_header(name);
    std::array<ct::Point, 8> p{};
    int32_t n = 0, end = 0, attr = 0;
    EXPECT_EQ(ct::lire_section_attr(kUnit, p, n, end, attr), ct::SectionRead::section);
    EXPECT_EQ(n, 2);  // 1.005 lies within 0.01 of 1
    EXPECT_EQ(p[1].x, 2.0f);
    // The attribute is the z of the separator that closed the section, 7.9 cut to 7.
    EXPECT_EQ(attr, 7);
    EXPECT_EQ(ct::lire_section_attr(kUnit, p, n, end, attr), ct::SectionRead::end);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(attr, -3);  // the last record read, truncated toward zero

    // The whole-file reader takes a name rather than a unit, so the file is released first.
    fio::close(kUnit);
    std::vector<ct::Point> all(8);
    std::array<int32_t, 4> s{};
    int32_t m = 0;
    EXPECT_EQ(ct::lire_fichier_sections(mvx::ctext(name), all, s, m), 0);
    EXPECT_EQ(m, 2);
    // The index holds the start of each section and, after the last, the next free position: two
    // sections of two points give 1, 3 and 5. It needs one entry more than there are sections,
    // which is why two entries are refused below.
    EXPECT_EQ((std::array<int32_t, 3>{s[0], s[1], s[2]}), (std::array<int32_t, 3>{1, 3, 5}));
    EXPECT_EQ(all[2].x, 5.0f);
    std::array<int32_t, 2> small_s{};
    EXPECT_EQ(ct::lire_fichier_sections(mvx::ctext(name), all, small_s, m), ct::kOutsideArray);
    EXPECT_EQ(ct::lire_fichier_sections(mvx::ctext(dir / "none.sav"), all, s, m), -21);
}

TEST_F(SectionTest, TextReader) {
    std::string name = dir / "t.txt";
    // Fields may be parted by blanks or commas and lines may end in CR LF. The repeated first
    // point is dropped, and the line with 99999 separates the sections.
    write_file(name, "1 2 3\r\n1 2 3\r\n4,5,6\r\n99999 0 0\r\n7 8 9\r\n");
    fio::OpenSpec spec;
    spec.file = name;
    spec.status = fio::Status::Old;
    ASSERT_EQ(fio::open(kUnit, spec), fio::kOk);
    std::array<ct::Point, 4> p{};
    int32_t n = 0, end = 0;
    EXPECT_EQ(ct::lire_section_texte(kUnit, p, n, end), ct::SectionRead::section);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(p[1].z, 6.0f);
    // The last section has no separator after it, so its point arrives with the end result.
    EXPECT_EQ(ct::lire_section_texte(kUnit, p, n, end), ct::SectionRead::end);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(end, 1);
}

TEST_F(SectionTest, WritingBackwardsAndDirect) {
    std::string name = dir / "b.sav";
    int32_t st = 99;
    ct::ouvrir_binaire(kUnit, mvx::ctext(name), 2, st);
    std::vector<ct::Point> p;
    for (int i = 1; i <= 6; ++i) p.push_back({float(i), 0, 0});
    // A first position above the last writes the points in falling order, here 5, 4, 3, 2, and
    // adds no separator.
    ASSERT_EQ(ct::ecrire_section(kUnit, p, 5, 2), 0);
    fio::close(kUnit);
    EXPECT_EQ(read_file(name), "\x4B" + point_record(5, 0, 0) + point_record(4, 0, 0) + point_record(3, 0, 0) +
                                   point_record(2, 0, 0) + "\x82");

    fio::OpenSpec spec;
    spec.file = dir / "d.dat";
    spec.status = fio::Status::New;
    spec.access = fio::Access::Direct;
    spec.recl = 12;
    ASSERT_EQ(fio::open(kUnit, spec), fio::kOk);
    // The record number to write next. Two points go to records 2 and 3, and q comes back as 4,
    // ready for another call.
    int32_t q = 2;
    ASSERT_EQ(ct::ecrire_section_direct(kUnit, p, 1, 2, q), 0);
    EXPECT_EQ(q, 4);
    fio::close(kUnit);
    std::string bytes = read_file(dir / "d.dat");
    // Three records of 12 bytes: record 1 was never written but still takes its place, so the
    // points start at offsets 12 and 24.
    ASSERT_EQ(bytes.size(), 36u);
    EXPECT_EQ(bytes.substr(12, 4), real(1));
    EXPECT_EQ(bytes.substr(24, 4), real(2));
}

TEST_F(SectionTest, AFailedWriteIsReported) {
    std::string name = dir / "w.sav";
    int32_t st = 99;
    ct::ouvrir_binaire(kUnit, mvx::ctext(name), 2, st);
    ASSERT_EQ(st, 0);
    const ct::Point pts[] = {{1, 2, 3}, {4, 5, 6}};
    mvx::plat::inject_file_fault(mvx::plat::FileOp::Write, 1, 28);
    // An EXPECT, so that a failure here still reaches the line that clears the fault, which would
    // otherwise stay set for later file operations.
    EXPECT_NE(ct::ecrire_section_sep(kUnit, pts, 1, 2), 0);
    mvx::plat::clear_file_faults();
}

TEST_F(SectionTest, OpenWithoutExpansion) {
    int32_t st = 0;
    ct::ouvrir_binaire(kUnit, mvx::ctext(dir / "missing.sav"), 1, st);
    // A failed open must also leave the unit unconnected, or a later open on it would meet an old
    // connection.
    EXPECT_EQ(st, -21);
    EXPECT_FALSE(fio::is_connected(kUnit));
    // A name with a '$' is a name like any other.
    std::string odd = dir / "$X.sav";
    ct::ouvrir_binaire(kUnit, mvx::ctext(odd), 2, st);
    EXPECT_EQ(st, 0);
    fio::close(kUnit);
    EXPECT_TRUE(file_exists(odd));
}

TEST_F(SectionTest, Helpers) {
    int32_t s = 0;
    ct::sens_parcours(5, 2, s);
    EXPECT_EQ(s, -1);
    // Equal positions count as forward, so a range of one point has a usable step of 1.
    ct::sens_parcours(2, 2, s);
    EXPECT_EQ(s, 1);
    int32_t key = 0;
    for (int32_t g : {1, 2, 3, 4}) {
        ct::type_groupe(g, key);
        // Groups 1 and 2 give key 1, groups 3 and 4 give key 2.
        EXPECT_EQ(key, g <= 2 ? 1 : 2);
    }

    // The directory comes padded with blanks to 200 characters; the padding must not reach the
    // name. A blank extension adds nothing, while the blanks that follow a real extension are
    // kept.
    std::string dirname(200, ' ');
    dirname.replace(0, 6, "C:\\tmp");
    EXPECT_EQ(ct::nom_fichier_courbe(dirname, "c", 0, " "), "C:\\tmp/c0");
    EXPECT_EQ(ct::nom_fichier_courbe(dirname, "c", 0, ".res"), "C:\\tmp/c0.res");
    EXPECT_EQ(ct::nom_fichier_courbe("/t", "car", 12, ".res  "), "/t/car12.res  ");

    std::vector<ct::Point> src{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    std::vector<ct::Point> dst(5);
    // The copy starts at position 2 and runs backwards through the source, filling positions 2 to
    // 4 and leaving m at 5.
    int32_t m = 2;
    ASSERT_TRUE(ct::copier_section(src, 3, 1, dst, m));
    EXPECT_EQ(m, 5);
    EXPECT_EQ((std::vector<float>{dst[1].x, dst[2].x, dst[3].x}), (std::vector<float>{3, 2, 1}));

    // The second point lies about 0.0054 from the first, under the limit of 0.01, and is dropped;
    // the third, 0.02 away, stays.
    std::vector<ct::Point> d{{0, 0, 0}, {0.004f, 0.003f, 0.002f}, {0.02f, 0, 0}};
    int32_t n = 3;
    ASSERT_TRUE(ct::dedoubler(d, n));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(d[1].x, 0.02f);

    std::vector<ct::Point> line{{0, 0, 0}, {3, 4, 12}, {3, 4, 0}, {0, 0, 5}};
    float len = 0;
    ASSERT_TRUE(ct::longueur_section(line, 4, len));
    // This length is taken in space: 13 for the step (3, 4, 12), 12 for the drop in z, and the
    // root of 50 for the step (-3, -4, 5).
    EXPECT_FLOAT_EQ(len, 13.0f + 12.0f + 7.0710678f);
    // The cumulated lengths stay inside the range: b - a + 1 entries.
    std::array<float, 3> l{-1, -1, -1};
    ASSERT_TRUE(ct::longueurs_cumulees(line, 2, 4, l));
    EXPECT_EQ(l[0], 0.0f);
    // The cumulated lengths ignore z: the second and third points differ only in z, so nothing is
    // added, and the last step adds 5.
    EXPECT_EQ(l[1], 0.0f);
    EXPECT_FLOAT_EQ(l[2], 5.0f);
    std::array<float, 2> short_l{};
    EXPECT_FALSE(ct::longueurs_cumulees(line, 2, 4, short_l));
    ASSERT_TRUE(ct::longueurs_cumulees(line, 4, 4, short_l));
    std::array<float, 2> dist{};
    ASSERT_TRUE(ct::distances_point(ct::Point{0, 0, 9}, line, 1, 2, dist));
    // Also measured in the plane: (3, 4) from the origin is 5, whatever the two heights are.
    EXPECT_EQ(dist[1], 5.0f);
    float zmin = 0, zmax = 0;
    // The bounds may be given in either order.
    ASSERT_TRUE(ct::plage_z(line, 4, 1, zmin, zmax));
    EXPECT_EQ(zmin, 0.0f);
    EXPECT_EQ(zmax, 12.0f);
    ASSERT_TRUE(ct::fixer_z(line, 2, 7.0f));
    EXPECT_EQ(line[1].z, 7.0f);
    EXPECT_EQ(line[2].z, 0.0f);
    EXPECT_FALSE(ct::fixer_z(line, 5, 7.0f));
}

TEST_F(SectionTest, MoveReplacesTheTargetInOneStep) {
    write_file(dir / "a", "new");
    write_file(dir / "b", "old");
    int32_t st = 99;
    ct::deplacer_fichier(mvx::ctext(dir / "a"), mvx::ctext(dir / "b"), st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(read_file(dir / "b"), "new");
    EXPECT_FALSE(file_exists(dir / "a"));
    // A failed move says so and leaves the target alone.
    ct::deplacer_fichier(mvx::ctext(dir / "a"), mvx::ctext(dir / "b"), st);
    // The source went with the first move, so this one finds nothing to move.
    EXPECT_EQ(st, -21);
    write_file(dir / "c", "c");
    EXPECT_NE(ct::mrmove(mvx::ctext(dir / "c"), mvx::ctext(dir / "nodir/b")), 0);
    EXPECT_EQ(read_file(dir / "b"), "new");
    EXPECT_TRUE(file_exists(dir / "c"));
}

TEST_F(SectionTest, CommandWords) {
    mvx::plat::set_command_words({"3", "25"});
    EXPECT_EQ(ct::iargc(), 2);
    char text[4];
    std::memcpy(text, "abcd", 4);
    ct::getarg(3, text);
    // The third of two words does not exist, and the buffer is left untouched.
    EXPECT_EQ(std::string(text, 4), "abcd");
    ct::getarg(1, text);
    // A short word is padded with blanks to the length of the buffer, a long one is cut to it. No
    // terminating zero is written.
    EXPECT_EQ(std::string(text, 4), "3   ");
    mvx::plat::set_command_words({"12345"});
    ct::getarg(1, text);
    EXPECT_EQ(std::string(text, 4), "1234");
    mvx::plat::set_command_words({});
    EXPECT_EQ(ct::iargc(), 0);
}

}  // namespace
