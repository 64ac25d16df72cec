/*
 * Checks the calls that guard a program run: trtini takes a marker file in the temporary
 * directory, trtend removes it, and trterr reports an error on the console and in a report file
 * and stops the program. A marker left behind by a failed run makes the next trtini(0) refuse to
 * start. These calls can end the process and keep state for its lifetime, so the tests run them in
 * a child and check its exit code, its output and the files it leaves.
 */
#include "support/trterror.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "testutil/reset.hpp"
#include "testutil/testutil.hpp"

using mvx::testing::file_exists;
using mvx::testing::read_file;
using mvx::testing::run_in_child;
using mvx::testing::ScopedEnv;
using mvx::testing::TempDir;
using mvx::testing::write_file;

namespace {

const char kRefused[] = " A previous error has been detected. Previous program was:\n";
const char kStop[] = "Stop - Program terminated.\n";

class TrtTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("MVXTMPDIR", tmp.path());
        mvx::testing::reset_support();
    }
    void TearDown() override { mvx::testing::reset_support(); }
    std::string marker() const { return tmp / "erreur.tmp"; }
    std::string report() const { return tmp / "mvxerror.prg"; }

    // Static, so that lambdas without a capture can call it. The single digits of this date show
    // the blank padding of the fields, as in " 5/ 3/2000 - 14: 7: 9".
    static void fixed_clock() { mvx::testing::fix_local_time(2000, 3, 5, 14, 7, 9); }

    TempDir tmp;
    ScopedEnv env;
};

TEST_F(TrtTest, WholeRunTakesAndRemovesTheMarker) {
    write_file(tmp / "journal", "old journal");
    auto r = run_in_child([&] {
        // A failed check in the child ends it with a code of its own, so the exit code tells the
        // parent which step went wrong.
        if (file_exists(marker())) std::exit(20);
        mvx::trtini(0);
        if (file_exists(tmp / "journal")) std::exit(21);
        // A blank identification: the marker holds one blank.
        if (read_file(marker()) != " \r\n") std::exit(22);
        mvx::trtend(0);
        if (file_exists(marker())) std::exit(23);
    });
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(file_exists(marker()));
}

TEST_F(TrtTest, MarkerHoldsTheTrimmedIdentification) {
    auto r = run_in_child([] {
        mvx::mvxsccs().text().assign("limz\t1.3 01/10/00 MOLVEX VERSION");
        mvx::trtini(0);
    });
    EXPECT_EQ(r.exit_code, 0);
    // The line starts with a blank of its own, and the blanks that pad the identification are cut;
    // the inner tab stays.
    EXPECT_EQ(read_file(marker()), " limz\t1.3 01/10/00 MOLVEX VERSION\r\n");
}

TEST_F(TrtTest, SecondStartIsRefusedAndNamesThePreviousProgram) {
    // Only the first line of the marker counts, and a blank or empty one is shown as unknown. The
    // first case has two blanks after the dash because the marker's leading one is kept.
    struct Case {
        std::string content;
        std::string shown;
    } cases[] = {
        {" limz 1.3\r\n", " -  limz 1.3\n"},
        {" \r\n", " - <unknown>\n"},  // the marker of a blank identification
        {"", " - <unknown>\n"},
        {"      \r\nsecond line\r\n", " - <unknown>\n"},
        {"no line end", " - no line end\n"},
    };
    for (const Case& c : cases) {
        write_file(marker(), c.content);
        write_file(tmp / "journal", "j");
        auto r = run_in_child([] {
            mvx::mvxsccs().text().assign("second program");
            mvx::trtini(0);
            std::exit(30);  // not reached
        });
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, kRefused + c.shown + kStop);
        // The marker survives the refusal, so a further start is refused as well.
        EXPECT_EQ(read_file(marker()), c.content);
        EXPECT_EQ(read_file(tmp / "journal"), "j");  // a refused run deletes nothing
    }
}

TEST_F(TrtTest, ALongMarkerLineIsCutAt150Characters) {
    // These are 154 characters: the blank and 149 a's fill the 150 that are kept, and the four b's
    // are lost.
    std::string id = " " + std::string(149, 'a') + "bbbb";
    write_file(marker(), id + "\r\n");
    auto r = run_in_child([] { mvx::trtini(0); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, kRefused + std::string(" - ") + id.substr(0, 150) + "\n" + kStop);
}

TEST_F(TrtTest, ModeOneSkipsTheCheckAndTheMarkerIsTakenOncePerProcess) {
    write_file(marker(), " earlier\r\n");
    auto r = run_in_child([&] {
        mvx::mvxsccs().text().assign("stage");
        mvx::trtini(1);  // no check: the marker is made anew
        if (read_file(marker()) != " stage\r\n") std::exit(40);
        mvx::trtend(0);
        mvx::trtini(0);  // already taken: nothing, no marker
        if (file_exists(marker())) std::exit(41);
        // trtprg changes the identification, trimmed to "other", without taking a marker again.
        mvx::trtprg(0, mvx::ctext("other   "));
        if (file_exists(marker())) std::exit(42);
        if (mvx::mvxsccs().str() != "other") std::exit(43);
    });
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out, "");
}

