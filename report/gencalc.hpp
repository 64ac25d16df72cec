// The calculator of SETOPER: numbers, + - * /, unary minus and
// parentheses over a NUL-terminated text, in double precision.
#pragma once

namespace mvx::report {

// Token codes; an operator token is its character.
inline constexpr int kCalcNumber = 0;
inline constexpr int kCalcEnd = 1;
inline constexpr int kCalcBad = 2;
inline constexpr int kCalcError = 3;

// The value goes to `result` (0 first). Null when the evaluation had no
// error, else where it stopped in the text. Text after a complete
// expression is not examined.
const char* calc_evaluate(const char* text, double& result);

// The grammar and its tokens, over the calculator's one state.
int calc_get_token(const char*& position);
void calc_push_back(const char*& position, int code);
double calc_expr(const char*& position);
double calc_term(const char*& position);
double prim(const char*& position);
void calc_error(const char* text);

// Errors are printed as "error: <text>" when on; nothing turns it on.
void calc_set_verbose(bool on);
// Back to the state of a new process (tests).
void reset_calc();

}  // namespace mvx::report
