// The tool-path variables as the report generator asks for them: the entry
// points, the one cached tool path, and the getter and setter of every
// built-in variable. Results: 0 done, 1 not a variable of the layer, 2
// read-only, 3 bad value, 4 nothing done.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tpvars/mvxvartab.hpp"
#include "tpvars/toolpath.hpp"
#include "tpvars/varvalue.hpp"

namespace mvx::tpvars {

// The report generator's entry points. The value is cleared first; an
// unknown name leaves type 0, count 0; a known one gets its type and, when
// it can be produced, its elements (count 1 for a single value). An
// enumerated variable comes as its text, type 5.
void GetToolpathVariable(const std::string& name, const std::string& zone, int32_t number, VariableValue& out);
// The short text (".S") of the machining direction; type 0 without a tool
// path.
void GetToolpathMachDir(const std::string& zone, int32_t number, VariableValue& out);

int GetToolpathVariableField(const std::string& name, const char* subkey, const std::string& zone, int32_t number,
                             VariableValue& out);
// Tool path `number` of `zone`, loaded when another one was loaded last;
// none when its parameters could not be read.
Toolpath* GetToolpathDetails(const std::string& zone, int32_t number);
// Replaces GetToolpathDetails whole (none: the layer's own).
using ToolpathDetailsHook = Toolpath* (*)(const std::string& zone, int32_t number);
void SetToolpathDetailsHook(ToolpathDetailsHook hook);

int SetToolpathVariable(Toolpath* tp, const std::string& name, const VariableValue& value);
// The leading real of the text (0 for a blank text) for a number, the text
// itself for a text or an enumerated variable.
int SetToolpathVariableText(Toolpath* tp, const std::string& name, const std::string& text);

int ToolpathVariableAccess(Toolpath* tp, int32_t number, const std::string& name, const char* subkey,
                           const VariableDef& entry, VariableValue& value, bool set);

int EntryPointsValue(const Toolpath& tp, VariableValue& value);
int LevelStepsValue(const Toolpath& tp, VariableValue& value);
int CutterDimsValue(const Cutter& cutter, VariableValue& value, bool diameter);

int32_t EffectiveToolpathType(const Toolpath& tp);
int32_t MachiningDirection(const Toolpath& tp);
int SetMachiningDirection(Toolpath& tp, int32_t v);
float MachiningAngle(const Toolpath& tp);
int SetMachiningAngle(Toolpath& tp, float a);
// 1 when MVXUSERAD is exactly "diameter".
int UserRadiusIsDiameter();

// Enumerated variables: the text of a value (EnumText of the variable).
std::optional<std::string> EnumValueText(int32_t id, int32_t value, const char* subkey, bool no_fallback);
// A plain integer (blanks around it allowed) is the value; any other text
// is looked up among the variable's texts; -1 when none matches.
int32_t EnumValueFromText(int32_t id, const std::string& text);
// Calls `fn` (value, text) for each entry of the variable's texts whose key
// is a plain number; 0, -1 without texts, or the first non-zero answer.
int ForEachEnumValue(int32_t id, const std::function<int(int32_t value, const std::string& text)>& fn);
// 1 for the 24 enumerated variables.
int IsEnumVariable(int32_t id);

// Tests: the table, the UNIT flag, the cached tool path and the hook as
// at process start.
void reset_getmvxvr();

}  // namespace mvx::tpvars
