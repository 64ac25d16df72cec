// The fast F and I editors against the general ones: the same field, byte
// for byte, over random values and fields, and within whole records.
#include "platform/fortran.hpp"
#include "platform/fortran_impl.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace mvx::fio {
namespace {

// Random doubles of every kind: a few decimals as the point files hold,
// floats widened, ties at the last decimal, wide exponents, zeros, edges.
double random_value(std::mt19937_64& rng) {
    auto pick = [&](uint64_t n) { return rng() % n; };
    const double sign = pick(2) ? -1.0 : 1.0;
    switch (pick(8)) {
    case 0: return sign * static_cast<double>(pick(100000000)) / 1000.0;
    case 1: return sign * static_cast<double>(static_cast<float>(static_cast<double>(pick(2000000)) / 100.0));
    case 2: return sign * (static_cast<double>(pick(100000)) + 0.5) / std::pow(10.0, static_cast<double>(pick(5)));
    case 3: return sign * std::ldexp(static_cast<double>(pick(1u << 30)), static_cast<int>(pick(80)) - 60);
    case 4: return std::bit_cast<double>(rng());
    case 5: return std::bit_cast<float>(static_cast<uint32_t>(rng()));
    case 6: return pick(2) ? -0.0 : 0.0;
    default: {
        const double edges[] = {0.0005, 0.0015, 0.9995, 9.9995, 99999.9995, 1e15, 4503599627370495.5,
                                std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::denorm_min(), 999999.5, 0.05};
        return sign * edges[pick(std::size(edges))];
    }
    }
}

TEST(FortranFastEdit, FixedFieldsAreTheGeneralEditorsFields) {
    std::mt19937_64 rng(53);
    size_t fast = 0;
    const size_t runs = 300000;
    for (size_t n = 0; n < runs; ++n) {
        const double x = random_value(rng);
        const int w = 1 + static_cast<int>(rng() % 20);
        const int d = static_cast<int>(rng() % 10);
        const bool plus = rng() % 4 == 0;
        char out[detail::kFastFieldWidth];
        if (!detail::edit_fixed_fast(out, x, w, d, plus)) continue;
        ++fast;
        ASSERT_EQ(std::string(out, static_cast<size_t>(w)), detail::edit_fixed_general(x, w, d, plus))
            << "x=" << x << " F" << w << '.' << d << (plus ? " SP" : "");
    }
    EXPECT_GT(fast, runs / 4);  // the fast editor took a good share of them
}

TEST(FortranFastEdit, IntegerFieldsAreTheGeneralEditorsFields) {
    std::mt19937_64 rng(54);
    for (size_t n = 0; n < 200000; ++n) {
        int64_t v = static_cast<int32_t>(rng());
        if (rng() % 3 == 0) v = static_cast<int64_t>(rng() % 2000) - 1000;
        if (rng() % 50 == 0) v = rng() % 2 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
        const int w = 1 + static_cast<int>(rng() % 14);
        const bool plus = rng() % 4 == 0;
        char out[detail::kFastFieldWidth];
        ASSERT_TRUE(detail::edit_int_fast(out, v, w, plus));
        ASSERT_EQ(std::string(out, static_cast<size_t>(w)), detail::edit_int_general(v, w, plus))
            << "v=" << v << " I" << w << (plus ? " SP" : "");
    }
}

// Whole records of the point files' format, the fast fields among others
// that the general editors write (a scale factor, Iw.m, F0.d), against
// the same record put together from the general editors' fields.
TEST(FortranFastEdit, RecordsOfFastAndGeneralFieldsTogether) {
    std::mt19937_64 rng(55);
    static const Format kPoint("(3F10.3,I6)");
    static const Format kMixed("(F8.2,1X,I4.3,2PF9.1,0P,F0.2,SP,I5,F7.1)");
    for (size_t n = 0; n < 20000; ++n) {
        const float x = static_cast<float>(random_value(rng)), y = static_cast<float>(random_value(rng));
        const double z = random_value(rng);
        const int32_t c = static_cast<int32_t>(rng() % 200000) - 100000;
        std::string rec;
        ASSERT_EQ(write_internal(rec, kPoint, x, y, z, c), kOk);
        EXPECT_EQ(rec, detail::edit_fixed_general(x, 10, 3, false) + detail::edit_fixed_general(y, 10, 3, false) +
                           detail::edit_fixed_general(z, 10, 3, false) + detail::edit_int_general(c, 6, false));
        std::string mixed;
        ASSERT_EQ(write_internal(mixed, kMixed, x, c, z, y, c, z), kOk);
        std::string i43 = std::to_string(c < 0 ? -static_cast<int64_t>(c) : c);
        if (i43.size() < 3) i43.insert(0, 3 - i43.size(), '0');
        i43 = (c < 0 ? "-" : "") + i43;
        i43 = i43.size() > 4 ? "****" : std::string(4 - i43.size(), ' ') + i43;
        const std::string f0 = detail::edit_fixed_general(static_cast<double>(y), 0, 2, false);
        EXPECT_EQ(mixed.substr(0, 8), detail::edit_fixed_general(x, 8, 2, false));
        EXPECT_EQ(mixed.substr(9, 4), i43);
        EXPECT_EQ(mixed.substr(22, f0.size()), f0);
        EXPECT_EQ(mixed.substr(22 + f0.size()),
                  detail::edit_int_general(c, 5, true) + detail::edit_fixed_general(z, 7, 1, true));
    }
}

}  // namespace
}  // namespace mvx::fio
