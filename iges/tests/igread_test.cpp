// The parameter data of the trimmed and long surfaces as their read
// functions give it: no surface file is open, nothing is written.
#include "iges/igconv.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "igfixture.hpp"

using namespace igtest;
using mvx::igpass;
using V = std::vector<int32_t>;

namespace {

class IgRead : public IgesFixture {
protected:
    // One file of the entities; entry 1 a translation by (10, 0, 5).
    void load(const std::vector<Entity>& entities) {
        IgesBuilder b;
        b.entities.push_back({124, "124,1.,0.,0.,10.,0.,1.,0.,0.,0.,0.,1.,5.;"});
        for (const Entity& e : entities) b.entities.push_back(e);
        ASSERT_TRUE(open(b.build()));
    }
};

TEST_F(IgRead, TrimmedSurfacePointersUpToTheFirstZeroInnerBoundary) {
    struct Case {
        const char* params;
        bool ok;
        int32_t surface, outer_kind, inner_count, outer;
        V inner;
        int32_t reports;
    } cases[] = {
        {"144,5,1,2,7,9,11;", true, 5, 1, 2, 7, {9, 11}, 0},
        {"144,5,0,0,0;", true, 5, 0, 0, 0, {}, 0},
        // Every zero is reported; the first ends the inner boundaries.
        {"144,5,1,3,7,9,0,11;", true, 5, 1, 3, 7, {9}, 1},
        {"144,5,1,3,7,0,9,0;", true, 5, 1, 3, 7, {}, 2},
        // The list ends before its count.
        {"144,5,1,3,7,9;", false, 5, 1, 3, 7, {9}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        reset_all();
        load({{144, c.params}});
        mvx::IgTrimmedSurface s;
        EXPECT_EQ(mvx::ig_read_e144(3, s), c.ok);
        EXPECT_EQ(s.surface, c.surface);
        EXPECT_EQ(s.outer_kind, c.outer_kind);
        EXPECT_EQ(s.inner_count, c.inner_count);
        EXPECT_EQ(s.outer, c.outer);
        EXPECT_EQ(s.inner, c.inner);
        EXPECT_EQ(igpass().errors, c.reports);
    }
}

TEST_F(IgRead, BoundedSurfacesBoundariesAndCurvesOnASurface) {
    load({{143, "143,1,7,2,9,11;"},
          {141, "141,1,2,7,2,13,1,2,15,17,19,2,1,21;"},
          {142, "142,1,7,9,11,2;"},
          {143, "143,0,7,3,9;"},
          {141, "141,0,1,7,2,13,1,2,15;"}});
    mvx::IgBoundedSurface bs;
    ASSERT_TRUE(mvx::ig_read_e143(3, bs));
    EXPECT_EQ(bs.type, 1);
    EXPECT_EQ(bs.surface, 7);
    EXPECT_EQ(bs.boundaries, (V{9, 11}));
    // Each piece: its model-space curve, its sense, then its K
    // parameter-space curves.
    mvx::IgBoundary b;
    ASSERT_TRUE(mvx::ig_read_e141(5, b));
    EXPECT_EQ(b.type, 1);
    EXPECT_EQ(b.preference, 2);
    EXPECT_EQ(b.surface, 7);
    EXPECT_EQ(b.model_curves, (V{13, 19}));
    EXPECT_EQ(b.parameter_curves, (V{15, 17, 21}));
    mvx::IgCurveOnSurface c;
    mvx::ig_read_e142(7, c);
    EXPECT_EQ(c.creation, 1);
    EXPECT_EQ(c.surface, 7);
    EXPECT_EQ(c.parameter_curve, 9);
    EXPECT_EQ(c.model_curve, 11);
    EXPECT_EQ(igpass().errors, 0);
    // Lists that end before their counts are reported, once each.
    EXPECT_FALSE(mvx::ig_read_e143(9, bs));
    EXPECT_EQ(igpass().errors, 1);
    EXPECT_FALSE(mvx::ig_read_e141(11, b));
    EXPECT_EQ(igpass().errors, 2);
}

TEST_F(IgRead, RationalSurfacePolesArePlacedAndTheRangeKeptAsRead) {
    // Degrees 1 by 1: four knots each way, four weights, four poles.
    const std::string nurbs = "128,1,1,1,1,0,0,0,0,0,0.,0.,1.,1.,0.,0.,2.,2.,0.5,0.5,1.,1.,"
                              "0.,0.,0.,1.,0.,0.,0.,2.,0.,1.,2.,3.,0.25,0.75,0.,2.;";
    load({Entity(128, nurbs).with_matrix(1), {128, "128,0,1,1,1,0,0,0,0,0;"}});
    mvx::IgNurbsSurface s;
    ASSERT_TRUE(mvx::ig_read_e128(3, s));
    EXPECT_EQ((V{s.k1, s.k2, s.m1, s.m2}), (V{1, 1, 1, 1}));
    EXPECT_EQ(s.uk, (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(s.vk, (std::vector<float>{0, 0, 2, 2}));
    EXPECT_EQ(s.w, (std::vector<float>{0.5f, 0.5f, 1, 1}));
    ASSERT_EQ(s.poles.size(), 4u);
    EXPECT_EQ(s.poles[0], (mvx::IgVec3{10, 0, 5}));
    EXPECT_EQ(s.poles[1], (mvx::IgVec3{11, 0, 5}));
    EXPECT_EQ(s.poles[2], (mvx::IgVec3{10, 2, 5}));
    EXPECT_EQ(s.poles[3], (mvx::IgVec3{11, 2, 8}));
    EXPECT_EQ((std::vector<float>{s.u0, s.u1, s.v0, s.v1}), (std::vector<float>{0.25f, 0.75f, 0, 2}));
    // With e128p1 every weight is 1.
    mvx::igrun().e128p1 = 1;
    ASSERT_TRUE(mvx::ig_read_e128(3, s));
    EXPECT_EQ(s.w, (std::vector<float>{1, 1, 1, 1}));
    // No upper index 0.
    EXPECT_FALSE(mvx::ig_read_e128(5, s));
    EXPECT_EQ(igpass().errors, 1);
}

TEST_F(IgRead, SplineSurfaceCoefficientsAxisByAxisThePointPlacedTheVectorsTurned) {
    // One patch: 16 x, 16 y, 16 z, then the 48 values of the last row
    // that are skipped.
    std::string p = "114,3,0,1,1,0.,1.,0.,2.";
    for (int axis = 0; axis < 3; ++axis)
        for (int k = 1; k <= 16; ++k) p += "," + std::to_string(100 * axis + k) + ".";
    for (int k = 0; k < 48; ++k) p += ",9.";
    p += ";";
    load({Entity(114, p).with_matrix(1), {114, "114,3,0,1,1,0.,1.,0.,2.,1.,2.;"}});
    mvx::IgSplineSurface s;
    ASSERT_TRUE(mvx::ig_read_e114(3, s));
    EXPECT_EQ(s.ctype, 3);
    EXPECT_EQ(s.u_segments, 1);
    EXPECT_EQ(s.v_segments, 1);
    EXPECT_EQ(s.tu, (std::vector<float>{0, 1}));
    EXPECT_EQ(s.tv, (std::vector<float>{0, 2}));
    ASSERT_EQ(s.coefficients.size(), 16u);
    EXPECT_EQ(s.coefficients[0], (mvx::IgVec3{11, 101, 206}));  // the point, translated
    EXPECT_EQ(s.coefficients[1], (mvx::IgVec3{2, 102, 202}));    // a vector, only turned
    EXPECT_EQ(s.coefficients[15], (mvx::IgVec3{16, 116, 216}));
    EXPECT_EQ(igpass().errors, 0);
    // The coefficients end early.
    EXPECT_FALSE(mvx::ig_read_e114(5, s));
    EXPECT_EQ(igpass().errors, 1);
}

}  // namespace
