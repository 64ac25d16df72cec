/*
 * Keeps the report generator's named variables in the fixed slots of the shared state from gen(),
 * and compares and converts the values they hold. A store runs from SetUserVariable through the
 * reserved-name check to InitUserVariable, which applies the side effects of built-in names before
 * it fills the slot. Those side effects copy settings into gen() and the PostScript output and may
 * rewrite the value, so that table and state agree. InitSystemVariables has to run before lookups
 * can find the built-in names; get_expand_level falls back to 10 without it. Refusals go through
 * geninfo_error, and the code after such a call counts on it not returning.
 */
#include "report/genvars.hpp"

#include <cctype>
#include <cmath>
#include <limits>

#include "platform/decimal.hpp"
#include "platform/os.hpp"
#include "report/generror.hpp"
#include "report/genexpand.hpp"
#include "report/genlookup.hpp"
#include "report/genoutput.hpp"
#include "report/psout.hpp"
#include "report/wzlists.hpp"
#include "report/wzvars.hpp"
#include "support/cscan.hpp"
#include "support/expand.hpp"
#include "support/mvxerr.hpp"
#include "support/status.hpp"
#include "workzone/crenom.hpp"

namespace mvx::report {

using namespace tpvars;

namespace {

void out(const std::string& s) { console_text(s); }

// Either '$' or '&' anywhere marks a reference, so a plain text that merely contains one of them
// is expanded too.
bool holds_reference(const std::string& text) { return text.find_first_of("$&") != std::string::npos; }

// A text holding a reference is evaluated as a template first.
std::string evaluated(const std::string& text) {
    return holds_reference(text) ? expand_text(text) : text;
}

bool is_real_type(int32_t type) { return type == kTypeDist || type == kTypeReal; }

// The floor of a real, when a 32-bit integer holds it.
bool floor_to_int(double x, int32_t& out) {
    double f = std::floor(x);
    // The test is negated so that a NaN, for which both comparisons are false, is refused with the
    // out-of-range values. Casting such a double to int32_t would be undefined. For example 2.9
    // gives 2, -0.5 gives -1 and 3e9 fails.
    if (!(f >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
          f <= static_cast<double>(std::numeric_limits<int32_t>::max())))
        return false;
    out = static_cast<int32_t>(f);
    return true;
}

int slot_of(const std::string& name) {
    const auto& slots = gen().slots;
    for (int i = 0; i < kVariableSlots; ++i)
        if (slots[i].value.type != kTypeNone && slots[i].name == name) return i;
    return -1;
}

// An integer setting from a value: int as it is, the floor of a real, the
// number at the start of a text; false for any other type or a number no
// 32-bit integer holds.
bool setting_int(int32_t type, const ValueElement& e, int32_t& n) {
    switch (type) {
        case kTypeInt: n = e.i[0]; return true;
        case kTypeDist:
        case kTypeReal: return floor_to_int(e.r[0], n);
        case kTypeChar: n = leading_int(e.text); return true;
        default: return false;
    }
}

// "%6.6g": six significant digits, trailing zeros dropped, in a field of
// six characters.
std::string format_g6(double x) {
    if (x == 0.0) return "     0";
    if (!std::isfinite(x)) return std::isnan(x) ? "   nan" : x < 0 ? "  -inf" : "   inf";
    int e = 0;
    plat::RoundedDecimal d = plat::round_to_significant(x, 6, &e);
    std::string digits = d.digits;
    std::string text;
    // The exponent form starts where %g starts it: below 1e-4, or once the rounded value needs
    // more than six digits before the point.
    if (e < -4 || e >= 6) {
        std::string mant = digits.substr(0, 1);
        std::string frac = digits.substr(1);
        while (!frac.empty() && frac.back() == '0') frac.pop_back();
        if (!frac.empty()) mant += "." + frac;
        std::string ex = std::to_string(std::abs(e));
        // The exponent has at least two digits, as C prints it.
        if (ex.size() < 2) ex = "0" + ex;
        text = mant + (e < 0 ? "e-" : "e+") + ex;
    } else if (e >= 0) {
        std::string ip = digits.substr(0, static_cast<size_t>(e) + 1);
        std::string frac = digits.substr(static_cast<size_t>(e) + 1);
        while (!frac.empty() && frac.back() == '0') frac.pop_back();
        text = frac.empty() ? ip : ip + "." + frac;
    } else {
        std::string frac = std::string(static_cast<size_t>(-e - 1), '0') + digits;
        while (!frac.empty() && frac.back() == '0') frac.pop_back();
        text = "0." + frac;
    }
    // The sign goes on before the padding, so it counts towards the six characters.
    if (d.negative) text = "-" + text;
    if (text.size() < 6) text = std::string(6 - text.size(), ' ') + text;
    return text;
}

const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// 0 for Sunday.
int day_of_week(int year, int month, int day) {
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3) year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + t[month - 1] + day) % 7;
}

}  // namespace

