// Header and trailer templates: the report generator writes lines from a
// template of the machine definition (#83 after the header comments, #85
// after the statistics) into $TMP/f1234.tmp, which is copied into the NC
// file as comments, numbered blocks or plain lines and then deleted. The
// tool-path number (NUMERO) and the NAME VALUE lines of #84 reach the
// template through the environment table.
//
// A template run keeps its hands off the post-processor's own state: the
// frame table and the process value of MVXZONE are the same after it as
// before, whatever the template did or however it ended.
#pragma once

#include <cstdint>

#include "support/fixedtext.hpp"

namespace mvx::ncpost {

// Called after the header comments (#83) and after the statistics (#85);
// nothing when the option names no template.
void header_template(int32_t& block);
void trailer_template(int32_t& block);

// NUMERO and the #84 values into the environment table, the report
// generator silent. A value that cannot be set stops the run naming it.
void set_template_parameters();

// Runs template NAME and writes its lines: MODE 0 as comments, 2 as
// numbered blocks, any other as they are; BLANK_REMOVAL 1 writes the
// blocks and lines without blanks.
void run_template(ctext name, int32_t& block, int32_t mode, int32_t blank_removal);

}  // namespace mvx::ncpost
