// The free-form reader's plain-number fast path against the general reader:
// every line form the system's tests read, then many random lines of numbers
// and near-numbers, compared value for value, bit for bit, with the status.
#include "platform/fortran.hpp"
#include "platform/fortran_impl.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace mvx::fio {
namespace {

// One item list of the comparison: the kinds of its scalar items, each
// filled with a pattern no read gives before the read, so that an item the
// read leaves alone is compared too.
struct Slots {
    explicit Slots(const std::vector<Kind>& kinds) : kinds(kinds), bytes(kinds.size() * 8, std::byte{0xA5}) {}

    std::vector<In> items() {
        std::vector<In> list;
        for (size_t i = 0; i < kinds.size(); ++i) {
            void* p = bytes.data() + i * 8;
            switch (kinds[i]) {
            case Kind::Int32: list.emplace_back(*static_cast<int32_t*>(p)); break;
            case Kind::Int16: list.emplace_back(*static_cast<int16_t*>(p)); break;
            case Kind::Real32: list.emplace_back(*static_cast<float*>(p)); break;
            default: list.emplace_back(*static_cast<double*>(p)); break;
            }
        }
        return list;
    }

    std::vector<Kind> kinds;
    std::vector<std::byte> bytes;
};

// The fast entry (as callers reach it) against the general reader alone.
// Returns whether the fast path took the line.
bool expect_same_as_general(const std::string& line, const std::vector<Kind>& kinds) {
    Slots fast(kinds), full(kinds);
    const std::vector<In> fast_items = fast.items();
    const std::vector<In> full_items = full.items();
    const int fast_rc = read_list_internal_items(line, fast_items);
    const int full_rc = detail::read_list_internal_full(line, full_items);
    EXPECT_EQ(fast_rc, full_rc) << '"' << line << '"';
    EXPECT_TRUE(fast.bytes == full.bytes) << '"' << line << '"';
    Slots probe(kinds);
    const std::vector<In> probe_items = probe.items();
    int rc = -99;
    return detail::plain_list_input(line, probe_items, rc);
}

const std::vector<Kind> kPoint{Kind::Real32, Kind::Real32, Kind::Real32, Kind::Int32};
const std::vector<Kind> kInts{Kind::Int32, Kind::Int32, Kind::Int32};
const std::vector<Kind> kFloats{Kind::Real32, Kind::Real32, Kind::Real32};
const std::vector<Kind> kDoubles{Kind::Real64, Kind::Real64, Kind::Real64};
const std::vector<Kind> kMixed{Kind::Int16, Kind::Real64, Kind::Int32, Kind::Real32};

// The line forms that the record layer's, the point files', zclip's,
// ncpost's and the frame files' tests read free-form.
const char* const kTestedLines[] = {
    // point files as written, markers, headers, damaged lines
    "     12.50         0         0     0", "     0.000     0.000     5.000     1",
    "    69.982     0.000    13.500     3", "  99999.00  99999.00  99999.00     5",
    "      1.50      2.25  99999.00    -1", "     1.000     2.000     3.000 -1003",
    "     1.500     2.250 89999.000     7", "      0.00      0.00 -10000.00     2",
    "     -1.00         1         0     0", "     1.000     2.000     3.000   8.5",
    "     0.000     0.000     0.000******", "     1.000 ***********   5.000     0",
    "      0.00      0.00      0.00          ", "     1.000     2.000     3.000", "     12.50",
    "  1.  .5  -0.000  +3", "12345.678 -9999.999 0.1 -1003", "1e2 2.5D0 3 4", "1,2,3,4",
    "0.30000001 1.17549435e-38 7 0", "  99999.00  99999.00  99999.00  9999", " 1 2 x 4", " 1 2 3 4", " 1 0",
    " 1 2 3", " 1 2 /", "header", "  header",
    // frame and parameter files, numbers and words
    "1 0 0 5", "0 0 0 1", "  -11.000000  -21.000000  -31.000000  -41.000000", "  1.500000  -2.250000",
    "  0.000000  0.000000", "         0.0000, 50.0000", "        -1         2         3 123456789       100",
    "    1    2", "   1.2.3", "  -0.25", "  -14", "  0", "   ", "", " 25.50000   outil.zma",
    // the record layer's own free-form cases
    "1 2.5, abc", "12.5", "abc", "12", "1.5D2 2e-1", "3*7", "2*,5", "1,,3", "1 / 5", "0*4", "'it''s' \"x, y\"",
    ".TRUE. f", "1",
    // edges of the fast path's forms
    "+1 -2 +3.5 -4.", ".5 -.5 +.5 5.", "1e5 1E+5 1e-5 1E05", "1.5d3 2q1 1.5+3 1.5-3", "1e 1e+ 1e- e1",
    "+ - . +. -.", "1,2 3 , 4", ",1 2 3 4", "1 2 3 4,", "1\t2\t3\t4", "\t 1, 2,3 ,4 ,", "1 2 3 4 junk",
    "1 2 3 4/", "1 2 3/4", "2147483647 -2147483648 2147483648 0", "32767 -32768 32768 1",
    "99999999999999999999 1 1 1", "00000000000000000000001 2 3 4", "1e38 3.4028235e38 3.4028236e38 1e39",
    "1e-38 1.17549435e-38 1e-45 1e-50", "1e308 1.7976931348623157e308 1e309 1e-320", "0e999999 -0e5 0.0e-99999 -0",
    "1e999999 1e-999999 1e0000000000000000000000001 1", "nan inf -inf 1", "1x 2 3 4", "1 2 3 4\r", "1.2.3 4 5 6",
    // just above and below the midpoint of two floats, where a float taken
    // through a double would round twice
    "1.000000059604644775390625001 1.000000059604644775390624999 1.000000059604644775390625 1",
};

TEST(FortranListFastPath, EveryTestedLineFormReadsAsTheGeneralReaderReadsIt) {
    for (const char* line : kTestedLines) {
        SCOPED_TRACE(line);
        for (const auto* kinds : {&kPoint, &kInts, &kFloats, &kDoubles, &kMixed}) expect_same_as_general(line, *kinds);
        expect_same_as_general(line, {Kind::Real32});
        expect_same_as_general(line, {Kind::Int32});
        expect_same_as_general(line, {Kind::Real64, Kind::Real64});
    }
}

// Which lines the fast path takes itself: the common ones, and none of the
// forms it leaves to the general reader.
TEST(FortranListFastPath, TakesPlainNumbersAndLeavesEveryOtherForm) {
    struct Case {
        const char* line;
        bool taken;
    };
    const Case cases[] = {
        {"     0.000     0.000     5.000     1", true},
        {"  99999.00  99999.00  99999.00     5", true},
        {"1,2,3,4", true},
        {"1 ,2, 3 , 4", true},
        {"\t+1. -.5 1e3 -7", true},
        {"1.5E-3 2 3 4 anything after the values", true},
        {"1 2 3 4/", true},
        {"-0 -0.0 0e9 0", true},
        {"1 2 3", false},            // fewer values than items
        {"1 2 3 4.5", false},        // a real for the integer item
        {"1,,3 4", false},           // a null value
        {",1 2 3 4", false},         // a leading null value
        {"1 2 / 4", false},          // '/' ends the read
        {"2*1 3 4", false},          // a repeat
        {"1.5D0 2 3 4", false},      // a D exponent
        {"1.5+3 2 3 4", false},      // an exponent of a sign alone
        {"'1' 2 3 4", false},        // a quote
        {"1e39 2 3 4", false},       // beyond a float
        {"1e-40 2 3 4", false},      // a subnormal
        {"1e-50 2 3 4", false},      // underflow to zero
        {"1 2 3 2147483648", false}, // beyond the integer
        {"1 2 3 4\r", false},        // a character outside the forms
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expect_same_as_general(c.line, kPoint), c.taken) << '"' << c.line << '"';
    }
    // Logicals and texts are never the fast path's.
    bool flag = false;
    int rc = 0;
    const In logical[] = {In(flag)};
    EXPECT_FALSE(detail::plain_list_input("1", logical, rc));
    char word[4];
    const In text[] = {In(word)};
    EXPECT_FALSE(detail::plain_list_input("1", text, rc));
}