// "-12" ends with both flags set, since a leading '-' makes it a real candidate without ending the
// numeric state. "1.5" ends as real alone. In "1.5.2" the second '.' finds numeric already false
// and clears both, as the 'e' of "1e5" does.
void LiteralTyping::see(char c, bool nothing_kept) {
    if (std::isdigit(static_cast<unsigned char>(c)) || std::isspace(static_cast<unsigned char>(c))) return;
    if (c == '-' && nothing_kept) {
        if (numeric) real = true;
    } else if (c == '.' && numeric) {
        real = true;
        numeric = false;
    } else {
        not_numeric();
    }
}

std::string date_time_text() {
    plat::LocalTime t = plat::local_time();
    // The month is checked because it indexes both the month names and the table in day_of_week.
    if (!t.valid || t.month < 1 || t.month > 12) return "";
    return sformat("%s %s %02d %02d:%02d:%02d %04d", kDayNames[day_of_week(t.year, t.month, t.day)],
                   kMonthNames[t.month - 1], t.day, t.hour, t.minute, t.second, t.year);
}

// Count and element vector are set together, so callers can write elements[0] at once.
VariableValue single_value(int32_t type) {
    VariableValue v;
    v.type = type;
    v.count = 1;
    v.elements.resize(1);
    return v;
}

VariableValue char_value(const std::string& text) {
    VariableValue v = single_value(kTypeChar);
    v.elements[0].text = text;
    return v;
}

VariableValue int_value(int32_t n) {
    VariableValue v = single_value(kTypeInt);
    v.elements[0].i[0] = n;
    return v;
}

VariableValue real_value(float x) {
    VariableValue v = single_value(kTypeReal);
    v.elements[0].r[0] = x;
    return v;
}

