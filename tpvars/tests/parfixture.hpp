// Parameter files made by the tests through the work zone's writer.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "workzone/outildat.hpp"

namespace mvx::testing {

// A parameter file for tool path `number`: parameter 1 = 1, parameter 2 =
// the number, parameter k = values[k], text k = texts[k], the rest 0.
inline void write_parameter_file(const std::string& path, int32_t number, const std::map<int, float>& values,
                                 const std::map<int, std::string>& texts = {}) {
    std::vector<float> p(kParCount, 0.0f);
    std::vector<char> area(static_cast<size_t>(kParCount * kParTextLength), ' ');
    ftext_array t{area.data(), kParTextLength};
    p[0] = 1.0f;
    p[1] = static_cast<float>(number);
    for (auto [k, v] : values) p[static_cast<size_t>(k - 1)] = v;
    for (const auto& [k, v] : texts) t[k - 1].assign(v);
    write_par_named(ctext(path), p.data(), t);
    ASSERT_NE(p[0], 0.0f) << path;
}

}  // namespace mvx::testing
