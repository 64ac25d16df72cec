// The run of the post-processor: the current tool path of the work zone
// turned into NC programs for the machine of $TMP/machine.dat, step by
// step in a fixed order; the values the steps share live in the records
// of ppstate.hpp. The steps that read the run's inputs stand alone for the
// tests.
#pragma once

#include <cstdint>

#include "platform/cmdline.hpp"

namespace mvx::ncpost {

// The whole run; returns at its normal end, stops the process otherwise.
void machine7_main();
// What `ncpost --help` and `ncpost --version` print.
plat::ProgramUsage machine7_usage();

// The tool-path number of $TMP/outil.par; stops the run naming
// "outil.par" when that file gives none.
int32_t read_current_tp();
// The catalogue's product line and the version on the console.
void print_banner();
// The start point of journal key 29 of tool path N (9999999 three times
// without it; FOUND 0 then, -1 when it does not read as three numbers).
void read_start_point(int32_t n, float& x0, float& y0, float& z0, int32_t& found);
// Options 1 to 10 of key 37, the real of key 38 and the frame name of key
// 39 into infoption(); a word of key 37 that is not an integer stops the
// run naming the journal and the key.
void read_tp_options(int32_t n);
// Frames 3 and 4 as the machine frame (the key 39 frame with option 3),
// and the top of the part box in it.
float machine_part_box();
// Frame 3 from the tool path's frame file outil<n>.mul, scaled by the
// work-zone scale; a missing file leaves frame 3 as it is, one that cannot
// be read stops the run naming it.
void load_tool_path_frame(int32_t n);
// pptec() from the tool path's own parameter file, then the safety height.
void read_tp_parameters(int32_t n);
// ppfich().set_name from key 31 ("#######" without it).
void read_nc_set_name(int32_t n);

}  // namespace mvx::ncpost
