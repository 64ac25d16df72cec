#include "iges/ignumber.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "iges/igconv.hpp"
#include "iges/igparam.hpp"
#include "iges/igvector.hpp"
#include "igfixture.hpp"

using namespace igtest;
using mvx::igfile;

namespace {

// The reference: the internal read of the token as an Iw or Fw.0 field of
// its own width, blanks ignored.
int internal_integer(const std::string& token, int32_t& v) {
    const mvx::fio::Format f("(BN,I" + std::to_string(std::max<size_t>(token.size(), 1)) + ")");
    return mvx::fio::read_internal(token, f, v);
}

int internal_real(const std::string& token, double& v) {
    const mvx::fio::Format f("(BN,F" + std::to_string(std::max<size_t>(token.size(), 1)) + ".0)");
    return mvx::fio::read_internal(token, f, v);
}

// The same status and, when it reads, the same value to the bit.
void expect_same_integer(const std::string& token) {
    int32_t got = 0, want = 0;
    const int status = mvx::ig_read_integer_token(token, got);
    const int reference = internal_integer(token, want);
    ASSERT_EQ(status, reference) << '"' << token << '"';
    if (status == 0) {
        ASSERT_EQ(got, want) << '"' << token << '"';
    }
}

void expect_same_real(const std::string& token) {
    double got = 0, want = 0;
    const int status = mvx::ig_read_real_token(token, got);
    const int reference = internal_real(token, want);
    ASSERT_EQ(status, reference) << '"' << token << '"';
    if (status == 0) {
        ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << '"' << token << "\" " << got;
    }
}

TEST(IgNumberToken, IntegerFormsReadAsTheInternalRead) {
    const std::string zeros70(70, '0');
    for (const std::string& t : std::vector<std::string>{
             "0", "7", "12", "+5", "-5", "-0", "+0", "2147483647", "-2147483648", "2147483648", "-2147483649",
             "9999999999", "12345678901", "00000000000012", zeros70 + "15", "1 2", " - 3", "  42  ", "4 2 7", "", "   ",
             "+", "-", "+-1", "1-", "1.5", "1.", "1E2", "1D2", "3H", "12X", "0x10", "--1", std::string(80, '9')}) {
        SCOPED_TRACE(t);
        expect_same_integer(t);
    }
}

TEST(IgNumberToken, RealFormsReadAsTheInternalRead) {
    const std::string zeros(70, '0');
    for (const std::string& t : std::vector<std::string>{
             // plain forms
             "0", "0.", ".0", "1", "1.", ".5", "-.5", "+.5", "1.5", "-1.5", "+1.5", "150.0", "-0.0", "-0", "+0.",
             "10.0000", "0.001", "123456.789", "0.1", "0.3", "3.14159265358979323846",
             // exponents: E and D, either case, signs, leading zeros
             "1.5E2", "1.5e2", "1.5D2", "1.5d2", "1.5D-2", "1.5E+02", "1E0", "1.E5", ".5E-3", "0.1D-9", "2E0010",
             "1.00000000000000000000000000000000000000000000E+01",
             // the edit's other forms: exponent of a sign alone, Q, no digits
             "1.5+3", "1.5-3", "1.5Q2", "1.5q-2", "E5", "D5", ".", "+", "-", "+.", "-.E2", "",
             // blanks inside, before and after, as the parameter data may hold them
             "1 2", " - 3 . 5 E 1 ", "  1.5D2", "1.5D2  ", "1 . 5 d - 2", "   ",
             // not a real
             "1.5X", "1.0E", "1.0E+", "1.0E-", "1..5", "1.5.", "1E2.5", "1E2E3", "3HABC", "0x1p3", "inf", "nan",
             "1,5",
             // ranges: overflow, underflow, subnormals, the limits
             "1e308", "1.7976931348623157E308", "1.7976931348623159E308", "1e309", "1D400", "1e-307",
             "2.2250738585072014E-308", "4.9e-324", "2e-324", "1e-330", "1e-400", "1e-99999", "0e99999",
             "9.99999999999999999999E400",
             // exactness: mantissas at and beyond 2^53, powers at and beyond 10^22
             "9007199254740992", "9007199254740993", "9007199254740993e-5", "900719925474099.3", "1e22", "1e23",
             "9007199254740991e22", "9007199254740991e-22", "1e-22", "1e-23", "123456789012345678901234567890",
             "0.1000000000000000055511151231257827", "2.5000000000000000000000000000000000000001",
             zeros + "1.5", zeros + "1.0E5", std::string(78, '0') + "1.",
             // halfway cases between doubles
             "9007199254740993.0", "1.00000000000000011102230246251565404236316680908203125",
             "1.00000000000000011102230246251565404236316680908203124"}) {
        SCOPED_TRACE(t);
        expect_same_real(t);
    }
}

// Random tokens of every form the edit knows (and some it refuses), read
// both ways.
std::string random_token(std::mt19937_64& rng, bool real) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    std::string t;
    switch (pick(4)) {
    case 0: t += '+'; break;
    case 1: t += '-'; break;
    default: break;
    }
    const int digits = pick(8) == 0 ? pick(30) : pick(12);
    const int point = real && pick(4) != 0 ? pick(digits + 1) : -1;
    for (int i = 0; i < digits; ++i) {
        if (i == point) t += '.';
        t += static_cast<char>('0' + (i == 0 && pick(3) == 0 ? 0 : pick(10)));
    }
    if (point == digits) t += '.';
    if (real) {
        static const char* const kLetters[] = {"E", "e", "D", "d", "Q", ""};
        const int kind = pick(10);
        if (kind < 6) {
            t += kLetters[kind];
            if (pick(2) == 0) t += pick(2) == 0 ? '-' : '+';
            const int e = pick(10) == 0 ? pick(500) : pick(40);
            if (pick(20) != 0 || kind == 5) t += std::to_string(e);
        }
    }
    if (pick(30) == 0) t.insert(static_cast<size_t>(pick(static_cast<int>(t.size()) + 1)), 1, "X.,+-E"[pick(6)]);
    const int blanks = pick(6) == 0 ? pick(4) : 0;
    for (int i = 0; i < blanks; ++i) t.insert(static_cast<size_t>(pick(static_cast<int>(t.size()) + 1)), 1, ' ');
    if (t.size() > 80) t.resize(80);
    return t;
}

