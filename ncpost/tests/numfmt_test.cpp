#include "ncpost/numfmt.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ncpost/ppstate.hpp"

namespace {

namespace pp = mvx::ncpost;

struct Row {
    float value;
    int32_t decimals, plus, scale, leading, drop, comma;
    std::string text;  // blanks removed
    float written;
};

TEST(FormatNumber, Table) {
    const Row rows[] = {
        {12.5f, 0, 0, 1000, 1, 1, 0, "12500", 12.5f},      // form 3, point dropped
        {12.5f, -3, 0, 1, 1, 0, 0, "12.5", 12.5f},         // trailing zeros removed
        {12.0f, -3, 0, 1, 1, 0, 0, "12.", 12.0f},
        {12.0f, -3, 0, 1, 1, 1, 0, "12", 12.0f},
        {1.5f, 3, 1, 1, 1, 0, 0, "+1.500", 1.5f},
        {0.0f, 3, 1, 1, 1, 0, 0, "+0.000", 0.0f},
        {-1.5f, 3, 1, 1, 1, 0, 0, "-1.500", -1.5f},
        {1.5f, 3, 0, 1, 1, 0, 1, "1,500", 1.5f},
        {1.5f, 3, 0, 1, 3, 0, 0, "001.500", 1.5f},
        {-1.5f, 3, 0, 1, 3, 0, 0, "-001.500", -1.5f},
        {123.5f, 1, 0, 1, 2, 0, 0, "123.5", 123.5f},
        {1.2345f, 0, 0, 10000, 1, 1, 0, "12345", 1.2345f},
        {0.125f, 2, 0, 1, 1, 0, 0, "0.13", 0.13f},         // a tie goes away from zero
        {-0.125f, 2, 0, 1, 1, 0, 0, "-0.13", -0.13f},
        {2.4f, 0, 0, 1, 1, 1, 0, "2", 2.0f},
        {-0.0004f, 3, 0, 1, 1, 0, 0, "-0.000", 0.0f},
    };
    for (const Row& r : rows) {
        float v = r.value;
        pp::NumberText t = pp::format_number(v, r.decimals, r.plus, r.scale, r.leading, r.drop, r.comma);
        EXPECT_EQ(pp::without_blanks(t.view()), r.text) << r.value << " " << r.decimals;
        EXPECT_FLOAT_EQ(v, r.written) << r.value;
        EXPECT_EQ(t.c[19], ' ');
    }
}

TEST(FormatNumber, TheSignTextNeverLandsOnADigit) {
    float v = -1.0e16f;
    pp::NumberText t = pp::format_number(v, 3, 0, 1, 9, 0, 0);
    // 19 printed characters cannot hold this number: it is asterisks, and
    // the sign text is in its own two columns.
    EXPECT_EQ(std::string(t.view()), " -*****************" + std::string(" "));
    float w = -1.0f;
    t = pp::format_number(w, 0, 0, 1, 9, 0, 0);
    EXPECT_EQ(std::string(t.view()), " -       000000001. ");
}

TEST(FormatNumber, FeedsAndBlockNumbers) {
    pp::reset_ncpost_state();
    auto& m = pp::ppmach();
    m.feed = pp::NumberFormat{0, 1, 0, 1, 0, 0, 0};
    auto& t = pp::pptec();
    t.feed25 = 3000;
    t.feed24 = 400;
    t.feed23 = 1000;
    EXPECT_EQ(pp::without_blanks(pp::format_feed(1000).view()), "1000");
    pp::ppadd().feed_factor = 0.5f;
    EXPECT_EQ(pp::without_blanks(pp::format_feed(1000).view()), "500");
    EXPECT_EQ(pp::without_blanks(pp::format_feed(-1000).view()), "500");  // absolute value
    pp::ppadd().present[80] = 1;
    pp::ppadd().feed_names = {mvx::fchar<20>("-1"), mvx::fchar<20>("FPLUNGE"), mvx::fchar<20>("")};
    EXPECT_EQ(pp::without_blanks(pp::format_feed(400).view()), "FPLUNGE");
    EXPECT_EQ(pp::without_blanks(pp::format_feed(400, false).view()), "200");
    EXPECT_EQ(pp::without_blanks(pp::format_feed(3000).view()), "1500");  // "-1": no name
    EXPECT_EQ(pp::without_blanks(pp::format_feed(1000).view()), "500");   // blank: no name

    EXPECT_EQ(pp::without_blanks(pp::format_block_value(105, 1).view()), "105");
    EXPECT_EQ(pp::without_blanks(pp::format_block_value(105, 2).view()), "10.5");

    m.first_number = 1;
    m.increment = 5;
    m.block_split_mode = 2;
    m.block_split_max = 9999;
    int32_t b = 9996;
    pp::advance_block_number(b);
    EXPECT_EQ(b, 1);
    b = 9994;
    pp::advance_block_number(b);
    EXPECT_EQ(b, 9999);
    m.block_split_mode = 1;
    b = 9996;
    pp::advance_block_number(b);
    EXPECT_EQ(b, 10001);
    pp::reset_ncpost_state();
}

}  // namespace
