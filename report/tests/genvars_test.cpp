// The variable table: value records, the tests, the slots and their
// protections, the side effects of the built-in names, the built-ins of a
// run and the lists of workzone.dat.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "platform/decimal.hpp"
#include "platform/os.hpp"
#include "report/generror.hpp"
#include "report/genexpand.hpp"
#include "report/genlookup.hpp"
#include "report/genstate.hpp"
#include "report/genvars.hpp"
#include "report/tests/genfixture.hpp"
#include "report/wzlists.hpp"
#include "testutil/testutil.hpp"

namespace mvx::report {
namespace {

using namespace mvx::report::testing;
using namespace mvx::tpvars;

using Vars = GenFixture;

// Runs `body` inside a run of its own, in a child: what it writes on
// standard error comes back, followed by "error <code>" when it ended on
// an error. The error's console block is left out.
std::string in_run(const std::function<void()>& body) {
    // The body runs in a child process, so what it does to gen() and the variable table is gone
    // when the call returns. Each call therefore starts again from the parent's state: the 250
    // variables stored by one body in SlotsAndProtections take no room from the next.
    auto child = run_in_child([&] {
        gen().in_entry = true;
        try {
            body();
        } catch (const GeninfoAbort& a) {
            // What the body wrote before the error stays in front of the code, which shows how far
            // it came: "250 error -32" means that 250 calls succeeded and the next one failed.
            plat::console_err("error " + std::to_string(a.code));
        }
    });
    return child.err;
}

// The message number an error was reported with, from its console block.
std::string in_run_message(const std::function<void()>& body) {
    // Here standard output is returned, where the error block goes, and the body's own text on
    // standard error is dropped. The code needs no extra output in the catch, since the block
    // carries it itself, as in "Error -13 : Invalid operation".
    auto child = run_in_child([&] {
        gen().in_entry = true;
        try {
            body();
        } catch (const GeninfoAbort&) {
        }
    });
    return child.out;
}

// A count of -2 stands for "as many as there are elements". It cannot be -1, because -1 is a real
// count that marks a single value: {I(7)} alone gives count 1, while {I(7)} with -1 keeps -1.
VariableValue value_of(int32_t type, std::initializer_list<ValueElement> elements, int32_t count = -2) {
    VariableValue v;
    v.type = type;
    v.elements = elements;
    v.count = count == -2 ? static_cast<int32_t>(v.elements.size()) : count;
    return v;
}
// The number in brackets is the count field and the texts after it come from the elements, so a
// record in which the two disagree shows it: a single value prints as "int[-1] 7" although it has
// one element.
std::string show(const VariableValue& v) {
    std::string s = std::string(value_type_name(v.type)) + "[" + std::to_string(v.count) + "]";
    for (const auto& e : v.elements) {
        s += " ";
        switch (v.type) {
            case kTypeInt: s += std::to_string(e.i[0]); break;
            case kTypeChar: s += "'" + e.text + "'"; break;
            // Every type other than integer and text is shown by its first real with three
            // decimals, so of a coordinate only the first component is compared.
            default: s += plat::format_fixed(e.r[0], 3); break;
        }
    }
    return s;
}

TEST_F(Vars, ConvertValue) {
    // The answer is 1 when the value was converted and 0 when it was left as it was; in the second
    // case out is the unchanged input, not an empty value.
    struct Case {
        VariableValue in;
        int32_t target;
        int answer;
        std::string out;
    };
    // Text is read up to the first character that does not fit: " 42abc" gives 42 and "x" gives 0,
    // both with answer 1. The real -2.5 becomes -3, not the -2 that cutting off the fraction would
    // give. Out of range, the source type matters: a real of 3e9 is refused and stays real, but
    // the text "99999999999" is held at 2147483647 and counts as converted.
    const Case cases[] = {
        {value_of(kTypeReal, {R(2.5f)}), kTypeDist, 1, "dist[1] 2.500"},
        {value_of(kTypeDist, {R(2.5f)}), kTypeReal, 1, "real[1] 2.500"},
        {value_of(kTypeChar, {T(" 42abc"), T("x")}), kTypeInt, 1, "int[2] 42 0"},
        {value_of(kTypeChar, {T("1.25e1")}), kTypeReal, 1, "real[1] 12.500"},
        {value_of(kTypeReal, {R(-2.5f)}), kTypeInt, 1, "int[1] -3"},
        {value_of(kTypeInt, {I(7)}), kTypeDist, 1, "dist[1] 7.000"},
        {value_of(kTypeInt, {I(-7)}), kTypeChar, 1, "char[1] '-7'"},
        {value_of(kTypeReal, {R(0.125f)}), kTypeChar, 1, "char[1] '0.125000'"},
        // No 32-bit integer holds these: a value of the wrong kind.
        {value_of(kTypeReal, {R(3e9f)}), kTypeInt, 0, "real[1] 3000000000.000"},
        {value_of(kTypeReal, {R(std::numeric_limits<float>::quiet_NaN())}), kTypeInt, 0, "real[1] NaN"},
        {value_of(kTypeChar, {T("99999999999")}), kTypeInt, 1, "int[1] 2147483647"},
        // A single value (count -1) and the structured types stay.
        {value_of(kTypeInt, {I(7)}, -1), kTypeChar, 0, "int[-1] 7"},
        {value_of(kTypeCoord, {R(1)}), kTypeReal, 0, "coord[1] 1.000"},
    };
    for (const auto& c : cases) {
        // convert_value changes its argument in place, so it works on a copy of the constant case.
        VariableValue v = c.in;
        EXPECT_EQ(convert_value(v, c.target), c.answer) << c.out;
        // A NaN is recognised by its value, because its printed form is not something to compare.
        // The type is tested first, as the real member is only meaningful for a real; the branch
        // then checks that this was indeed the NaN case.
        if (v.type == kTypeReal && std::isnan(v.elements[0].r[0]))
            EXPECT_EQ(c.out, "real[1] NaN");
        else
            EXPECT_EQ(show(v), c.out);
    }
}

TEST_F(Vars, Tests) {
    // 0 when the comparison holds.
    const int ints[8] = {1, 0, 0, 1, 0, 0, 1, 1};  // 5 against 3
    // Over the pairs 5 against 3 and 3 against 3, codes 1 and 2 hold only for the unequal pair, 0,
    // 6 and 7 only for the equal one, 4 and 5 for both and 3 for neither. The integer and real
    // tests must agree on each code.
    for (int op = 0; op < 8; ++op) {
        EXPECT_EQ(test_int_values(op, 5, 3), ints[op]) << op;
        EXPECT_EQ(test_real_values(op, 5.0, 3.0), ints[op]) << op;
        EXPECT_EQ(test_int_values(op, 3, 3), op == 1 || op == 2 || op == 3 ? 1 : 0) << op;
    }
    // Texts: equality on the texts, orderings on their lengths.
    EXPECT_EQ(test_string_values(3, "abc", "zz"), 1);
    // In alphabetical order "abc" comes before "zz", so code 3 would hold and code 2 would not.
    // The lengths 3 and 2 turn this round, which is what these two lines pin down.
    EXPECT_EQ(test_string_values(2, "abc", "zz"), 0);
    EXPECT_EQ(test_string_values(0, "abc", "zz"), 1);
    EXPECT_EQ(test_string_values(1, "abc", "zz"), 0);
    EXPECT_EQ(test_string_values(0, "abc", "abc"), 0);
    // The codes run from 0 to 7; 8 is the first one past them and ends the run instead of giving
    // an answer.
    EXPECT_EQ(in_run([] { test_int_values(8, 1, 1); }), "error -31");
    EXPECT_EQ(in_run([] { test_string_values(9, "a", "b"); }), "error -31");
}

TEST_F(Vars, ValueRecords) {
    VariableValue single = value_of(kTypeChar, {T("a")}, -1);
    VariableValue copy;
    // The copy keeps the count of -1, so a single value does not turn into a list of one.
    copy_value(copy, single);
    EXPECT_EQ(show(copy), "char[-1] 'a'");
    // Freeing resets the type but keeps the kind of record: a single value still has count -1
    // afterwards, while a list goes to 0 with no elements.
    free_value(copy);
    EXPECT_EQ(copy.type, 0);
    EXPECT_EQ(copy.count, -1);
    VariableValue list = value_of(kTypeInt, {I(1), I(2)});
    free_value(list);
    EXPECT_EQ(list.count, 0);
    EXPECT_TRUE(list.elements.empty());

    // Type 0, the empty value, has size 0 and is not an error; the unknown types below are.
    const std::pair<int32_t, int32_t> sizes[] = {{0, 0},   {1, 4},    {2, 4},    {4, 4},   {5, 4},  {101, 12},
                                                 {102, 12}, {103, 12}, {104, 28}, {105, 24}, {107, 24}, {106, 8}};
    for (auto [type, size] : sizes) EXPECT_EQ(value_type_size(type), size) << type;
    for (int32_t type : {3, 6, 201})
        EXPECT_EQ(in_run_message([type] { value_type_size(type); }),
                  "\n\tError -33 : Invalid type\n\n\tType and size of data is unknown\n\n");
}

TEST_F(Vars, ToolpathNumberFromReal) {
    EXPECT_EQ(toolpath_number_from_real(3.0f), 3);
    // The digits after the point, read as a whole number, are multiplied by 10000 and added to the
    // whole part: 3.2 gives 2 * 10000 + 3, and 12.25 gives 25 * 10000 + 12. Without a fraction the
    // number stays as it is.
    EXPECT_EQ(toolpath_number_from_real(3.2f), 20003);
    EXPECT_EQ(toolpath_number_from_real(12.25f), 250012);
    EXPECT_EQ(toolpath_number_from_real(15.0f), 15);
    // The number is taken from the printed text, so reading stops at the "e" and only the 1 before
    // it counts. Infinity has no leading digits and gives 0.
    EXPECT_EQ(toolpath_number_from_real(1e30f), 1);  // "1e+30"
    EXPECT_EQ(toolpath_number_from_real(std::numeric_limits<float>::infinity()), 0);
}

// The built-in names take effect when they are set again; a value of the
// wrong kind is an error of the name's own message.
TEST_F(Vars, SideEffectsOfTheBuiltIns) {
    // For a value that is accepted, expected joins the run state and the table entry, since a
    // built-in has to change both. For a refused one it is the error code followed by the message
    // number.
    struct Case {
        const char* name;
        VariableValue value;
        std::string expected;  // what the run state and the table say, or the error
    };
    // The table can hold something else than the run state: CMT_CHAR uses only the "!" of "!x" but
    // stores the whole text. Numbers lose their fraction, so 4.7 gives batch 4 and 0.5 gives
    // silent 0. Text that is no number is treated differently by name: "abc" is refused for
    // BATCH_COURANT, while "yes" for CMT_USE reads as 0 and switches comments off.
    const Case cases[] = {
        {"OUTIL_COURANT", value_of(kTypeChar, {T("3.2")}), "tool 20003 int[1] 20003"},
        {"OUTIL_COURANT", value_of(kTypeInt, {I(5)}), "tool 5 int[1] 5"},
        {"OUTIL_COURANT", value_of(kTypeReal, {R(12.25f)}), "tool 250012 int[1] 250012"},
        {"OUTIL_COURANT", value_of(kTypeChar, {T("0")}), "error -31 31"},
        {"OUTIL_COURANT", value_of(kTypeCoord, {R(1)}), "error -31 31"},
        {"BATCH_COURANT", value_of(kTypeReal, {R(4.7f)}), "batch 4 int[1] 4"},
        {"BATCH_COURANT", value_of(kTypeChar, {T("abc")}), "error -31 57"},
        {"DEBUG_MODE", value_of(kTypeChar, {T("1")}), "debug 1 int[1] 1"},
        {"DEBUG_MODE", value_of(kTypeReal, {R(1e10f)}), "error -31 41"},
        {"SILENT_MODE", value_of(kTypeDist, {R(0.5f)}), "silent 0 int[1] 0"},
        {"CMT_CHAR", value_of(kTypeChar, {T("!x")}), "comment ! char[1] '!x'"},
        {"CMT_CHAR", value_of(kTypeInt, {I(35)}), "error -31 73"},
        {"CMT_USE", value_of(kTypeInt, {I(0)}), "comments off int[1] 0"},
        {"CMT_USE", value_of(kTypeChar, {T("yes")}), "comments off int[1] 0"},
        {"CMT_USE", value_of(kTypeCoord, {R(1)}), "error -31 74"},
        {"PS_MODE", value_of(kTypeInt, {I(3)}), "error -31 60"},
        {"PS_VERTICAL", value_of(kTypeReal, {R(1)}), "error -31 58"},
        {"PS_BEGIN", value_of(kTypeInt, {I(1)}), "error -31 70"},
        {"PS_TBG", value_of(kTypeReal, {R(1.5f)}), "error -31 72"},
        {"PS_TBG", value_of(kTypeInt, {I(0)}), "tbg 0.000 real[1] 0.000"},
        {"PS_GFG", value_of(kTypeChar, {T("0.25")}), "gfg 0.250 real[1] 0.250"},
        {"PS_GFG", value_of(kTypeCoord, {R(0)}), "error -31 71"},
        {"FILE_TYPE", value_of(kTypeChar, {T("UNIX")}), "line ends to read char[1] 'UNIX'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.expected);
        auto child = run_in_child([&c] {
            // The built-ins must stand before the set below, which is the second one for the name
            // and so the one that takes effect.
            InitSystemVariables();
            GeninfoState& g = gen();
            g.in_entry = true;
            // Cleared after the built-ins are created, so that a mark found later can only come
            // from the SetUserVariable call under test.
            g.line_end_changed = false;
            std::string state;
            try {
                SetUserVariable(c.name, c.value, kClassUser);
            } catch (const GeninfoAbort& a) {
                // Returning here keeps the state text out of the output, so the parent can tell an
                // error by how the text begins.
                plat::console_err("error " + std::to_string(a.code));
                return;
            }
            const std::string n = c.name;
            if (n == "OUTIL_COURANT") state = "tool " + std::to_string(g.current_tool);
            if (n == "BATCH_COURANT") state = "batch " + std::to_string(g.current_batch);
            if (n == "DEBUG_MODE") state = "debug " + std::to_string(g.debug_mode);
            if (n == "SILENT_MODE") state = "silent " + std::to_string(g.silent_mode);
            if (n == "CMT_CHAR") state = std::string("comment ") + g.cmt_char;
            if (n == "CMT_USE") state = g.cmt_use ? "comments on" : "comments off";
            if (n == "PS_TBG") state = "tbg " + plat::format_fixed(g.ps_tbg, 3);
            if (n == "PS_GFG") state = "gfg " + plat::format_fixed(g.ps_gfg, 3);
            if (n == "FILE_TYPE") state = g.line_end_changed ? "line ends to read" : "line ends kept";
            // The state text has already been taken, so the DEBUG_MODE cases still see the value
            // that was set; the lookup that follows then runs with debug mode off.
            g.debug_mode = 0;
            VariableValue v;
            GetUserVariable(c.name, 1, v);
            plat::console_err(state + " " + show(v));
        });
        std::string err = child.err;
        if (err.starts_with("error")) {
            // The message number from the console block.
            for (int m = 0; m < 76; ++m)
                if (child.out.find(std::string("\n\t") + geninfo_message(m) + "\n") != std::string::npos &&
                    geninfo_message(m)[0] != '\0')
                    err += " " + std::to_string(m);
        }
        EXPECT_EQ(err, c.expected);
    }
}

TEST_F(Vars, ReservedNames) {
    struct Case {
        const char* name;
        bool reserved;
    };
    // Fixed names are matched whole, so WZ_PROJ is reserved and WZ_PROJX is free. WZ_ followed by
    // exactly two characters is reserved even when they are not digits, as in WZ_xx, but WZ_123 is
    // one character too long. The prefixes have separate names: BA_PROJ is free although WZ_PROJ
    // is not.
    const Case cases[] = {{"WZ_PROJ", true},   {"WZ_PROJX", false}, {"WZ_05", true},    {"WZ_xx", true},
                          {"WZ_MYLIST", false}, {"WZ_TPLIST", true}, {"WZ_PMAXZ", true}, {"WZ_123", false},
                          {"JO_12", true},      {"JO_INFOPER", true}, {"JO_X", false},   {"BA_01", true},
                          {"BA_PROJ", false},   {"MY_VAR", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This set and the one below run in separate children, so the second one creates the
        // variable as well and does not meet one left by the first.
        std::string result = in_run([&c] {
            SetUserVariable(c.name, value_of(kTypeInt, {I(1)}), kClassUser);
            plat::console_err("set");
        });
        EXPECT_EQ(result, c.reserved ? "error -13" : "set");
        // Lists and the part box are stored past the check.
        EXPECT_EQ(in_run([&c] {
                      SetUserVariable(c.name, value_of(kTypeInt, {I(1)}), kClassSystemUnchecked);
                      plat::console_err("set");
                  }),
                  "set");
    }
    EXPECT_EQ(in_run_message([] { SetUserVariable("WZ_PROJ", value_of(kTypeInt, {I(1)}), kClassUser); }),
              "\n\tError -13 : Invalid operation\n\n\tProtected variable : cannot modify it\n\n");
}

// A name the tool-path layer answers is reserved; one it does not know is
// the template's own.
void fixture_variable(const std::string& name, const std::string&, int32_t, VariableValue& out) {
    // An empty value is the layer's way of saying that it does not know the name, so out is
    // cleared before the name is looked at.
    out = VariableValue{};
    if (name == "TP_DIAM") out = value_of(kTypeDist, {R(10.0f)});
}
void fixture_mach_dir(const std::string&, int32_t, VariableValue& out) { out = VariableValue{}; }
const ToolpathLayer kFixtureLayer = {fixture_variable, fixture_mach_dir};

TEST_F(Vars, ToolpathNamesOfTheLayerAreReserved) {
    // The layer is set in the parent, before the children start, so both runs below see it. Only
    // its address is passed, which is why the layer is a constant at namespace scope.
    set_toolpath_layer(&kFixtureLayer);
    EXPECT_EQ(in_run([] {
                  SetUserVariable("TP_DIAM", value_of(kTypeInt, {I(1)}), kClassUser);
                  plat::console_err("set");
              }),
              "error -13");
    EXPECT_EQ(in_run([] {
                  SetUserVariable("TP_MINE", value_of(kTypeInt, {I(1)}), kClassUser);
                  plat::console_err("set");
              }),
              "set");
    // The layer would otherwise stay set for the tests that follow in this process.
    set_toolpath_layer(nullptr);
}

TEST_F(Vars, SlotsAndProtections) {
    // The 251st variable.
    EXPECT_EQ(in_run([] {
                  // InitSystemVariables is not called in this body, as the built-ins take slots of
                  // the same table and would leave fewer than 250 free.
                  for (int k = 0; k < 250; ++k) SetUserVariable("V" + std::to_string(k), value_of(kTypeInt, {I(k)}), 1);
                  plat::console_err("250 ");
                  SetUserVariable("V250", value_of(kTypeInt, {I(0)}), 1);
              }),
              "250 error -32");
    // A list cannot be changed; a refused change keeps the old value.
    EXPECT_EQ(in_run([] {
                  SetUserVariable("L", value_of(kTypeInt, {I(1), I(2)}), kClassList);
                  // The error is caught inside the body, not by in_run, so that the run goes on
                  // and the old value can be read back from the same table.
                  try {
                      SetUserVariable("L", value_of(kTypeInt, {I(9)}), kClassUser);
                  } catch (const GeninfoAbort& a) {
                      plat::console_err("error " + std::to_string(a.code) + " ");
                  }
                  VariableValue v;
                  GetUserVariable("L", 1, v);
                  plat::console_err(show(v));
              }),
              "error -13 int[2] 1 2");
    // UNSET of a built-in is refused; deleting by other means is not.
    EXPECT_EQ(in_run([] {
                  InitSystemVariables();
                  // The answer is 0 for a name that is not in the table and 1 for a variable that
                  // was removed. The last call below prints no answer because it ends the run.
                  plat::console_err(std::to_string(DeleteUserVariable("NOPE", 1)) + " ");
                  SetUserVariable("MINE", value_of(kTypeInt, {I(1)}), kClassUser);
                  plat::console_err(std::to_string(DeleteUserVariable("MINE", 1)) + " ");
                  plat::console_err(std::to_string(DeleteUserVariable("DEBUG_MODE", 0)) + " ");
                  DeleteUserVariable("OS_HOST", 1);
              }),
              "0 1 1 error -13");
    // MACH_DIR is never read from the table.
    EXPECT_EQ(in_run([] {
                  // Setting the name raises no error; the lookup still comes back empty, with type
                  // unknown and count 0.
                  SetUserVariable("MACH_DIR", value_of(kTypeChar, {T("x")}), kClassUser);
                  VariableValue v;
                  GetUserVariable("MACH_DIR", 1, v);
                  plat::console_err(show(v));
              }),
              "unknown[0]");
}

// The built-ins of a run, in their order after the tool-path list.
TEST_F(Vars, BuiltInsOfARun) {
    // DATE_TIME is stored as text when the built-ins are created, so the local time has to be
    // fixed for the whole test. The chosen day and hour have one digit, which also shows that they
    // are padded with zeros.
    mvx::testing::FixedLocalTime at(2024, 1, 4, 9, 5, 3);
    struct Case {
        const char* units;  // MVXUNITS, nullptr: unset
        std::string display;
    };
    // Only DISPLAY_UNIT follows MVXUNITS, with millimetres when it is unset and a double quote for
    // inch; DEFAULT_UNIT stays "mm" in all three cases.
    const Case cases[] = {{nullptr, "mm"}, {"mm", "mm"}, {"inch", "\""}};
    for (const auto& c : cases) {
        if (c.units)
            env.set("MVXUNITS", c.units);
        else
            env.unset("MVXUNITS");
        std::string listing = in_run([] {
            // Tool and silent mode are set before the built-ins are created, because OUTIL_COURANT
            // and SILENT_MODE take their first values from the run state: the listing has 7 and 1.
            gen().current_tool = 7;
            gen().silent_mode = 1;
            InitSystemVariables();
            std::string s;
            for (const auto& slot : gen().slots) {
                // A slot of type 0 is free. The built-ins fill the table from the front without
                // gaps, so the first free slot ends the listing.
                if (slot.value.type == 0) break;
                // The protection is part of the listing: the tool-path list has 3, the other
                // built-ins have 2.
                s += slot.name + "=" + show(slot.value) + " p" + std::to_string(slot.protection) + "\n";
            }
            plat::console_err(s);
        });
        EXPECT_EQ(listing,
                  "WZ_TPLIST=int[1] 1 p3\n"
                  "DATE_TIME=char[1] 'Thu Jan 04 09:05:03 2024' p2\n"
                  "DISPLAY_UNIT=char[1] '" + c.display + "' p2\n"
                  "DEFAULT_UNIT=char[1] 'mm' p2\n"
                  "OS_HOST=char[1] 'WINDOWS' p2\n"
                  "FILE_TYPE=char[1] 'DOS' p2\n"
                  "GEOM_REPERE=char[1] 'MACHINE' p2\n"
                  "WZ_PMINX=dist[1] 0.000 p2\n"
                  "WZ_PMAXX=dist[1] 0.000 p2\n"
                  "WZ_PMINY=dist[1] 0.000 p2\n"
                  "WZ_PMAXY=dist[1] 0.000 p2\n"
                  "WZ_PMINZ=dist[1] 0.000 p2\n"
                  "WZ_PMAXZ=dist[1] 0.000 p2\n"
                  "PS_VERTICAL=char[1] '|' p2\n"
                  "PS_HORIZONTAL=char[1] '_' p2\n"
                  "PS_BEGIN=char[1] '(' p2\n"
                  "PS_END=char[1] ')' p2\n"
                  "CMT_CHAR=char[1] '#' p2\n"
                  "OUTIL_COURANT=int[1] 7 p2\n"
                  "BATCH_COURANT=int[1] 1 p2\n"
                  "EXPAND_LEVEL=int[1] 10 p2\n"
                  "DEBUG_MODE=int[1] 0 p2\n"
                  "SILENT_MODE=int[1] 1 p2\n"
                  "PS_MODE=int[1] 0 p2\n"
                  "CMT_USE=int[1] 1 p2\n"
                  "PS_GFG=real[1] 0.000 p2\n"
                  "PS_GBG=real[1] 1.000 p2\n"
                  "PS_TFG=real[1] 0.000 p2\n"
                  "PS_TBG=real[1] 1.000 p2\n");
    }
    EXPECT_EQ(in_run([] {
                  InitSystemVariables();
                  plat::console_err(std::to_string(get_expand_level()));
                  // Storing the text "3" under EXPAND_LEVEL leaves the level in use at 10.
                  SetUserVariable("EXPAND_LEVEL", value_of(kTypeChar, {T("3")}), kClassUser);
                  plat::console_err(" " + std::to_string(get_expand_level()));
              }),
              "10 10");
}

TEST_F(Vars, WorkZoneLists) {
    // The tool-path list takes the entries of both 2 and 10 in file order: 15, 3 and 9. The batch
    // list takes those of 8: 4 and 5. The entry of 5 goes to neither. Blanks around the number and
    // text after the value do no harm, "2-16" is passed over for want of a colon, and the last
    // line counts without a line end.
    write_file("workzone.dat", "2:15\r\n10:3\r\n8:4\r\n5:7\r\n 2 : 9 x\r\n2-16\r\n8:5");
    env.set("MVXZONE", "./");
    EXPECT_EQ(in_run([] {
                  VariableValue tp, ba;
                  load_workzone_lists(&tp, &ba);
                  plat::console_err(show(tp) + " / " + show(ba));
                  // Stored as lists: later requests take the stored copy.
                  write_file("workzone.dat", "2:99\r\n");
                  load_toolpath_list(tp);
                  plat::console_err(" / " + show(tp));
              }),
              "int[3] 15 3 9 / int[2] 4 5 / int[3] 15 3 9");

    // No entry: nothing stored, read again at the next request.
    write_file("workzone.dat", "8:1\r\n");
    EXPECT_EQ(in_run([] {
                  VariableValue tp;
                  load_toolpath_list(tp);
                  plat::console_err(show(tp));
                  // The file is changed within the same run: the 4 can only appear if the empty
                  // result of the first request was not kept.
                  write_file("workzone.dat", "2:4\r\n");
                  load_toolpath_list(tp);
                  plat::console_err(" / " + show(tp));
              }),
              "unknown[0] / int[1] 4");

    std::string many;
    // The values are all different and 1001 of them are already too many; the run ends with an
    // error and the list is not cut short.
    for (int k = 1; k <= 1001; ++k) many += "2:" + std::to_string(k) + "\r\n";
    write_file("workzone.dat", many);
    EXPECT_EQ(in_run_message([] {
                  VariableValue tp;
                  load_toolpath_list(tp);
              }),
              "\n\tError -32 : Overround error\n\n\tToo many tools are defined\n\n");

    // A missing file is an error, unlike a file without matching entries, which only gives an
    // empty list.
    plat::remove_file("workzone.dat");
    EXPECT_EQ(in_run_message([] {
                  VariableValue tp;
                  load_toolpath_list(tp);
              }),
              "\n\tError -12 : File is not open\n\n\tInvalid workzone ! Cannot find the following file : \n"
              "\n\t./workzone.dat\n\n");
}

}  // namespace
}  // namespace mvx::report
