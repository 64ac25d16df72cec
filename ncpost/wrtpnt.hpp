// The point writer of the run: decides whether the NC program is split
// before the point, closes the file or splits it partially inside, opens
// a new file when none is open, writes the retract and re-approach moves a
// split or a new pass needs, then the point's block. The call with the end
// flag closes the last file.
#pragma once

#include <cstdint>

#include "support/fixedtext.hpp"

namespace mvx::ncpost {

// Writes the point X, Y, Z (tool-path coordinates) with FEED; NEW_PASS
// and ENGAGEMENT as the point reader gives them; with END the open NC
// file is closed and nothing is written.
void wrtpnt(float x, float y, float z, int32_t feed, int32_t new_pass, int32_t engagement, int32_t end,
            int32_t& block);

// A partial split inside the file: TEXT (numbered, variables replaced,
// blanks removed; nothing when blank), every axis written again, the tool
// line again.
void partial_split_restart(int32_t& block, ctext text);
// The event text of the next blocks from the pending events of the point
// reader: the last pending of the three texts of line 32 wins.
void pending_event_text();
// The #46 text of an engagement from feed 23, numbered.
void engage_text(int32_t& block);

}  // namespace mvx::ncpost