namespace {

// The side effects of storing a value under a built-in name. `type` and
// `elements` become what is stored.
void builtin_side_effects(const std::string& name, int32_t& type, std::vector<ValueElement>& elements) {
    GeninfoState& g = gen();
    // This refers into `elements`, so it must be read before store_int or the grey-level loop
    // overwrites the elements.
    const ValueElement& e = elements[0];
    // Taken before any change, so the trace lines follow the debug level in force when the store
    // began. DEBUG_MODE tests its new level instead.
    const bool trace = g.debug_mode > 1;
    // Each element is reset and given the same number. The number of elements does not change, so
    // it still fits the count that the caller stores.
    auto store_int = [&](int32_t n) {
        type = kTypeInt;
        for (auto& el : elements) el = ValueElement{}, el.i[0] = n;
    };
    // An empty text yields '\0'. The stored value keeps its whole text; the setting takes just the
    // first character.
    auto char_only = [&](int message) -> char {
        if (type != kTypeChar) geninfo_error(kSyntax, message);
        return e.text.empty() ? '\0' : e.text[0];
    };
    int32_t n = 0;
    if (name == "OUTIL_COURANT") {
        if (type == kTypeInt) {
            g.current_tool = e.i[0];
        } else if (is_real_type(type)) {
            g.current_tool = toolpath_number_from_real(e.r[0]);
        } else if (type == kTypeChar) {
            // A text with a number at its start is used directly: "3.2" selects 20003. A text
            // reading as 0, such as one starting with a reference, goes to
            // set_current_tool_from_text to be expanded first.
            double x = leading_real(e.text);
            if (x != 0.0)
                g.current_tool = toolpath_number_from_real(static_cast<float>(x));
            else
                set_current_tool_from_text(e.text);
        } else {
            geninfo_error(kSyntax, 31);
        }
        // Whatever was given, the variable ends up holding the resolved tool-path number as an
        // int, so a later read gives 20003 and not "3.2".
        store_int(g.current_tool);
        if (trace) out(sformat("InitUserVariable : Outil Courant = %d\n", g.current_tool));
    } else if (name == "BATCH_COURANT") {
        if (type == kTypeInt) {
            g.current_batch = e.i[0];
        } else if (is_real_type(type)) {
            if (!floor_to_int(e.r[0], n)) geninfo_error(kSyntax, 57);
            g.current_batch = n;
        } else if (type == kTypeChar) {
            // Zero stands for "no number found" here, so batch 0 cannot be chosen by a text, while
            // an int or a real value of 0 is taken as it is.
            n = leading_int(e.text);
            if (n != 0)
                g.current_batch = n;
            else
                set_current_batch_from_text(e.text);
        } else {
            geninfo_error(kSyntax, 57);
        }
        store_int(g.current_batch);
        if (trace) out(sformat("InitUserVariable : Batch Courant = %d\n", g.current_batch));
    } else if (name == "FILE_TYPE") {
        g.line_end_changed = true;
    } else if (name == "DEBUG_MODE" || name == "SILENT_MODE") {
        if (!setting_int(type, e, n)) geninfo_error(kSyntax, 41);
        store_int(n);
        if (name == "DEBUG_MODE") {
            g.debug_mode = n;
            if (n > 1) out(sformat("InitUserVariable : Debug mode set to %d\n", n));
        } else {
            g.silent_mode = n;
            if (trace) out(sformat("InitUserVariable : Silent mode set to %d\n", n));
        }
    } else if (name == "GEOM_REPERE") {
        // InitUserVariable completes this change: it calls set_part_dimensions once the new value
        // is in the slot.
        g.refmark_tool = 0;
    } else if (name == "CMT_CHAR") {
        g.cmt_char = char_only(73);
        if (trace) out(sformat("InitUserVariable : Comment character is '%c'\n", g.cmt_char));
    } else if (name == "CMT_USE") {
        if (!setting_int(type, e, n)) geninfo_error(kSyntax, 74);
        store_int(n);
        // The variable keeps the number itself, while the flag is set for positive numbers alone:
        // a value of -1 is stored as -1 and turns comments off.
        g.cmt_use = n > 0;
        if (trace) out(sformat("InitUserVariable : comments are now %s\n", g.cmt_use ? "used" : "not used"));
    } else if (name == "PS_VERTICAL") {
        g.ps_vertical = char_only(58);
        ps_set_vertical_char(g.ps_vertical);
        if (trace) out(sformat("InitUserVariable : PostScript's vertical character is '%c'\n", g.ps_vertical));
    } else if (name == "PS_HORIZONTAL") {
        g.ps_horizontal = char_only(58);
        ps_set_horizontal_char(g.ps_horizontal);
        if (trace) out(sformat("InitUserVariable : PostScript's horizontal character is '%c'\n", g.ps_horizontal));
    } else if (name == "PS_MODE") {
        // The range is tested only after setting_int has succeeded, so n is the converted number
        // by then.
        if (!setting_int(type, e, n) || n < 0 || n > 2) geninfo_error(kSyntax, 60);
        store_int(n);
        ps_set_mode(n);
        if (trace) out(sformat("InitUserVariable : PostScript mode set to %d\n", n));
    } else if (name == "PS_BEGIN") {
        g.ps_begin = char_only(70);
        ps_set_begin_char(g.ps_begin);
        if (trace) out(sformat("InitUserVariable : PostScript's data begin is '%c'\n", g.ps_begin));
    } else if (name == "PS_END") {
        g.ps_end = char_only(70);
        ps_set_end_char(g.ps_end);
        if (trace) out(sformat("InitUserVariable : PostScript data end is '%c'\n", g.ps_end));
    } else if (name == "PS_GFG" || name == "PS_GBG" || name == "PS_TFG" || name == "PS_TBG") {
        double x;
        if (type == kTypeInt)
            x = e.i[0];
        else if (is_real_type(type))
            x = e.r[0];
        else if (type == kTypeChar)
            x = leading_real(e.text);
        else
            geninfo_error(kSyntax, 71);
        // Written as a negated range so that a NaN is refused as well.
        if (!(x >= 0.0 && x <= 1.0)) geninfo_error(kSyntax, 72);
        const float level = static_cast<float>(x);
        // The value is normalised to a real: a text "0.5" or an int 1 is stored as 0.5 or 1.0 in
        // each element, in step with the grey level in gen().
        type = kTypeReal;
        for (auto& el : elements) el = ValueElement{}, el.r[0] = level;
        float& target = name == "PS_GFG" ? g.ps_gfg : name == "PS_GBG" ? g.ps_gbg : name == "PS_TFG" ? g.ps_tfg : g.ps_tbg;
        target = level;
        if (name == "PS_GFG") ps_set_gfg_gray(level);
        else if (name == "PS_GBG") ps_set_gbg_gray(level);
        else if (name == "PS_TFG") ps_set_tfg_gray(level);
        else ps_set_tbg_gray(level);
    }
}

// The digits must end the name: with p = 3, "WZ_07" matches, while "WZ_7" and "WZ_071" do not.
bool two_digits_at(const std::string& name, size_t p) {
    return name.size() == p + 2 && std::isdigit(static_cast<unsigned char>(name[p])) &&
           std::isdigit(static_cast<unsigned char>(name[p + 1]));
}

bool reserved_name(const std::string& name) {
    static const char* const kZoneNames[] = {
        "WZ_TPLIST", "WZ_BALIST", "WZ_PROJ",  "WZ_PROGRA", "WZ_COMMENT", "WZ_SURFACE", "WZ_COURBEON",
        "WZ_ECHELLE", "WZ_TYPEBRUT", "WZ_GENERR", "WZ_CALBRUT", "WZ_REST", "WZ_DELSURF", "WZ_CHPOS",
        "WZ_xx", "WZ_PMINX", "WZ_PMAXX", "WZ_PMINY", "WZ_PMAXY", "WZ_PMINZ", "WZ_PMAXZ"};
    static const char* const kJournalNames[] = {"JO_INFOPER", "JO_INFOPOS", "JO_INFOERR", "JO_CALOUTIL",
                                                "JO_CALSTOCK", "JO_CALRESTMAT", "JO_xx"};
    auto in = [&name](const auto& list) {
        for (const char* n : list)
            if (name == n) return true;
        return false;
    };
    // The prefix alone reserves nothing: a name starting with WZ_ that is neither listed nor
    // followed by exactly two digits remains free for a template.
    if (name.starts_with("WZ_")) return in(kZoneNames) || two_digits_at(name, 3);
    if (name.starts_with("JO_")) return in(kJournalNames) || two_digits_at(name, 3);
    if (name.starts_with("BA_")) return name == "BA_xx" || two_digits_at(name, 3);
    if (name.starts_with("TP_")) {
        VariableValue v;
        // TP_ names have no list here. The tool-path layer is asked with the current zone and
        // tool, and the name is reserved if it answers with a typed value.
        toolpath_layer().variable(name, gen().zone_text, gen().current_tool, v);
        return v.type != kTypeNone;
    }
    return false;
}

}  // namespace

