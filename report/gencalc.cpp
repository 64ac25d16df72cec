/*
 * Evaluates arithmetic text in double precision by recursive descent: calc_expr handles sums,
 * calc_term products, and prim numbers, signs and parentheses. They share one static state holding
 * the current token, so a token must be read before any of them is called, and each leaves the
 * first token it did not use for its caller. The first error sticks: later reads yield kCalcError,
 * which ends the loops and unwinds the recursion.
 */
#include "report/gencalc.hpp"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/os.hpp"
#include "report/genoutput.hpp"
#include "support/mvxerr.hpp"

namespace mvx::report {

namespace {

struct CalcState {
    int token = kCalcEnd;
    double number = 0.0;
    const char* token_start = nullptr;
    int errors = 0;
    bool verbose = false;
};

CalcState& calc() {
    static CalcState state;
    return state;
}

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

void calc_set_verbose(bool on) { calc().verbose = on; }

void reset_calc() { calc() = CalcState{}; }

void calc_error(const char* text) {
    CalcState& c = calc();
    ++c.errors;
    if (c.verbose) console_text(std::string("error: ") + text + "\n");
}

int calc_get_token(const char*& p) {
    CalcState& c = calc();
    if (c.errors != 0) return c.token = kCalcError;
    while (is_white(*p)) ++p;
    c.token_start = p;
    // Tested before strchr, which also matches the terminating zero and would let p step past the
    // end of the text.
    if (*p == '\0') return c.token = kCalcEnd;
    if (std::strchr("()*+-/=", *p)) return c.token = *p++;
    if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.') {
        double value = 0.0;
        while (std::isdigit(static_cast<unsigned char>(*p))) value = value * 10.0 + (*p++ - '0');
        if (*p == '.') {
            ++p;
            // The weight of a decimal is a single-precision real.
            float weight = 0.1f;
            while (std::isdigit(static_cast<unsigned char>(*p))) {
                // The float weight shows in the result: "1.5" reads as about 1.5000000075.
                value += (*p++ - '0') * static_cast<double>(weight);
                weight = weight / 10.0f;
            }
        }
        c.number = value;
        return c.token = kCalcNumber;
    }
    calc_error("bad token");
    return c.token = kCalcBad;
}

// Makes code the current token and moves p back to where the last token began, so the next read
// scans that text again.
void calc_push_back(const char*& p, int code) {
    CalcState& c = calc();
    c.token = code;
    if (c.token_start) p = c.token_start;
}

double calc_expr(const char*& p) {
    CalcState& c = calc();
    double left = calc_term(p);
    while (c.token == '+' || c.token == '-') {
        const int op = c.token;
        calc_get_token(p);
        const double right = calc_term(p);
        left = op == '+' ? left + right : left - right;
    }
    return left;
}

double calc_term(const char*& p) {
    CalcState& c = calc();
    double left = prim(p);
    while (c.token == '*' || c.token == '/') {
        const int op = c.token;
        calc_get_token(p);
        const double right = prim(p);
        if (op == '*') {
            left *= right;
        } else if (right != 0.0) {
            left /= right;
        } else {
            // The error token stops the loops here and in calc_expr; for "1/0+2" p is left at the
            // "+".
            calc_error("divide by 0");
            calc_push_back(p, kCalcError);
            return 1e10;
        }
    }
    return left;
}

double prim(const char*& p) {
    CalcState& c = calc();
    switch (c.token) {
        case kCalcNumber: {
            // Saved first, as reading the next token may overwrite c.number. The "+" put in ends
            // the product, so "2 3*4" gives 2 + 12 = 14.
            const double value = c.number;
            // Two numbers side by side are added.
            if (calc_get_token(p) == kCalcNumber) calc_push_back(p, '+');
            return value;
        }
        case '-':
            calc_get_token(p);
            // The sign takes only the next primary, so it binds tighter than "*" and signs can be
            // repeated.
            return -prim(p);
        case '(': {
            calc_get_token(p);
            const double value = calc_expr(p);
            if (c.token == ')') {
                calc_get_token(p);
                return value;
            }
            calc_error(") expected");
            calc_push_back(p, kCalcError);
            return 999;
        }
        case kCalcEnd: calc_error("unexpected END"); return -999;
        default: {
            const std::string text = sformat("prim(%s): tok=%d (%c) unexpected", p, c.token, c.token);
            calc_error(text.c_str());
            calc_push_back(p, kCalcError);
            return 999;
        }
    }
}

const char* calc_evaluate(const char* text, double& result) {
    CalcState& c = calc();
    c.errors = 0;
    c.token_start = text;
    result = 0.0;
    const char* p = text;
    if (calc_get_token(p) != kCalcEnd) result = calc_expr(p);
    return c.errors == 0 ? nullptr : p;
}

}  // namespace mvx::report
