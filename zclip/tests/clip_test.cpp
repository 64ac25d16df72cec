// The cut of a point stream at the limit: points in, records out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "workzone/reperes.hpp"
#include "workzone/tests/wzfixture.hpp"
#include "zclip/limz.hpp"

namespace {

using mvx::ZclipPoint;

struct Rec {
    float x, y, z;
    int32_t code;
    bool operator==(const Rec&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Rec& r) {
    return o << "(" << r.x << ", " << r.y << ", " << r.z << ", " << r.code << ")";
}

class Clip : public mvx::testing::WorkZoneFixture {
protected:
    void SetUp() override {
        WorkZoneFixture::SetUp();
        // Computation frame and machine frame: the identity (no frame files).
        ASSERT_EQ(mvx::setrepere(3, "MACHINE"), 0);
        ASSERT_EQ(mvx::setrepere(2, "MACHINE"), 0);
    }
    // Clips the points in batches of BATCH points with one state.
    std::vector<Rec> clip(const std::vector<ZclipPoint>& points, float zlim, size_t batch = 1000) {
        std::vector<Rec> out;
        mvx::ZclipState s;
        for (size_t i = 0; i < points.size(); i += batch) {
            const int32_t n = static_cast<int32_t>(std::min(batch, points.size() - i));
            mvx::clip_points(s, zlim, points.data() + i, n,
                             [&](float x, float y, float z, int32_t c) { out.push_back({x, y, z, c}); });
        }
        return out;
    }
};

constexpr float M = 99999.0f;  // a marker's z

TEST_F(Clip, Table) {
    struct Case {
        const char* what;
        std::vector<ZclipPoint> in;
        std::vector<Rec> out;
    };
    const float L = 10.0f;
    const Case cases[] = {
        {"wholly below", {{1, 2, 3, 1}, {4, 5, 6, 2}}, {{1, 2, 3, 1}, {4, 5, 6, 2}}},
        {"wholly above: only the markers", {{0, 0, 20, 1}, {M, M, M, 7}, {5, 0, 30, 2}}, {{M, M, M, 7}}},
        {"below, above, above, below",
         {{0, 0, 0, 1}, {10, 0, 20, 2}, {20, 0, 20, 3}, {30, 0, 0, 4}},
         {{0, 0, 0, 1}, {5, 0, 10, 2}, {25, 0, 10, 3}, {30, 0, 0, 4}}},
        {"0.02 below counts as below", {{0, 0, 9.98f, 1}, {1, 0, 9.98f, 2}}, {{0, 0, 9.98f, 1}, {1, 0, 9.98f, 2}}},
        {"0.01 below counts as above, 0.02 higher", {{0, 0, 0, 1}, {10, 0, 9.99f, 2}, {20, 0, 0, 3}},
         // Up from (0, 0) to (10, 10.01); down from there to (20, 0).
         {{0, 0, 0, 1},
          {10.0f * (10.0f / 10.01f), 0, 10, 2},
          {10.0f + (10.0f - 10.01f) / (0.0f - 10.01f) * 10.0f, 0, 10, 2},
          {20, 0, 0, 3}}},
        {"on the limit counts as above", {{0, 0, 10, 1}, {1, 0, 10, 2}}, {}},
        {"a marker between points above keeps the state",
         {{0, 0, 0, 1}, {10, 0, 20, 2}, {M, M, M, 9}, {20, 0, 20, 3}, {30, 0, 0, 4}},
         {{0, 0, 0, 1}, {5, 0, 10, 2}, {M, M, M, 9}, {25, 0, 10, 3}, {30, 0, 0, 4}}},
        {"z = 90000 is a point, above", {{0, 0, 0, 1}, {10, 0, 90000, 2}}, {{0, 0, 0, 1}, {10.0f * (10.0f / 90000.0f), 0, 10, 2}}},
        {"leading markers: the first point sets the state",
         {{M, M, M, 5}, {0, 0, 20, 1}, {10, 0, 20, 2}, {20, 0, 0, 3}},
         {{M, M, M, 5}, {15, 0, 10, 2}, {20, 0, 0, 3}}},
    };
    for (const Case& c : cases) EXPECT_EQ(clip(c.in, L), c.out) << c.what;
}

TEST_F(Clip, BatchesCarryTheState) {
    // Markers only in the first batch, then a path that starts above: no
    // crossing from an invented point.
    const std::vector<ZclipPoint> in = {{M, M, M, 5}, {M, M, M, 6}, {0, 0, 20, 1}, {10, 0, 20, 2},
                                        {20, 0, 0, 3}, {30, 0, 20, 4}, {40, 0, 0, 5}};
    const std::vector<Rec> whole = clip(in, 10.0f);
    for (size_t batch : {1, 2, 3, 5}) EXPECT_EQ(clip(in, 10.0f, batch), whole) << "batches of " << batch;
    EXPECT_EQ(whole, (std::vector<Rec>{{M, M, M, 5}, {M, M, M, 6}, {15, 0, 10, 2}, {20, 0, 0, 3}, {25, 0, 10, 4},
                                       {35, 0, 10, 4}, {40, 0, 0, 5}}));
}

TEST_F(Clip, CutInTheMachineFrameWrittenInThePathsFrame) {
    // The machine frame has its origin 100 below the path's frame's: a path
    // point at z = -95 is at 5 in it. The crossing goes back into the path's frame.
    const float up[32] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -100, 1,
                          1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 100, 1};
    ASSERT_EQ(mvx::setreperematrices(2, up), 0);
    const std::vector<Rec> out = clip({{0, 0, -95, 1}, {10, 0, -85, 2}}, 10.0f);
    EXPECT_EQ(out, (std::vector<Rec>{{0, 0, -95, 1}, {5, 0, -90, 2}}));
}

}  // namespace
