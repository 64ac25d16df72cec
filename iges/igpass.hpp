// The entity selection passes of pass two: which directory entries go to
// which conversion, their counts, and the report of the entities not
// converted (with the rollback of what they wrote).
#pragma once

#include <cstdint>
#include <functional>

#include "iges/igconv.hpp"
#include "iges/igentity.hpp"

namespace mvx {

// One entry for all the conversions: true when the entity was converted.
// Empty, the passes call the conversions themselves (ig_convert_entity).
using IgConvertEntry = std::function<bool(IgConversion conversion, int32_t de)>;
IgConvertEntry& igconvert();

void trtfcs();
void trtsrf();
void trtcrv();
void trtpnt();

}  // namespace mvx
