#include <gtest/gtest.h>

#include <string>

#include "workzone/crenom.hpp"
#include "wzfixture.hpp"

namespace {

class ToolNames : public mvx::testing::WorkZoneFixture {};

TEST_F(ToolNames, NumberTexts) {
    struct Case {
        int32_t n;
        const char* text;
    } cases[] = {
        {0, ""},
        {12, "12"},
        {30012, "12.3"},
        {10000, "0.1"},
        {99999999, "9999.9999"},
        // Numbers come from files: any 32-bit number gets its full text.
        {2147483647, "3647.214748"},
        {-2147483647 - 1, "-3648.-214748"},
        {-12, "-12"},
    };
    for (const auto& c : cases) EXPECT_STREQ(mvx::toolnumstr(c.n), c.text) << c.n;
}

TEST_F(ToolNames, FiveBuffersInTurn) {
    const char* first = mvx::toolnumstr(1);
    const char* texts[4];
    for (int i = 0; i < 4; ++i) texts[i] = mvx::toolnumstr(2 + i);
    EXPECT_STREQ(first, "1");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::string(texts[i]), std::to_string(2 + i));
    const char* sixth = mvx::toolnumstr(6);
    EXPECT_EQ(sixth, first);
    EXPECT_STREQ(first, "6");
    EXPECT_STREQ(texts[0], "2");
}

TEST_F(ToolNames, BaseNamesAndFileNames) {
    EXPECT_STREQ(mvx::toolfilebase(0, ".par"), "outil.par");
    EXPECT_STREQ(mvx::toolfilebase(30012, ".res"), "outil12.3.res");
    EXPECT_STREQ(mvx::toolfilebase(12, nullptr), "outil12");
    EXPECT_EQ(std::string(mvx::toolfilename(0, ".par")), tmpdir + "/outil.par");
    EXPECT_EQ(std::string(mvx::toolfilename(12, ".par")), zone + "/outil12.par");
    EXPECT_EQ(std::string(mvx::toolfilename(30012, ".mul")), zone + "/outil12.3.mul");

    // A work zone longer than any fixed area still gives the whole name.
    std::string deep = zone + "/" + std::string(1100, 'd');
    env.set("MVXZONE", deep);
    EXPECT_EQ(std::string(mvx::toolfilename(7, ".res")), deep + "/outil7.res");
}

TEST_F(ToolNames, NumbersFromFileNames) {
    struct Case {
        const char* name;
        int32_t n;
    } cases[] = {
        {"outil12.par", 12},
        {"/zone/dir/outil12.3.res", 30012},
        {"outil.par", 0},
        {"outil7", 7},
        {"3.2", 20003},
        {"name.par", 0},
        {"", 0},
        {nullptr, 0},
        {"outil5/outil6/x9.par", 0},          // no "outil" in the last part: the whole text, no number
        {"c:\\zone\\outil4.2.inf", 20004},
        {"outil1.outil8.par", 8},             // the last one counts
        {"outil12.", 12},
        {"outil99999999999.par", 2147483647}, // the scanner's nearest end of the range
        {"outil1.999999999999", 0},           // beyond 32 bits
    };
    for (const auto& c : cases) EXPECT_EQ(mvx::toolnumfromname(c.name), c.n) << (c.name ? c.name : "(null)");
}

}  // namespace
