// Batch jobs of igesin: the trigger $TMP/int.tmp, the surface jobs ("SU"
// records of the work zone's zone.inf) and the answers file
// $TMP/intread.tmp that a batch run's dialogue reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvx {

struct IgJobState {
    bool trigger_looked = false;  // the trigger is looked at once per process
    bool trigger = false;
    std::string test_line;        // intread_test's sample job
};
IgJobState& igjob();
void reset_igjob();

// The words of a job record, split at blanks (none cut, none dropped).
std::vector<std::string> ig_job_words(const std::string& record);

// Whether a pending job of KIND is to be run: job 0 without a trigger
// (interactive run, the answers file of an earlier run removed), a
// positive number the job's record (its answers written), negative a
// trigger without a job that could be taken. An answers file that cannot
// be written stops the run, the job left pending.
void intread_job(const int32_t& kind, int32_t& job);
// Writes STATE into word 8 of the job's record; false, with a console
// line, when the record is no longer the job's or cannot be rewritten
// (the record then stays as it was).
bool intread_done(const int32_t& job, const int32_t& state);
// Fills the sample job line; no caller.
void intread_test();

}  // namespace mvx
