// The reserved names of the work zone, its journals and batches.
#pragma once

#include <cstdint>
#include <string>

#include "report/genstate.hpp"

namespace mvx::report {

// Fills the value for a reserved name (count -1 when the name is one
// but has no value); type 0, count 0 for any other name.
void Get_JZvariable(const std::string& name, const std::string& zone, int32_t tool, VariableValue& out);

// The source and key of a reserved record name: 'W' zone.inf, 'J' the
// journal of a tool path, 'B' the info file of the current batch; false
// for any other name (the two lists included).
bool reserved_record_key(const std::string& name, char& source, int32_t& key);
// The records of zone.inf under a key as a value: one element per record,
// of the key's type; the value is left as it was when there is none.
void GetZoneVariable(int32_t key, VariableValue& out);
// Ends the image of zone.inf that the run's reads hold.
void end_workzone_readers();

// Whether the source holds a record of the key.
bool reserved_record_exists(char source, int32_t key, const std::string& zone, int32_t tool);

}  // namespace mvx::report