TEST(IgNumberToken, RandomTokensReadAsTheInternalRead) {
    std::mt19937_64 rng(20260314);
    for (int i = 0; i < 100000; ++i) {
        expect_same_integer(random_token(rng, false));
        expect_same_real(random_token(rng, true));
    }
    // Doubles of all kinds as programs print them.
    char text[64];
    for (int i = 0; i < 100000; ++i) {
        double v = std::bit_cast<double>(rng());
        if (!std::isfinite(v)) continue;
        if (i % 3 == 0) v = static_cast<double>(static_cast<int64_t>(rng() % 2000000) - 1000000) / 10000.0;
        static const char* const kForms[] = {"%.17g", "%.15g", "%.6g", "%.14E", "%.4f", "%g"};
        std::snprintf(text, sizeof text, kForms[i % 6], v);
        std::string t = text;
        if (i % 7 == 0) {
            const size_t e = t.find('E');
            if (e != std::string::npos) t[e] = 'D';
        }
        if (t.size() <= 80) expect_same_real(t);
    }
    for (int i = 0; i < 20000; ++i) {
        const int64_t v = static_cast<int64_t>(rng() % 5000000000ull) - 2500000000ll;
        expect_same_integer(std::to_string(v >> static_cast<int>(rng() % 32)));
    }
}

