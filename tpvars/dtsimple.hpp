// Value classes of the tool path: one 32-bit real (a length or a plain
// real, or an angle in degrees), and the base of its text members.
#pragma once

#include <string>

namespace mvx::tpvars {

// One 32-bit real; a 64-bit real is narrowed to 32 bits. Lengths and
// plain reals are RealValue, angles in degrees AngleValue: two types, so
// that the tool path says which of its reals are angles.
template <class Kind>
class SingleReal {
public:
    SingleReal() = default;
    SingleReal& Assign(double v) {
        value_ = static_cast<float>(v);
        return *this;
    }
    SingleReal& Assign(float v) {
        value_ = v;
        return *this;
    }
    float Value() const { return value_; }

private:
    float value_ = 0.0f;
};

using RealValue = SingleReal<struct LengthOrRealKind>;
using AngleValue = SingleReal<struct AngleKind>;

class TextValue {
public:
    TextValue() = default;
    TextValue(const TextValue&) = default;
    TextValue& operator=(const TextValue&) = default;
    virtual ~TextValue() = default;
    std::string text;
};

// A path text (a curve of the tool path, the boundary of its zone).
class CurvePath : public TextValue {};

}  // namespace mvx::tpvars