TEST_F(TrtTest, MarkerThatCannotBeMadeStopsTheProgram) {
    env.set("MVXTMPDIR", tmp / "missing-dir");
    auto r = run_in_child([] {
        mvx::mvxsccs().text().assign("ident");
        mvx::trtini(0);
        std::exit(50);
    });
    EXPECT_EQ(r.exit_code, 1);
    // The identification is printed at its full 80 characters, 5 and 75 blanks, unlike the trimmed
    // one in the marker.
    EXPECT_EQ(r.out, "ident" + std::string(75, ' ') + "\nCannot open erreur.tmp\n" + kStop);
}

TEST_F(TrtTest, ErrorReportStillShowsWhenTheMarkerCannotBeMade) {
    env.set("MVXTMPDIR", tmp / "missing-dir");
    auto r = run_in_child([] {
        fixed_clock();
        mvx::mvxsccs().text().assign("ident");
        // trterr tries to take the marker first. Unlike in trtini, that failure does not end the
        // program at once, so the real error is still shown. The report cannot be opened in the
        // missing directory either.
        mvx::trterr(10, mvx::ctext("outil.par"));
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "ident" + std::string(75, ' ') + "\nCannot open erreur.tmp\n"
                     " *** The following error(s) occurred ***\n"
                     " 5/ 3/2000 - 14: 7: 9\n"
                     "Error number   10 : outil.par\n"
                     "in program : ident\n"
                     " Error opening mvxerror.prg.  1 3\n" +
                         std::string(kStop));
}

TEST_F(TrtTest, ErrorReportIsAppendedAndTheMarkerStaysBehind) {
    write_file(tmp / "journal", "j");
    auto body = [] {
        fixed_clock();
        mvx::mvxsccs().text().assign("limz 1.3");
        mvx::trterr(10, mvx::ctext("outil.par     "));
    };
    const std::string console = " *** The following error(s) occurred ***\n"
                                " 5/ 3/2000 - 14: 7: 9\n"
                                "Error number   10 : outil.par\n"
                                "in program : limz 1.3\n";
    // The file has the console's text without its heading, with CRLF ends and a blank before the
    // two label lines.
    const std::string lines = " 5/ 3/2000 - 14: 7: 9\r\n"
                              " Error number   10 : outil.par\r\n"
                              " in program : limz 1.3\r\n";
    auto r = run_in_child(body);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, console + kStop);
    EXPECT_EQ(read_file(report()), lines);
    EXPECT_EQ(read_file(marker()), " limz 1.3\r\n");
    EXPECT_FALSE(file_exists(tmp / "journal"));

    // A second report: no previous-error check, six lines now.
    r = run_in_child(body);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, console + kStop);
    EXPECT_EQ(read_file(report()), lines + lines);
}

TEST_F(TrtTest, ErrorNumberFieldAndAnEarlierMarker) {
    auto r = run_in_child([] {
        fixed_clock();
        mvx::mvxsccs().text().assign("first");
        mvx::trtini(0);
        mvx::mvxsccs().text().assign("second");
        mvx::trterr(12345, mvx::ctext("big"));
    });
    EXPECT_EQ(r.exit_code, 1);
    // The number has four places: 12345 does not fit and shows as asterisks, while 10 is padded
    // with two blanks.
    EXPECT_NE(r.out.find("\nError number **** : big\nin program : second\n"), std::string::npos) << r.out;
    // Taken before the report: the marker keeps what trtini wrote.
    EXPECT_EQ(read_file(marker()), " first\r\n");

    mvx::plat::remove_file(report());
    r = run_in_child([] {
        mvx::testing::fix_local_time(2024, 12, 31, 23, 59, 58);
        // The first child's identification is gone with its process, so the program name is empty
        // here; the labels keep their trailing blank.
        mvx::trterr(-7, mvx::ctext(""));
    });
    EXPECT_EQ(read_file(report()), "31/12/2024 - 23:59:58\r\n Error number   -7 : \r\n in program : \r\n");
}

TEST_F(TrtTest, ReportThatCannotBeOpenedStillStops) {
    // A directory in the report's place makes the open fail, while the marker can still be made.
    ASSERT_EQ(mvx::plat::make_directory(report()), mvx::plat::MkdirResult::Made);
    auto r = run_in_child([] {
        fixed_clock();
        mvx::trterr(3, mvx::ctext("x"));
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, " *** The following error(s) occurred ***\n"
                     " 5/ 3/2000 - 14: 7: 9\n"
                     "Error number    3 : x\n"
                     "in program : \n"
                     " Error opening mvxerror.prg.  1 3\n" +
                         std::string(kStop));
    EXPECT_TRUE(file_exists(marker()));
}

TEST_F(TrtTest, MessageLineGoesToConsoleAndReport) {
    auto r = run_in_child([] {
        // Trailing blanks are cut. In the file each line gets a leading blank and a CRLF, and the
        // second call appends. A message alone does not stop the program.
        mvx::trtmsg(mvx::ctext("a note   "));
        mvx::trtmsg(mvx::ctext("another"));
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "a note\nanother\n");
    EXPECT_EQ(read_file(report()), " a note\r\n another\r\n");
}

}  // namespace
