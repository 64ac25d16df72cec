#include <gtest/gtest.h>

#include <vector>

#include "support/geometry.hpp"
#include "workzone/basesurf.hpp"
#include "workzone/partbox.hpp"
#include "workzone/reperes.hpp"
#include "basefixture.hpp"

namespace {

using Entity = mvx::testing::BaseFixture::Entity;
using mvx::testing::box6;
using V = std::vector<float>;

const V kReset = {9999999, -9999999, 9999999, -9999999, 9999999, -9999999};

class PartBoxes : public mvx::testing::BaseFixture {
protected:
    void SetUp() override {
        BaseFixture::SetUp();
        ASSERT_EQ(mvx::setrepere(3, "CAD"), 0);  // frame 3 = frame 1
    }
    static V part(int32_t p) {
        float b[6];
        mvx::part_box(p, b);
        return box6(b);
    }
    static V surfaces(int32_t p) {
        float b[6];
        mvx::surfaces_box(p, b);
        return box6(b);
    }
    static Entity shown(std::vector<mvx::testing::Point> pts) { return Entity().with_visu(std::move(pts)); }
};

TEST_F(PartBoxes, CountedEntitiesAndTheSelector) {
    build({shown({{1, 2, 3}, {4, 5, 6}})});
    EXPECT_EQ(part(2), (V{1, 4, 2, 5, 3, 6}));
    EXPECT_EQ(mvx::base_file_records(0), 0);  // the database is left closed
    int32_t unit = 1;
    mvx::side_unit(8, unit);
    EXPECT_EQ(unit, 0);
    float b[6];
    mvx::entity_box(10, b);
    EXPECT_EQ(box6(b), (V{1, 4, 2, 5, 3, 6}));

    // Field 6 = 3 leaves the entity out for P = 1 only; a state other
    // than 1 always does.
    build({shown({{1, 2, 3}, {4, 5, 6}}).with_field6(3), shown({{-7, 0, 0}}).with_state(3)});
    EXPECT_EQ(part(1), kReset);
    EXPECT_EQ(part(2), (V{1, 4, 2, 5, 3, 6}));
}

TEST_F(PartBoxes, MarksAndEmptyListsAddNothing) {
    build({shown({{95000, 0, 0}, {1, 1, 1}, {0, 0, 90000}, {2, -95000, 2}}),
           // A list whose first record is the next separator.
           Entity().with_visu({{99998, 0, 0}, {50, 50, 50}})});
    EXPECT_EQ(part(2), (V{1, 2, -95000, 1, 1, 2}));
    float b[6];
    mvx::entity_box(11, b);
    EXPECT_EQ(box6(b), kReset);
}

TEST_F(PartBoxes, FaceGridsAndPointRuns) {
    build({Entity().with_face({
        {1, 0, 0},  // a grid
        {2, 3, 0},  // nu = 2, nv = 3
        {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}, {2, 2, -4},
        {2, 0, 0},  // point runs
        {1, 0, 0},
        {-3, 0, 5},
        {0, 0, 0},  // end of the runs
        {99998, 0, 0},
        {100, 100, 100},  // after the end of the face data
    })});
    EXPECT_EQ(part(2), (V{-3, 2, 0, 2, -4, 5}));
}

TEST_F(PartBoxes, PointsAreTakenIntoTheComputationFrame) {
    build({shown({{1, 2, 3}, {4, 5, 6}})});
    float m[32];
    mvx::identmatrix(m);
    m[12] = 10;  // frame 3 shifted by (10, 20, 30) from the base frame
    m[13] = 20;
    m[14] = 30;
    mvx::invmatrix(m, m + 16);
    ASSERT_EQ(mvx::setreperematrices(3, m), 0);
    EXPECT_EQ(part(2), (V{-9, -6, -18, -15, -27, -24}));
}

TEST_F(PartBoxes, WithoutADatabase) {
    EXPECT_EQ(part(1), (V{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(surfaces(1), (V{999999, -999999, 999999, -999999, 999999, -999999}));
    float zmin = 0, zmax = 0;
    mvx::surfaces_zrange(zmin, zmax);
    EXPECT_EQ(zmin, 99999.0f);
    EXPECT_EQ(zmax, -99999.0f);
    EXPECT_TRUE(mvx::testing::list_names(zone).empty());

    // The running box of the last box computed comes back.
    build({shown({{1, 2, 3}})});
    EXPECT_EQ(part(2), (V{1, 1, 2, 2, 3, 3}));
    ASSERT_TRUE(mvx::plat::remove_file(base_path("basepart.bas")));
    EXPECT_EQ(part(2), (V{1, 1, 2, 2, 3, 3}));
}

TEST_F(PartBoxes, SurfacesBoxAndZRange) {
    build({
        shown({{0, 0, 0}}).with_box({1, 2, 3, 4, 5, 6}).with_value(7),
        shown({{0, 0, 0}}).with_box({99999, 0, 0, 0, 0, 0}).with_state(1).with_value(-50),
        shown({{0, 0, 0}}).with_box({-10, 0, 0, 1, 0, 1}).with_field6(3).with_value(100),
        Entity().with_box({-20, 40, -20, 40, -20, 40}).with_value(200),  // no display list
        shown({{0, 0, 0}}).with_box({-5, 50, 0, 1, 0, 1}).with_state(3),
    });
    // The second entity's box holds no value: writing it set its state
    // to 2, and its xmin is passed over anyway.
    int32_t iret = 0;
    mvx::set_base_mode(3);
    mvx::set_entity_state(11, 1, iret);
    mvx::close_bases();
    mvx::set_base_mode(1);
    EXPECT_EQ(surfaces(1), (V{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(surfaces(2), (V{-10, 2, 0, 4, 0, 6}));
    float zmin = 0, zmax = 0;
    mvx::surfaces_zrange(zmin, zmax);
    EXPECT_EQ(zmin, -50.0f);
    EXPECT_EQ(zmax, 7.0f);
}

TEST_F(PartBoxes, DamagedCountsEndWithTheFiles) {
    // A grid of a billion points and a run of a billion points, each in a
    // face file of a few records, in a database whose record 1 names a
    // billion records.
    const std::vector<mvx::testing::Point> faces[] = {
        {{1, 0, 0}, {100000, 10000, 0}, {1, 1, 1}, {2, 2, 2}},
        {{7, 0, 0}, {1000000000, 0, 0}, {1, 1, 1}, {2, 2, 2}},
    };
    for (const auto& face : faces) {
        build({Entity().with_face(face)});
        mvx::set_base_mode(3);
        float h[12];
        int32_t iret = 0;
        mvx::read_record(1, h, iret);
        h[0] = 1e9f;
        mvx::write_record(1, h, iret);
        ASSERT_EQ(iret, 0);
        mvx::close_bases();
        mvx::set_base_mode(1);
        EXPECT_EQ(part(2), (V{1, 2, 1, 2, 1, 2}));
    }
}

}  // namespace
