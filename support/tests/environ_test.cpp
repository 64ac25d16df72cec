// Variable and path-list lookup through the environment table loaded from
// environ.cfg files, and the services that set, load and store tables.
#include "support/environ.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "envfixture.hpp"
#include "platform/os.hpp"
#include "support/setpar.hpp"
#include "support/status.hpp"

namespace mvx {
namespace {

using testing::EnvFixture;
using testing::read_file;
using testing::run_in_child;
using testing::write_file;

using testing::value_of;

class Environ : public EnvFixture {};

TEST_F(Environ, ProcessEnvironmentComesBeforeTheTable) {
    write_file(installed(), "[var]\nA = table\nB = tb\nEMPTY =\nV = 10 # comment\n");
    env.set("A", "process");
    EXPECT_EQ(value_of(Wgetenv("A")), "process");
    EXPECT_EQ(value_of(Wgetenv("B")), "tb");
    // An empty assignment gives an empty string, which a caller can tell from the null of an
    // undefined name. For V, the comment and the blank before it are cut off.
    EXPECT_EQ(value_of(Wgetenv("EMPTY")), "");
    EXPECT_EQ(value_of(Wgetenv("V")), "10");
    EXPECT_EQ(Wgetenv("NONE"), nullptr);
    // WINDOWS and PC are not in the file; the loader adds them, so their origin is the program.
    EXPECT_EQ(value_of(Wgetenv("WINDOWS")), "1");
    EXPECT_EQ(value_of(Wgetenv("PC")), "1");

    std::string origin;
    EXPECT_EQ(getenvorigin(origin, "A", Wgetenv("A")), 0);
    EXPECT_EQ(origin, "from environment");
    EXPECT_EQ(getenvorigin(origin, "B", Wgetenv("B")), 0);
    EXPECT_EQ(origin, "from '" + installed() + "' line 3");
    EXPECT_EQ(getenvorigin(origin, "WINDOWS", Wgetenv("WINDOWS")), 0);
    EXPECT_EQ(origin, "set by program");
    EXPECT_EQ(getenvorigin(origin, "NONE", nullptr), -1);
}

TEST_F(Environ, OnlyAReferenceToAnOlderVersionMakesAValueSetByProgram) {
    std::string a = dir("a");
    write_file(installed(), "[var]\nPP = a++b\nQ = x+y\nR = 1\n");
    write_file(a + "/environ.cfg", "[var]\nR = +;2\nS = c++(00000010)\n");
    env.set("ENVPATH", a);
    // A doubled plus stands for one literal plus. In R, the "+" of "+;2" is replaced by the older
    // value 1, giving "1;2".
    EXPECT_EQ(value_of(Wgetenv("PP")), "a+b");
    EXPECT_EQ(value_of(Wgetenv("R")), "1;2");
    std::string origin;
    EXPECT_EQ(getenvorigin(origin, "PP", Wgetenv("PP")), 0);
    EXPECT_EQ(origin, "from '" + installed() + "' line 2");
    EXPECT_EQ(getenvorigin(origin, "Q", Wgetenv("Q")), 0);
    EXPECT_EQ(origin, "from '" + installed() + "' line 3");
    EXPECT_EQ(getenvorigin(origin, "S", Wgetenv("S")), 0);
    EXPECT_EQ(origin, "from '" + a + "/environ.cfg' line 3");
    EXPECT_EQ(getenvorigin(origin, "R", Wgetenv("R")), 0);
    // R was put together from two files, so no single line can be named as its origin.
    EXPECT_EQ(origin, "set by program");
}

TEST_F(Environ, LoadingIsTracedWithTraceModeOffInBetween) {
    write_file(installed(), "[var]\nA = 1\n");
    Wgetenv("A");
    ASSERT_GE(traces().size(), 3u);
    EXPECT_EQ(traces().front(), "LOADING ENVIRONMENT FILES ....");
    EXPECT_EQ(traces()[1], "loading configuration file '" + installed() + "'");
    EXPECT_EQ(traces().back(), "LOADING ENVIRONMENT FILES ....done.");
    // Loaded once.
    size_t n = traces().size();
    Wgetenv("B");
    EXPECT_EQ(traces().size(), n);
}

TEST_F(Environ, EnvDirectoriesLoadLastFirstSoTheFirstWins) {
    std::string a = dir("a"), b = dir("b"), empty = dir("empty");
    write_file(installed(), "[var]\nX = home\nH = home\n[path]\nP = h\n");
    write_file(a + "/environ.cfg", "[var]\nX = a\n[path]\nP = +;a\n");
    write_file(b + "/environ.cfg", "[var]\nX = b\nY = b\n/if WINDOWS\nW = seen\n/endif\n[path]\nP = +;b\n");
    // The list mixes ';' and ',' as separators, has a blank after one, a directory without
    // environ.cfg and a trailing slash; the lookups below need all of these to be tolerated.
    env.set("ENVPATH", a + "; " + empty + "," + b + "/");
    EXPECT_EQ(value_of(Wgetenv("X")), "a");
    EXPECT_EQ(value_of(Wgetenv("Y")), "b");
    EXPECT_EQ(value_of(Wgetenv("H")), "home");
    EXPECT_EQ(value_of(Wgetenv("W")), "seen");  // conditions see what is loaded so far
    // The loading order can be read from the value: the installation sets "h", b extends it to
    // "h;b", then a to "h;b;a". X is overwritten in the same order and so ends as "a".
    EXPECT_EQ(value_of(Wgetpath("P")), "h;b;a");
    std::string origin;
    EXPECT_EQ(getpathorigin(origin, "P", Wgetpath("P")), 0);
    EXPECT_EQ(origin, "set by program");
    EXPECT_EQ(getenvorigin(origin, "X", Wgetenv("X")), 0);
    EXPECT_EQ(origin, "from '" + a + "/environ.cfg' line 2");
    // The installation's file and the second one are traced as they load;
    // the rest of the list loads without a word.
    std::vector<std::string> loads;
    for (const auto& t : traces())
        if (t.rfind("loading configuration file", 0) == 0) loads.push_back(t);
    EXPECT_EQ(loads, (std::vector<std::string>{"loading configuration file '" + installed() + "'",
                                               "loading configuration file '" + b + "/environ.cfg'"}));
}

TEST_F(Environ, InstallationDirectoryInEnvIsLoadedOnce) {
    write_file(installed(), "[path]\nP = +;x\n");
    env.set("ENVPATH", home + "/config/");
    // The "+" stays as written because there is no older P to refer to. A second load of the same
    // file would find one and extend the value.
    EXPECT_EQ(value_of(Wgetpath("P")), "+;x");
    int loads = 0;
    for (const auto& t : traces()) loads += t.rfind("loading configuration file", 0) == 0;
    EXPECT_EQ(loads, 1);
}

TEST_F(Environ, SecondFileMayChangeTheList) {
    std::string a = dir("a"), b = dir("b"), c = dir("c");
    // Without ENVPATH in the process environment, the directory list comes from the ENV entry of
    // the loaded table.
    env.unset("ENVPATH");
    write_file(installed(), "[path]\nENV = " + a + ";" + b + "\n");
    // From the list "a;b", b loads first and replaces the list by "a;c;b". Loading then goes on
    // with c and a, so c overwrites the X of b.
    write_file(b + "/environ.cfg", "[path]\nENV = " + a + ";" + c + ";" + b + "\n[var]\nX = b\n");
    write_file(c + "/environ.cfg", "[var]\nX = c\nZ = c\n");
    write_file(a + "/environ.cfg", "[var]\nY = a\n");
    EXPECT_EQ(value_of(Wgetenv("X")), "c");
    EXPECT_EQ(value_of(Wgetenv("Y")), "a");
    EXPECT_EQ(value_of(Wgetenv("Z")), "c");
}

TEST_F(Environ, ConditionInTheInstallationFileStartsNoSecondLoad) {
    write_file(installed(), "[var]\n/if UNSET_HERE\nA = 1\n/endif\n/if WINDOWS\nB = 1\n/endif\nC = 1\n");
    // Evaluating a condition looks up a variable while the table is still being built. That lookup
    // must use what is there and not begin another load, which the count of start messages below
    // confirms.
    EXPECT_EQ(Wgetenv("A"), nullptr);
    EXPECT_EQ(Wgetenv("B"), nullptr);  // set only after the file
    EXPECT_EQ(value_of(Wgetenv("C")), "1");
    int loads = 0;
    for (const auto& t : traces()) loads += t == "LOADING ENVIRONMENT FILES ....";
    EXPECT_EQ(loads, 1);
}

TEST_F(Environ, PathLists) {
    write_file(installed(), "[path]\nX = t1;t2  \n");
    EXPECT_EQ(value_of(Wgetpath("X")), "t1;t2");
    // A path list X is looked up in the process environment under the name XPATH, ahead of the
    // table entry X.
    env.set("XPATH", "p1;p2");
    EXPECT_EQ(value_of(Wgetpath("X")), "p1;p2");
    std::string origin;
    EXPECT_EQ(getpathorigin(origin, "X", Wgetpath("X")), 0);
    EXPECT_EQ(origin, "from environment 'XPATH'");
    env.unset("XPATH");
    // With XPATH gone, the table entry shows through again without a reload.
    EXPECT_EQ(getpathorigin(origin, "X", Wgetpath("X")), 0);
    EXPECT_EQ(origin, "from '" + installed() + "' line 2");
    EXPECT_EQ(Wgetpath("NONE"), nullptr);
    EXPECT_EQ(Wgetpath(nullptr), nullptr);
}

TEST_F(Environ, FreeenvLoadsAgainAtTheNextLookup) {
    write_file(installed(), "[var]\nA = 1\n");
    EXPECT_EQ(value_of(Wgetenv("A")), "1");
    write_file(installed(), "[var]\nA = 2\n");
    // The rewritten file is not noticed while the old table is in memory.
    EXPECT_EQ(value_of(Wgetenv("A")), "1");
    EXPECT_EQ(freeenv(), 0);
    // This has to be checked before the next lookup, since Wgetenv builds the table again.
    EXPECT_EQ(environment_table(), nullptr);
    EXPECT_EQ(value_of(Wgetenv("A")), "2");
}

TEST_F(Environ, ForeachvarWalksTheEntriesInOrder) {
    write_file(installed(), "[var]\nA = 1\nB = two words\nnot an assignment\nC = 3\n");
    std::vector<std::string> seen;
    // The lambda captures nothing, so the list to fill travels through the user pointer.
    auto collect = [](const char* n, const char* v, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(std::string(n) + "|" + v);
        return 0;
    };
    EXPECT_EQ(foreachvar(collect, &seen), 0);
    // The walk ends at the first line that is not an assignment, so C is not visited, yet the
    // result is still 0.
    EXPECT_EQ(seen, (std::vector<std::string>{"A|1", "B|two words"}));
    // A non-zero result from the callback stops the walk and is returned to the caller.
    auto stop = [](const char* n, const char*, void*) { return std::strcmp(n, "B") == 0 ? 7 : 0; };
    EXPECT_EQ(foreachvar(stop, nullptr), 7);
}

TEST_F(Environ, ConfigurationTable) {
    std::string a = dir("a"), b = dir("b");
    write_file(a + "/app.cfg", "[s]\nK = a\n");
    write_file(b + "/app.cfg", "[s]\nK = b\nL = b\n");
    env.set("CFGPATH", a + ";" + b);
    // Unlike the environment table, this one is not loaded on first use: lookups give null until
    // loadcfg has run.
    EXPECT_EQ(getcfg("s", "K"), nullptr);
    // An empty file name succeeds but leaves no table.
    EXPECT_EQ(loadcfg("", "?CFG"), 0);
    EXPECT_EQ(configuration_table(), nullptr);
    EXPECT_EQ(loadcfg("app.cfg", "?CFG"), 0);
    // Both files are merged: K comes from the first directory of the list, and L, missing there,
    // from the second.
    EXPECT_EQ(value_of(getcfg("s", "K")), "a");
    EXPECT_EQ(value_of(getcfg("s", "L")), "b");
    EXPECT_EQ(getcfg("t", "K"), nullptr);
    EXPECT_EQ(findcfgsection("s"), 0);

    EXPECT_EQ(setcfg("s", "M", "set"), 0);
    EXPECT_EQ(value_of(getcfg("s", "M")), "set");
    // A value can be set only in a section that exists.
    EXPECT_EQ(setcfg("none", "M", "set"), -1);
    EXPECT_EQ(loadcfg("app.cfg", "?NOPE"), -1);

    // The doubled slash still leads to the file loaded from a. Its own entries and the newly set M
    // are written, but not L, which came from b. K keeps its spelling, M is written without
    // blanks, and lines end in CR LF.
    EXPECT_EQ(savecfg((a + "//app.cfg").c_str()), 0);
    EXPECT_EQ(read_file(a + "/app.cfg"), "[s]\r\nK = a\r\nM=set\r\n");
    EXPECT_EQ(savecfg("$(X"), kSyntax);
    // The name is expanded in an area of 512 characters.
    EXPECT_EQ(savecfg((a + "/" + std::string(510 - a.size(), 'n')).c_str()), kTooLong);
    // The name tried just above is 511 characters long before expansion and gives kTooLong. Here a
    // short name outgrows the area through its variable and gives kOverflow.
    env.set("LONGDIR", std::string(600, 'x'));
    EXPECT_EQ(savecfg("$LONGDIR/app.cfg"), kOverflow);
    EXPECT_EQ(freecfg(), 0);
    EXPECT_EQ(getcfg("s", "K"), nullptr);
    EXPECT_EQ(setcfg("s", "M", "set"), -1);
}

TEST_F(Environ, TextTable) {
    std::string a = dir("a"), b = dir("b");
    // Only the second directory has the file, so a directory without it must not make the load
    // fail.
    write_file(b + "/texte.fr", "[msg]\nHELLO = bonjour\nsecond\n");
    env.set("TXTPATH", a + ";" + b);
    EXPECT_EQ(loadtxt("texte.fr", "?TXT"), 0);
    EXPECT_EQ(value_of(gettxt("msg", "HELLO")), "bonjour");
    // Entries are counted from 0 within their section, and a line without '=' can be reached this
    // way though it has no name.
    EXPECT_EQ(value_of(gettxtentry("msg", 1)), "second");
    EXPECT_EQ(gettxtentry("none", 0), nullptr);
    EXPECT_EQ(findtxtsection("msg"), 0);
    EXPECT_EQ(value_of(txtentry(0, 0)), "HELLO = bonjour");
    EXPECT_EQ(loadtxt("missing.fr", "?TXT"), -1);
    EXPECT_EQ(loadtxt(std::string(300, 'f').c_str(), std::string(83, 'p').c_str()), -1);
    EXPECT_EQ(freetxt(), 0);
    EXPECT_EQ(gettxt("msg", "HELLO"), nullptr);
    EXPECT_EQ(findtxtsection("msg"), -1);
}

TEST_F(Environ, ProcessTableAccessors) {
    std::string a = dir("a");
    write_file(a + "/texte.fra", "[formats]\nBOLD <b> [b] extra\nRED <r>\nNONE\n[msgs]\nHello\n");
    // The conditions of the tables read the environment table too.
    write_file(installed(), "[var]\nONLY_IN_TABLE = 1\n");
    write_file(a + "/app.cfg", "[paths]\n/if ONLY_IN_TABLE\nHOME = /h\n/else\nHOME = /x\n/endif\n");
    env.set("TXTPATH", a).set("CFGPATH", a);
    EXPECT_EQ(findtxtsection("msgs"), -1);  // not loaded yet
    ASSERT_EQ(loadtxt("texte.fra", "?TXT"), 0);
    ASSERT_EQ(loadcfg("app.cfg", "?CFG"), 0);
    EXPECT_EQ(findtxtsection("msgs"), 1);
    EXPECT_EQ(findcfgsection("paths"), 0);
    EXPECT_STREQ(txtsectionname(0), "formats");
    // A section number out of range gives an empty string, not null.
    EXPECT_STREQ(txtsectionname(7), "");
    // ONLY_IN_TABLE is defined in environ.cfg alone, so taking the "/if" branch shows that the
    // condition consulted that table.
    EXPECT_STREQ(cfgvalue(0, "HOME"), "/h");
    EXPECT_STREQ(cfgentry(0, 0), "HOME = /h");
    EXPECT_STREQ(txtentry(0, 1), "RED <r>");
    // "RED <r>" has no '=', so it can be read as an entry but has no value.
    EXPECT_EQ(txtvalue(0, "RED"), nullptr);
    EXPECT_EQ(freetxt(), 0);
    EXPECT_EQ(findtxtsection("msgs"), -1);  // a freed table is no longer reached
}

TEST_F(Environ, LoadFailuresAreFatal) {
    // Each case pairs a change that breaks loading with the exact message expected. The functions
    // receive the fixture because the messages contain its paths.
    struct Case {
        const char* what;
        std::function<void(Environ&)> arrange;
        std::function<std::string(Environ&)> message;
    };
    const Case cases[] = {
        {"no MVXHOME", [](Environ& t) { t.env.unset("MVXHOME"); },
         [](Environ&) { return std::string("The environment variable 'MVXHOME' is not defined\n\n"); }},
        {"no installation file", [](Environ& t) { plat::remove_file(t.installed()); },
         [](Environ& t) { return "Error loading '" + t.installed() + "'\n\n"; }},
        {"no ?ENV", [](Environ& t) { t.env.unset("ENVPATH"); },
         [](Environ&) { return std::string("Undefined path : '?ENV'\nError loading 'environ.cfg' files\n\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second case deletes this file from disk. Unless it were written again, the third
        // would stop at the missing file and never reach the undefined path list.
        write_file(installed(), "");
        auto r = run_in_child([&] {
            // Drops the capturing handlers of the fixture, so that the message goes to the error
            // output compared below.
            reset_mvxerr();
            c.arrange(*this);
            Wgetenv("ANYTHING");
            // This text would appear if Wgetenv returned; the empty output proves that the process
            // ended inside it.
            plat::console_out("went on\n");
        });
        EXPECT_EQ(r.exit_code, 255);
        EXPECT_EQ(r.err, c.message(*this));
        EXPECT_EQ(r.out, "");
    }
}

TEST(EnvironHelpers, TrimblanksAndSplitassign) {
    char text[] = " \t name = a value \r\n";
    char* name = nullptr;
    char* value = nullptr;
    EXPECT_EQ(splitassign(text, &name, &value), 0);
    EXPECT_STREQ(name, "name");
    EXPECT_STREQ(value, "a value");

    char no_eq[] = "no assignment";
    // Both pointers start non-null, so the checks below show that a failed split clears them.
    name = value = no_eq;
    EXPECT_EQ(splitassign(no_eq, &name, &value), -1);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(value, nullptr);

    char two[] = "a = b = c";
    EXPECT_EQ(splitassign(two, &name, &value), 0);
    // The split is made at the first '=', and later ones belong to the value.
    EXPECT_STREQ(value, "b = c");

    // Control characters count as blanks too: \x01 and \x1f are trimmed along with the spaces.
    char blanks[] = "\x01\x20 x \x1f";
    EXPECT_STREQ(trimblanks(blanks), "x");
    char all[] = "   ";
    EXPECT_STREQ(trimblanks(all), "");
}

}  // namespace
}  // namespace mvx
