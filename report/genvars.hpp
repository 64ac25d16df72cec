// The report generator's variable table: the value-record operations, 250
// slots of user variables, lists and built-in variables, the side effects
// of setting a built-in, the names a template may not set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/genstate.hpp"

namespace mvx::report {

// Classes of SetUserVariable: 0 to 2 pass the reserved-name check, 3 and
// 4 do not; the protection given is the class, 2 for class 4.
inline constexpr int kClassUser = 1;
inline constexpr int kClassSystem = 2;
inline constexpr int kClassList = 3;
inline constexpr int kClassSystemUnchecked = 4;

// Operators of the tests: 0 "==", 1 "!=", 2 ">", 3 "<", 4 ">=", 5 "=>",
// 6 "<=", 7 "=<". The tests answer 0 when the comparison holds, else 1.
int test_int_values(int op, int32_t a, int32_t b);
int test_real_values(int op, double a, double b);
// "==" and "!=" compare the texts, the orderings their lengths; a text
// holding a reference is evaluated first.
int test_string_values(int op, const std::string& a, const std::string& b);

// Elements gone, type 0; a count of -1 stays -1, any other becomes 0.
void free_value(VariableValue& value);
void copy_value(VariableValue& destination, const VariableValue& source);
// Converts in place between dist, real, int and char; 1 when the value
// has the target type afterwards, else 0. A real that no 32-bit integer
// holds does not convert to int.
int convert_value(VariableValue& value, int32_t target);
// Bytes of one element; error -33 with message 1 for a type without a
// fixed element (angle, enum, loop, ...).
int32_t value_type_size(int32_t type);

void GetUserVariable(const std::string& name, int32_t tool, VariableValue& out);
void SetUserVariable(const std::string& name, const VariableValue& value, int cls);
// Stores a value in slot `slot` (-1: the first free one), with the side
// effects of the built-in names when the slot is in use.
void InitUserVariable(int slot, const std::string& name, int32_t type, const std::vector<ValueElement>& elements,
                      int32_t count, int protection);
// Error -13 with message 48 for a name of the work-zone, journal, batch or
// tool-path variables.
void check_reserved_variable(const std::string& name);
// 1 when deleted, 0 when there is no such variable; a variable that is no
// user variable is error -13 with message 47 when `protect` is not 0.
int DeleteUserVariable(const std::string& name, int protect);
void ClearUserVariables();
// Creates the built-in variables once while no zone is held.
void InitSystemVariables();

// EXPAND_LEVEL when it is an int, else 10.
int32_t get_expand_level();
// A real written main.sub: 3.2 is sub 2 of tool path 3, 20003.
int32_t toolpath_number_from_real(float x);
void set_current_tool_from_text(const std::string& text);
void set_current_batch_from_text(const std::string& text);

// Values of one element (count 1).
VariableValue single_value(int32_t type);
VariableValue char_value(const std::string& text);
VariableValue int_value(int32_t n);
VariableValue real_value(float x);

// The typing of a literal as SET and IF read it: numeric while every
// character is a digit, white space or a leading '-' (one met before any
// character was kept); a real candidate once a '.' or a leading '-' is
// met while numeric, until the first character of another kind.
struct LiteralTyping {
    bool numeric = true;
    bool real = false;
    void see(char c, bool nothing_kept);
    void not_numeric() { numeric = real = false; }
};

// The local date and time: "Thu Jan 04 09:05:03 2024"; empty when the
// clock gives none.
std::string date_time_text();

// The first string of FILE_TYPE when it is a char value; false otherwise.
bool file_type_text(std::string& out);

// The number at the start of a text, as the C scanner reads it (0 when
// there is none; beyond 32 bits the nearest end of the range).
int32_t leading_int(const std::string& text);
// The real at the start of a text; 0 when there is none.
double leading_real(const std::string& text);

}  // namespace mvx::report