// Lines where the fast path's own shortcuts decide: blank runs of eight
// and more with tabs at every place in them (the blanks are passed eight
// at a time), and mantissas about the most digits a count holds (19),
// all zeros or with leading zeros, where the count gives way to from_chars.
TEST(FortranListFastPath, LongBlankRunsAndLongDigitRunsReadAsTheGeneralReaderReadsThem) {
    std::vector<std::string> lines;
    for (size_t tab = 0; tab < 17; ++tab) {
        std::string run(16, ' ');
        run[tab % 16] = '\t';
        if (tab == 16) run = std::string(16, '\t');
        lines.push_back(run + "1.5" + run + "-2" + run + "3e1" + run + "4");
        lines.push_back("1.5" + run + "," + run + "2 3 4" + run);
        lines.push_back("1.5" + run + "\r" + run + "2 3 4");
    }
    const char* const digit_runs[] = {
        "9999999999999999999 1 1 1", "10000000000000000000 1 1 1", "18446744073709551615 1 1 1",
        "18446744073709551616 1 1 1", "0.0000000000000000000000000000001 2 3 4", "-000000000000000000000.000000 0 0 0",
        "0000000000000000000000000.0e7 +0.000000000000000000000000 1 1", "000000000000000000001.5 2.000000000000000000000001 3 4",
        "1.000000000000000000 16777216.00000000000000 16777217 1", "9007199254740993 9007199254740992.0000 1 1",
        "0.1234567890123456789 0.12345678901234567890 12345678901234567890e-20 1",
    };
    for (const char* line : digit_runs) lines.emplace_back(line);
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        for (const auto* kinds : {&kPoint, &kInts, &kFloats, &kDoubles, &kMixed}) expect_same_as_general(line, *kinds);
    }
    // The long zeros and the tabbed runs are the fast path's own.
    EXPECT_TRUE(expect_same_as_general("-000000000000000000000.000000 0 0 0", kPoint));
    EXPECT_TRUE(expect_same_as_general("1.5\t       \t      -2 3e1\t\t\t\t\t\t\t\t\t4", kPoint));
}

