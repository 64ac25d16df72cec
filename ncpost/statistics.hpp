// The statistics of an NC file at its close and the journal records of
// the run (keys 30, 36, 33 and 34 of the tool path's journal, one set per
// NC file, deleted at the start of every run).
#pragma once

#include <cstdint>

namespace mvx::ncpost {

// Catalogue text K, LENGTH with the unit label, " / ", TIME with text 52
// on the console; as two comments of the file with the statistics switch.
void statistics_line(int32_t k, double length, double time, int32_t& block);
// The statistics of the NC file being closed on the console and, with the
// statistics switch, as comments of the file; its journal records 30, 36,
// 33 and 34 are made (ppfich().file_records), to be written once the
// file is in place, so that they never name a program that is not there.
void report_statistics(int32_t& block);
// Writes the records made by report_statistics, in their order; 0, or the
// key of the record that the journal refused, the records written before
// it then deleted again.
int32_t write_file_records();
// Deletes the records that write_file_records wrote, for a file that the
// run takes back.
void withdraw_file_records();
// Stops the run naming the journal and KEY.
[[noreturn]] void journal_write_error(int32_t key);
// Deletes the journal records of an earlier run of tool path N; a journal
// that cannot take the deletion stops the run.
void delete_run_records(int32_t n);

}  // namespace mvx::ncpost
