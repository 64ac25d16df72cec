/*
 * Configuration text is written to a temporary directory, loaded into a message table, then read
 * back through lookups, origins, captured messages or the bytes of a stored file. The fixture owns
 * the directory and the tables, and its handlers record errors and fatal errors instead of ending
 * the process, so a test can see what a call returns after a failure. The message, profile,
 * allocator and error modules keep state between calls, which is why they are reset before and
 * after a test. Tests that change the profile or the lookup do so after that setup.
 */
#include "support/messages.hpp"
#include "support/profile.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os.hpp"
#include "support/malloc.hpp"
#include "support/mvxerr.hpp"
#include "testutil/testutil.hpp"

using namespace mvx;
using mvx::testing::read_file;
using mvx::testing::run_in_child;
using mvx::testing::ScopedEnv;
using mvx::testing::TempDir;
using mvx::testing::write_file;
using ::testing::ElementsAre;

namespace {

// Filled by the two handlers below and emptied in SetUp. Both are file-wide because the handlers
// are plain functions and have no access to the fixture.
std::vector<std::string> g_errors, g_fatals;
void capture_error(const char* m) { g_errors.push_back(m); }
void capture_fatal(const char* m) { g_fatals.push_back(m); }
// The conditions of these tests read the process environment alone, so
// that no environment table is loaded for them.
const char* process_only(const char* name) { return std::getenv(name); }

// Gives a test known module state, one defined and one undefined variable for conditions, and an
// owner for its tables. A table must be in tables_ at most once, or the teardown frees it twice.
class Tables : public ::testing::Test {
protected:
    void SetUp() override {
        // The resets come before the handlers are installed, since reset_mvxerr puts back the
        // default ones, under which a fatal error ends the process.
        reset_messages();
        reset_profile();
        reset_malloc();
        reset_mvxerr();
        set_condition_lookup(process_only);
        errorhandler.error = capture_error;
        errorhandler.fatal = capture_fatal;
        g_errors.clear();
        g_fatals.clear();
        env_.set("MVXT_DEF", "v").unset("MVXT_UNDEF");
    }
    void TearDown() override {
        // Tables are given back first, while the modules they were made with still have their
        // state.
        for (MsgTable t : tables_) freetable(t);
        reset_messages();
        reset_profile();
        reset_malloc();
        reset_mvxerr();
    }
    std::string file(const std::string& name, const std::string& content) {
        std::string path = dir_ / name;
        write_file(path, content);
        return path;
    }
    // Loads into a new table (kept for the teardown).
    MsgTable load(const std::string& content, const std::string& name = "t.cfg") {
        // A null table asks for a new one. The default name is the same for each call, so a second
        // load in a test overwrites the first file, while the first table stays as it was.
        MsgTable t = load_messages(nullptr, file(name, content).c_str());
        // A failed load returns null and leaves nothing to free.
        if (t) tables_.push_back(t);
        return t;
    }
    // For tables made without load(). Null passes through, so the call can wrap a load that may
    // fail and the test can still check the result.
    MsgTable keep(MsgTable t) {
        if (t) tables_.push_back(t);
        return t;
    }
    std::string value(MsgTable t, int i, const char* key) {
        const char* v = getvalue(t, i, key);
        return v ? v : "<none>";
    }

    TempDir dir_;
    ScopedEnv env_;
    // Freed in TearDown. A test that frees a table itself, or whose failed load frees it, must
    // take it out of here first.
    std::vector<MsgTable> tables_;
};

}  // namespace

TEST_F(Tables, RepeatedSectionInANewTableGivesTwoSections) {
    MsgTable t = load("[var]\nA = 1\n[var]\nA = 2\n");
    ASSERT_NE(t, nullptr);
    // The search returns the first of two sections with the same name; the second is reached by
    // its number.
    EXPECT_EQ(findsection(t, "var"), 0);
    EXPECT_STREQ(sectionname(t, 1), "var");
    EXPECT_EQ(sectionname(t, 2), nullptr);
    EXPECT_EQ(value(t, 0, "A"), "1");
    EXPECT_EQ(value(t, 1, "A"), "2");
    EXPECT_EQ(findsection(t, "VAR"), -1);  // case counts
}

TEST_F(Tables, EntryLinesAndSectionNames) {
    MsgTable t = load(
        "ignored = before any section\n"
        "[ my section with a name longer than thirty-one ]\n"
        "   A = 1   \n"
        "A = 2\n"
        "no equals sign\n"
        "//x = 1\n"
        "\t\n"
        "[open\n"
        "K=\n");
    ASSERT_NE(t, nullptr);
    // The name is cut after 31 characters, counting the blank after the bracket, which belongs to
    // the name.
    EXPECT_STREQ(sectionname(t, 0), " my section with a name longer ");
    EXPECT_STREQ(getentry(t, 0, 0), "   A = 1");  // leading blanks kept in a new table
    EXPECT_STREQ(getentry(t, 0, 1), "A = 2");     // duplicate keys coexist
    EXPECT_STREQ(getentry(t, 0, 2), "no equals sign");
    EXPECT_STREQ(getentry(t, 0, 3), "//x = 1");
    // The line holding just a tab makes no entry, so the section ends after four.
    EXPECT_EQ(getentry(t, 0, 4), nullptr);
    // Key lookup skips the leading blanks that the entry text kept, and with two entries for "A"
    // the first one wins.
    EXPECT_EQ(value(t, 0, "A"), "1");
    EXPECT_EQ(value(t, 0, "//x"), "1");
    // A section line without its closing bracket still opens a section.
    EXPECT_STREQ(sectionname(t, 1), "open");
    EXPECT_EQ(value(t, 1, "K"), "");
    EXPECT_EQ(value(t, 1, "k"), "<none>");
    EXPECT_TRUE(g_errors.empty() && g_fatals.empty());
}

