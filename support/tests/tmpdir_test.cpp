// The temporary directory behind TMP: MVXTMPDIR, or $MVXTMP/ and the work
// zone's number, drawn from the counter file when the zone has none.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "envfixture.hpp"
#include "platform/os.hpp"
#include "support/environ.hpp"

namespace mvx {
namespace {

using testing::EnvFixture;
using testing::file_exists;
using testing::read_file;
using testing::run_in_child;
using testing::write_file;

// A zone without a number and a counter at 2a, so that a first draw gives 2b. The members are
// public because FatalCase's lambdas reach them through a TmpDir reference.
class TmpDir : public EnvFixture {
public:
    void SetUp() override {
        EnvFixture::SetUp();
        zone = tmp.path() + "/zone";
        conf = tmp.path() + "/conf";
        root = tmp.path() + "/t";
        plat::make_directory(zone);
        plat::make_directory(conf);
        write_file(conf + "/workzone.num", "0000002a\r\n");
        // TMP is set as a decoy: the answer must not come from it. The directory named by MVXTMP
        // does not exist yet, so deriving TMP has to create it too.
        env.set("MVXZONE", zone).set("MVXCONF", conf).set("MVXTMP", root + "/").set("TMP", tmp.path());
    }
    std::string answer() {
        const char* v = Wgetenv("TMP");
        return v ? v : "<none>";
    }
    std::string zone, conf, root;
};

TEST_F(TmpDir, MvxtmpdirIsTheAnswerAndNothingIsMade) {
    env.set("MVXTMPDIR", tmp.path() + "/given");
    EXPECT_EQ(answer(), tmp.path() + "/given");
    EXPECT_NE(answer(), tmp.path());
    // A given directory is returned as it stands, neither created nor tied to a zone number.
    EXPECT_FALSE(file_exists(tmp.path() + "/given"));
    EXPECT_FALSE(file_exists(zone + "/workzone.num"));
    std::string origin;
    EXPECT_EQ(getenvorigin(origin, "TMP", Wgetenv("TMP")), 0);
    EXPECT_EQ(origin, "from environment variable MVXTMPDIR");
}

// The counter holds the last number handed out, in hexadecimal: 2a becomes 2b, which both files
// then hold as eight digits and a CRLF.
TEST_F(TmpDir, NewZoneDrawsTheNextNumber) {
    EXPECT_EQ(answer(), root + "/0000002b");
    EXPECT_TRUE(plat::is_directory(root + "/0000002b"));
    EXPECT_EQ(read_file(conf + "/workzone.num"), "0000002b\r\n");
    EXPECT_EQ(read_file(zone + "/workzone.num"), "0000002b\r\n");
    EXPECT_FALSE(file_exists(conf + "/workzone.num.lck"));

    // Derived once; a removed directory is made again.
    plat::remove_directory(root + "/0000002b");
    EXPECT_EQ(answer(), root + "/0000002b");
    EXPECT_TRUE(plat::is_directory(root + "/0000002b"));
    EXPECT_EQ(read_file(conf + "/workzone.num"), "0000002b\r\n");
    std::string origin;
    getenvorigin(origin, "TMP", Wgetenv("TMP"));
    EXPECT_EQ(origin, "set by program");

    // The zone keeps its number in a later process.
    reset_environ();
    // The number can only come from the zone file now; a new draw would give 2c.
    EXPECT_EQ(answer(), root + "/0000002b");
    EXPECT_EQ(read_file(conf + "/workzone.num"), "0000002b\r\n");
}

// The digits are kept as written, mixed case included; only the trailing blank goes. Nothing is
// drawn, so the counter stays at 2a.
TEST_F(TmpDir, ZoneNumberOfTheZoneIsUsed) {
    write_file(zone + "/workzone.num", "000000fF \r\n");
    EXPECT_EQ(answer(), root + "/000000fF");
    EXPECT_EQ(read_file(conf + "/workzone.num"), "0000002a\r\n");
}

TEST_F(TmpDir, CounterWithoutANumberStartsAtOne) {
    write_file(conf + "/workzone.num", "none\r\n");
    EXPECT_EQ(answer(), root + "/00000001");
    EXPECT_EQ(read_file(conf + "/workzone.num"), "00000001\r\n");
    // Leading blanks and a 0x prefix are accepted, and 1f + 1 gives 20. The zone file of the first
    // half has to go, or the zone would keep 00000001.
    write_file(conf + "/workzone.num", "  0x1f\n");
    reset_environ();
    plat::remove_file(zone + "/workzone.num");
    EXPECT_EQ(answer(), root + "/00000020");
}

TEST_F(TmpDir, InstallationCounterWhenMvxconfIsUndefined) {
    env.unset("MVXCONF");
    std::string installed = home + "/client/mvxconf/workzone.num";
    write_tree(installed, "00000009\r\n");
    // The fallback raises 9 to a, but not silently: the undefined variable is the first error, and
    // the failed expansion is traced.
    EXPECT_EQ(answer(), root + "/0000000a");
    EXPECT_EQ(read_file(installed), "0000000a\r\n");
    EXPECT_EQ(errors().front(), "Undefined variable : '$MVXCONF'");
    bool traced = false;
    for (const auto& t : traces()) traced |= t == "$MVXCONF/workzone.num expansion error : -43";
    EXPECT_TRUE(traced);
}

TEST_F(TmpDir, UndefinedMvxtmpLeavesTmpUndefinedWithoutASecondDraw) {
    env.unset("MVXTMP");
    EXPECT_EQ(Wgetenv("TMP"), nullptr);
    // The number is stored in the zone although MVXTMP cannot be expanded, so the later call finds
    // 2b and does not raise the counter to 2c.
    EXPECT_EQ(read_file(zone + "/workzone.num"), "0000002b\r\n");
    env.set("MVXTMP", root);
    EXPECT_EQ(answer(), root + "/0000002b");
    EXPECT_EQ(read_file(conf + "/workzone.num"), "0000002b\r\n");
}

TEST_F(TmpDir, NamesThatReferToTmpFindItUndefined) {
    // TMP is derived from MVXTMP, so this definition refers to itself. The inner lookup has to
    // find TMP undefined, as otherwise the derivation would call itself without end.
    env.set("MVXTMP", "$TMP/x");
    EXPECT_EQ(Wgetenv("TMP"), nullptr);
    EXPECT_EQ(errors().back(), "Undefined variable : '$TMP'");
}

TEST_F(TmpDir, CurvetrackWordsTheZoneReadErrorItsOwnWay) {
    write_file(zone + "/workzone.num", "bad\r\n");
    // The failure ends the process with code 255, so the lookup runs in a child. The wording
    // checked in FailuresAreFatal puts the word file before the name; this profile puts it after.
    auto r = run_in_child([&] {
        reset_mvxerr();
        set_program_profile(Program::curvetrack);
        Wgetenv("TMP");
    });
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.err, "Error reading '" + zone + "/workzone.num' file\n\n");
}

TEST_F(TmpDir, StaleLockIsBroken) {
    std::string lock = conf + "/workzone.num.lck";
    write_file(lock, "1");
    // At an age of 30 seconds the lock no longer counts as held: the draw removes it and goes on
    // to 2b.
    plat::set_mtime(lock, plat::wall_seconds() - 30);
    mvx::testing::ScopedManualClock mc;  // the 10 s of waiting take none
    EXPECT_EQ(answer(), root + "/0000002b");
    EXPECT_FALSE(file_exists(lock));
}

TEST_F(TmpDir, ZonesDrawingAtOnceGetDistinctNumbers) {
    constexpr int kZones = 6;
    // The children wait on a pipe that the parent closes once all of them
    // are there, so that they draw at the same moment.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kZones; ++i) {
        std::string z = tmp.path() + "/zone" + std::to_string(i);
        plat::make_directory(z);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(gate[1]);
            char c;
            // Nothing is ever written to the pipe, so read blocks until every write end is closed
            // and then returns 0. That is why the child closes its own copy first: with it open
            // the loop would never end.
            while (::read(gate[0], &c, 1) > 0) {
            }
            plat::env_set("MVXZONE", z);
            ::_exit(Wgetenv("TMP") ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> numbers;
    for (int i = 0; i < kZones; ++i) numbers.insert(read_file(tmp.path() + "/zone" + std::to_string(i) + "/workzone.num"));
    // Six different contents mean that no number was given twice, and 2a + 6 = 30 in hexadecimal
    // means that no draw was lost or repeated.
    EXPECT_EQ(numbers.size(), static_cast<size_t>(kZones));
    EXPECT_EQ(read_file(conf + "/workzone.num"), "00000030\r\n");
}

// One way to fail: arrange prepares the child, and message gives the parent the exact error text.
// Both take the fixture because its paths are known only after SetUp.
struct FatalCase {
    const char* what;
    std::function<void(TmpDir&)> arrange;
    std::function<std::string(TmpDir&)> message;
};

TEST_F(TmpDir, FailuresAreFatal) {
    const FatalCase cases[] = {
        {"zone number that is no number",
         [](TmpDir& t) { write_file(t.zone + "/workzone.num", "../../etc\r\n"); },
         [](TmpDir& t) { return "Error reading file '" + t.zone + "/workzone.num'\n\n"; }},
        {"zone number too short",
         [](TmpDir& t) { write_file(t.zone + "/workzone.num", "2b\r\n"); },
         [](TmpDir& t) { return "Error reading file '" + t.zone + "/workzone.num'\n\n"; }},
        {"empty zone file",
         [](TmpDir& t) { write_file(t.zone + "/workzone.num", ""); },
         [](TmpDir& t) { return "Error reading file '" + t.zone + "/workzone.num'\n\n"; }},
        {"zone file that cannot be read",
         [](TmpDir& t) { plat::make_directory(t.zone + "/workzone.num"); },
         [](TmpDir& t) { return "Error opening file '" + t.zone + "/workzone.num' for read access\n\n"; }},
        {"missing counter",
         [](TmpDir& t) { plat::remove_file(t.conf + "/workzone.num"); },
         [](TmpDir& t) { return "Error reading '" + t.conf + "/workzone.num' file\n\n"; }},
        {"empty counter",
         [](TmpDir& t) { write_file(t.conf + "/workzone.num", ""); },
         [](TmpDir& t) { return "Error reading '" + t.conf + "/workzone.num' file\n\n"; }},
        {"zone file that cannot be created",
         [](TmpDir& t) { t.env.set("MVXZONE", t.zone + "/missing"); },
         [](TmpDir& t) { return "Error creating '" + t.zone + "/missing/workzone.num' file\n\n"; }},
        {"undefined work zone",
         [](TmpDir& t) { t.env.unset("MVXZONE"); },
         [](TmpDir&) { return std::string("Undefined variable : '$MVXZONE'\nMVXZONE is not defined\n\n"); }},
        {"no installation counter",
         [](TmpDir& t) {
             Wgetenv("WINDOWS");  // the table is loaded while MVXHOME is there
             t.env.unset("MVXCONF");
             t.env.unset("MVXHOME");
         },
         [](TmpDir&) {
             return std::string(
                 "Undefined variable : '$MVXCONF'\nUndefined variable : '$MVXHOME'\nMVXHOME is not defined\n\n");
         }},
        {"directory that cannot be made",
         [](TmpDir& t) {
             // A plain file stands where the parent directory should be, so 2b is drawn but its
             // directory cannot be created.
             write_file(t.tmp.path() + "/file", "");
             t.env.set("MVXTMP", t.tmp.path() + "/file");
         },
         [](TmpDir& t) { return "Could not create temporary directory '" + t.tmp.path() + "/file/0000002b'\n"; }},
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Files changed by one child outlast it, so counter and zone are put back before each
        // case. The zone entry is removed both as a file and as a directory, because one case
        // makes a directory of that name.
        write_file(conf + "/workzone.num", "0000002a\r\n");
        plat::remove_file(zone + "/workzone.num");
        plat::remove_directory(zone + "/workzone.num");
        auto r = run_in_child([&] {
            reset_mvxerr();
            c.arrange(*this);
            Wgetenv("TMP");
            // Printed only if Wgetenv returns; the empty output below proves that it does not.
            plat::console_out("went on\n");
        });
        EXPECT_EQ(r.exit_code, 255);
        EXPECT_EQ(r.err, c.message(*this));
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(file_exists(conf + "/workzone.num.lck"));
}

// The zone file is written whole or not at all: a torn one would name no
// number, and the zone could never draw another.
TEST_F(TmpDir, AZoneFileWhoseWriteFailsIsNotLeftBehind) {
    for (plat::FileOp op : {plat::FileOp::Write, plat::FileOp::Close}) {
        // The lock's stamp and the counter come first.
        const int nth = op == plat::FileOp::Write ? 3 : 4;
        auto r = run_in_child([&] {
            reset_mvxerr();
            plat::inject_file_fault(op, nth, ENOSPC);
            Wgetenv("TMP");
        });
        EXPECT_EQ(r.exit_code, 255);
        EXPECT_EQ(r.err, "Error creating '" + zone + "/workzone.num' file\n\n");
        EXPECT_FALSE(file_exists(zone + "/workzone.num"));
        EXPECT_EQ(plat::list_directory(zone).size(), 2u);  // "." and ".." only
    }
    // The next run draws a number of its own.
    EXPECT_EQ(answer(), root + "/0000002d");
    // The counter is raised before the zone file is written, so the two failed runs have used up
    // 2b and 2c. A number lost that way is not handed out again.
    EXPECT_EQ(read_file(zone + "/workzone.num"), "0000002d\r\n");
}

}  // namespace
}  // namespace mvx
