#include "ncpost/numfmt.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ncpost/ppstate.hpp"
#include "support/fixedtext.hpp"
#include "support/osfuncs.hpp"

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

// The field as the C form prints it (rtotext) with the sign text in front:
// what a number of the plain formats (no plus sign, no leading zeros, no
// dropped point, no comma) must be, and the value it reads back as.
struct Printed {
    std::string text;
    bool fits;
    float written;
};

Printed printed_reference(float value, int32_t decimals, int32_t scale) {
    mvx::fchar<pp::kNumberWidth> printed;
    float back = 0.0f;
    mvx::rtotext(std::fabs(value) * static_cast<float>(scale), decimals, printed, back);
    std::string c(printed.view());
    const bool fits = c[0] != '*';
    const size_t first = c.find_first_not_of(' ');
    if (fits && first < 2) c.insert(0, 2 - first, ' ');
    c[0] = ' ';
    c[1] = value < 0.0f ? '-' : ' ';
    return {c, fits, (value < 0.0f ? -back : back) / static_cast<float>(scale)};
}

// The digits written straight into the field, and the value read back
// from them without parsing, against the printing of the C form: ties,
// counts on both sides of 2^24, fields that just fit or overflow, and
// random reals of every size.
TEST(FormatNumber, DigitsInPlaceMatchThePrintedForm) {
    std::vector<float> values = {0.0f,      -0.0f,     0.5f,        2.5f,       -2.5f,      0.125f,   0.0625f,
                                 1.0005f,   16777.215f, 16777.216f, 16777.217f, 8388.6075f, 1e7f,     123456.789f,
                                 99999.99f, 1e12f,      9.99999e14f, 1e15f,      1e16f,      3.4e38f,  1e-30f,
                                 -30000.0f, 0.0004999f, 0.0005f,     std::nextafter(0.0005f, 1.0f)};
    std::mt19937 random(12345);
    for (int i = 0; i < 20000; ++i) {
        uint32_t bits = static_cast<uint32_t>(random());
        const float f = std::bit_cast<float>(bits);
        if (std::isfinite(f)) values.push_back(f);
        std::uniform_real_distribution<float> near(-40000.0f, 40000.0f);
        values.push_back(near(random));
        values.push_back(std::round(near(random) * 1000.0f) / 1000.0f);  // as a point file holds them
    }
    for (const float v : values)
        for (const int32_t decimals : {0, 1, 2, 3, 4, 5, 7})
            for (const int32_t scale : {1, 10, 1000, 10000}) {
                const Printed want = printed_reference(v, decimals, scale);
                float value = v;
                const pp::NumberText t = pp::format_number(value, decimals, 0, scale, 1, 0, 0);
                ASSERT_EQ(std::string(t.view()), want.text) << v << " " << decimals << " " << scale;
                ASSERT_EQ(t.fits, want.fits) << v << " " << decimals << " " << scale;
                ASSERT_EQ(std::bit_cast<uint32_t>(value), std::bit_cast<uint32_t>(want.written))
                    << v << " " << decimals << " " << scale;
            }
}

// The places a number written in place gives for its characters, against
// the text itself, under every option of the formats: the sign columns'
// characters and the body are the text without its blanks, the body holds
// no blank and every other place is a blank.
TEST(FormatNumber, TheBodyOfANumberIsItsTextWithoutBlanks) {
    std::vector<float> values = {0.0f, -0.0f, 0.5f, -0.5f, 12.0f, 12.5f, -12.5f, 0.125f, 1e7f, -1e7f, 99999.99f,
                                 1e15f, 1e16f, -1e16f, 3.4e38f, 1e-30f, 0.0004999f, 123456.789f, -30000.0f};
    std::mt19937 random(2027);
    std::uniform_real_distribution<float> near(-40000.0f, 40000.0f);
    for (int i = 0; i < 2000; ++i) values.push_back(std::round(near(random) * 1000.0f) / 1000.0f);
    size_t bodies = 0;
    for (const float v : values)
        for (const int32_t decimals : {-5, -3, -1, 0, 1, 3, 4, 7, 11})
            for (const int32_t plus : {0, 1})
                for (const int32_t scale : {1, 1000, -10})
                    for (const int32_t leading : {-1, 0, 1, 3, 9, 30})
                        for (const int32_t drop : {0, 1})
                            for (const int32_t comma : {0, 1}) {
                                float value = v;
                                const pp::NumberText t =
                                    pp::format_number(value, decimals, plus, scale, leading, drop, comma);
                                if (t.body_end == 0) continue;
                                ++bodies;
                                const std::string text(t.view());
                                ASSERT_GE(t.body_first, pp::kSignColumns) << text;
                                ASSERT_LE(t.body_end, text.size()) << text;
                                std::string joined;
                                for (size_t i = 0; i < text.size(); ++i) {
                                    const bool body = i >= t.body_first && i < t.body_end;
                                    if (body) {
                                        ASSERT_NE(text[i], ' ') << '"' << text << '"' << " at " << i;
                                    } else if (i >= pp::kSignColumns) {
                                        ASSERT_EQ(text[i], ' ') << '"' << text << '"' << " at " << i;
                                    }
                                    if (text[i] != ' ') joined += text[i];
                                }
                                ASSERT_EQ(joined, pp::without_blanks(text));
                            }
    // Most numbers are written in place.
    EXPECT_GT(bodies, values.size() * 9 * 2 * 3 * 6 * 2 * 2 / 2);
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
    // Past the largest number the counter wraps round (the sanitizer pass
    // holds it to defined arithmetic).
    b = 2147483647;
    pp::advance_block_number(b);
    EXPECT_EQ(b, -2147483644);
    pp::reset_ncpost_state();
}

}  // namespace