TEST_F(Tables, CommentsAndDoubleHashes) {
    MsgTable t = load(
        "[s]\n"
        "# a comment line\n"
        "    # indented comment\n"
        "VALUE = 10 # comment\n"
        "OTHER = 10 ## 2\n"
        "H = a##b##c#d\n");
    ASSERT_NE(t, nullptr);
    // The blank before the '#' stays in the value. Trailing blanks are cut at the end of a line,
    // not in front of a comment.
    EXPECT_EQ(value(t, 0, "VALUE"), "10 ");
    EXPECT_EQ(value(t, 0, "OTHER"), "10 # 2");
    // Read from the left, "##" gives one '#' twice, and the single '#' then starts a comment that
    // drops "#d".
    EXPECT_EQ(value(t, 0, "H"), "a#b#c");
    EXPECT_EQ(getentry(t, 0, 3), nullptr);
}

TEST_F(Tables, CrLfLinesNeverLeaveACarriageReturn) {
    // The last line has no line end at all, so the final entry must also be taken when the file
    // just stops.
    MsgTable t = load("[s]\r\nA = 1\r\nB = two words \r\n[t]\r\nC=3");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(findsection(t, "t"), 1);
    EXPECT_EQ(value(t, 0, "A"), "1");
    // The blank before the carriage return goes too: the line end is removed before trailing
    // blanks are cut.
    EXPECT_EQ(value(t, 0, "B"), "two words");
    EXPECT_EQ(value(t, 1, "C"), "3");
}

TEST_F(Tables, LongLineIsReadInPiecesOf254) {
    // Four characters of "K = " and 296 of 'x' make 300, so the pieces are 254 and 46 characters
    // long.
    std::string longline = "K = " + std::string(296, 'x');  // 300 characters
    std::string exact = "E = " + std::string(250, 'y');     // exactly 254
    MsgTable t = load("[s]\n" + longline + "\n" + exact + "\r\nB = 1\n");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(getentry(t, 0, 0)), longline.substr(0, 254));
    // The second piece becomes an entry of its own, although it has no key and no '='.
    EXPECT_EQ(std::string(getentry(t, 0, 1)), longline.substr(254));
    // With exactly 254 characters, the next read finds just the line end. That makes no entry, but
    // it does advance the line count.
    EXPECT_EQ(std::string(getentry(t, 0, 2)), exact);
    // Lines 2 and 3 were the long line, 4 and 5 the 254 characters and the
    // empty rest of that line.
    std::string origin;
    EXPECT_EQ(entryorigin(origin, t, getentry(t, 0, 1)), 0);
    EXPECT_EQ(origin, "from '" + dir_ / "t.cfg" + "' line 3");
    EXPECT_EQ(entryorigin(origin, t, getvalue(t, 0, "B")), 0);
    EXPECT_EQ(origin, "from '" + dir_ / "t.cfg" + "' line 6");
}

TEST_F(Tables, MissingFileLeavesTheTableAlone) {
    // A file that does not exist is no error: the caller gets back the table it passed in, here
    // null.
    EXPECT_EQ(load_messages(nullptr, (dir_ / "none.cfg").c_str()), nullptr);
    MsgTable t = keep(newtable());
    EXPECT_EQ(load_messages(t, (dir_ / "none.cfg").c_str()), t);
    EXPECT_TRUE(g_errors.empty() && g_fatals.empty());
    // A name that exists but cannot be read is a fatal error.
    ASSERT_EQ(plat::make_directory(dir_ / "adir"), plat::MkdirResult::Made);
    // Here the table survives the fatal error and is returned, since nothing was read into it. An
    // error found while reading the text frees the table instead.
    EXPECT_EQ(load_messages(t, (dir_ / "adir").c_str()), t);
    EXPECT_THAT(g_fatals, ElementsAre("load_messages: file '" + dir_ / "adir" +
                                      "', line 0 : Error opening file - currently used?"));
}

TEST_F(Tables, HistoryOfValuesAndStoringBack) {
    std::string f1 = file("f1.cfg", "[s]\nA = 1\nKEEP = k\n");
    std::string f2 = file("f2.cfg", "[s]\nA = +;2\n");
    std::string f3 = file("f3.cfg", "[s]\n  A = +;3\n");
    MsgTable t = keep(load_messages(nullptr, f1.c_str()));
    ASSERT_EQ(load_messages(t, f2.c_str()), t);
    ASSERT_EQ(load_messages(t, f3.c_str()), t);
    // A '+' in a later file stands for the value it replaces: "1", then "+;2" gives "1;2", then
    // "+;3" gives "1;2;3". The indented key in the third file still matches "A".
    EXPECT_EQ(value(t, 0, "A"), "1;2;3");
    EXPECT_EQ(getentry(t, 0, 2), nullptr);  // replaced, not appended
    // The current version refers to the one it replaced.
    std::string current = getentry(t, 0, 0);
    // On merging, the bare '+' is rewritten as a reference with eight hexadecimal digits, so that
    // older versions stay reachable from the newest text.
    EXPECT_THAT(current, ::testing::MatchesRegex("A = \\+\\([0-9A-F]{8}\\);3"));

    // A store picks, for each key, the version that came from the named file, and writes its
    // reference as a bare '+' again. Thus three files loaded into one table can be written back
    // separately.
    ASSERT_EQ(storeparameters(t, f3.c_str()), 0);
    EXPECT_EQ(read_file(f3), "[s]\r\nA = +;3\r\n");
    ASSERT_EQ(storeparameters(t, f2.c_str()), 0);
    EXPECT_EQ(read_file(f2), "[s]\r\nA = +;2\r\n");
    ASSERT_EQ(storeparameters(t, f1.c_str()), 0);
    EXPECT_EQ(read_file(f1), "[s]\r\nA = 1\r\nKEEP = k\r\n");
    // Each store took its own version: storing f3 again still finds it.
    ASSERT_EQ(storeparameters(t, f3.c_str()), 0);
    EXPECT_EQ(read_file(f3), "[s]\r\nA = +;3\r\n");
    std::string origin;
    entryorigin(origin, t, getentry(t, 0, 0));
    EXPECT_EQ(origin, "from '" + f3 + "' line 2");
    EXPECT_EQ(value(t, 0, "A"), "1;2;3");
    EXPECT_TRUE(g_errors.empty() && g_fatals.empty());

    // Read back into a new table, the stored '+' is a plain character.
    MsgTable back = keep(load_messages(nullptr, f3.c_str()));
    // A new table has no earlier version of the key, so there is nothing for the '+' to stand for.
    EXPECT_EQ(value(back, 0, "A"), "+;3");
}

