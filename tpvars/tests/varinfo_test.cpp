/*
 * Checks the lookups between enumerated values and their texts, in both directions, along with the
 * built-in table and the string table. The texts come from a file chosen by the language setting,
 * and the first text or value lookup loads it. The entry walk does not load, so it needs
 * LoadVarInfo or an earlier lookup. Loaded tables stay until a reset, which the fixture does
 * before and after each test.
 */
#include "tpvars/varinfo.hpp"

#include <gtest/gtest.h>

#include <map>

#include "support/environ.hpp"
#include "support/tests/envfixture.hpp"
#include "testutil/reset_tpvars.hpp"
#include "tpvars/builtinvars.hpp"
#include "tpvars/strtable.hpp"

using namespace mvx::tpvars;
using std::nullopt;

namespace {

constexpr int32_t kCShape = 11;  // TP_CSHAPE
constexpr int32_t kMDir = 61;    // TP_MDIR

// The text file is written by fixture() and not in SetUp, so that a test can run without one. The
// placeholder makes sure the directory exists in that case too.
class VarInfo : public mvx::testing::EnvFixture {
protected:
    void SetUp() override {
        EnvFixture::SetUp();
        mvx::testing::reset_tpvars_layer();
        txt = tmp.path() + "/txt";
        write_tree(txt + "/placeholder", "");
        env.set("TXTPATH", txt).set("MVXLANG", "fr");
    }
    void TearDown() override {
        mvx::testing::reset_tpvars_layer();
        EnvFixture::TearDown();
    }
    void fixture() {
        // The entries are chosen for the edge cases: 3 has only a short form, "Flat" appears under
        // both 2 and x, and 4 has blanks before and inside its text. Those inside are kept.
        write_tree(txt + "/tpvarinfo.fr",
                   "[TP_CSHAPE]\r\n"
                   "desc = Cutter shape\r\n"
                   "1 = Ball\r\n"
                   "2 = Flat\r\n"
                   "2.S = F\r\n"
                   "3.S = Bull nose\r\n"
                   "x = Flat\r\n"
                   "4 =   Two  words\r\n"
                   "[TP_MDIR]\r\n"
                   "1 = Climb\r\n");
    }
    std::string txt;
};

}  // namespace

TEST(BuiltinVariables, TheTableRunsFromTwoToEighty) {
    for (int32_t id = kFirstBuiltinId; id <= kLastBuiltinId; ++id) ASSERT_EQ(BuiltinVariableById(id)->id, id);
    // 1 and 81 lie just outside the table and give null, which a caller must check.
    EXPECT_EQ(BuiltinVariableById(1), nullptr);
    EXPECT_EQ(BuiltinVariableById(81), nullptr);
    EXPECT_EQ(BuiltinVariableById(2)->name, "TP_NUM");
    EXPECT_EQ(BuiltinVariableById(11)->name, "TP_CSHAPE");
    EXPECT_EQ(BuiltinVariableById(11)->type, kTypeEnum);
    EXPECT_EQ(BuiltinVariableById(67)->type, kTypeCoord);
    EXPECT_EQ(BuiltinVariableById(70)->type, kTypeStep);
    EXPECT_EQ(BuiltinVariableById(76)->type, kTypeDegrees);
    EXPECT_EQ(BuiltinVariableById(80)->name, "TP_STKTHK");
}

TEST_F(VarInfo, TextsFromTheFile) {
    fixture();
    EXPECT_EQ(VariableDescription(kCShape), "Cutter shape");
    // A known variable without a description gives no value, while the unknown number 999 gets a
    // made-up name.
    EXPECT_EQ(VariableDescription(kMDir), nullopt);
    EXPECT_EQ(VariableDescription(5), nullopt);
    EXPECT_EQ(VariableDescription(999), "No-name-for-VarId-999");

    // The lookup tries the value with its sub key, then the value alone, then builds name and
    // number, such as "TP_CSHAPE-3". With true as last argument it gives no value instead of
    // building one. The dot before the sub key is optional.
    EXPECT_EQ(EnumText(kCShape, 2, ".S", false), "F");
    EXPECT_EQ(EnumText(kCShape, 2, "S", false), "F");
    EXPECT_EQ(EnumText(kCShape, 1, ".S", false), "Ball");  // then the value alone
    EXPECT_EQ(EnumText(kCShape, 3, "S", false), "Bull nose");
    // 3.S does not help here: a short form is used only when asked for.
    EXPECT_EQ(EnumText(kCShape, 3, nullptr, false), "TP_CSHAPE-3");
    EXPECT_EQ(EnumText(kCShape, 3, nullptr, true), nullopt);
    EXPECT_EQ(EnumText(kCShape, 2, "", false), "Flat");
    // This sub key, in either case, returns the number without a lookup, so even -7 has an answer.
    EXPECT_EQ(EnumText(kCShape, 2, "INT", false), "2");
    EXPECT_EQ(EnumText(kCShape, -7, ".Int", true), "-7");
    EXPECT_EQ(EnumText(500, 3, nullptr, false), "VarId-500-3");
    EXPECT_EQ(EnumText(kMDir, 1, ".S", false), "Climb");

    EXPECT_EQ(EnumValueOf(kCShape, "Flat"), 2);  // the first match in table order
    EXPECT_EQ(EnumValueOf(kCShape, "F"), 2);     // key 2.S gives 2
    EXPECT_EQ(EnumValueOf(kCShape, "Bull nose"), 3);
    EXPECT_EQ(EnumValueOf(kCShape, "flat"), -1);  // case counts
    EXPECT_EQ(EnumValueOf(kCShape, "Two  words"), 4);
    EXPECT_EQ(EnumValueOf(kCShape, "Cutter shape"), -1);  // "desc" is not a number
    EXPECT_EQ(EnumValueOf(5, "Flat"), -1);
    EXPECT_EQ(EnumValueOf(999, "Flat"), -1);
}

