/*
 * Calls the functions that derive a run's values directly: the program name, the tilt flag, the
 * safety heights and the minimum and clearance planes. They read their inputs from the global run
 * state, which each test fills by hand and the fixture resets on both sides. Within a test the
 * state carries over from one call to the next, so the order of the steps matters.
 */
#include "ncpost/runvalues.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ncpost/ppstate.hpp"

namespace {

namespace pp = mvx::ncpost;

class RunValues : public ::testing::Test {
protected:
    void SetUp() override { pp::reset_ncpost_state(); }
    void TearDown() override { pp::reset_ncpost_state(); }
};

// A project not found gives blanks whatever its text. Up to 8 characters, the name stops at the
// first blank after its start; a longer one is kept whole. A single remaining character gets a
// leading 0, so "A BC" becomes "0A".
TEST_F(RunValues, ProgramName) {
    struct Row {
        const char* project;
        int32_t found;
        std::string name;
    } rows[] = {
        {"", 0, "  "},           {"PIECE", 0, "  "},
        {"ABCD EFG", 1, "ABCD"}, {"ABCD EFGH", 1, "ABCD EFGH"},  // 8, then 9 characters
        {"A BC", 1, "0A"},       {"  X", 1, "0X"},
        {"PART12", 1, "PART12"}, {"A VERY LONG PROJECT NAME", 1, "A VERY LONG PROJECT NAME"},
    };
    for (const Row& r : rows) {
        pp::program_name(mvx::ctext(std::string_view(r.project)), r.found);
        // One character more than the name is compared, so a result that runs on too long fails
        // too.
        EXPECT_EQ(std::string(pp::ppfich().program_name.view()).substr(0, r.name.size() + 1), r.name + " ")
            << r.project;
    }
}

TEST_F(RunValues, TiltedAxis) {
    EXPECT_EQ(pp::tool_axis_tilted(1.0f), 0);
    EXPECT_EQ(pp::tool_axis_tilted(0.99995f), 0);
    EXPECT_EQ(pp::tool_axis_tilted(0.9998f), 1);
    EXPECT_EQ(pp::pprun().tilted, 1);
    // The component is multiplied by the scale before the test: 0.5 * 2 is 1, an upright axis.
    pp::pprun().zone_scale = 2.0f;
    EXPECT_EQ(pp::tool_axis_tilted(0.5f), 0);
}

TEST_F(RunValues, SafetyHeights) {
    auto& t = pp::pptec();
    t.corner_radius = 3.0f;
    t.stock_thickness = 1.5f;
    t.retract_distance = 5.0f;
    pp::untilted_safety_height(40.2f);
    EXPECT_EQ(t.safety_height, 51.0f);  // 3 + 1.5 + 5 + 40.2 + 2 = 51.7
    t.stock_thickness = -4.0f;                  // a negative parameter 11 counts as 0
    pp::untilted_safety_height(40.2f);
    EXPECT_EQ(t.safety_height, 50.0f);
    pp::untilted_safety_height(-60.0f);
    EXPECT_EQ(t.safety_height, -50.0f);  // the integer part goes toward zero
    // Only the retract distance and the margin are added here: 5 + 12.9 + 2 = 19.9, cut to 19.
    pp::tilted_safety_height(12.9f);
    EXPECT_EQ(t.safety_height, 19.0f);
}

TEST_F(RunValues, MinimumPlaneAndClearance) {
    auto& t = pp::pptec();
    t.corner_radius = 3.0f;
    t.retract_distance = 5.0f;
    float minimum = 0, clearance = 0;
    // Without a start point the clearance is the minimum plane.
    pp::start_planes(20.5f, 0.0f, minimum, clearance);
    EXPECT_EQ(minimum, 30.0f);
    EXPECT_EQ(clearance, 30.0f);
    // With a start point: box top + z0 + (radius + 2) / scale.
    pp::infoption().option[0] = 1;
    pp::start_planes(20.5f, 100.0f, minimum, clearance);
    EXPECT_EQ(clearance, 125.0f);
    // Option 4: z0 itself, raised to the minimum plane.
    pp::infoption().option[3] = 1;
    pp::start_planes(20.5f, 10.0f, minimum, clearance);
    EXPECT_EQ(clearance, 30.0f);
    // Option #82: no minimum plane.
    pp::ppadd().present[82] = 1;
    testing::internal::CaptureStdout();
    pp::start_planes(20.5f, 10.0f, minimum, clearance);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "option #82 no control on zminimum plan\n");
    EXPECT_EQ(minimum, -99999.0f);
    EXPECT_EQ(clearance, 10.0f);
    // The Z-origin setting and the work-zone scale.
    pp::ppadd().present[82] = 0;
    pp::infoption().option[3] = 0;
    pp::ppmach().z_origin = 1;
    pp::pprun().zone_scale = 2.0f;
    // The cut to an integer comes before the Z-origin shift, so the half of 3 / 2 survives in both
    // results: 25.5 gives 25, then 23.5.
    pp::start_planes(20.5f, 100.0f, minimum, clearance);
    EXPECT_EQ(minimum, 25.0f - 1.5f);     // int(20.5 + 10 / 2) - 3 / 2
    EXPECT_EQ(clearance, 123.0f - 1.5f);  // int(20.5 + 100 + 5 / 2) - 3 / 2
}

}  // namespace