TEST_F(Tables, PlusSigns) {
    MsgTable t = load("[s]\nX = a++b\nY = a+b\nZ = +(00000010)\nP = 1\n");
    ASSERT_NE(t, nullptr);
    // "++" is an escaped plus and gives one '+'. A lone '+' without an earlier version gives the
    // same text.
    EXPECT_EQ(value(t, 0, "X"), "a+b");
    EXPECT_EQ(value(t, 0, "Y"), "a+b");
    // Only the version a text replaced can be referred to.
    EXPECT_EQ(value(t, 0, "Z"), "$(MVXNULL)(00000010)");
    ASSERT_EQ(setentry(t, 0, "P = +x++y+"), 0);
    // The earlier value is "1", so "+x++y+" resolves piece by piece to "1", "x", "+", "y", "1".
    EXPECT_EQ(value(t, 0, "P"), "1x+y1");
    ASSERT_EQ(setentry(t, 0, "Q+R = 5"), 0);  // a '+' in a key is no reference
    ASSERT_EQ(setentry(t, 0, "Q+R = +6"), 0);
    EXPECT_EQ(value(t, 0, "Q+R"), "56");
}

TEST_F(Tables, ResolvingIsTraced) {
    std::string f1 = file("f1.cfg", "[s]\nA = 1\n");
    std::string f2 = file("f2.cfg", "[s]\nA = +;2\n");
    MsgTable t = keep(load_messages(nullptr, f1.c_str()));
    load_messages(t, f2.c_str());
    std::string current = getentry(t, 0, 0);
    // In "A = +(XXXXXXXX);2" the digits start at index 6, after "A = +(", and are eight long.
    std::string ref = current.substr(6, 8);
    // Static, because the handler is a plain function pointer and a lambda that captured a local
    // could not be converted to one.
    static std::vector<std::string> traces;
    traces.clear();
    errorhandler.trace = [](const char* m) { traces.push_back(m); };
    EXPECT_EQ(value(t, 0, "A"), "1;2");
    // The trace gives the entry being resolved, then the reference with the older text it leads
    // to, then the finished value.
    EXPECT_THAT(traces, ElementsAre("   - " + current + " from '" + f2 + "' line 2",
                                    "   " + ref + " -> A = 1 from '" + f1 + "' line 2", "1;2"));
}

TEST_F(Tables, EndlessReferenceChainsAreCut) {
    MsgTable t = load("[s]\nA = x\n");
    std::string again = file("again.cfg", "[s]\nA = +;+\n");
    // Each load refers twice to the version before it, so the number of 'x' doubles: "x", "x;x",
    // "x;x;x;x". After 30 loads the full value would have about two thousand million characters.
    for (int k = 0; k < 30; ++k) ASSERT_EQ(load_messages(t, again.c_str()), t);
    std::string v = value(t, 0, "A");
    // The result stops at 4095 characters, and the cut leaves no unresolved '+' behind.
    EXPECT_EQ(v.size(), 4095u);
    EXPECT_EQ(v.substr(0, 6), "x;x;x;");
    EXPECT_EQ(v.find('+'), std::string::npos);
}

TEST_F(Tables, OtherBuildsReadABarePlusAsNull) {
    MsgTable t = load("[s]\nY = a+b\nX = a++b\n");
    // The profile is set after the load and still changes the result, because a '+' is resolved
    // when the value is asked for, not when the line is read.
    set_program_profile(Program::igesin);
    EXPECT_EQ(value(t, 0, "Y"), "a$(MVXNULL)b");
    EXPECT_EQ(value(t, 0, "X"), "a+b");
}

TEST_F(Tables, CurvetrackCountsHighCharactersAsBlanksAndWordsErrorsItsOwnWay) {
    set_program_profile(Program::curvetrack);
    MsgTable t = load("[s]\nA = 1\xA0\xA0\n/else\n");
    // The stray "/else" makes the load fail. Under this profile both messages have their own
    // wording and end with a line feed.
    EXPECT_EQ(t, nullptr);
    std::string f = dir_ / "t.cfg";
    EXPECT_THAT(g_fatals, ElementsAre("load_messages: file '" + f + "', line 3: '/else' without '/if'\n",
                                      "fatal error loading file " + f + "\n"));
    set_program_profile(Program::curvetrack);
    t = load("[s]\nA = 1\xA0\xA0\n");
    // The two trailing 0xA0 characters are cut as blanks would be.
    EXPECT_EQ(value(t, 0, "A"), "1");
}