TEST_F(VarInfo, WithoutTheFileEveryTextFallsBack) {
    EXPECT_EQ(EnumText(kCShape, 3, nullptr, false), "TP_CSHAPE-3");
    EXPECT_EQ(EnumText(kCShape, 3, ".S", true), nullopt);
    // A built text is not taken apart again, so it cannot be turned back into 3.
    EXPECT_EQ(EnumValueOf(kCShape, "TP_CSHAPE-3"), -1);
    EXPECT_EQ(VariableDescription(kCShape), nullopt);
    // No language: the name does not resolve, the table is empty all the same.
    reset_varinfo();
    env.unset("MVXLANG");
    fixture();
    EXPECT_EQ(LoadVarInfo(), 0);
    EXPECT_EQ(EnumText(kCShape, 1, nullptr, false), "TP_CSHAPE-1");
}

TEST_F(VarInfo, EntryWalkWorksOnTheTableAsItStands) {
    fixture();
    auto collect = [](int32_t id, std::map<std::string, std::string>& out) {
        return ForEachVarInfoEntry(id, [&](const std::string& k, const std::string& v) {
            out[k] = v;
            return 0;
        });
    };
    std::map<std::string, std::string> seen;
    // Fails although the file exists, because the walk uses only what is already in memory.
    EXPECT_EQ(collect(kCShape, seen), -1);  // not loaded yet
    LoadVarInfo();
    EXPECT_EQ(collect(kCShape, seen), 0);
    // Unlike the walk over values, this one also hands over "desc", "x" and the short forms: seven
    // entries in all.
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(seen["3.S"], "Bull nose");
    EXPECT_EQ(seen["4"], "Two  words");
    EXPECT_EQ(collect(5, seen), -1);
    EXPECT_EQ(collect(999, seen), -1);
    int calls = 0;
    // The second call returns 42, which ends the walk at once and becomes its result.
    EXPECT_EQ(ForEachVarInfoEntry(kCShape,
                                  [&](const std::string&, const std::string&) { return ++calls == 2 ? 42 : 0; }),
              42);
    EXPECT_EQ(calls, 2);
}

TEST_F(VarInfo, TheWalkCutsEntriesButTheReverseLookupDoesNot) {
    std::string longtext(140, 'v');
    write_tree(txt + "/tpvarinfo.fr", "[TP_CSHAPE]\r\n7 = " + longtext + "\r\n");
    // The reverse lookup compares all 140 characters, while the walk below hands over only the
    // first 123. A text taken from the walk may therefore not be found again.
    EXPECT_EQ(EnumValueOf(kCShape, longtext), 7);
    std::string value;
    ForEachVarInfoEntry(kCShape, [&](const std::string&, const std::string& v) {
        value = v;
        return 0;
    });
    EXPECT_EQ(value, longtext.substr(0, 127 - 4));
}

TEST_F(VarInfo, StringTableOpensAlongTxtAndFallsBackToTheKey) {
    StringTable& st = string_table();
    // Flags of 0 need the reset in SetUp, since this table is shared.
    EXPECT_EQ(st.flags(), 0);
    EXPECT_EQ(st.Lookup("TOOLPATH", "KEY", true), "KEY");
    // With no file loaded the last argument makes no difference. Once one is open, false gives an
    // empty text for a missing key and true gives the key.
    EXPECT_EQ(st.Lookup("TOOLPATH", "KEY", false), "KEY");  // nothing loaded: the key
    EXPECT_EQ(st.Open(nullptr), 5);
    EXPECT_EQ(st.Open("missing.txt"), 5);
    EXPECT_EQ(st.flags(), StringTable::kNameNotFound);
    write_tree(txt + "/strings.txt", "[TOOLPATH]\r\nEBC_CASTING = Casting\r\nEMPTY =\r\n");
    EXPECT_EQ(st.Open("strings.txt"), 0);
    EXPECT_EQ(st.flags() & 6, 6);
    EXPECT_EQ(st.name(), "strings.txt");
    // Opening the same file again succeeds as well.
    EXPECT_EQ(st.Open("strings.txt"), 0);
    EXPECT_EQ(st.Lookup("TOOLPATH", "EBC_CASTING", true), "Casting");
    EXPECT_EQ(st.Lookup("TOOLPATH", "ABSENT", true), "ABSENT");
    EXPECT_EQ(st.Lookup("TOOLPATH", "ABSENT", false), "");
    // An entry without text counts as missing, so the key is returned.
    EXPECT_EQ(st.Lookup("TOOLPATH", "EMPTY", true), "EMPTY");
    EXPECT_EQ(st.Lookup("OTHER", "EBC_CASTING", true), "EBC_CASTING");
    EXPECT_EQ(st.Lookup(nullptr, "K", true), "K");
}