// The short forms read from a record's text (eight characters at a time
// where they can be read) against the forms read one character at a
// time: the same end, and the same value to the bit.
TEST(IgNumberToken, ShortFormsReadInTextAsCharacterByCharacter) {
    const auto by_character = [](const char* p, const char* end, double& value) -> const char* {
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        uint64_t m = 0;
        int digits = 0, decimals = 0;
        const char* q = p;
        for (; q != end && *q >= '0' && *q <= '9'; ++q, ++digits) m = m * 10 + static_cast<uint64_t>(*q - '0');
        if (q != end && *q == '.')
            for (++q; q != end && *q >= '0' && *q <= '9'; ++q, ++digits, ++decimals)
                m = m * 10 + static_cast<uint64_t>(*q - '0');
        if (digits == 0 || digits > 15) return nullptr;
        const double v = static_cast<double>(m) / std::pow(10.0, decimals);
        value = negative ? -v : v;
        return q;
    };
    std::mt19937_64 rng(64);
    const std::string chars = "0123456789000.,; +-E\x80/9:@";
    for (int k = 0; k < 300000; ++k) {
        std::string text;
        const size_t n = rng() % 24;
        for (size_t i = 0; i < n; ++i) text += chars[rng() % chars.size()];
        if (k % 2 == 0) {
            // mostly plain numbers with a few decimals, then a delimiter
            text = (rng() % 3 == 0 ? "-" : "") + std::to_string(rng() % 100000000 >> (rng() % 27)) +
                   (rng() % 4 ? "." + std::to_string(rng() % 100000000).substr(0, rng() % 9) : "") + ",1.;" + text;
        }
        const char* const end = text.data() + text.size();
        double got = -7.0, want = -7.0;
        const char* g = mvx::ig_scan_short_real(text.data(), end, got);
        const char* w = by_character(text.data(), end, want);
        ASSERT_EQ(g, w) << '"' << text << '"';
        if (g) {
            ASSERT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << '"' << text << '"';
            // The number alone, its text ending where it ends, reads so too.
            const std::string token(text.c_str(), g);
            double alone = 0;
            ASSERT_EQ(mvx::ig_read_real_token(token, alone), 0) << token;
            ASSERT_EQ(std::bit_cast<uint64_t>(alone), std::bit_cast<uint64_t>(want)) << token;
        }
        int32_t iv = 0;
        const char* gi = mvx::ig_scan_short_integer(text.data(), end, iv);
        if (gi) {
            int32_t ref = 0;
            const std::string token(text.c_str(), gi);
            ASSERT_EQ(mvx::ig_read_integer_token(token, ref), 0) << token;
            ASSERT_EQ(iv, ref) << token;
            ASSERT_TRUE(gi == end || *gi < '0' || *gi > '9') << token;
        }
    }
}

// The tokenizer over whole parameter records: numbers read where they
// stand agree with the token text of the full scan read by the internal
// read, and leave the same column, record and state behind.
class IgNumberScan : public IgesFixture {
protected:
    struct Step {
        int kind;  // 'I', 'F' or 'A'
        uint64_t value;
        int32_t state, record, column;
        std::string text;
        bool operator==(const Step&) const = default;
    };

    // Reads the list of kinds, numbers through prchi/prchr, or the full
    // scan's token through prchtk and the internal read.
    std::vector<Step> read_all(const std::string& kinds, bool direct) {
        at_entity(1);
        std::vector<Step> steps;
        for (const char k : kinds) {
            Step s{k, 0, 0, 0, 0, {}};
            if (k == 'A') {
                std::string v(80, '#');
                mvx::prchs(mvx::ftext(v));
                s.text = v;
            } else if (direct) {
                s.value = k == 'I' ? static_cast<uint64_t>(static_cast<uint32_t>(mvx::prchi()))
                                   : std::bit_cast<uint64_t>(mvx::prchr());
            } else {
                mvx::fchar<80> token;
                mvx::prchtk(k, token);
                if (igfile().state == 0 && !token.text().blank()) {
                    const std::string t(token.view());
                    if (k == 'I') {
                        int32_t v = 0;
                        EXPECT_EQ(internal_integer(t, v), 0) << t;
                        s.value = static_cast<uint64_t>(static_cast<uint32_t>(v));
                    } else {
                        double v = 0;
                        EXPECT_EQ(internal_real(t, v), 0) << t;
                        s.value = std::bit_cast<uint64_t>(v);
                    }
                } else {
                    s.value = k == 'I' ? 0 : std::bit_cast<uint64_t>(0.0);
                }
            }
            s.state = igfile().state;
            s.record = igfile().record;
            s.column = igfile().column;
            steps.push_back(s);
        }
        return steps;
    }
};