TEST_F(Tables, Conditions) {
    // A bare undefined name is false without a message, while comparing one is false and reports
    // an error. Parentheses or braces around a condition are accepted. The text after "==" runs to
    // the line end, so "two words" is compared whole. Inside a skipped block an inner "/if" is
    // counted but not evaluated, so its "/else" switches nothing on.
    MsgTable t = load(
        "[s]\n"
        "/if MVXT_UNDEF\n"
        "  SKIPPED1 = 1\n"
        "  [not a section]\n"
        "/endif\n"
        "/if MVXT_UNDEF == v\n"
        "SKIPPED2 = 1\n"
        "/endif\n"
        "/if (MVXT_DEF != w)\n"
        "ON1 = 1\n"
        "/endif\n"
        "/if {MVXT_DEF == v}\n"
        "ON2 = 1\n"
        "/else\n"
        "SKIPPED3 = 1\n"
        "/endif\n"
        "/if MVXT_DEF != v\n"
        "SKIPPED4 = 1\n"
        "/else\n"
        "ON3 = 1\n"
        "/endif\n"
        "/if MVXT_UNDEF\n"
        "  /if MVXT_DEF\n"
        "  SKIPPED5 = 1\n"
        "  /else\n"
        "  SKIPPED6 = 1\n"
        "  /endif\n"
        "/else\n"
        "ON4 = 1\n"
        "/endif\n"
        "/if MVXT_DEF == two words\n"
        "SKIPPED7 = 1\n"
        "/endif\n"
        "LAST = 1\n");
    ASSERT_NE(t, nullptr);
    std::vector<std::string> entries;
    for (int j = 0; getentry(t, 0, j); ++j) entries.push_back(getentry(t, 0, j));
    EXPECT_THAT(entries, ElementsAre("ON1 = 1", "ON2 = 1", "ON3 = 1", "ON4 = 1", "LAST = 1"));
    // A section line in a skipped block must not open a section, or later entries would land in
    // it.
    EXPECT_EQ(findsection(t, "not a section"), -1);
    // The message is an error, not a fatal one, so loading went on and the table was returned.
    EXPECT_THAT(g_errors, ElementsAre("load_messages: file '" + dir_ / "t.cfg" +
                                      "' line 6, unknown variable : /if MVXT_UNDEF == v\n"));
    EXPECT_TRUE(g_fatals.empty());
}

TEST_F(Tables, ConditionVariablesComeThroughTheLookupEntry) {
    // MVXT_DEF is set in the environment, but this lookup does not know it, so the second block is
    // skipped.
    set_condition_lookup([](const char* name) -> const char* {
        return std::strcmp(name, "ONLY_HERE") == 0 ? "yes" : nullptr;
    });
    MsgTable t = load("[s]\n/if ONLY_HERE == yes\nA = 1\n/endif\n/if MVXT_DEF\nB = 1\n/endif\n");
    EXPECT_EQ(value(t, 0, "A"), "1");
    EXPECT_EQ(value(t, 0, "B"), "<none>");
}

TEST_F(Tables, SevenNestedConditionsButNotEight) {
    std::string seven = "[s]\n";
    for (int k = 0; k < 7; ++k) seven += "/if MVXT_DEF\n";
    seven += "DEEP = 1\n";
    for (int k = 0; k < 7; ++k) seven += "/endif\n";
    MsgTable t = load(seven);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(value(t, 0, "DEEP"), "1");

    std::string eight = "[s]\n";
    for (int k = 0; k < 8; ++k) eight += "/if MVXT_DEF\n";
    EXPECT_EQ(load(eight), nullptr);
    std::string f = dir_ / "t.cfg";
    EXPECT_THAT(g_fatals, ElementsAre("load_messages: file '" + f + "', line 9 : too many nested conditions: /if MVXT_DEF",
                                      "load_messages: file '" + f + "', line 0 : Error loading file."));
}

TEST_F(Tables, LoadErrors) {
    // An unclosed "/if" is reported in two ways: with line -1 when its block was being read, and
    // with the last line read, here 4, when its block was being skipped.
    struct Case {
        const char* content;
        const char* message;
    } cases[] = {
        {"[s]\n/else\n", "line 2 : '/else' without '/if'"},
        {"[s]\n/endif\n", "line 2 : '/endif' without '/if'"},
        {"[s]\n/include x\n", "line 2 : Unknown keyword : '/include x'"},
        {"[s]\n/if MVXT_DEF\nA = 1\n", "line -1 : '/if' without '/endif' at end of file."},
        {"[s]\n/if MVXT_UNDEF\nA = 1\n\n", "line 4 : '/if' without '/endif'"},
        {"[s]\n/if MVXT_DEF = v\n/endif\n", "line 2 : invalid condition: /if MVXT_DEF = v"},
    };
    std::string f = dir_ / "t.cfg";
    for (const auto& c : cases) {
        g_fatals.clear();
        EXPECT_EQ(load(c.content), nullptr) << c.content;
        EXPECT_THAT(g_fatals, ElementsAre("load_messages: file '" + f + "', " + c.message,
                                          "load_messages: file '" + f + "', line 0 : Error loading file."))
            << c.content;
    }
    // The count can be zero because SetUp reset the allocator and no table of this test is alive.
    EXPECT_EQ(Wmemused(), 0u);  // nothing of the failed tables is left
}

