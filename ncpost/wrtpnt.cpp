// The simplest point writer: one NC file for the whole run, without
// splits, retracts between passes or re-approaches.
#include "ncpost/wrtpnt.hpp"

#include "ncpost/ncblock.hpp"
#include "ncpost/ncfiles.hpp"
#include "ncpost/ppstate.hpp"

namespace mvx::ncpost {

void wrtpnt(float x, float y, float z, int32_t feed, int32_t /*new_pass*/, int32_t /*engagement*/, int32_t end,
            int32_t& block) {
    const bool open = ppfich().channel >= 0;
    if (end) {
        if (open) fmfich(block, 1);
        return;
    }
    pprun().current_point = {x, y, z};
    if (!open) ovfich(block, x, y);
    write_block(block, x, y, z, feed);
}

}  // namespace mvx::ncpost