// ------------------------------------------------------------- numbers

int32_t leading_int(const std::string& text) {
    const char* p = text.c_str();
    int32_t n = 0;
    // A result of 0 can mean the number zero or no number at all. The callers that select a batch
    // rely on treating both alike.
    return scan_int(p, n) ? n : 0;
}

double leading_real(const std::string& text) {
    const char* p = text.c_str();
    float x = 0.0f;
    // The number passes through a float, so the returned double has no more than float precision.
    return scan_real(p, x) ? x : 0.0;
}

// --------------------------------------------------------------- tests

namespace {
// Takes a comparison already reduced to the sign of `order`. With equal operands order is 0, so
// ">=" (4) holds and answers 0, while ">" (2) answers 1.
int test_holds(int op, int order) {  // order: <0, 0, >0
    bool holds;
    switch (op) {
        case 0: holds = order == 0; break;
        case 1: holds = order != 0; break;
        case 2: holds = order > 0; break;
        case 3: holds = order < 0; break;
        case 4:
        case 5: holds = order >= 0; break;
        case 6:
        case 7: holds = order <= 0; break;
        default: geninfo_error(kSyntax, 4);
    }
    return holds ? 0 : 1;
}
}  // namespace

// The operands are compared and not subtracted, since a difference of two int32_t values can
// overflow.
int test_int_values(int op, int32_t a, int32_t b) { return test_holds(op, a < b ? -1 : a > b ? 1 : 0); }

