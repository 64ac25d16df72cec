// The lookup of every name a template uses: the variable table, then the
// work-zone, journal and batch variables, then the tool-path variable
// layer; NAME.FIELD selects one field of a structured value. Also the
// readers of a literal value in a command line.
#pragma once

#include <cstdint>
#include <string>

#include "report/genstate.hpp"

namespace mvx::report {

// The door to the tool-path variable layer, which is told the work zone of
// the run (the layer below keeps no run state). Each answer fills the value
// (type 0, count 0 for a name the layer does not know). Tests set a layer
// of their own; set_toolpath_layer(nullptr) puts the tool-path variables
// back.
struct ToolpathLayer {
    void (*variable)(const std::string& name, const std::string& zone, int32_t tool, VariableValue& out);
    void (*mach_dir)(const std::string& zone, int32_t tool, VariableValue& out);
};
void set_toolpath_layer(const ToolpathLayer* layer);
const ToolpathLayer& toolpath_layer();

// Where a name is looked up: the variable table, then the names of the work
// zone of the run and the tool-path layer; or the variable table alone.
enum class LookupScope { kEverywhere, kTableOnly };

// The value of a name (without its '&'); type 0 for an unknown name, type
// 0 with count -1 for a work-zone, journal or batch name without a value.
void GetVariable(const std::string& name, int32_t tool, VariableValue& out,
                 LookupScope scope = LookupScope::kEverywhere);

// An argument of a command line: quoted, or up to white space or '='; int,
// real or char (a '$' name from the environment, a reference evaluated).
// The position after it.
size_t Get_A_Value(const std::string& line, size_t position, VariableValue& out);
// The value of a CASE line.
size_t parse_case_values(const std::string& line, size_t position, VariableValue& out);
// An integer argument: a real floored, the leading number of a text.
size_t get_int_parameter(const std::string& line, size_t position, int32_t& out);

}  // namespace mvx::report