TEST_F(Tables, LoadErrorWithTheDefaultHandlerEndsTheProcess) {
    std::string f = file("bad.cfg", "[s]\n/endif\n");
    // Run in a child process, since the default fatal handler ends it. For the same reason the
    // second message, "Error loading file", does not appear in the output.
    auto r = run_in_child([&] {
        reset_mvxerr();
        load_messages(nullptr, f.c_str());
    });
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.err, "load_messages: file '" + f + "', line 2 : '/endif' without '/if'\n");
}

TEST_F(Tables, LoadingIntoAnExistingTable) {
    MsgTable t = load("[a]\nX = 1\n[b]\nY = 1\n");
    std::string more = file("more.cfg", "[b]\n   Y = 2\nZ = 3\n[c]\nW = 4\n");
    // Names are matched against the existing table: "Y" in [b] is replaced in its place, "Z" is
    // appended to [b], and [c] becomes a new third section.
    ASSERT_EQ(load_messages(t, more.c_str()), t);
    EXPECT_EQ(findsection(t, "c"), 2);
    EXPECT_EQ(value(t, 1, "Y"), "2");
    EXPECT_STREQ(getentry(t, 1, 1), "Z = 3");
    EXPECT_EQ(value(t, 2, "W"), "4");
    // Every pool is trimmed after the load.
    EXPECT_EQ(t->used, t->capacity);

    // A message without '=' cannot be merged: the load fails whole.
    std::string bad = file("bad.cfg", "[b]\nplain message\n");
    // Must come before the load below, otherwise the teardown would free the same table again.
    tables_.clear();  // the failed load frees the table
    EXPECT_EQ(load_messages(t, bad.c_str()), nullptr);
    EXPECT_THAT(g_errors, ElementsAre("load_messages: file '" + bad +
                                      "', trying to modify a non-parameter message: [b] plain message\n"));
    EXPECT_THAT(g_fatals, ElementsAre("load_messages: file '" + bad + "', line 0 : Error loading file."));
    EXPECT_EQ(Wmemused(), 0u);
}

TEST_F(Tables, PoolsAndEntryHeaders) {
    MsgTable t = keep(newtable());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->step, 128);
    EXPECT_EQ(addsection(t, "one"), 0);
    // newsection adds a section even when the name exists; findaddsection adds one just when the
    // search fails, so "one" gives 0 and "two" gives 2.
    EXPECT_EQ(newsection(t, "one"), 1);
    EXPECT_EQ(findaddsection(t, "one"), 0);
    EXPECT_EQ(findaddsection(t, "two"), 2);
    EXPECT_EQ(addentry(t, 0, "A = 1", -1, 0), 0);
    // Sections 0 to 2 exist, so 3 is out of range.
    EXPECT_EQ(addentry(t, 3, "A = 1", -1, 0), -1);
    EXPECT_EQ(setentry(t, 0, "A = 2"), 0);
    // Switches off the mark that an entry was set by the program; "B" is stored without it. The
    // call returns the previous setting, as the last use below shows.
    setbyprogram(0);
    EXPECT_EQ(setentry(t, 0, "B = 1"), 0);
    setbyprogram(1);
    const char* a = getentry(t, 0, 0);
    EntryHeader h;
    // A header of 12 bytes lies directly before the text: origin at -12, previous version at -8,
    // line at -4, flags at -2 and a zero byte at -1. The fields are copied out with memcpy, so the
    // char pointer is not read as another type.
    std::memcpy(&h.origin, a - 12, 4);
    std::memcpy(&h.previous, a - 8, 4);
    std::memcpy(&h.line, a - 4, 2);
    // No file is behind this entry, hence -1.
    EXPECT_EQ(h.origin, -1);
    // An offset names the start of a text, which has its header in front of it, so it cannot be
    // below 12.
    EXPECT_GE(h.previous, 12);
    // The old version lies just before: its header, "A = 1" and its zero,
    // rounded up to a multiple of four.
    EXPECT_STREQ(a - 12 - 8, "A = 1");
    EXPECT_EQ(h.line, 0);
    EXPECT_EQ(static_cast<uint8_t>(a[-2]), kEntryByProgram);
    EXPECT_EQ(a[-1], 0);
    EntryHeader hb{};
    EXPECT_STREQ(getvalueh(t, 0, "B", &hb), "1");
    EXPECT_EQ(hb.flags, 0);
    // -1 means that no earlier version exists.
    EXPECT_EQ(hb.previous, -1);
    std::string origin = "x";
    // A pointer to the value inside the entry works as well as one to the start of the entry.
    EXPECT_EQ(entryorigin(origin, t, getvalue(t, 0, "A")), 0);
    EXPECT_EQ(origin, "set by program");
    std::string outside = "A = 2";
    // The address decides, not the text: an equal string outside the table has no origin, and the
    // output string is emptied.
    EXPECT_EQ(entryorigin(origin, t, outside.c_str()), -1);
    EXPECT_EQ(origin, "");
    EXPECT_EQ(setbyprogram(1), 1);
    // Nothing for no table or a number out of range.
    EXPECT_EQ(findsection(nullptr, "one"), -1);
    EXPECT_EQ(sectionname(t, -1), nullptr);
    EXPECT_EQ(getentry(t, 0, 5), nullptr);
    EXPECT_EQ(getvalue(nullptr, 0, "A"), nullptr);
    EXPECT_EQ(freetable(nullptr), 0);
}