// Random lines of numbers and near-numbers, for integer, float and double
// items, against the general reader.
TEST(FortranListFastPath, RandomLinesReadAsTheGeneralReaderReadsThem) {
    std::mt19937_64 rng(20240611);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    auto digits = [&](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + pick(10));
        return s;
    };
    auto number = [&]() -> std::string {
        std::string s;
        switch (pick(4)) {
        case 0: break;
        case 1: s += '-'; break;
        case 2: s += '+'; break;
        default: break;
        }
        const size_t form = pick(10);
        if (form < 4) {
            s += digits(1 + pick(form == 0 ? 25 : 6));
        } else if (form < 8) {
            s += digits(pick(6));
            s += '.';
            s += digits(pick(form == 4 ? 30 : 5));
        } else {
            s += '.';
            s += digits(1 + pick(4));
        }
        if (pick(3) == 0) {
            const char letters[] = {'e', 'E', 'd', 'D', 'q'};
            s += letters[pick(rng() % 4 == 0 ? 5 : 2)];
            if (pick(2)) s += pick(2) ? '-' : '+';
            s += digits(pick(4) == 0 ? pick(8) : 1 + pick(2));
        }
        return s;
    };
    // A value just beside the midpoint of two neighbouring floats (or
    // exactly on it): its exact decimal digits, then one more digit.
    auto midpoint = [&]() -> std::string {
        const float f = std::bit_cast<float>(static_cast<uint32_t>(0x00800000u + pick(0x7E000000u)));
        const double m = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, std::numeric_limits<float>::infinity()))) / 2;
        char buf[128];
        const auto r = std::to_chars(buf, buf + sizeof buf, m, std::chars_format::scientific, 80);
        std::string text(buf, r.ptr);
        const size_t e = text.find('e');
        std::string mantissa = text.substr(0, e);
        mantissa.erase(mantissa.find_last_not_of('0') + 1);
        const size_t tail = pick(3);
        if (tail == 1) mantissa += "0001";
        if (tail == 2 && mantissa.back() != '.') mantissa.back() = static_cast<char>(mantissa.back() - 1), mantissa += '9';
        return (pick(2) ? "-" : "") + mantissa + text.substr(e);
    };
    auto near_number = [&]() -> std::string {
        static const char* const kOdd[] = {"", ",", "/", "*", "2*", "3*4", "'1'", "\"2\"", "T", ".F.", "x", "1x",
                                           "1.2.3", "+", "-", ".", "e5", "1e", "1e+", "--1", "1-", "nan", "inf",
                                           "1\r", "0x10", "1_000", "1,5", "2*1.5"};
        std::string s = kOdd[pick(std::size(kOdd))];
        if (pick(3) == 0) s = number() + s;
        return s;
    };
    auto separator = [&]() -> std::string {
        static const char* const kSeps[] = {" ", "  ", "     ", ",", ", ", " ,", " , ", "\t", ",,", " \t "};
        return kSeps[pick(4) == 0 ? pick(std::size(kSeps)) : pick(3)];
    };
    const std::vector<std::vector<Kind>> lists{
        kPoint, kInts, kFloats, kDoubles, kMixed, {Kind::Real32}, {Kind::Int32}, {Kind::Int16, Kind::Int16},
        {Kind::Real64, Kind::Real32, Kind::Real64, Kind::Real32, Kind::Real64, Kind::Real32}};
    size_t taken = 0;
    const size_t runs = 200000;
    for (size_t n = 0; n < runs; ++n) {
        std::string line = pick(3) == 0 ? std::string(pick(6), ' ') : std::string();
        const size_t values = 1 + pick(7);
        for (size_t v = 0; v < values; ++v) {
            if (v) line += separator();
            const size_t form = pick(12);
            line += form == 0 ? near_number() : form == 1 ? midpoint() : number();
        }
        if (pick(4) == 0) line += separator();
        const auto& kinds = lists[pick(lists.size())];
        if (expect_same_as_general(line, kinds)) ++taken;
        if (::testing::Test::HasFailure()) break;
    }
    // The comparison means something only if both paths ran often.
    EXPECT_GT(taken, runs / 10);
    EXPECT_LT(taken, runs * 9 / 10);
}

