// The reserved names of the work zone, its journals and batches.
#pragma once

#include <cstdint>
#include <string>

#include "report/genstate.hpp"

namespace mvx::report {

// Fills the value for a reserved name (count -1 when the name is one
// but has no value); type 0, count 0 for any other name.
void Get_JZvariable(const std::string& name, int32_t tool, VariableValue& out);

// The source and key of a reserved record name: 'W' zone.inf, 'J' the
// journal of a tool path, 'B' the info file of the current batch; false
// for any other name (the two lists included).
bool reserved_record_key(const std::string& name, char& source, int32_t& key);
// The records of zone.inf under a key as a value: one element per record,
// of the key's type; the value is left as it was when there is none.
void GetZoneVariable(int32_t key, VariableValue& out);
// The records of a tool path's journal and of a batch's info file under
// a key, likewise; tool path 0 and batch 0 open nothing and give none.
// A drilling point is taken into the frame of GEOM_REPERE when that names
// one.
void GetJournalVariable(int32_t key, int32_t tool, VariableValue& out);
void GetBatchVariable(int32_t key, int32_t batch, VariableValue& out);
// Ends the images of zone.inf, a journal and a batch file that the run's
// reads hold (writing back any change).
void end_workzone_readers();

// Sets frames 3 (GEOM_REPERE) and 4 (the tool path's frame file, scaled
// by the work-zone scale) for the journal points of the tool path; 0 when
// GEOM_REPERE has no text. Kept for the tool path until GEOM_REPERE is
// set again.
int change_reference_mark(int32_t tool);
// WZ_PMINX ... WZ_PMAXZ: the part box in the frame of GEOM_REPERE, zeros
// without basepart.bas.
void set_part_dimensions();

// Whether the source holds a record of the key.
bool reserved_record_exists(char source, int32_t key, int32_t tool);

}  // namespace mvx::report