TEST_F(Tables, ParametersOnly) {
    MsgTable t = load("[s]\nA = 1\nmessage\n");
    EXPECT_EQ(set_parameter(t, 0, "message", -1, 0), -1);
    EXPECT_THAT(g_errors, ElementsAre("set_parameter : The program is trying to modify a non-parameter message: "
                                      "[s] message\n"));
    EXPECT_EQ(setentry(t, 0, "B=2"), 0);
    EXPECT_STREQ(getentry(t, 0, 2), "B=2");
}

TEST_F(Tables, DeletingKeepsTheNumbersAndTheKeyComesBack) {
    MsgTable t = load("[s]\nA = 1\nB = 2\nC = 3\n");
    EXPECT_EQ(setentry(t, 0, "B = +;x"), 0);
    // Just the key counts here: the leading blank is skipped and the value after '=' is ignored.
    EXPECT_EQ(deleteentry(t, 0, " B = whatever"), 0);
    // The entry stays as an empty text, so "C" keeps number 2. The older version "B = 2" does not
    // come back either.
    EXPECT_STREQ(getentry(t, 0, 1), "");
    EXPECT_STREQ(getentry(t, 0, 2), "C = 3");
    EXPECT_EQ(value(t, 0, "B"), "<none>");
    // -2 reports an unknown key, -1 a section that does not exist.
    EXPECT_EQ(deleteentry(t, 0, "NOPE"), -2);
    EXPECT_EQ(deleteentry(t, 1, "A"), -1);
    ASSERT_EQ(storeparameters(t, (dir_ / "t.cfg").c_str()), 0);
    EXPECT_EQ(read_file(dir_ / "t.cfg"), "[s]\r\nA = 1\r\nC = 3\r\n");
    std::string out = dir_ / "all.cfg";
    ASSERT_EQ(storemessages(t, out.c_str()), 0);
    EXPECT_EQ(read_file(out), "[s]\r\nA = 1\r\nC = 3\r\n");
    // What was written now comes from the file written last.
    ASSERT_EQ(storeparameters(t, (dir_ / "t.cfg").c_str()), 0);
    EXPECT_EQ(read_file(dir_ / "t.cfg"), "");
    EXPECT_EQ(setentry(t, 0, "B = back"), 0);
    EXPECT_EQ(value(t, 0, "B"), "back");
    // The key took over the emptied place, so there is still no fourth entry.
    EXPECT_STREQ(getentry(t, 0, 3), nullptr);
}

TEST_F(Tables, StoringWhatTheProgramSet) {
    std::string f = file("p.cfg", "[s]\nA = 1\n[empty]\nZ = 9\n");
    MsgTable t = keep(load_messages(nullptr, f.c_str()));
    setentry(t, 0, "NEW = n");
    setbyprogram(0);
    setentry(t, 0, "HIDDEN = h");
    setbyprogram(1);
    deleteentry(t, 1, "Z");
    ASSERT_EQ(storeparameters(t, f.c_str()), 0);
    EXPECT_EQ(read_file(f), "[s]\r\nA = 1\r\nNEW = n\r\n");  // [empty] has nothing left
    std::string origin;
    entryorigin(origin, t, getvalue(t, 0, "NEW"));
    EXPECT_EQ(origin, "from '" + f + "' line 3");
    std::string all = dir_ / "all.cfg";
    ASSERT_EQ(storemessages(t, all.c_str()), 0);
    // storemessages writes the whole table whatever the origins are, including a section that has
    // no entries left.
    EXPECT_EQ(read_file(all), "[s]\r\nA = 1\r\nNEW = n\r\nHIDDEN = h\r\n[empty]\r\n");
}

namespace {

// Every section name and entry text of a table, in order.
std::vector<std::string> contents(MsgTable t) {
    std::vector<std::string> out;
    for (int i = 0; sectionname(t, i); ++i) {
        out.push_back(std::string("[") + sectionname(t, i) + "]");
        // A deleted entry is an empty string, not null, so it does not end the loop.
        for (int j = 0; getentry(t, i, j); ++j) out.push_back(getentry(t, i, j));
    }
    return out;
}

}  // namespace

