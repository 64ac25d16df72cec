#include "iges/igentity.hpp"

#include <gtest/gtest.h>

#include "igfixture.hpp"

using namespace igtest;
using mvx::igpass;
using mvx::testing::run_in_child;

namespace {

// ------------------------------------------------------------ chkent

IgesBuilder matrices() {
    IgesBuilder b;
    // 1: a quarter turn about Z, then 10 along X; 3: 5 along Z.
    b.entities.push_back({124, "124,0.,-1.,0.,10.,1.,0.,0.,0.,0.,0.,1.,0.;"});
    b.entities.push_back({124, "124,1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,5.;"});
    b.entities.push_back(Entity(116, "116,1.,0.,0.;").with_matrix(1));  // 5
    b.entities.push_back(Entity(102, "102,1,5;").with_matrix(3));       // 7
    b.entities.push_back({110, "110,0.,0.,0.,1.,1.,1.;"});               // 9
    b.entities.push_back({110, "112,0.,0.,0.;"});                        // 11: P type differs
    b.entities.push_back({110, ",0.,0.,0.;"});                           // 13: P type empty
    return b;
}

class IgChkent : public IgesFixture {
protected:
    void SetUp() override {
        IgesFixture::SetUp();
        ASSERT_TRUE(open(matrices().build()));
    }
    // chkent at a nesting level; the image of p.
    mvx::IgVec3 place(int32_t n, int32_t type, int32_t level, mvx::IgVec3 p, int64_t& id) {
        igpass().nesting_level = level;
        mvx::IgMat3 r;
        mvx::IgVec3 t;
        mvx::chkent(n, type, id, r, t);
        mvx::ig_transform_point(p, r, t);
        return p;
    }
};

TEST_F(IgChkent, OwnMatrixFirstThenThoseOfTheParents) {
    int64_t id = -1;
    EXPECT_EQ(place(9, 110, 1, {1, 2, 3}, id), (mvx::IgVec3{1, 2, 3}));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(place(7, 102, 1, {1, 0, 0}, id), (mvx::IgVec3{1, 0, 5}));
    EXPECT_EQ(id, 3);
    EXPECT_EQ(mvx::prchi(), 1);  // positioned after the entity type
    // The point under the composite: (1,0,0) -> (10,1,0) -> (10,1,5).
    EXPECT_EQ(place(5, 116, 2, {1, 0, 0}, id), (mvx::IgVec3{10, 1, 5}));
    EXPECT_EQ(id, 3 + 10000 * 1);
    // In parameter space only its own matrix applies.
    igpass().parameter_space = true;
    EXPECT_EQ(place(5, 116, 2, {1, 0, 0}, id), (mvx::IgVec3{10, 1, 0}));
    EXPECT_EQ(id, 1);
    igpass().parameter_space = false;
    // A later read at level 2 replaces the pointer kept there: below it
    // only the composite's matrix is above the point's own.
    place(9, 110, 2, {0, 0, 0}, id);
    EXPECT_EQ(place(5, 116, 3, {1, 0, 0}, id), (mvx::IgVec3{10, 1, 5}));
    EXPECT_EQ(id, 3 + 10000 * 1);
    // An empty P type field is no stop.
    place(13, 110, 1, {0, 0, 0}, id);
}

TEST_F(IgChkent, StopsOnTypesPointersAndDepth) {
    struct Case {
        int32_t n, type, level;
        std::string message;
    } cases[] = {
        {9, 116, 1, "Fatal error in chkent : \nD entry type- expected 116, got 110\n"},
        {11, 110, 1, "Fatal error in chkent : \nP entry type- expected 110, got 112\n"},
        {4, 110, 1, "Fatal error in lidsct : \nEven record number 4\n"},
        {99, 110, 1, "Fatal error in lidsct : \nRecord 99 > DE size\n"},
        {9, 110, 11, "Fatal error in chkent : \nTable matrix stack overflow, index=11 > max=10"},
    };
    for (const Case& c : cases) {
        auto r = run_in_child([&] {
            int64_t id = 0;
            place(c.n, c.type, c.level, {0, 0, 0}, id);
        });
        EXPECT_EQ(r.exit_code, 1) << c.message;
        EXPECT_EQ(r.out.rfind(c.message, 0), 0u) << r.out;
        EXPECT_NE(r.out.find(kStop), std::string::npos);
    }
}

TEST_F(IgChkent, MatrixEntityRowByRow) {
    mvx::IgMat3 r;
    mvx::IgVec3 t;
    mvx::e124(1, r, t);
    EXPECT_EQ(r, (mvx::IgMat3{0, 1, 0, -1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(t, (mvx::IgVec3{10, 0, 0}));
}

}  // namespace
