// The statistics of an NC file at its close and the journal records of
// the run (keys 30, 36, 33 and 34 of the tool path's journal, one set per
// NC file, deleted at the start of every run).
#pragma once

#include <cstdint>

namespace mvx::ncpost {

// Catalogue text K, LENGTH with the unit label, " / ", TIME with text 52
// on the console; as two comments of the file with the statistics switch.
void statistics_line(int32_t k, double length, double time, int32_t& block);
// Deletes the journal records of an earlier run of tool path N; a journal
// that cannot take the deletion stops the run.
void delete_run_records(int32_t n);

}  // namespace mvx::ncpost