int test_real_values(int op, double a, double b) {
    // Checked here because the NaN answer below returns without reaching the operator check in
    // test_holds.
    if (op < 0 || op > 7) geninfo_error(kSyntax, 4);
    // A comparison with a NaN holds only for "!=", as in C.
    if (std::isnan(a) || std::isnan(b)) return op == 1 ? 0 : 1;
    return test_holds(op, a < b ? -1 : a > b ? 1 : 0);
}

int test_string_values(int op, const std::string& a, const std::string& b) {
    // A bad operator is refused before either text is expanded.
    if (op < 0 || op > 7) geninfo_error(kSyntax, 4);
    const std::string x = holds_reference(a) ? expand_text(a) : a;
    const std::string y = holds_reference(b) ? expand_text(b) : b;
    // For "==" and "!=" the order 1 just means different. The other operators see lengths: "abc"
    // against "zz" is 3 against 2, so ">" holds whatever the letters are.
    if (op <= 1) return test_holds(op, x == y ? 0 : 1);
    return test_holds(op, x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0);
}

// ------------------------------------------------------- value records

void free_value(VariableValue& value) {
    value.elements.clear();
    value.type = kTypeNone;
    if (value.count != -1) value.count = 0;
}

void copy_value(VariableValue& destination, const VariableValue& source) { destination = source; }

// The converted elements are built aside and swapped in at the end, so a failure at any element
// leaves the value as it was. A value already of the target type succeeds at once, whatever its
// type or count.
int convert_value(VariableValue& value, int32_t target) {
    // Dist and real share the same storage in r, so changing the label is the whole conversion.
    if (target == kTypeDist && value.type == kTypeReal) value.type = kTypeDist;
    if (target == kTypeReal && value.type == kTypeDist) value.type = kTypeReal;
    if (value.type == target) return 1;
    auto convertible = [](int32_t t) { return t == kTypeDist || t == kTypeReal || t == kTypeInt || t == kTypeChar; };
    if (!convertible(value.type) || !convertible(target) || value.count == -1) return 0;
    std::vector<ValueElement> converted(value.elements.size());
    for (size_t k = 0; k < value.elements.size(); ++k) {
        const ValueElement& e = value.elements[k];
        ValueElement& c = converted[k];
        if (value.type == kTypeChar) {
            // A text is expanded before it is read, so a reference converts through what it stands
            // for; "12abc" then gives 12.
            const std::string text = evaluated(e.text);
            if (target == kTypeInt) {
                c.i[0] = leading_int(text);
            } else {
                c.r[0] = static_cast<float>(leading_real(text));
            }
        } else if (value.type == kTypeInt) {
            if (target == kTypeChar)
                c.text = std::to_string(e.i[0]);
            else
                c.r[0] = static_cast<float>(e.i[0]);
        } else if (target == kTypeInt) {
            // The floor is taken, not the nearest number or a truncation: 2.7 gives 2 and -2.5
            // gives -3.
            if (!floor_to_int(e.r[0], c.i[0])) return 0;
        } else {
            c.text = plat::format_fixed(e.r[0], 6);
        }
    }
    value.elements.swap(converted);
    value.type = target;
    return 1;
}

// For a char element the answer is 4 whatever the length of its text.
int32_t value_type_size(int32_t type) {
    switch (type) {
        case kTypeNone: return 0;
        case kTypeDist:
        case kTypeReal:
        case kTypeInt:
        case kTypeChar: return 4;
        case kTypeCoord:
        case kTypeStep:
        case kTypeVector: return 12;
        case kTypePpercage: return 28;
        case kTypeSurface:
        case kTypeBox: return 24;
        case kTypeTwoInt: return 8;
        default: geninfo_error(kBadType, 1);
    }
}

// ------------------------------------------------------- the table

