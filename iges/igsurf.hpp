// The surface data file: the lines of an entity record (header, integer
// and real records, each with the pending comment), the writers of the
// conversions with their record counter, suspension and rollback, the unit
// record, and the record layer's readers.
//
// A file the translator writes whole (the surface data file, the 3-D
// trimming-curve file, the report file) is written under a fresh name
// beside its target and renamed over it when the conversion ends; a run
// that stops leaves the old file.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "support/fixedtext.hpp"

namespace mvx {

// ------------------------------------------------ files written whole

// Opens UNIT on a fresh file beside TARGET (a resolved name). Status 0;
// 1 when the fresh file cannot be made; 2 when TARGET cannot be replaced.
void ig_open_whole(const int32_t& unit, const std::string& target, int32_t& status);
// Ends the file at its write position, closes it and renames it over its
// target; a failure is a fatal stop naming the file. Nothing for a unit
// that is not open this way.
void ig_commit_whole(const int32_t& unit);
// Whether UNIT is a file opened with ig_open_whole.
bool ig_is_whole(const int32_t& unit);

// ------------------------------------------------------ record layer

// Each returns 1 when the line was written, 0 when it was not.
int32_t sdwsep(const int32_t& unit, const int32_t& n1, const int32_t& n2, const int32_t& kind, const float& r);
int32_t sdwsep_alt(const int32_t& unit, const int32_t& n1, const int32_t& n2, const int32_t& kind, const float& r);
int32_t sdwni(const int32_t& unit, std::span<const int32_t> values);
int32_t sdwnr(const int32_t& unit, std::span<const float> values);
int32_t sdwnd(const int32_t& unit, std::span<const double> values);
// Sets the pending comment ("(" text ")" cut to 30; a blank text clears it).
void sdwcom(ctext text);

// Readers (free form, lines beginning with '#' skipped).
void ig_skip_comment_lines(const int32_t& unit);
// eof := 1 at the end of the file, 0 when a header was read.
void sdrsep(const int32_t& unit, int32_t& n1, int32_t& n2, int32_t& kind, float& r, int32_t& eof);
void sdrni(const int32_t& unit, std::span<int32_t> values);
void sdrnr(const int32_t& unit, std::span<float> values);

// ----------------------------------------------------------- writers

struct IgOutputState {
    int32_t unit = 0;          // where the writers write (0: nowhere)
    int32_t saved_unit = 0;    // the unit of a suspension
    int32_t main_unit = 0;     // the surface data file
    // The pending comment as written: its first comment_size characters
    // (at most 30), in room a record copies whole.
    char comment[32] = {};
    size_t comment_size = 0;
    bool value_refused = false;  // a value its field cannot hold came in
    // Records written since each file was opened, and the count at the
    // start of the current entity.
    struct Count {
        int64_t records = 0;
        int64_t mark = 0;
    };
    std::map<int32_t, Count> counts;
    // The count a record was counted in last (its unit's), counted in
    // again without the search; forgotten when a count leaves the map.
    int32_t counted_unit = 0;
    Count* counted = nullptr;
};

// Defined here so that the writers of every record reach it inline.
inline IgOutputState& igout() {
    static IgOutputState state;
    return state;
}
// Also gives up the files opened whole and not committed (tests).
void reset_igout();

// The output goes to UNIT, the surface data file; counter and mark 0.
void ig_start_output(const int32_t& unit);
int64_t ig_record_counter();
int64_t ig_entity_start_mark();

void wrtsep(const int32_t& n1, const int32_t& n2, const int32_t& kind, const float& r);
void wrtnr(std::span<const float> values);
void wrtr1(const float& a);
void wrtr2(const float& a, const float& b);
void wrtr3(const float& a, const float& b, const float& c);
void wrtr4(const float& a, const float& b, const float& c, const float& d);
void wrtni(std::span<const int32_t> values);
void wrti1(const int32_t& a);
void wrti2(const int32_t& a, const int32_t& b);
void wrtchn(ctext text);
void ig_set_comment(ctext text);
void ig_mark_entity_start();
void ig_suspend_output(const int32_t& flag);
void restop();
void ig_abandon_entity(ctext text);
void ig_write_unit_record();

}  // namespace mvx
