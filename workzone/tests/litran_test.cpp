/*
 * Checks the geometry that carries boxes, points and row vectors from one frame to another. Frames
 * live in numbered slots, and the pair of matrices loaded from transfrm.dat stays in force between
 * calls, so a frame has to be set before a box goes through it and a rewritten file has to be
 * loaded again. The box tests compare results with a plain corner-by-corner calculation. The
 * rotation tests go from the 3x3 matrices and the axis words to the file, which is written, loaded
 * and applied.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/fortran.hpp"
#include "support/fixedtext.hpp"
#include "support/geometry.hpp"
#include "workzone/defmat.hpp"
#include "workzone/litran.hpp"
#include "workzone/reperes.hpp"
#include "wzfixture.hpp"

namespace {

using mvx::testing::read_file;
using mvx::testing::write_file;

constexpr double kPi = 3.14159265358979323846;

class BoxTransforms : public mvx::testing::WorkZoneFixture {
protected:
    void SetUp() override {
        WorkZoneFixture::SetUp();
        ASSERT_EQ(mvx::setrepere(3, "CAD"), 0);
    }
    // Frame 4 := the rotation by the angles (radians) about x, y and z.
    static void rotated_frame(double a, double b, double c) {
        // Room for two 4x4 matrices one after the other: the rotation in the first 16 elements and
        // its inverse in the next 16. The slot is set from both together.
        float m[32];
        mvx::identmatrix(m);
        mvx::rotmatrix(m, a, b, c);
        mvx::invmatrix(m, m + 16);
        // A failed ASSERT leaves only this helper; the calling test goes on with frame 4 as it
        // was.
        ASSERT_EQ(mvx::setreperematrices(4, m), 0);
    }
    // The box of the first `n` corners of `box` taken out of frame 4, in
    // the order of the box transform.
    static std::vector<float> corner_box(const float* box, int n) {
        // Indexes into a box stored as xmin, xmax, ymin, ymax, zmin, zmax. The first four rows are
        // the corners at zmin and the last four those at zmax, so n = 5 means the whole bottom and
        // one top corner. For the box 0, 10, 0, 20, 0, 5 the fifth row gives (0, 0, 5).
        const int idx[8][3] = {{0, 2, 4}, {1, 2, 4}, {1, 3, 4}, {0, 3, 4}, {0, 2, 5}, {1, 2, 5}, {1, 3, 5}, {0, 3, 5}};
        // Each pair starts inside out, so the first corner replaces both its ends.
        std::vector<float> out = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
        for (int c = 0; c < n; ++c) {
            float p[3] = {box[idx[c][0]], box[idx[c][1]], box[idx[c][2]]};
            // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a
            // value.
            EXPECT_EQ(mvx::reppoint(4, p), 0);
            for (int k = 0; k < 3; ++k) {
                out[2 * k] = std::min(out[2 * k], p[k]);
                out[2 * k + 1] = std::max(out[2 * k + 1], p[k]);
            }
        }
        return out;
    }
};

TEST_F(BoxTransforms, IdentityFrameGivesTheBoxItself) {
    const float box[6] = {-1, 2, -3, 4, -5, 6};
    float out[6];
    mvx::transform_box(box, out, 1);
    EXPECT_EQ(std::vector<float>(out, out + 6), std::vector<float>(box, box + 6));
    // A frame that is not defined leaves every corner as it is.
    mvx::transform_box(box, out, 7);
    EXPECT_EQ(std::vector<float>(out, out + 6), std::vector<float>(box, box + 6));
}

TEST_F(BoxTransforms, TiltedFrameUsesEightCorners) {
    // A turn about x mixes y and z, so one extreme needs y = 20 and z = 5 together: 20 sin 30 + 5
    // cos 30 = 14.3 in z, or 20 cos 30 + 5 sin 30 = 19.8 in y, depending on the sense of the turn.
    // The first five corners have z = 5 only where y = 0 and fall short of it.
    rotated_frame(30 * kPi / 180, 0, 0);
    const float box[6] = {0, 10, 0, 20, 0, 5};
    float out[6];
    mvx::transform_box(box, out, 4);
    std::vector<float> eight = corner_box(box, 8);
    EXPECT_EQ(std::vector<float>(out, out + 6), eight);
    EXPECT_NE(corner_box(box, 5), eight);  // five corners would miss part of it
}

TEST_F(BoxTransforms, FrameTurnedAboutZUsesFiveCorners) {
    // A turn about z leaves z apart from x and y. The four bottom corners already give the extent
    // in x and y and the lowest z, and the fifth adds the highest z.
    rotated_frame(0, 0, 40 * kPi / 180);
    const float box[6] = {0, 10, 0, 20, 0, 5};
    float out[6];
    mvx::transform_box(box, out, 4);
    EXPECT_EQ(std::vector<float>(out, out + 6), corner_box(box, 5));
    EXPECT_EQ(corner_box(box, 5), corner_box(box, 8));
}

TEST_F(BoxTransforms, GrowBoxAndPointsBetweenFrames) {
    // An empty box has its limits inside out, so the first point becomes both the minimum and the
    // maximum on each axis. The second point then only stretches it: x = -1 lowers a minimum, y =
    // 5 raises a maximum and z = 3 changes nothing.
    float box[6] = {999999, -999999, 999999, -999999, 999999, -999999};
    mvx::grow_box(1, 2, 3, box);
    EXPECT_EQ(std::vector<float>(box, box + 6), (std::vector<float>{1, 1, 2, 2, 3, 3}));
    mvx::grow_box(-1, 5, 3, box);
    EXPECT_EQ(std::vector<float>(box, box + 6), (std::vector<float>{-1, 1, 2, 5, 3, 3}));

    rotated_frame(0, 0, kPi / 2);
    float x, y, z;
    // The frame is turned a quarter about z, so its x axis points along y outside. The next call
    // goes the other way and must return the starting point.
    mvx::from_frame_slot(1, 0, 0, x, y, z, 4);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 1, 1e-6);
    mvx::to_frame_slot(x, y, z, x, y, z, 4);  // the output may be the input
    EXPECT_NEAR(x, 1, 1e-6);
    EXPECT_NEAR(y, 0, 1e-6);
    // Slot 6 has not been given a frame in this test, and the point comes back unchanged.
    mvx::to_frame_slot(1, 2, 3, x, y, z, 6);
    EXPECT_EQ(std::vector<float>({x, y, z}), (std::vector<float>{1, 2, 3}));
}

class TransformPair : public mvx::testing::WorkZoneFixture {
protected:
    std::string file() const { return zone + "/transfrm.dat"; }
    static std::vector<float> first(float x, float y, float z) {
        float o[3];
        mvx::apply_transfrm1(x, y, z, o[0], o[1], o[2]);
        return {o[0], o[1], o[2]};
    }
    static std::vector<float> second(float x, float y, float z) {
        float o[3];
        mvx::apply_transfrm2(x, y, z, o[0], o[1], o[2]);
        return {o[0], o[1], o[2]};
    }
};

TEST_F(TransformPair, LoadedPairAppliesToRowVectors) {
    // Before any load both transforms are the identity, and loading without a file keeps them so.
    EXPECT_EQ(first(1, 2, 3), (std::vector<float>{1, 2, 3}));
    mvx::load_transfrm();  // no file
    EXPECT_EQ(second(1, 2, 3), (std::vector<float>{1, 2, 3}));

    // Row i is the image of axis i.
    write_file(file(), " 1\r\n 0 1 0\r\n 0 0 1\r\n 1 0 0\r\n 0 0 1\r\n 1 0 0\r\n 0 1 0\r\n");
    mvx::load_transfrm();
    EXPECT_FALSE(mvx::fio::is_connected(33));
    // The rows are summed with the coordinates as weights: 1 x (0, 1, 0) + 2 x (0, 0, 1) + 3 x (1,
    // 0, 0) = (3, 1, 2).
    EXPECT_EQ(first(1, 2, 3), (std::vector<float>{3, 1, 2}));
    EXPECT_EQ(second(3, 1, 2), (std::vector<float>{1, 2, 3}));
    mvx::reset_transfrm();
    EXPECT_EQ(first(1, 2, 3), (std::vector<float>{1, 2, 3}));

    struct Case {
        const char* text;
    } inactive[] = {
        {" 0\r\n 0 1 0\r\n 0 0 1\r\n 1 0 0\r\n 0 0 1\r\n 1 0 0\r\n 0 1 0\r\n"},
        {" 1\r\n 0 1 0\r\n 0 x 1\r\n"},      // a value that does not read
        {" 1\r\n 0 1 0\r\n 0 0 1\r\n"},      // the file ends early
        {"one\r\n"},
    };
    for (const auto& c : inactive) {
        // A good pair is loaded first in each round. Without it, a load that fails and leaves the
        // old pair in place could not be told from one that goes back to the identity.
        write_file(file(), " 1\r\n 0 1 0\r\n 0 0 1\r\n 1 0 0\r\n 0 0 1\r\n 1 0 0\r\n 0 1 0\r\n");
        mvx::load_transfrm();
        write_file(file(), c.text);
        mvx::load_transfrm();
        EXPECT_EQ(first(1, 2, 3), (std::vector<float>{1, 2, 3})) << c.text;
        EXPECT_FALSE(mvx::fio::is_connected(33)) << c.text;
    }
}

class Rotations : public mvx::testing::WorkZoneFixture {};

TEST_F(Rotations, QuarterTurnGivesExactZeros) {
    // The nearest float to a quarter turn is not exact, and its plain cosine is about 4e-8 in
    // size. The comparisons below are exact, so such residues have to come out as zero.
    const float a = static_cast<float>(kPi / 2);
    float m[9];
    mvx::rotation_matrix(a, 0.0f, 0.0f, m);
    EXPECT_EQ(m[4], 0.0f);  // (2,2)
    EXPECT_EQ(m[8], 0.0f);  // (3,3)
    EXPECT_EQ(m[7], 1.0f);  // (2,3)
    EXPECT_EQ(m[5], -1.0f); // (3,2)
    mvx::rotation_matrix(0.0f, 0.0f, a, m);
    EXPECT_EQ(m[0], 0.0f);
    EXPECT_EQ(m[3], 1.0f);  // (1,2)
    EXPECT_EQ(m[1], -1.0f); // (2,1)
    mvx::rotation_matrix(0.0f, a, 0.0f, m);
    EXPECT_EQ(m[0], 0.0f);
    EXPECT_EQ(m[6], -1.0f); // (1,3)
    EXPECT_EQ(m[2], 1.0f);  // (3,1)
    // The same elements as the 4x4 rotations.
    float r[16];
    mvx::identmatrix(r);
    mvx::rotmatrix(r, 0.3, -0.7, 1.1);
    mvx::rotation_matrix(0.3f, -0.7f, 1.1f, m);
    // The 3x3 matrix is stored by columns and the 4x4 one by rows: row 0, column 1 is m[3] in the
    // first and r[1] in the second.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i + 3 * j], r[4 * i + j], 1e-6) << i << j;
}

TEST_F(Rotations, InverseTimesRotationIsTheIdentity) {
    float a = 0.3f, b = -1.2f, c = 2.5f;
    float m[9], inv[9];
    mvx::rotation_matrix(a, b, c, m);
    // The angles are passed by reference and come back negated, so a caller who still needs them
    // must use them first, as the line above does.
    mvx::inverse_rotation_matrix(a, b, c, inv);
    EXPECT_EQ(a, -0.3f);
    EXPECT_EQ(b, 1.2f);
    EXPECT_EQ(c, -2.5f);
    // The product replaces the first argument, which is why inv is compared with the identity
    // afterwards.
    mvx::matmul3(inv, m);
    float id[9];
    mvx::matident3(id);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(inv[k], id[k], 1e-6) << k;
}

TEST_F(Rotations, AxisWords) {
    struct Case {
        const char* word;
        float a, b, c;
        const char* upper;
    } cases[] = {
        {"x-  ", 0, 90, 0, "X-  "}, {"-Y", -90, 0, 0, "-Y"}, {"Z-", 180, 0, 0, "Z-"}, {"+z", 0, 0, 0, "+Z"},
        {"Y   ", 90, 0, 0, "Y   "}, {"X+", 0, -90, 0, "X+"}, {"-x", 0, 90, 0, "-X"},
    };
    // The sign may stand before or after the letter, and a letter alone counts as positive: "Y"
    // gives 90 where "-Y" gives -90. The word is put in capitals in place with its padding kept.
    // The angles start at 1 to show that each one is set, zeros included.
    for (const auto& c : cases) {
        std::string w = c.word;
        float a = 1, b = 1, cc = 1;
        mvx::convrt(mvx::ftext(w), a, b, cc);
        EXPECT_EQ(std::vector<float>({a, b, cc}), std::vector<float>({c.a, c.b, c.c})) << c.word;
        EXPECT_EQ(w, c.upper);
    }
    std::string q = "q   ";
    float a = 1, b = 1, c = 1;
    ::testing::internal::CaptureStdout();
    mvx::convrt(mvx::ftext(q), a, b, c);
    // The message goes through the program's own console output, which has to be flushed before
    // the captured text is read.
    mvx::plat::console_flush();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "convrt: str pas connue \"Q\"\n");
    EXPECT_EQ(std::vector<float>({a, b, c}), std::vector<float>({0, 0, 0}));
}

TEST_F(Rotations, TransformFileWrittenAndReadBack) {
    std::string path = zone + "/transfrm.dat";
    std::string word = "z-";
    mvx::write_transform_file(mvx::ftext(word), 0.0f, 0.0f, 0.0f, mvx::ctext(path));
    EXPECT_EQ(word, "Z-");
    // The word decides the angles although zeros are passed: "Z-" is 180 degrees about x, which
    // turns y and z round. A half turn is its own inverse, so the same matrix appears twice.
    const std::string half_turn =
        " 1\r\n"
        " 1.000000 0.000000E+00 0.000000E+00\r\n"
        " 0.000000E+00 -1.000000 0.000000E+00\r\n"
        " 0.000000E+00 0.000000E+00 -1.000000\r\n"
        " 1.000000 0.000000E+00 0.000000E+00\r\n"
        " 0.000000E+00 -1.000000 0.000000E+00\r\n"
        " 0.000000E+00 0.000000E+00 -1.000000\r\n";
    EXPECT_EQ(read_file(path), half_turn);
    mvx::load_transfrm();
    float o[3];
    mvx::apply_transfrm1(1, 2, 3, o[0], o[1], o[2]);
    EXPECT_EQ(std::vector<float>(o, o + 3), (std::vector<float>{1, -2, -3}));

    // Angles of a blank word, in degrees.
    std::string blank = "  ";
    mvx::write_transform_file(mvx::ftext(blank), 0.0f, 0.0f, 90.0f, mvx::ctext(path));
    mvx::load_transfrm();
    mvx::apply_transfrm1(1, 0, 0, o[0], o[1], o[2]);
    EXPECT_NEAR(o[1], 1, 1e-6);
    // Input and output are the same variables here, so the three coordinates must be taken before
    // any result is stored.
    mvx::apply_transfrm2(o[0], o[1], o[2], o[0], o[1], o[2]);
    EXPECT_NEAR(o[0], 1, 1e-6);
    EXPECT_NEAR(o[1], 0, 1e-6);

    // With no turn at all only the flag 0 is written, without matrices, and a load of such a file
    // gives the identity.
    mvx::write_transform_file(mvx::ftext(blank), 0.0f, 0.0f, 0.0f, mvx::ctext(path));
    EXPECT_EQ(read_file(path), " 0\r\n");
    EXPECT_EQ(mvx::testing::list_names(zone), std::vector<std::string>{"transfrm.dat"});
    EXPECT_EQ(errors(), std::vector<std::string>{});
    EXPECT_FALSE(mvx::fio::is_connected(99));

    // A file that cannot be written: reported, nothing left behind.
    mvx::write_transform_file(mvx::ftext(blank), 1.0f, 0.0f, 0.0f, mvx::ctext(zone + "/no/t.dat"));
    EXPECT_EQ(errors(), std::vector<std::string>{"cannot write " + zone + "/no/t.dat"});
    // A directory under the target's name makes the write fail at a path whose folder does exist.
    // The listing below then shows that no partial file stays beside it.
    mvx::plat::make_directory(zone + "/d.dat");
    mvx::write_transform_file(mvx::ftext(blank), 1.0f, 0.0f, 0.0f, mvx::ctext(zone + "/d.dat"));
    EXPECT_EQ(errors().back(), "cannot write " + zone + "/d.dat");
    EXPECT_EQ(mvx::testing::list_names(zone), (std::vector<std::string>{"d.dat", "transfrm.dat"}));
}

}  // namespace
