// References in template text and the lookup of names: the parser and the
// formatter over a table of lines, their errors, the tool-path layer
// behind its door, field selection, and the readers of literal values.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/decimal.hpp"
#include "platform/os.hpp"
#include "report/generror.hpp"
#include "report/geninfo.hpp"
#include "report/genlookup.hpp"
#include "report/genrefs.hpp"
#include "report/genstate.hpp"
#include "report/genvars.hpp"
#include "report/tests/genfixture.hpp"
#include "testutil/testutil.hpp"

namespace mvx::report {
namespace {

using namespace mvx::report::testing;
using namespace mvx::tpvars;

// The coordinates take the first three reals and the other three are set to zero. Boxes use this
// helper too.
ValueElement P(float x, float y, float z) {
    ValueElement e;
    e.r = {x, y, z, 0, 0, 0};
    return e;
}
// The type sits in i[0] and .COLOUR reads i[3], so both test surfaces have the colour 3 while
// their types differ.
ValueElement S(const std::string& name, float allow, int32_t type) {
    ValueElement e;
    e.text = name;
    e.r[0] = allow;
    e.i = {type, 1, 2, 3};
    return e;
}

// A tool-path layer for the tests: a coordinate list, a surface list and
// a text of tool path 7 only; MACH_DIR of every tool path.
void test_variable(const std::string& name, const std::string&, int32_t tool, VariableValue& out) {
    // Clearing the result first means that a name not listed below, or TP_NAME for a tool path
    // other than 7, comes back as an unknown value with no elements. That answer is what leaves a
    // name such as TP_OTHER free for user variables.
    out = VariableValue{};
    if (name == "TP_PTS")
        out = list_of(kTypeCoord, {P(1, 2, 3), P(4, 5, 6)});
    else if (name == "TP_SURF")
        out = list_of(kTypeSurface, {S("top", 0.5f, 1), S("side", 0.25f, 2)});
    else if (name == "TP_NAME" && tool == 7)
        out = list_of(kTypeChar, {T("seven")});
}
void test_mach_dir(const std::string&, int32_t tool, VariableValue& out) {
    // The number goes into the text so that a test can see which tool path was asked for:
    // &MACH_DIR(3) must give "dir3".
    out = list_of(kTypeChar, {T("dir" + std::to_string(tool))});
}
const ToolpathLayer kTestLayer = {test_variable, test_mach_dir};

// Adds the test layer to the common set-up. It is registered after the base SetUp, which resets
// the report state, and taken away again before the base TearDown does the same. The layer is
// registered by address, so it must outlive each test.
class Refs : public GenFixture {
public:
    void SetUp() override {
        GenFixture::SetUp();
        set_toolpath_layer(&kTestLayer);
    }
    void TearDown() override {
        set_toolpath_layer(nullptr);
        GenFixture::TearDown();
    }
};

// Stores under the user class. A name that the tool-path layer answers for is refused with a
// GeninfoAbort, so a caller outside a run has to catch it.
void store(const std::string& name, VariableValue v) { SetUserVariable(name, v, kClassUser); }

// The variables of the table of references.
void standard_variables() {
    // 12.7 mm is exactly half an inch, which makes the unit conversions easy to read: 0.50 in
    // inches, 12.70 in millimetres.
    store("X", list_of(kTypeDist, {R(12.7f)}));
    store("N", list_of(kTypeDist, {R(-123.4f)}));
    store("L", list_of(kTypeInt, {I(1), I(2), I(3)}));
    store("NEG", list_of(kTypeInt, {I(-42)}));
    store("K", list_of(kTypeInt, {I(42)}));
    store("S", list_of(kTypeChar, {T("a b c")}));
    store("Q", list_of(kTypeChar, {T("the quick brown fox")}));
    store("F", list_of(kTypeReal, {R(3.0f)}));
    store("FI", list_of(kTypeInt, {I(6)}));
    // Used as a tool number, 6.6 is rounded to 7, the one tool path that has a TP_NAME.
    store("TPNUM", list_of(kTypeReal, {R(6.6f)}));
    // Only the leading number of the text counts as an index, so &L(,&IDX) picks element 2.
    store("IDX", list_of(kTypeChar, {T("2 of them")}));
    store("C", list_of(kTypeCoord, {P(1.5f, -2.25f, 3)}));
    // Six different reals make the printed order visible: the integer 9 comes first, then r[0],
    // r[2], r[4], and then r[1], r[3], r[5].
    store("PC", list_of(kTypePpercage, {[] {
                                            ValueElement e;
                                            e.r = {1, 2, 3, 4, 5, 6};
                                            e.i[0] = 9;
                                            return e;
                                        }()}));
    store("TWO", list_of(kTypeTwoInt, {[] {
                                            ValueElement e;
                                            e.i = {7, 123, 0, 0};
                                            return e;
                                        }()}));
    store("BOX", list_of(kTypeBox, {P(0, 0, 0)}));
    // The value is itself a reference. &E must give "me" and not "$MVXT_WHO", so text that comes
    // from a variable is expanded again.
    store("E", list_of(kTypeChar, {T("$MVXT_WHO")}));
}

// What the console showed (an error's report), then the result of the
// text between brackets.
std::string evaluate(const std::string& text, const std::function<void()>& setup = standard_variables) {
    // With no names to list, the output is the error report, if there is one, followed by the
    // bracketed result.
    return run_in_held_zone(text, "", setup);
}

TEST_F(Refs, ReferencesToText) {
    env.set("MVXT_WHO", "me");
    struct Case {
        const char* in;
        const char* out;
    };
    // For X = 12.7, "6.2" gives width 6 with two decimals, "6." cuts to 12 and "6" rounds to 13. A
    // '"' converts to inches and an 'm' keeps millimetres. Text in square brackets separates list
    // elements. An index past the end takes the last element, so &L(,9) gives 3, and 0 takes them
    // all. In &Q/10.6[\n]/ the 10 lets only "the quick" through and the 6 pads each word to six
    // characters. An unknown name stays as text, in lower case, and an unknown field such as .Q
    // gives the whole point.
    const Case cases[] = {
        {"&X", "12.700000"},
        {"[&X/6.2/]", "[    12.70]"},
        {"[&X/6./]", "[    12]"},
        {"[&X/6/]", "[    13]"},
        {"[&X/6.2\"/]", "[     0.50]"},
        {"[&X/6.2m/]", "[    12.70]"},
        {"[&N/3.1/]", "[ -123]"},
        {"[&N/6.2/]", "[  -123.40]"},
        {"&L", "1 2 3"},
        {"&L/[;]/", "1;2;3"},
        {"&L/[, ]/", "1, 2, 3"},
        {"&L/[\\n\\t\\]]/", "1\r\n\t2\r\n\t3"},
        {"&L(,2)", "2"},
        {"&L(,9)", "3"},
        {"&L(,0)", "1 2 3"},
        {"&L( 0 , 0 )", "1 2 3"},
        {"&L(,&IDX)", "2"},
        {"&S(,2)", "b"},
        {"&S", "a b c"},
        {"[&S/5/]", "[a b c]"},
        {"[&S/7/]", "[a b c  ]"},
        {"[&S/3/]", "[a b]"},
        {"&Q/10.6[\\n]/", "the   \r\nquick "},
        {"&Q/0.6[\\n]/", "the   \r\nquick \r\nbrown \r\nfox   "},
        {"&NAME is &name.", "&name is &name."},
        {"&WZ_TPLIST|", "1|"},
        {"a & b && c 2>&1", "a & b && c 2>&1"},
        {"[&K/05/]", "[00042]"},
        {"[&K/-5/]", "[42   ]"},
        {"[&K/5.3/]", "[  042]"},
        {"[&K/+4/]", "[ +42]"},
        {"[&NEG/5/]", "[  -42]"},
        {"[&NEG/5.3/]", "[ -042]"},
        {"[&K/&FI/]", "[    42]"},
        {"[&X/&F/]", "[ 12]"},
        {"$MVXT_WHO/x/!", "me!"},
        {"&E", "me"},
        {"&C", "1.500000 -2.250000 3.000000"},
        {"[&C/4.1/]", "[   1.5   -2.3    3.0]"},
        {"[&C/3/]", "[  2 -2   3]"},
        {"&PC", "9 1.000000 3.000000 5.000000 2.000000 4.000000 6.000000"},
        {"&TWO", "7 123"},
        {"[&TWO/3/]", "[  7 123]"},
        {"&BOX", "(unknown) NOT IMPLEMENTED "},
        {"&TP_PTS.Y", "2.000000 5.000000"},
        {"&TP_NAME(7) &TP_NAME(&TPNUM)", "seven seven"},
        {"&MACH_DIR(3)", "dir3"},
        {"&TP_SURF.NAME/[,]/ &TP_SURF.ALLOW/1.2/", "top,side 0.50 0.25"},
        {"&TP_SURF.TYPE &TP_SURF.COLOUR &TP_SURF(,2)", "1 2 3 3 2 side 0.250000 1 2 3"},
        {"&TP_PTS.Q(,2)", "4.000000 5.000000 6.000000"},
    };
    // Each case has its own child and stores the variables anew, so the cases do not depend on
    // their order.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(evaluate(c.in), std::string("[") + c.out + "]");
    }
}

TEST_F(Refs, DisplayUnitInches) {
    // Lengths are now shown in inches: 12.7 / 25.4 = 0.50, and the point gives 1.00, 2.00 and
    // 0.00. The 'm' in a format still asks for millimetres.
    env.set("MVXUNITS", "inch");
    EXPECT_EQ(evaluate("[&X/6.2/] [&X/6.2m/] [&C/2.2/]",
                       [] {
                           standard_variables();
                           // This replaces the C that standard_variables has just stored, so it
                           // must come second.
                           store("C", list_of(kTypeCoord, {P(25.4f, 50.8f, 0)}));
                       }),
              "[[     0.50] [    12.70] [ 1.00  2.00  0.00]]");
}

TEST_F(Refs, ErrorsOfReferences) {
    const std::string long_name(255, 'A');
    struct Case {
        std::string in;
        int code;
        int message;
    };
    // A parenthesis without a number, or a format that is not closed, is a syntax error (-31). A
    // number that cannot be used is -32: 2147483648 is one above the largest 32-bit integer, and
    // the limit holds for tool numbers, for element indexes and for values taken from a variable.
    const Case cases[] = {
        {"&X(abc)", -31, 13},
        {"&X/5.2", -31, 14},
        {"&X/5[;/", -31, 14},
        {"&X(123456789012345678901)", -32, 12},
        {"&X(2147483648)", -32, 12},
        {"&X(,2147483648)", -32, 12},
        {"&X(&" + long_name + ")", -32, 12},
        {"&X(&HUGE)", -32, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const std::string console = evaluate(c.in, [] {
            standard_variables();
            // 3e9 fits a real but not a 32-bit integer, so it must be refused when it is used as a
            // tool number.
            store("HUGE", list_of(kTypeReal, {R(3e9f)}));
        });
        EXPECT_TRUE(reports_error(console, c.code, c.message));
        // The failed run leaves the result buffer empty, so nothing may stand between the brackets
        // after the report.
        EXPECT_TRUE(console.ends_with("[]")) << console;
    }
    // 20 digits are still read as a number; this one is too large.
    EXPECT_NE(evaluate("&L(,00000000000000000002)").find("[2]"), std::string::npos);
}

// Formats that are no integer conversion are read for their width and
// decimals only, and widths are bounded.
TEST_F(Refs, FormatsFromTheTemplateStayText) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A number at the start is the width and what follows it has no effect, so "5S" and "5%N" both
    // pad 42 to five characters. A format that starts with another character gives no width, and
    // the value is printed as it is.
    const Case cases[] = {
        {"[&K/5S/]", "[   42]"},
        {"[&K/5%N/]", "[   42]"},
        {"[&K/*5/]", "[42]"},
        {"[&K/%/]", "[42]"},
        {"[&K/%s%s%s%n/]", "[42]"},
        {"[&TWO/%n/]", "[7 123]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(evaluate(c.in), std::string("[") + c.out + "]");
    }
    const std::string wide = evaluate("&K/99999/|&S/999999/|&X/99999.99999/|");
    // Widths stop at 3999: 3997 blanks and "42", then "a b c" and 3994 blanks. With the opening
    // bracket and the two bars that makes 1 + 3999 + 1 + 3999 + 1 = 8001 characters, which is
    // where the text is split.
    EXPECT_EQ(wide.substr(0, 8001), "[" + std::string(3997, ' ') + "42|a b c" + std::string(3994, ' ') + "|");
    // A float holds 12.7 only approximately, and its exact decimal expansion takes 23 characters.
    // Zeros fill the rest up to the same limit of 3999.
    EXPECT_EQ(wide.substr(8001), "12.69999980926513671875" + std::string(3999 - 23, '0') + "|]");
}

TEST_F(Refs, LookupOrder) {
    auto child = run_in_child([] {
        gen().in_entry = true;
        gen().zone_text = "./";
        // A.B has coordinate fields and A.B.C is a variable of its own, so a dotted name can mean
        // either a field or a whole name.
        store("A.B", list_of(kTypeCoord, {P(1, 2, 3)}));
        store("A.B.C", list_of(kTypeInt, {I(5)}));
        const LookupScope everywhere = LookupScope::kEverywhere;
        const LookupScope table = LookupScope::kTableOnly;
        VariableValue v;
        std::string log;
        // The same value is passed to each lookup, so a name that is not found must also wipe what
        // the lookup before it left: A.B.Y gives dist/1 and then, from the table alone, unknown/0.
        auto show = [&](const char* name, LookupScope scope) {
            GetVariable(name, 1, v, scope);
            log += std::string(name) + ":" + value_type_name(v.type) + "/" + std::to_string(v.count) + " ";
        };
        show("A.B.C", everywhere);  // the whole name wins
        DeleteUserVariable("A.B.C", 0);
        show("A.B.Y", everywhere);  // the field of A.B
        show("A.B.Y", table);  // the table alone
        show("TP_PTS", table);
        show("TP_PTS", everywhere);
        show("TP_PTS.Z", everywhere);
        show("TP_PTS.Q", everywhere);
        show("TP_SURF.NAME", everywhere);
        show("MACH_DIR", table);
        show("NOPE", everywhere);
        plat::console_out(log);
    });
    // Fields are not split off in a table-only lookup, and TP_ names are not found there, yet
    // MACH_DIR is answered all the same. TP_PTS.Q, whose field does not exist, gives the whole
    // list of two points.
    EXPECT_EQ(child.out,
              "A.B.C:int/1 A.B.Y:dist/1 A.B.Y:unknown/0 TP_PTS:unknown/0 TP_PTS:coord/2 TP_PTS.Z:dist/2 "
              "TP_PTS.Q:coord/2 TP_SURF.NAME:char/2 MACH_DIR:char/1 NOPE:unknown/0 ");
}

// A name the tool-path layer knows is reserved; one it does not know is free.
TEST_F(Refs, ToolpathNamesAreReserved) {
    auto child = run_in_child([] {
        gen().in_entry = true;
        // The layer has no answer for the first name and has one for the second. Each is caught
        // separately, so the result of both shows in one string.
        for (const char* name : {"TP_OTHER", "TP_PTS"}) {
            try {
                store(name, list_of(kTypeInt, {I(1)}));
                plat::console_err(std::string(name) + " stored ");
            } catch (const GeninfoAbort& a) {
                plat::console_err(std::string(name) + " error " + std::to_string(a.code));
            }
        }
    });
    EXPECT_EQ(child.err, "TP_OTHER stored TP_PTS error -13");
}

// Runs a reader on the line in a child: the value read and the position
// after it, or the error code.
using Reader = size_t (*)(const std::string&, size_t, VariableValue&);
// Turns one call of a reader into text such as "int:12,@2", meaning type, elements and the
// position where reading stopped, so that tables can compare it in one step. An abort becomes
// "error" and its code.
std::string read_with(Reader reader, const std::string& line) {
    auto child = run_in_child([&] {
        gen().in_entry = true;
        gen().zone_text = "./";
        try {
            // The list and the word are there for the cases that read a reference. They are stored
            // inside the try because storing can abort too.
            store("L", list_of(kTypeInt, {I(1), I(2), I(3)}));
            store("W", list_of(kTypeChar, {T("word")}));
            VariableValue v;
            const size_t p = reader(line, 0, v);
            std::string s = std::string(value_type_name(v.type)) + ":";
            for (const auto& e : v.elements)
                s += v.type == kTypeInt    ? std::to_string(e.i[0]) + ","
                     : v.type == kTypeReal ? plat::format_fixed(e.r[0], 2) + ","
                                           : "'" + e.text + "',";
            plat::console_err(s + "@" + std::to_string(p));
        } catch (const GeninfoAbort& a) {
            plat::console_err("error " + std::to_string(a.code));
        }
    });
    return child.err;
}

TEST_F(Refs, LiteralValues) {
    // One name is set and the other removed, so the cases do not depend on the environment in
    // which the tests are started.
    env.set("HOME", "/home/u");
    env.unset("NOPE");
    struct Case {
        const char* line;
        const char* value;
        const char* reference;
    };
    // Quotes keep a number as text: "12" in quotes is a char value here, although
    // parse_case_values makes an int of it. The position may lie beyond the part that was
    // converted: "1-2" gives 1 but stops at 3, while "-3=" stops before the '='. An undefined '$'
    // name gives a text starting with "Undefined_" instead of an error. Blank input and an empty
    // pair of quotes are errors.
    const Case cases[] = {
        {"12 x", "int:12,@2", nullptr},
        {"  -3=", "int:-3,@4", nullptr},
        {"1.5", "real:1.50,@3", nullptr},
        {"-.5", "real:-0.50,@3", nullptr},
        {"1-2", "int:1,@3", nullptr},
        {"1.5x", "real:1.50,@4", nullptr},
        {"\"12\" y", "char:'12',@4", nullptr},
        {"\"a b", "char:'a b',@4", nullptr},
        {"abc", "char:'abc',@3", nullptr},
        {"abc$HOME", "char:'/home/u',@8", nullptr},
        {"$NOPE", "char:'Undefined_NOPE',@5", nullptr},
        {"&W", "char:'word',@2", nullptr},
        {"&NOSUCH&", "char:'&nosuch&',@8", nullptr},
        {"   ", "error -31", nullptr},
        {"\"\"", "error -31", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(read_with(Get_A_Value, c.line), c.value);
    }
}

TEST_F(Refs, CaseValues) {
    env.set("MVXT_V", "vv");
    struct Case {
        const char* line;
        const char* value;
    };
    // A number becomes an int only when nothing but a line feed follows it, so "12\n" is an int
    // and "3 " stays text with its blank. Inside quotes '&' is not a reference. An index of 0 or
    // one past the end gives the whole list, unlike in template text, where &L(,9) gives the last
    // element.
    const Case cases[] = {
        {"\"12\"", "int:12,@4"},
        {"12\n", "int:12,@3"},
        {"3 ", "char:'3 ',@2"},
        {"\"a&b\" rest", "char:'a&b',@5"},
        {"x $MVXT_V y", "char:'vv',@9"},
        {"&L(,2)", "int:2,@6"},
        {"&L(,0)", "int:1,2,3,@6"},
        {"&L(,7)", "int:1,2,3,@6"},
        {"", "error -31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(read_with(parse_case_values, c.line), c.value);
    }
}

TEST_F(Refs, IntegerParameters) {
    struct Case {
        const char* line;
        const char* value;
    };
    // Reals are rounded down and not towards zero: 2.7 gives 2 and -2.5 gives -3. Text without a
    // number gives 0, and the exponent of "3e30." is passed over, not applied, so 3 is read.
    // 3000000000 does not fit 32 bits and is an error, as is a blank line.
    const Case cases[] = {
        {"2.7", "2@3"}, {"-2.5", "-3@4"}, {"17 x", "17@2"}, {"abc", "0@3"}, {"\"12abc\"", "12@7"},
        {"&K", "42@2"}, {"3e30.", "3@5"}, {"3000000000.", "error -31"}, {" ", "error -31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto child = run_in_child([&] {
            gen().in_entry = true;
            gen().zone_text = "./";
            try {
                store("K", list_of(kTypeInt, {I(42)}));
                int32_t n = 0;
                const size_t p = get_int_parameter(c.line, 0, n);
                plat::console_err(std::to_string(n) + "@" + std::to_string(p));
            } catch (const GeninfoAbort& a) {
                plat::console_err("error " + std::to_string(a.code));
            }
        });
        EXPECT_EQ(child.err, c.value);
    }
}

TEST_F(Refs, SplitWords) {
    VariableValue v;
    // Leading, repeated and trailing blanks make no empty words.
    split_words("  a  bc d ", v);
    ASSERT_EQ(v.count, 3);
    EXPECT_EQ(v.elements[2].text, "d");
    // A text of blanks alone is kept whole as its single element, so the count is 1 and not 0. The
    // value still held three words, so the call must replace them and not append.
    split_words("   ", v);
    ASSERT_EQ(v.count, 1);
    EXPECT_EQ(v.elements[0].text, "   ");
    // A word of 300 characters must come back at full length.
    split_words(std::string(300, 'x') + " y", v);
    ASSERT_EQ(v.count, 2);
    EXPECT_EQ(v.elements[0].text.size(), 300u);
}

}  // namespace
}  // namespace mvx::report