TEST_F(Tables, AStoredTableReadsBackTheSame) {
    // Loaded, stored and loaded again: the same sections, entries and values.
    const char* awkward =
        "[a##b]\n"
        "C = x##y\n"
        "K##1 = v\n"
        "X = abc   # note\n"
        "T = tab\t# note\n"
        "V = 10 ## 2\n"
        "M = ###\n"
        "W = #### ##\n"
        "P = a++b\n"
        "Q = a+b\n"
        "J = +(0000000C) +(FFFFFFFF)\n"  // looks like a reference, and is none
        "    L = leading blanks\n"
        "E =\n"
        "F = # only a comment\n"
        "// slashes = 1\n"
        "R = a\rb\n"
        "H = \xE9t\xE9 \xA0\n"
        "just a text\n"
        "[ blank name ]\n"
        "##[not a section\n"
        "[]\n"
        "Z = 1\n";
    // The second profile counts high characters as blanks, so the line that ends in 0xA0 is read
    // differently there and has to survive a store under both.
    for (Program profile : {Program::ncpost, Program::curvetrack}) {
        set_program_profile(profile);
        MsgTable t = load(awkward);
        ASSERT_NE(t, nullptr);
        std::string stored = dir_ / "stored.cfg";
        ASSERT_EQ(storemessages(t, stored.c_str()), 0);
        MsgTable back = keep(load_messages(nullptr, stored.c_str()));
        ASSERT_NE(back, nullptr);
        // The raw texts are compared first, then the resolved values, so that a '+' or a text that
        // looks like a reference is also checked through lookup.
        EXPECT_EQ(contents(back), contents(t));
        for (const char* key : {"C", "K#1", "X", "T", "V", "M", "W", "P", "Q", "J", "L", "E", "F", "R", "H"})
            EXPECT_EQ(value(back, 0, key), value(t, 0, key)) << key;
        EXPECT_EQ(value(back, 0, "X"), "abc   ");
        EXPECT_EQ(value(back, 0, "C"), "x#y");
        EXPECT_STREQ(sectionname(back, 0), "a#b");
        EXPECT_TRUE(g_errors.empty() && g_fatals.empty());
    }
    // The program's own texts too, and the file of storeparameters loaded
    // over the table it came from.
    reset_profile();
    MsgTable t = keep(newtable());
    ASSERT_EQ(addsection(t, "s#t"), 0);
    ASSERT_EQ(setentry(t, 0, "A#B = v#w  "), 0);
    // "LONG = " has 7 characters and 247 more make 254, the longest line that is read in one
    // piece.
    ASSERT_EQ(setentry(t, 0, ("LONG = " + std::string(247, 'y')).c_str()), 0);  // a line of 254
    std::string f = dir_ / "p.cfg";
    ASSERT_EQ(storeparameters(t, f.c_str()), 0);
    // Each '#' is doubled, and a single '#' is put after the trailing blanks. It reads back as an
    // empty comment, which keeps those blanks from being cut.
    EXPECT_EQ(read_file(f), "[s##t]\r\nA##B = v##w  #\r\nLONG = " + std::string(247, 'y') + "\r\n");
    MsgTable back = keep(load_messages(nullptr, f.c_str()));
    EXPECT_EQ(contents(back), contents(t));
    ASSERT_EQ(load_messages(t, f.c_str()), t);
    EXPECT_EQ(value(t, 0, "A#B"), "v#w  ");
}

TEST_F(Tables, AStoreThatWouldNotReadBackIsRefused) {
    // Texts no line gives back: the store writes nothing, and says so.
    struct Case {
        const char* section;
        std::string entry;
    };
    // The first two are too long: 7 + 248 is 255, and 9 + 2 * 123 is 255 as well. The others would
    // be read as two lines, as a section, as a condition, and as a name that ends at its first
    // bracket.
    const Case cases[] = {
        {"s", "LONG = " + std::string(248, 'y')},        // a line of 255 would come back cut
        {"s", "HASHES = " + std::string(123, '#')},      // 255 once each '#' is doubled
        {"s", "TWO = lines\nX = 1"},
        {"s", "[x] = 1"},
        {"s", "  /if = 1"},
        {"a]b", "A = 1"},
    };
    std::string f = file("r.cfg", "[s]\nA = old\n");
    for (const Case& c : cases) {
        MsgTable t = keep(newtable());
        ASSERT_EQ(addsection(t, c.section), 0);
        ASSERT_EQ(addentry(t, 0, c.entry.c_str(), -1, 0), 0);
        g_errors.clear();
        EXPECT_EQ(storemessages(t, f.c_str()), -1) << c.entry;
        EXPECT_THAT(g_errors, ElementsAre("Store messages : error writing file '" + f + "'")) << c.entry;
        // The old content is intact down to its bare line feeds, so the file was not rewritten at
        // all.
        EXPECT_EQ(read_file(f), "[s]\nA = old\n") << c.entry;
    }
    EXPECT_THAT(mvx::testing::list_names(dir_.path()), ElementsAre("r.cfg"));
}

// A write, close or rename that fails leaves the target as it was and no
// temporary file behind, and says so.
TEST_F(Tables, StoreThatFailsLeavesTheTargetAndNoTemporaryFile) {
    const std::string target = file("keep.cfg", "[s]\nA = 1\n");
    MsgTable t = keep(load_messages(nullptr, target.c_str()));
    setentry(t, 0, "A = 2");
    for (plat::FileOp op : {plat::FileOp::Write, plat::FileOp::Close, plat::FileOp::Rename}) {
        // Declared inside the loop so that the fault ends with the iteration and does not affect
        // the next operation. The first call of the chosen operation fails.
        mvx::testing::ScopedFileFaults faults;
        faults.fail(op, 1, ENOSPC);
        g_errors.clear();
        EXPECT_EQ(storeparameters(t, target.c_str()), -1) << static_cast<int>(op);
        EXPECT_EQ(read_file(target), "[s]\nA = 1\n") << static_cast<int>(op);
        EXPECT_THAT(mvx::testing::list_names(dir_.path()), ElementsAre("keep.cfg")) << static_cast<int>(op);
        EXPECT_THAT(g_errors, ElementsAre("Store messages : error writing file '" + target + "'"));
    }
    // The failed attempts must not have changed the table: the same call now writes the new value.
    ASSERT_EQ(storeparameters(t, target.c_str()), 0);
    EXPECT_EQ(read_file(target), "[s]\r\nA = 2\r\n");
}

