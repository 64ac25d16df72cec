// The variable table of the tool-path layer: the 79 built-in rows, the row
// "<user-start>", the user rows (ids from 1001, in order of definition) and
// the terminator, in 200 entries; the value records that answer them, and
// their printing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "tpvars/varvalue.hpp"

namespace mvx::tpvars {

inline constexpr int32_t kTableEntries = 200;
inline constexpr int32_t kUserStartId = 1000;
inline constexpr int32_t kTerminatorId = 9999;
inline constexpr int32_t kTerminatorType = 206;

enum VariableSourceCode : int32_t { kSourceToolpath = 1, kSourceUser = 3, kSourceEnd = 4 };

// A user value: a 32-bit real (types 1, 2), integer (type 4) or text
// (type 5).
using VariableData = std::variant<std::monostate, float, int32_t, std::string>;

struct VariableDef {
    std::optional<std::string> name;  // none for the terminator and empty entries
    int32_t id = 0;
    int32_t source = 0;
    int32_t type = 0;
    int32_t readOnly = 0;
    VariableData data;
};

// The argument of the table services: a type code and its value.
struct TypedValue {
    int32_t type = 0;
    float real = 0.0f;
    int32_t integer = 0;
    std::string text;
};

// Exact, case-sensitive; the terminator is never found.
VariableDef* FindVariable(const std::string& name);
VariableDef* FindVariableById(int32_t id);
std::optional<std::string> VariableNameOfId(int32_t id);
// Entries 0 to 199; none for another index or an entry without a name.
std::optional<std::string> VariableNameAt(int32_t index);
// The field of the named entry, 0 when the name is not in the table.
int32_t VariableId(const std::string& name);
int32_t VariableSource(const std::string& name);
int32_t VariableType(const std::string& name);
// An existing entry of that name is returned unchanged; none when the
// table is full.
VariableDef* DefineUserVariable(const std::string& name, const TypedValue& value);
// Types 1, 2, 4 and 5 are stored; any other type leaves no data and says
// so on standard error.
void SetVariableValue(VariableDef& entry, const TypedValue& value);
VariableDef* DefineUserString(const std::string& name, const std::string& text);
VariableDef* DefineUserReal(const std::string& name, float value);
VariableDef* DefineUserInt(const std::string& name, int32_t value);
// 0 stored, 2 read-only, 4 the table is full.
int AssignUserVariable(const std::string& name, const TypedValue& value);

// Value records.
void ClearVariableValue(VariableValue& value);
void FreeVariableValue(VariableValue& value);
int MakeStringValue(VariableValue& value, const std::string& text);
int MakeRealValue(VariableValue& value, float r, int32_t type);
int MakeIntValue(VariableValue& value, int32_t i, int32_t type);

// "<null>" without data, else the data as text; cut at 79 characters.
std::string ValueToText(int32_t type, const VariableData& data);
void DumpVariable(const VariableDef& entry);
// From the entry at `first` up to the terminator (not printed).
void DumpVariables(int32_t first);
void DumpVariableTable();

}  // namespace mvx::tpvars
