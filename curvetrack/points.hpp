// Point arrays of the section-curve tracker. A point is three 32-bit
// reals; arrays are numbered from 1 and given with their capacity (the
// span's size), so no routine reads or writes outside the caller's array.
// A range of an array is a first and a last index; a range whose first
// index is above its last is walked backwards.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace mvx::ct {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

using PointArray = std::span<Point>;
using ConstPointArray = std::span<const Point>;

// Status of a routine refused because an index lies outside the array it
// was given (the stage that owns the array reports its error 100).
inline constexpr int32_t kOutsideArray = -100;

// Whether k (from 1) names an element of an array of n elements.
inline bool in_array(int64_t n, int64_t k) { return k >= 1 && k <= n; }
template <class T>
inline bool in_array(std::span<T> a, int64_t k) {
    return in_array(static_cast<int64_t>(a.size()), k);
}
// Both ends of a range lie in the array (then every index between does).
template <class T>
inline bool range_in_array(std::span<T> a, int64_t first, int64_t last) {
    return in_array(a, first) && in_array(a, last);
}

// Element k (from 1); the caller has checked k.
template <class T>
inline T& at(std::span<T> a, int64_t k) {
    return a[static_cast<size_t>(k - 1)];
}

// v truncated toward zero; false (out 0) when v is not a number or lies
// outside the 32-bit range.
bool trunc_int32(double v, int32_t& out);

// Stores a module's identification line in the run's identification text.
void set_identification(std::string_view line);

}  // namespace mvx::ct