TEST_F(Tables, StoreReplacesTheTargetThroughAFreshTemporaryFile) {
    std::string target = file("keep.cfg", "[s]\nA = 1\n");
    MsgTable t = keep(load_messages(nullptr, target.c_str()));
    setentry(t, 0, "A = 2");
    // A file of the first temporary name belongs to someone else.
    plat::reset_fresh_names();
    const std::string foreign_name = "keep.cfg.tmp." + std::to_string(plat::process_id()) + ".0";
    std::string foreign = dir_ / foreign_name;
    write_file(foreign, "not mine");
    ASSERT_EQ(storeparameters(t, target.c_str()), 0);
    EXPECT_EQ(read_file(target), "[s]\r\nA = 2\r\n");
    EXPECT_EQ(read_file(foreign), "not mine");
    auto names = plat::list_directory(dir_.path());
    std::sort(names.begin(), names.end());
    // The store moved on to another name, and its own temporary file is gone after the rename.
    EXPECT_THAT(names, ElementsAre(".", "..", "keep.cfg", foreign_name));

    // No directory for the temporary file: nothing is written.
    std::string nowhere = dir_ / "no/such/dir/x.cfg";
    EXPECT_EQ(storemessages(t, nowhere.c_str()), -1);
    ASSERT_EQ(g_fatals.size(), 1u);
    EXPECT_THAT(g_fatals[0], ::testing::StartsWith("Store messages : error opening file '" + dir_ / "no/such/dir/x.cfg.tmp."));
    EXPECT_EQ(storemessages(nullptr, target.c_str()), -1);
}

TEST_F(Tables, SetEntryAtFillsGaps) {
    MsgTable t = keep(newtable());
    addsection(t, "m");
    // Setting number 2 in an empty section first creates entries 0 and 1 with a placeholder text,
    // since numbers have no gaps.
    EXPECT_EQ(setentryat(t, 0, 2, "third"), 0);
    EXPECT_STREQ(getentry(t, 0, 0), "undefined message");
    EXPECT_STREQ(getentry(t, 0, 1), "undefined message");
    EXPECT_STREQ(getentry(t, 0, 2), "third");
    // Entries are replaced by number here, so no '=' is needed and the '+' remains plain text.
    EXPECT_EQ(setentryat(t, 0, 0, "first + plus"), 0);
    EXPECT_STREQ(getentry(t, 0, 0), "first + plus");
    EXPECT_EQ(setentryat(t, 0, 3, "fourth"), 0);
    EXPECT_STREQ(getentry(t, 0, 3), "fourth");
    EXPECT_EQ(setentryat(t, 1, 0, "x"), -1);
    EXPECT_EQ(setentryat(t, 0, -1, "x"), -1);
}

TEST_F(Tables, UnescapeAndKeywords) {
    MsgTable t = load("[m]\nline one\\nline two\\\\n\n");
    unescapetable(t);
    // A backslash followed by 'n' becomes a line feed. Of two backslashes before an 'n', the first
    // stays and the second forms the line feed with the 'n'.
    EXPECT_STREQ(getentry(t, 0, 0), "line one\nline two\\\n");
    // An array, because the text is changed in place. Its last backslash has nothing after it and
    // stays.
    char text[] = "a\\nb\\";
    unescapenl(text);
    EXPECT_STREQ(text, "a\nb\\");

    // The entry with the null name ends the list. "lineto" is listed twice, and the first match
    // decides.
    const KeywordEntry words[] = {{1, "moveto"}, {2, "lineto"}, {1, "lineto"}, {-1, nullptr}};
    EXPECT_EQ(keywordcode(words, "lineto"), 2);
    EXPECT_EQ(keywordcode(words, "LINETO"), -1);
    EXPECT_EQ(keywordcode(words, "stroke"), -1);
}

TEST_F(Tables, MessageTableAndNamedFormats) {
    MsgTable txt = load(
        "[formats]\n"
        "BOLD <b> [b] extra\n"
        "RED <r>\n"
        "NONE\n"
        "[msgs]\n"
        "Hello $BOLD$x$$y $01RED$ $NONE$|$GONE$ $BOLD\n",
        "texte.fra");
    set_message_table(txt);

    EXPECT_EQ(setmsgcolumn(1), -1);  // no format table before the first message
    // The column is kept although the call returned -1, and the first message below already uses
    // it.
    EXPECT_EQ(getmsgcolumn(), 1);
    std::string out;
    EXPECT_EQ(getmessage(out, 1, 0), 0);
    // "$$" gives one '$', and the last name is replaced even without a closing '$'. "NONE" is
    // listed without a format and gives nothing, while "GONE" is not listed and gives '?'.
    EXPECT_EQ(out, "Hello [b]x$y <r> |? [b]");
    EXPECT_EQ(setmsgcolumn(0), 0);
    EXPECT_EQ(getmessage(out, 1, 0), 0);
    EXPECT_EQ(out, "Hello <b>x$y <r> |? <b>");
    EXPECT_EQ(setmsgcolumn(2), -1);
    EXPECT_EQ(getmessage(out, 1, 0), 0);
    // Column 2 is refused but takes effect: the names now give '?', including "BOLD", whose line
    // has a third word.
    EXPECT_EQ(out, "Hello ?x$y ? ?|? ?");
    EXPECT_EQ(getmessage(out, 1, 9), -1);
    // An unknown number still fills the output, with a fixed text, so the caller has something to
    // show.
    EXPECT_EQ(out, "message not found\n");

    // A text table without formats: the message as it stands.
    MsgTable plain = load("[msgs]\nCost: $$5 $X$\n", "textg.fra");
    set_message_table(plain);
    EXPECT_EQ(getmessage(out, 0, 0), 0);
    // Without a format section the '$' signs have no meaning, and even "$$" is not reduced.
    EXPECT_EQ(out, "Cost: $$5 $X$");
    freetable(plain);
    // The table is already freed, so the teardown must not see it again.
    tables_.erase(std::find(tables_.begin(), tables_.end(), plain));
    EXPECT_EQ(getmessage(out, 0, 0), -1);  // a freed table is no longer reached
}