void GetUserVariable(const std::string& name, int32_t tool, VariableValue& out) {
    GeninfoState& g = gen();
    // The reset comes first, so an unknown name leaves a fresh record and no value from an earlier
    // use of `out`.
    out = VariableValue{};
    // The machining direction comes from the tool-path layer alone, never
    // from this table.
    if (name == "MACH_DIR") {
        toolpath_layer().mach_dir(g.zone_text, tool, out);
        return;
    }
    int i = slot_of(name);
    if (i >= 0) out = g.slots[i].value;
    if (g.debug_mode > 1)
        console_text(sformat("GetUserVariable (%s) : %s [%d valeurs]\n", name.c_str(),
                             value_type_name(out.type), out.count));
}

void SetUserVariable(const std::string& name, const VariableValue& value, int cls) {
    if (cls <= kClassSystem) check_reserved_variable(name);
    // The old value stays until the new one is stored: a refused change
    // leaves the variable as it was.
    InitUserVariable(slot_of(name), name, value.type, value.elements, value.count,
                     cls == kClassSystemUnchecked ? kClassSystem : cls);
}

// The order of steps matters: find the slot, size the elements, run the side effects, check the
// protection, then write. Side effects can change type and elements, so they must come before the
// write.
void InitUserVariable(int slot, const std::string& name, int32_t type, const std::vector<ValueElement>& elements,
                      int32_t count, int protection) {
    GeninfoState& g = gen();
    if (slot >= kVariableSlots) geninfo_error(kOverflow, 3);
    const bool is_new = slot < 0;
    if (is_new) {
        // The loop ends at the first free slot because its condition also watches `slot`. When
        // every slot is taken, `slot` stays negative and the overflow error follows.
        for (int i = 0; i < kVariableSlots && slot < 0; ++i)
            if (g.slots[i].value.type == kTypeNone) slot = i;
        if (slot < 0) geninfo_error(kOverflow, 3);
    }
    VariableSlot& s = g.slots[slot];
    // Works on a copy, since the side effects may rewrite the elements while the caller's stay
    // unchanged.
    std::vector<ValueElement> stored = elements;
    // A count of -1 stores one element, and any lower count or kTypeNone stores none. The resize
    // then cuts or pads to fit: one element given with a count of 3 gets two default ones added.
    const size_t n = type == kTypeNone ? 0 : count == -1 ? 1 : static_cast<size_t>(count < 0 ? 0 : count);
    stored.resize(n);
    // Creating a variable triggers no side effects; changing an existing one does. The test for
    // empty elements protects the access to elements[0] in builtin_side_effects.
    if (!is_new && !s.name.empty() && !stored.empty()) builtin_side_effects(name, type, stored);
    // A list cannot be stored over. It has to be removed first, by DeleteUserVariable with
    // `protect` 0 or by clearing the table.
    if (s.protection == kClassList) geninfo_error(kBadOperation, 48);
    // The protection is fixed by the first class that is not 0: a variable created as a user
    // variable stays one even if it is later set with the system class.
    if (s.protection == 0) s.protection = protection;
    s.name = name;
    s.value.type = type;
    s.value.count = count;
    s.value.elements = std::move(stored);
    // Comes after the write, so that a lookup of GEOM_REPERE made from here on finds the new
    // value. Unlike the side effects, this also runs when the variable is created.
    if (name == "GEOM_REPERE") set_part_dimensions();
}

void check_reserved_variable(const std::string& name) {
    if (reserved_name(name)) geninfo_error(kBadOperation, 48);
}

int DeleteUserVariable(const std::string& name, int protect) {
    int i = slot_of(name);
    if (i < 0) return 0;
    VariableSlot& s = gen().slots[i];
    if (s.protection != kClassUser && protect != 0) geninfo_error(kBadOperation, 47);
    // Resetting the whole slot drops its protection too, so the next variable placed there starts
    // with its own class.
    s = VariableSlot{};
    return 1;
}

void ClearUserVariables() {
    // Protection is ignored here: lists and built-in variables go as well, so the caller must
    // allow for their loss.
    for (auto& s : gen().slots) s = VariableSlot{};
}

