/*
 * Exercises the process-wide table of coordinate frames numbered 1 to 8. A definition, from a
 * name, a file, a scale or given matrices, sets a frame and its inverse, and the table composes
 * them with frame 3, the computation frame, so that points go from a frame into frame 3 or back.
 * Nothing is transformed until frame 3 is loaded, and redefining it recomposes the loaded frames.
 * Frame 2 comes from transfo.dat, so a test writes that file before the definition that loads it.
 * The last tests go through the file search and the forms that return a status in iret.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/fixedtext.hpp"
#include "support/status.hpp"
#include "workzone/repenv.hpp"
#include "workzone/reperef.hpp"
#include "workzone/reperes.hpp"
#include "wzfixture.hpp"

namespace {

using mvx::testing::write_file;

// A frame file of a translation by (tx, ty, tz): each line is one column
// of the in-memory matrix, so the translation is the fourth number of the
// first three lines.
std::string translation_file(float tx, float ty, float tz) {
    auto num = [](float v) { return std::to_string(v); };
    // A title line, then the matrix and its inverse, four lines each. For (10, 20, 30) the matrix
    // starts with "1 0 0 10.000000" and the inverse with "1 0 0 -10.000000".
    return "1\r\n"
           "1 0 0 " + num(tx) + "\r\n0 1 0 " + num(ty) + "\r\n0 0 1 " + num(tz) + "\r\n0 0 0 1\r\n" +
           "1 0 0 " + num(-tx) + "\r\n0 1 0 " + num(-ty) + "\r\n0 0 1 " + num(-tz) + "\r\n0 0 0 1\r\n";
}

class Frames : public mvx::testing::WorkZoneFixture {
protected:
    mvx::Repere& frame(int k) { return mvx::repere_table().frame[k - 1]; }
    std::string machine_file() const { return zone + "/transfo.dat"; }

    static void expect_point(const float* p, float x, float y, float z) {
        EXPECT_FLOAT_EQ(p[0], x);
        EXPECT_FLOAT_EQ(p[1], y);
        EXPECT_FLOAT_EQ(p[2], z);
    }
    // The comparison is exact, which suits matrices that are copied, zeroed or scaled by powers of
    // two; a rounded product could fail it. Elements 0, 5, 10 and 15 are the diagonal.
    static bool is_diagonal(const float* m, float a, float b, float c, float d) {
        for (int i = 0; i < 16; ++i) {
            float want = i == 0 ? a : i == 5 ? b : i == 10 ? c : i == 15 ? d : 0.0f;
            if (m[i] != want) return false;
        }
        return true;
    }
};

TEST_F(Frames, TableAtProcessStart) {
    using namespace mvx;
    EXPECT_EQ(frame(1).name, "CAD");
    EXPECT_EQ(frame(1).flags, kRepereDefined | kRepereLoaded | kRepereIdentity);
    EXPECT_EQ(frame(2).name, "MACHINE");
    // MACHINE is known but not loaded yet: its matrices wait for transfo.dat, which is looked for
    // when a frame is defined.
    EXPECT_EQ(frame(2).flags, kRepereDefined | kRepereIdentity);
    EXPECT_EQ(frame(3).name, "CALCUL");
    EXPECT_EQ(frame(3).flags, kRepereDefined);
    EXPECT_TRUE(is_diagonal(frame(3).m2, 1, 1, 1, 1));
    EXPECT_TRUE(is_diagonal(frame(1).c1, 0, 0, 0, 0));
    for (int k = 4; k <= 8; ++k) {
        EXPECT_EQ(frame(k).flags, 0u);
        EXPECT_TRUE(is_diagonal(frame(k).m1, 0, 0, 0, 0));
    }
}

TEST_F(Frames, NoTransformBeforeTheComputationFrameIsLoaded) {
    float p[3] = {1, 2, 3};
    float m[16] = {};
    EXPECT_EQ(mvx::reppoint(1, p), -1);
    // A known frame that cannot be composed yet still gives an identity matrix along with -1,
    // while the out-of-range number 9 leaves the caller's array alone.
    EXPECT_EQ(mvx::getrepere(1, m), -1);
    EXPECT_TRUE(is_diagonal(m, 1, 1, 1, 1));
    float untouched[16] = {7};
    EXPECT_EQ(mvx::getrepere(9, untouched), -1);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(mvx::setrepere(0, "CAD"), -1);
    EXPECT_EQ(mvx::setrepere(9, "CAD"), -1);

    ASSERT_EQ(mvx::setrepere(3, "CAD"), 0);
    EXPECT_EQ(mvx::reppoint(1, p), 0);
    expect_point(p, 1, 2, 3);
    EXPECT_EQ(mvx::getrepere(1, m), 0);
    EXPECT_TRUE(is_diagonal(m, 1, 1, 1, 1));
    // No transfo.dat: the machine frame is the identity.
    EXPECT_EQ(frame(2).flags, mvx::kRepereDefined | mvx::kRepereLoaded | mvx::kRepereIdentity |
                                  mvx::kRepereCompositeIdentity);
    EXPECT_EQ(mvx::reppoint(4, p), -1);
}

TEST_F(Frames, MachineFrameReadFromTheWorkZone) {
    write_file(machine_file(), translation_file(10, 20, 30));
    ASSERT_EQ(mvx::setrepere(3, "CAD"), 0);
    EXPECT_TRUE(frame(2).flags & mvx::kRepereLoaded);
    float p[3] = {1, 2, 3};
    ASSERT_EQ(mvx::reppoint(2, p), 0);
    expect_point(p, 11, 22, 33);
    ASSERT_EQ(mvx::repinvpoint(2, p), 0);
    expect_point(p, 1, 2, 3);
    float v[3] = {1, 2, 3};
    ASSERT_EQ(mvx::repvector(2, v), 0);  // no translation for vectors
    expect_point(v, 1, 2, 3);

    // The computation frame itself set to the machine frame: the machine
    // frame's composite becomes the identity, the part frame's the inverse.
    ASSERT_EQ(mvx::setrepere(3, "MACHINE"), 0);
    EXPECT_TRUE(frame(2).flags & mvx::kRepereCompositeIdentity);
    float q[3] = {11, 22, 33};
    ASSERT_EQ(mvx::reppoint(1, q), 0);
    expect_point(q, 1, 2, 3);
    EXPECT_EQ(errors(), std::vector<std::string>{});
}

TEST_F(Frames, ThreeColumnFrameFileHasNoTranslation) {
    // A quarter turn about z: (1, 0, 0) goes to (0, 1, 0).
    std::string path = zone + "/quarter.mul";
    write_file(path, "title\n0 -1 0\n1 0 0\n0 0 1\n0 1 0\n-1 0 0\n0 0 1\n");
    ASSERT_EQ(mvx::setrepere(3, "CAD"), 0);
    ASSERT_EQ(mvx::setrepere(4, path.c_str()), 0);
    EXPECT_EQ(frame(4).name, path);
    // The second number of the first matrix line lands in element 4 and the first number of the
    // second line in element 1. A file without a fourth column gets 0 for the translation and 1
    // for the last element.
    const float* m1 = frame(4).m1;
    EXPECT_EQ(m1[1], 1.0f);
    EXPECT_EQ(m1[4], -1.0f);
    EXPECT_EQ(m1[12], 0.0f);
    EXPECT_EQ(m1[15], 1.0f);
    float p[3] = {1, 0, 5};
    ASSERT_EQ(mvx::reppoint(4, p), 0);
    expect_point(p, 0, 1, 5);
    EXPECT_EQ(errors(), std::vector<std::string>{});
}

TEST_F(Frames, FrameFilesThatDoNotRead) {
    ASSERT_EQ(mvx::setrepere(3, "CAD"), 0);
    // Missing: -1, no message, nothing changed.
    EXPECT_EQ(mvx::setrepere(4, (zone + "/none.mul").c_str()), -1);
    EXPECT_EQ(frame(4).flags, 0u);
    EXPECT_EQ(errors(), std::vector<std::string>{});

    // In neither form: the message, and the frame not loaded.
    std::string bad = zone + "/bad.mul";
    // The bad word stands third on its line, so it breaks the three-column form as well as the
    // four-column one.
    write_file(bad, "1\n1 0 0 0\n0 1 zero 0\n");
    write_file(zone + "/ok.mul", translation_file(1, 1, 1));
    // A good frame is loaded first, to show that a failed read takes the loaded flag away instead
    // of keeping the old matrices in use.
    ASSERT_EQ(mvx::setrepere(4, (zone + "/ok.mul").c_str()), 0);
    EXPECT_EQ(mvx::setrepere(4, bad.c_str()), -1);
    EXPECT_EQ(errors(), std::vector<std::string>{"read error " + bad});
    EXPECT_EQ(frame(4).flags & mvx::kRepereLoaded, 0u);
    EXPECT_TRUE(frame(4).flags & mvx::kRepereDefined);
    float p[3] = {1, 2, 3};
    EXPECT_EQ(mvx::reppoint(4, p), -1);

    // A name that exists but cannot be opened as a file.
    mvx::plat::make_directory(zone + "/dir.mul");
    EXPECT_EQ(mvx::setrepere(5, (zone + "/dir.mul").c_str()), -1);
    EXPECT_EQ(errors().back(), "cannot open " + zone + "/dir.mul");
    EXPECT_EQ(frame(5).flags, 0u);
}

TEST_F(Frames, LongLinesAndNumbersWithoutLocale) {
    std::string path = zone + "/long.mul";
    std::string pad(300, ' ');
    // The title of 200 characters, the 300 blanks between two numbers and the text after a fourth
    // number must all be passed over; "+2.5e1" and "-25." read as 25 and -25.
    write_file(path, std::string(200, 't') + "\r\n" + "1" + pad + "0 0 +2.5e1 trailing text\r\n0 1 0 0\r\n" +
                         "0 0 1 0\r\n0 0 0 1\r\n1 0 0 -25.\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n");
    ASSERT_EQ(mvx::setrepere(3, "CAD"), 0);
    ASSERT_EQ(mvx::setrepere(4, path.c_str()), 0);
    EXPECT_EQ(frame(4).m1[12], 25.0f);
    EXPECT_EQ(frame(4).m2[12], -25.0f);
}

TEST_F(Frames, MarksAreLeftAsTheyAre) {
    write_file(machine_file(), translation_file(10, 0, 0));
    ASSERT_EQ(mvx::setrepere(3, "CAD"), 0);
    // For a single point the limit itself is no mark: 90000 is moved to 90010, while 90000.01f,
    // the next float above it, is left.
    float p[3] = {90000, 0, 0};
    ASSERT_EQ(mvx::reppoint(2, p), 0);
    EXPECT_EQ(p[0], 90010);
    float q[3] = {90000.01f, 0, 0};
    ASSERT_EQ(mvx::reppoint(2, q), 0);
    EXPECT_EQ(q[0], 90000.01f);

    // In an array 90000 itself is already a mark, unlike in the single-point call. The third
    // triple shows that the loop goes on after marks.
    float a[9] = {90000, 0, 0, 90000.01f, 0, 0, 1, 2, 3};
    ASSERT_EQ(mvx::reppoints(2, 3, a), 0);
    EXPECT_EQ(a[0], 90000);
    EXPECT_EQ(a[3], 90000.01f);
    EXPECT_EQ(a[6], 11);
    EXPECT_EQ(mvx::reppoints(2, 0, a), 0);
    EXPECT_EQ(mvx::reppoints(2, -5, a), 0);
    EXPECT_EQ(a[6], 11);
}

TEST_F(Frames, ArraysOfMoreThan65535Triples) {
    write_file(machine_file(), translation_file(1, 0, 0));
    ASSERT_EQ(mvx::setrepere(3, "CAD"), 0);
    // 70000 is more than 16 bits hold: a count kept in them would wrap to 4464, and triple 65535
    // and the last one would stay at 0.
    const int32_t n = 70000;
    std::vector<float> pts(3 * n, 0.0f);
    ASSERT_EQ(mvx::reppoints(2, n, pts.data()), 0);
    EXPECT_EQ(pts[0], 1.0f);
    EXPECT_EQ(pts[3 * 65535], 1.0f);
    EXPECT_EQ(pts[3 * (n - 1)], 1.0f);
    std::vector<float> out(3 * n, 5.0f);
    int32_t iret = 7;
    mvx::reperef_points_inverse_f(2, n, pts.data(), out.data(), iret);
    EXPECT_EQ(iret, 0);
    EXPECT_EQ(out[3 * (n - 1)], 0.0f);
    EXPECT_EQ(out[3 * (n - 1) + 1], 0.0f);
}

TEST_F(Frames, ScaledDefinitions) {
    ASSERT_EQ(mvx::setrepere(3, "CAD"), 0);
    ASSERT_EQ(mvx::setreperescale(5, 2.0, "CAD"), 0);
    // A scale of 2 multiplies in the inverse direction and divides in the forward one, so (2, 4,
    // 6) goes to (1, 2, 3).
    EXPECT_TRUE(is_diagonal(frame(5).m2, 2, 2, 2, 1));
    EXPECT_TRUE(is_diagonal(frame(5).m1, 0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(frame(5).flags & mvx::kRepereIdentity, 0u);
    float p[3] = {2, 4, 6};
    ASSERT_EQ(mvx::reppoint(5, p), 0);
    expect_point(p, 1, 2, 3);
    ASSERT_EQ(mvx::repinvpoint(5, p), 0);
    expect_point(p, 2, 4, 6);

    // A scale of 0 or one that is not finite changes nothing.
    for (double x : {0.0, std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, 1e-300}) {
        EXPECT_EQ(mvx::setreperescale(6, x, "CAD"), -1) << x;
        EXPECT_EQ(frame(6).flags, 0u) << x;
    }
}

TEST_F(Frames, ComputationFrameRecomposesEveryLoadedFrame) {
    ASSERT_EQ(mvx::setrepere(3, "CAD"), 0);
    write_file(zone + "/t.mul", translation_file(5, 0, 0));
    ASSERT_EQ(mvx::setrepere(4, (zone + "/t.mul").c_str()), 0);
    float p[3] = {0, 0, 0};
    ASSERT_EQ(mvx::reppoint(4, p), 0);
    expect_point(p, 5, 0, 0);
    // Frame 3 becomes the same frame: frame 4's composite is the identity
    // and frame 1's takes part coordinates into it.
    ASSERT_EQ(mvx::setrepere(3, (zone + "/t.mul").c_str()), 0);
    EXPECT_TRUE(frame(4).flags & mvx::kRepereCompositeIdentity);
    float q[3] = {5, 0, 0};
    ASSERT_EQ(mvx::reppoint(1, q), 0);
    expect_point(q, 0, 0, 0);

    // Matrices given directly.
    float m[32];
    // The caller gives both halves, the matrix and then its inverse from element 16 on; element 13
    // is the y translation.
    mvx::identmatrix(m);
    mvx::identmatrix(m + 16);
    m[13] = 7;
    m[16 + 13] = -7;
    ASSERT_EQ(mvx::setreperematrices(6, m), 0);
    EXPECT_EQ(frame(6).flags & (mvx::kRepereDefined | mvx::kRepereLoaded | mvx::kRepereIdentity),
              mvx::kRepereDefined | mvx::kRepereLoaded);
    // Frame 6 adds 7 to y, giving (5, 7, 0) in the base, and frame 3 lies 5 along x, so the result
    // is (0, 7, 0). The inverse below holds the opposite, 5 and -7.
    float r[3] = {5, 0, 0};
    ASSERT_EQ(mvx::reppoint(6, r), 0);
    expect_point(r, 0, 7, 0);
    float c2[16];
    ASSERT_EQ(mvx::getrepereinv(6, c2), 0);
    EXPECT_EQ(c2[12], 5);
    EXPECT_EQ(c2[13], -7);
}

TEST_F(Frames, MachineFrameTriedAgainUntilItLoads) {
    write_file(machine_file(), "1\nnot a frame\n");
    ASSERT_EQ(mvx::setrepere(3, "CAD"), 0);  // the machine frame's status is not looked at
    EXPECT_EQ(errors(), std::vector<std::string>{"read error " + machine_file()});
    float p[3] = {0, 0, 0};
    EXPECT_EQ(mvx::reppoint(2, p), -1);
    EXPECT_EQ(mvx::setrepere(4, "MACHINE"), -1);

    // Once the file is gone, the next definition makes it the identity,
    // composed with the frame 3 loaded before.
    mvx::plat::remove_file(machine_file());
    // Defining frame 4, which does not use the machine frame, is enough to have frame 2 tried
    // again.
    ASSERT_EQ(mvx::setrepere(4, "CAD"), 0);
    float q[3] = {1, 2, 3};
    ASSERT_EQ(mvx::reppoint(2, q), 0);
    expect_point(q, 1, 2, 3);
    EXPECT_EQ(frame(2).name, "MACHINE");
}

TEST_F(Frames, MachineFrameNameIsExpandedWhole) {
    // With the zone's path in front, the file name passes 150 characters. If it were cut, the file
    // would not be found, frame 2 would become the identity and z would stay 0 instead of 4.
    std::string deep = zone + "/" + std::string(150, 'z');
    mvx::plat::make_directory(deep);
    write_file(deep + "/transfo.dat", translation_file(0, 0, 4));
    env.set("MVXZONE", deep);
    ASSERT_EQ(mvx::setrepere(3, "CAD"), 0);
    float p[3] = {0, 0, 0};
    ASSERT_EQ(mvx::reppoint(2, p), 0);
    expect_point(p, 0, 0, 4);
}

TEST_F(Frames, AMachineFrameNameThatDoesNotExpandIsNeverUsed) {
    // A zone that refers to itself does not expand; an identity machine
    // frame would silently stand for the zone's real one.
    env.set("MVXZONE", "$MVXZONE/x");
    EXPECT_EQ(mvx::setrepere(4, "MACHINE"), -1);
    EXPECT_EQ(frame(4).flags, 0u);
    ASSERT_EQ(mvx::setrepere(3, "CAD"), 0);
    EXPECT_EQ(frame(2).flags & mvx::kRepereLoaded, 0u);
    float p[3] = {0, 0, 0};
    EXPECT_EQ(mvx::reppoint(2, p), -1);

    env.set("MVXZONE", zone);
    write_file(machine_file(), translation_file(3, 0, 0));
    ASSERT_EQ(mvx::setrepere(4, "CAD"), 0);
    ASSERT_EQ(mvx::reppoint(2, p), 0);
    expect_point(p, 3, 0, 0);
}

TEST_F(Frames, DefinitionsThroughTheFileSearch) {
    ASSERT_EQ(mvx::repenv_define(3, "CAD"), 0);
    // The search turns CAO into CAD before the table sees it; reperef_define_f keeps the name as
    // given, as frame 6 in the next test shows.
    ASSERT_EQ(mvx::repenv_define(4, "CAO"), 0);
    EXPECT_EQ(frame(4).name, "CAD");
    ASSERT_EQ(mvx::repenv_define(5, "MACHINE"), 0);
    EXPECT_EQ(frame(5).name, "MACHINE");

    write_file(zone + "/outil3.mul", translation_file(0, 2, 0));
    ASSERT_EQ(mvx::repenv_define_scaled(6, 2.0, "$MVXZONE/outil3.mul"), 0);
    EXPECT_EQ(frame(6).name, zone + "/outil3.mul");
    // Forward halves first and then translates, so the origin goes to y = 2; backward takes 2 off
    // and then doubles, giving -4.
    float p[3] = {0, 0, 0};
    ASSERT_EQ(mvx::reppoint(6, p), 0);
    expect_point(p, 0, 2, 0);
    float q[3] = {0, 0, 0};
    ASSERT_EQ(mvx::repinvpoint(6, q), 0);
    expect_point(q, 0, -4, 0);

    // A name that does not resolve gives the search's status.
    EXPECT_EQ(mvx::repenv_define(7, "$MVXZONE/none.mul"), mvx::kBadFileName);
    EXPECT_EQ(frame(7).flags, 0u);
    EXPECT_EQ(mvx::repenv_define(9, "CAD"), -1);
}

TEST_F(Frames, NumericalFormSelectsTheFrame) {
    // With k = 1 the call does not write iret at all, so the 55 survives.
    int32_t iret = 55;
    int32_t k = 1;
    mvx::reperef_define_f(k, mvx::ctext("CAD"), iret);
    EXPECT_EQ(iret, 55);

    k = 3;
    mvx::reperef_define_f(k, mvx::fchar<20>("CAD"), iret);  // trailing blanks go
    EXPECT_EQ(iret, 0);
    ASSERT_EQ(mvx::setrepere(4, "CAD"), 0);
    ASSERT_EQ(mvx::setrepere(5, "CAD"), 0);
    // A k of 0 asks for the first free frame, and its number comes back in k. With 1 to 5 in use
    // that is 6; the tab and carriage return after the name are dropped.
    k = 0;
    mvx::reperef_define_f(k, mvx::ctext("CAO\t\r"), iret);
    EXPECT_EQ(k, 6);
    EXPECT_EQ(iret, 0);
    EXPECT_EQ(frame(6).name, "CAO");
    for (int expected : {7, 8}) {
        k = 0;
        mvx::repenv_define_f(k, mvx::ctext("CAO"), iret);
        EXPECT_EQ(k, expected);
        EXPECT_EQ(frame(expected).name, "CAD");
    }
    // All eight frames are in use now, so k comes back as 9 with a status of -1.
    k = 0;
    iret = 0;
    mvx::reperef_define_scaled_f(k, 2.0f, mvx::ctext("CAD"), iret);
    EXPECT_EQ(k, 9);
    EXPECT_EQ(iret, -1);
    k = 0;
    iret = 0;
    mvx::repenv_define_scaled_f(k, 2.0f, mvx::ctext("CAD"), iret);
    EXPECT_EQ(k, 9);
    EXPECT_EQ(iret, -1);
    k = 12;
    mvx::reperef_define_f(k, mvx::ctext("CAD"), iret);
    EXPECT_EQ(iret, -1);

    k = 4;
    mvx::reperef_define_scaled_f(k, 4.0f, mvx::ctext("CAD"), iret);
    EXPECT_EQ(iret, 0);
    const float p[3] = {4, 8, 12};
    float q[3];
    mvx::reperef_point_f(4, p, q, iret);
    EXPECT_EQ(iret, 0);
    expect_point(q, 1, 2, 3);
    // Input and output are the same array here, so the call has to work in place.
    mvx::reperef_vector_inverse_f(4, q, q, iret);
    expect_point(q, 4, 8, 12);
    float m[16];
    mvx::reperef_get_inverse_f(4, m, iret);
    EXPECT_TRUE(is_diagonal(m, 4, 4, 4, 1));
    mvx::reperef_get_matrix_f(2, m, iret);
    EXPECT_EQ(iret, 0);
    mvx::reperef_point_f(9, p, q, iret);
    EXPECT_EQ(iret, -1);
    expect_point(q, 4, 8, 12);  // copied, then left
}

}  // namespace