TEST_F(IgNumberScan, FixedListsReadAsTheFullScan) {
    struct Case {
        std::string params;
        std::string kinds;
    } cases[] = {
        {"3HABC,12,1.5D2;", "AIFIFF"},
        {"110,,,1 2, - 3 . 5 E 1 ,,0H,4H A B;", "IIFIFAAA"},
        // strings holding the delimiters between numbers
        {"12,5H1,2;3,1.5,3H,;,,7;", "IAFAII"},
        // a number at the end of a record, one across two records, and
        // blanks up to the record's end
        {std::string(58, '1').insert(0, "1,") + ",2.5," + std::string(40, '7') + "," + "3.25        ,4;", "IFFFFI"},
        {"1," + std::string(61, ' ') + ",2,3;", "III"},
        {"5,-0.0,+0,1.5+3,1.5Q2,E5,.,1.0E5;", "IFFFFFFF"},
        {"1;", "III"},
        // a parameter of blanks alone is empty
        {"1,   ,2.5,  ;", "IIFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        IgesBuilder b;
        b.entities.push_back({110, c.params});
        ASSERT_TRUE(open(b.build()));
        const auto full = read_all(c.kinds, false);
        const auto direct = read_all(c.kinds, true);
        EXPECT_EQ(direct, full);
        reset_all();
    }
}

// The forms read in the same pass as the delimiter is looked for, at
// their edges (15 and 16 digits, 9 and 10 digits, a sign alone, a token
// that ends at the record's end or runs into the next record), and with
// declared delimiters that a number's characters could be taken for.
TEST_F(IgNumberScan, CommonFormsAtTheirEdgesReadAsTheFullScan) {
    struct Case {
        std::string params;
        std::string kinds;
        char param_delim = ',';
        char record_delim = ';';
    } cases[] = {
        {"123456789012345,1234567890123456,12345678.9012345,1234567.890123456;", "FFFF"},
        {"123456789,1234567890,-123456789,-2147483648,+000000000012;", "IIIII"},
        {"-0.,+.5,5.,.5,-0,+0,0000000000000001.5;", "FFFFIIF"},
        {"1.5,-,+,.,2;", "FFFFI"},
        {std::string(61, '1') + ",2.5" + ",12345678901234;", "FFF"},
        {std::string(60, ' ') + "1.25,3;", "FI"},
        {"12534.255;", "IFF", '5'},
        {"12.34.7;", "III", '.'},
        {"1-2.5-3;", "IFI", '-'},
        {"1+2.5+3;", "IFI", '+'},
        {"1,2.5.3", "IFI", ',', '.'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        IgesBuilder b;
        b.entities.push_back({110, c.params});
        ASSERT_TRUE(open(b.build()));
        igfile().param_delim = c.param_delim;
        igfile().record_delim = c.record_delim;
        const auto full = read_all(c.kinds, false);
        const auto direct = read_all(c.kinds, true);
        EXPECT_EQ(direct, full);
        reset_all();
    }
}

TEST_F(IgNumberScan, RandomListsReadAsTheFullScan) {
    std::mt19937_64 rng(5071);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    for (int round = 0; round < 40; ++round) {
        std::string params, kinds;
        const int count = 20 + pick(60);
        for (int i = 0; i < count; ++i) {
            const int what = pick(10);
            std::string t;
            char kind = 'F';
            if (what == 0) {
                kind = 'A';
                std::string s;
                const int n = pick(12);
                for (int j = 0; j < n; ++j) s += " ,;AB1.E-"[pick(9)];
                t = std::to_string(n) + "H" + s;
            } else if (what == 1) {
                kind = pick(2) == 0 ? 'I' : 'F';
            } else {
                kind = what < 4 ? 'I' : 'F';
                int32_t iv = 0;
                double rv = 0;
                // Only tokens that read: a damaged one stops the run.
                do t = random_token(rng, kind == 'F');
                while (t.find_first_not_of(' ') == std::string::npos || t.size() > 40 ||
                       (kind == 'I' ? internal_integer(t, iv) : internal_real(t, rv)) != 0);
            }
            if (pick(8) == 0) t = std::string(static_cast<size_t>(pick(5)), ' ') + t;
            params += t + (i + 1 == count ? ";" : ",");
            kinds += kind;
        }
        kinds += "IF";  // past the end of the list
        SCOPED_TRACE(params);
        IgesBuilder b;
        b.entities.push_back({110, params});
        ASSERT_TRUE(open(b.build()));
        const auto full = read_all(kinds, false);
        const auto direct = read_all(kinds, true);
        ASSERT_EQ(direct, full);
        reset_all();
    }
}

// Runs of reals read in one loop against prchr one real at a time.
class IgRealRun : public IgNumberScan {
protected:
    struct After {
        size_t read;
        std::vector<uint32_t> values;  // the floats' bits
        int32_t state, record, column;
        bool operator==(const After&) const = default;
    };

    // N reals from the start of the list, the list's end ending the run.
    After one_at_a_time(size_t n) {
        at_entity(1);
        After a{0, {}, 0, 0, 0};
        for (size_t i = 0; i < n; ++i) {
            const double v = mvx::prchr();
            if (igfile().state == 2) break;
            a.values.push_back(std::bit_cast<uint32_t>(static_cast<float>(v)));
            ++a.read;
        }
        return finish(a);
    }
    After as_a_run(size_t n) {
        at_entity(1);
        std::vector<float> out(n + 1, -7.0f);
        After a{mvx::ig_read_reals(out.data(), n), {}, 0, 0, 0};
        for (size_t i = 0; i < a.read; ++i) a.values.push_back(std::bit_cast<uint32_t>(out[i]));
        EXPECT_EQ(out[n], -7.0f);  // nothing past the count is touched
        return finish(a);
    }
    static After finish(After a) {
        a.state = igfile().state;
        a.record = igfile().record;
        a.column = igfile().column;
        return a;
    }

    // Every run length from none to past the list's end, then the list
    // read on by prchi and prchr after a run of 3.
    void expect_runs_as_one_at_a_time(const std::string& params, size_t reals) {
        SCOPED_TRACE(params);
        IgesBuilder b;
        b.entities.push_back({110, params});
        ASSERT_TRUE(open(b.build()));
        for (size_t n = 0; n <= reals + 2; ++n) ASSERT_EQ(as_a_run(n), one_at_a_time(n)) << n;
        reset_all();
    }
};

TEST_F(IgRealRun, FormsReadAsOneAtATime) {
    const std::string cases[] = {
        "1.5,2.25,-3.,+.5,0.,17;",
        // a longer form, exponents, blanks around and inside, empty
        // parameters, a 16-digit mantissa, then short forms again
        "1.25,1.5E2,3.5,  4.5,5 .5,6.5  ,,7.5,1234567890123456,8.5,1.5D-3,.,9.5;",
        // tokens at the record's end and across it, blanks to the end
        std::string(58, '1').insert(0, "1.,") + ",2.5," + std::string(40, '7') + ".5,3.25        ,4.;",
        "1.5," + std::string(61, ' ') + ",2.5,3.5;",
        std::string(60, ' ') + "1.25,3.5,4.5;",
        "0.0000,10.0000,150.0000,1649.0000,-0.0010,1.,12345678.1234567,1234567.12345678;",
        // the list ends early, text after its end in the same record
        "1.5;",
        "1.5,2.5;3.5,4.5,5.5;",
        "1.5,2.5;",
        ";",
    };
    for (const std::string& c : cases) expect_runs_as_one_at_a_time(c, 16);
}

TEST_F(IgRealRun, RandomListsReadAsOneAtATime) {
    std::mt19937_64 rng(5333);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    for (int round = 0; round < 60; ++round) {
        std::string params;
        const int count = 10 + pick(40);
        for (int i = 0; i < count; ++i) {
            std::string t;
            if (pick(3) != 0) {
                // the common short form
                t = (pick(3) == 0 ? "-" : "") + std::to_string(rng() % 100000 >> pick(17)) + "." +
                    std::to_string(rng() % 100000000).substr(0, static_cast<size_t>(pick(9)));
            } else if (pick(6) != 0) {
                double v = 0;
                do t = random_token(rng, true);
                while (t.find_first_not_of(' ') == std::string::npos || t.size() > 40 || internal_real(t, v) != 0);
            }
            if (pick(10) == 0) t = std::string(static_cast<size_t>(pick(5)), ' ') + t;
            params += t + (i + 1 == count ? ";" : ",");
        }
        expect_runs_as_one_at_a_time(params, static_cast<size_t>(count));
    }
}

// Counted points read in one run, placed by a matrix or not, with reals
// skipped after each or not, against one real at a time.
TEST_F(IgRealRun, CountedPointsReadAsOneAtATime) {
    const mvx::IgMat3 r{0.f, -1.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f};
    const mvx::IgVec3 t{10.f, 20.5f, -3.f};
    std::mt19937_64 rng(77);
    for (int round = 0; round < 40; ++round) {
        std::string params;
        const int count = 1 + static_cast<int>(rng() % 40);
        for (int i = 0; i < count; ++i) {
            params += std::to_string(static_cast<int>(rng() % 2000) - 1000) + "." + std::to_string(rng() % 10000);
            if (rng() % 20 == 0) params += "E1";
            params += i + 1 == count ? ";" : ",";
        }
        SCOPED_TRACE(params);
        IgesBuilder b;
        b.entities.push_back({110, params});
        ASSERT_TRUE(open(b.build()));
        for (const bool transform : {false, true}) {
            for (const int32_t skip : {0, 1}) {
                for (const int64_t n : {int64_t{0}, int64_t{count / 3}, int64_t{count / 3 + 1}, int64_t{count}}) {
                    at_entity(1);
                    std::vector<mvx::IgVec3> got(2, mvx::IgVec3{-1.f, -1.f, -1.f});
                    const bool ok = mvx::ig_counted_points(got, n, transform, r, t, skip);
                    const auto after = finish(After{0, {}, 0, 0, 0});
                    at_entity(1);
                    std::vector<mvx::IgVec3> want(static_cast<size_t>(n), mvx::IgVec3{});
                    bool complete = true;
                    for (size_t i = 0; complete && i < want.size(); ++i) {
                        for (float& c : want[i]) {
                            const double v = mvx::prchr();
                            if (igfile().state == 2) {
                                complete = false;
                                break;
                            }
                            c = static_cast<float>(v);
                        }
                        if (!complete) break;
                        if (transform) mvx::ig_transform_point(want[i], r, t);
                        for (int32_t k = 0; k < (i + 1 == want.size() ? 2 * skip : skip); ++k) mvx::prchr();
                    }
                    ASSERT_EQ(ok, complete) << n << ' ' << skip;
                    ASSERT_EQ(got, want) << n << ' ' << skip;
                    ASSERT_EQ(after, finish(After{0, {}, 0, 0, 0})) << n << ' ' << skip;
                }
            }
        }
        reset_all();
    }
}

}  // namespace