// Digits M and decimal exponents k all over the range where the fast path
// converts by one operation, and just beyond it: the float and the double
// of each text are the general reader's.
TEST(FortranListFastPath, ShortConversionsAreTheGeneralReadersValues) {
    std::mt19937_64 rng(1053);
    for (size_t n = 0; n < 100000; ++n) {
        const uint64_t limit = rng() % 2 ? (uint64_t{1} << 24) + 2 : (uint64_t{1} << 53) + 2;
        const uint64_t m = rng() % 4 == 0 ? limit - rng() % 4 : rng() % limit;
        std::string digits = std::to_string(m);
        const int k = static_cast<int>(rng() % 50) - 25;
        std::string text;
        if (k < 0 && static_cast<size_t>(-k) <= digits.size() && rng() % 2) {
            text = digits.substr(0, digits.size() - static_cast<size_t>(-k)) + "." +
                   digits.substr(digits.size() - static_cast<size_t>(-k));
        } else {
            text = digits + (rng() % 2 ? "e" : "E") + std::to_string(k);
        }
        if (rng() % 3 == 0) text.insert(0, rng() % 2 ? "-" : "+");
        expect_same_as_general(text, {Kind::Real32});
        expect_same_as_general(text, {Kind::Real64});
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
}  // namespace mvx::fio