void InitSystemVariables() {
    GeninfoState& g = gen();
    if (g.builtins_initialised) return;
    ClearUserVariables();
    // The lists were stored in the table just emptied.
    g.tplist_loaded = g.balist_loaded = false;
    {
        VariableValue list;
        load_toolpath_list(list);
    }
    // A name that takes a new slot gets no side effects. That is why the matching fields of gen()
    // are assigned by hand beside these calls, and why other variables are created from the
    // current fields; keep the two in step when changing a default.
    auto set = [](const char* name, const VariableValue& v) { SetUserVariable(name, v, kClassSystem); };
    set("DATE_TIME", char_value(date_time_text()));
    std::string units = "$MVXUNITS";
    // A failed expansion or exactly "mm" gives "mm"; any other result, "cm" or "MM" included,
    // gives the double-quote sign.
    const int32_t st = expfic_string(units, 20);
    set("DISPLAY_UNIT", char_value(st != kOk || units == "mm" ? "mm" : "\""));
    set("DEFAULT_UNIT", char_value("mm"));
    g.default_unit = 'm';
    set("OS_HOST", char_value("WINDOWS"));
    set("FILE_TYPE", char_value("DOS"));
    // Raises by hand the flag that the FILE_TYPE branch of builtin_side_effects raises on a later
    // change.
    g.line_end_changed = true;
    set("GEOM_REPERE", char_value("MACHINE"));
    set("PS_VERTICAL", char_value("|"));
    g.ps_vertical = '|';
    set("PS_HORIZONTAL", char_value("_"));
    g.ps_horizontal = '_';
    set("PS_BEGIN", char_value("("));
    g.ps_begin = '(';
    set("PS_END", char_value(")"));
    g.ps_end = ')';
    set("CMT_CHAR", char_value("#"));
    g.cmt_char = '#';
    set("OUTIL_COURANT", int_value(g.current_tool));
    set("BATCH_COURANT", int_value(g.current_batch));
    set("EXPAND_LEVEL", int_value(10));
    set("DEBUG_MODE", int_value(g.debug_mode));
    set("SILENT_MODE", int_value(g.silent_mode));
    set("PS_MODE", int_value(g.postscript_mode));
    set("CMT_USE", int_value(g.cmt_use ? 1 : 0));
    set("PS_GFG", real_value(g.ps_gfg));
    set("PS_GBG", real_value(g.ps_gbg));
    set("PS_TFG", real_value(g.ps_tfg));
    set("PS_TBG", real_value(g.ps_tbg));
    // Marked only once they all stand: a held zone whose first run failed
    // here creates them at its next run.
    g.builtins_initialised = true;
}

int32_t get_expand_level() {
    // Without a zone the lookup asks the variable table alone.
    VariableValue v;
    // The tool number matters to GetUserVariable for MACH_DIR alone, so the 1 has no influence
    // here.
    GetUserVariable("EXPAND_LEVEL", 1, v);
    if (v.type == kTypeInt && !v.elements.empty()) return v.elements[0].i[0];
    return 10;
}

// Going through text with six significant digits removes float noise: the float nearest 3.2 is
// about 3.2000000477, yet it prints as "3.2", and the part after the point can be read as the sub
// number.
int32_t toolpath_number_from_real(float x) { return toolnumfromname(format_g6(x).c_str()); }

// Sets the field in gen() but not the variable OUTIL_COURANT; builtin_side_effects does that after
// its own call. If the expanded text still reads as 0, the error comes before the tool is changed.
void set_current_tool_from_text(const std::string& text) {
    GeninfoState& g = gen();
    const double x = leading_real(expand_text(text));
    if (x == 0.0) geninfo_error(kSyntax, 31);
    g.current_tool = toolpath_number_from_real(static_cast<float>(x));
    if (g.debug_mode > 1) out(sformat("OUTIL COURANT <-- %s : %d\n", text.c_str(), g.current_tool));
}

void set_current_batch_from_text(const std::string& text) {
    GeninfoState& g = gen();
    const int32_t n = leading_int(expand_text(text));
    // After expansion 0 still means that no number was found, and the current batch is kept.
    if (n == 0) geninfo_error(kSyntax, 57);
    g.current_batch = n;
    if (g.debug_mode > 1) out(sformat("BATCH COURANT <-- %s : %d\n", text.c_str(), g.current_batch));
}

bool file_type_text(std::string& out) {
    // The lookup of a name asks the variable table first, where FILE_TYPE
    // lives.
    VariableValue v;
    GetUserVariable("FILE_TYPE", gen().current_tool, v);
    // On false, `out` is left as the caller had it.
    if (v.type != kTypeChar || v.elements.empty()) return false;
    out = v.elements[0].text;
    return true;
}

}  // namespace mvx::report
