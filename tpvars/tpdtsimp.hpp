// The cutter of a tool path: radius and corner radius.
#pragma once

#include "tpvars/dtsimple.hpp"

namespace mvx::tpvars {

class Cutter {
public:
    // 1 flat end (corner radius 0), 2 ball (corner radius equal to the
    // radius), 3 otherwise.
    int Shape() const {
        if (cornerRadius.Value() == 0.0f) return 1;
        if (radius.Value() == cornerRadius.Value()) return 2;
        return 3;
    }
    RealValue radius;
    RealValue cornerRadius;
};

}  // namespace mvx::tpvars
