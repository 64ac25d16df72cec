// A run of a program as the support library sees it, in a child process:
// the environment table from environ.cfg, a new work zone drawing its
// number, the run marker, a catalogue message, a record file left open,
// and an error report that stops the run. Each module is tested on its
// own elsewhere; this checks that they meet as the programs need them to.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/os.hpp"
#include "support/chtexg.hpp"
#include "support/environ.hpp"
#include "support/expand.hpp"
#include "support/fbfile.hpp"
#include "support/rwseq.hpp"
#include "support/trterror.hpp"
#include "testutil/testutil.hpp"

namespace {

using mvx::testing::read_file;
using mvx::testing::run_in_child;
using mvx::testing::ScopedEnv;
using mvx::testing::TempDir;
using mvx::testing::write_file;

class RunIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* d : {"home", "home/config", "site", "zone", "conf", "tmp", "txt"})
            mvx::plat::make_directory(dir / d);
        write_file(dir / "home/config/environ.cfg",
                   "[var]\r\n"
                   "MVXTMP = " + dir.path() + "/tmp\r\n"
                   "[path]\r\n"
                   "ENV = " + dir.path() + "/site\r\n"
                   "TXT = " + dir.path() + "/none;" + dir.path() + "/txt/\r\n");
        // A site file sees what the installation's file and the program set.
        write_file(dir / "site/environ.cfg", "[var]\n/if WINDOWS == 1\nMVXLANG = fr\n/endif\n");
        write_file(dir / "conf/workzone.num", "0000002a\r\n");
        write_file(dir / "txt/textg.fr", "Premier message\r\nDeuxieme message\r\n");
        env.set("MVXHOME", dir / "home")
            .set("MVXZONE", dir / "zone")
            .set("MVXCONF", dir / "conf")
            .unset("MVXTMPDIR")
            .unset("MVXTMP")
            .unset("MVXLANG")
            .unset("TXTPATH")
            .unset("ENVPATH")
            .unset("MVXNULL");
    }

    mvx::testing::FixedLocalTime clock{2026, 12, 21, 9, 5, 0};
    TempDir dir;
    ScopedEnv env;
};

TEST_F(RunIntegration, AReportedErrorLeavesTheMarkerTheReportAndClosedRecordFiles) {
    auto r = run_in_child([] {
        mvx::mvxsccs().text().assign("zclip 1.0");
        mvx::trtini(0);  // derives $TMP: the zone draws its number

        int32_t len = 0;
        mvx::fchar<70> text;
        mvx::chtext_textg(2, text, len);
        mvx::plat::console_out(text.str() + "\n");

        char name[256] = "$TMP/run.seq";
        int32_t st = mvx::expfic_str(name, sizeof name);
        if (st != 0) std::exit(40);
        int32_t unit = 0, iret = 0;
        mvx::fbopens(unit, mvx::ctext(name, static_cast<int32_t>(std::strlen(name))), 2, iret);
        if (iret != 0) std::exit(41);
        int32_t recno = 0;
        mvx::rwseq_write(unit, recno, "003C 001I ", st, ' ', '0', '1', int32_t{7});
        if (st != 0 || recno != 1) std::exit(42);

        mvx::trterr(12, mvx::ctext("Limit height not found"));  // stops the run
    });

    const std::string tmp = dir / "tmp/0000002b";
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "Deuxieme message\n"
              " *** The following error(s) occurred ***\n"
              "21/12/2026 -  9: 5: 0\n"
              "Error number   12 : Limit height not found\n"
              "in program : zclip 1.0\n"
              "Stop - Program terminated.\n");
    EXPECT_EQ(read_file(dir / "zone/workzone.num"), "0000002b\r\n");
    EXPECT_EQ(read_file(dir / "conf/workzone.num"), "0000002b\r\n");
    EXPECT_FALSE(mvx::testing::file_exists(dir / "conf/workzone.num.lck"));
    EXPECT_EQ(read_file(tmp + "/erreur.tmp"), " zclip 1.0\r\n");
    EXPECT_EQ(read_file(tmp + "/mvxerror.prg"),
              "21/12/2026 -  9: 5: 0\r\n"
              " Error number   12 : Limit height not found\r\n"
              " in program : zclip 1.0\r\n");
    // The record file was closed by the exit handlers: header rewritten
    // with its one record and the closed-at-exit byte set.
    std::string seq = read_file(tmp + "/run.seq");
    ASSERT_GE(seq.size(), 160u);
    EXPECT_EQ(seq.substr(0, 4), "MLVX");
    EXPECT_EQ(static_cast<int>(seq[16]), 1);  // record count
    EXPECT_EQ(static_cast<int>(seq[156]), 1);
}

TEST_F(RunIntegration, ANormalEndRemovesTheMarkerAndTheNextZoneRunKeepsItsNumber) {
    auto first = run_in_child([] {
        mvx::trtini(0);
        mvx::trtend(0);
    });
    EXPECT_EQ(first.exit_code, 0) << first.out << first.err;
    EXPECT_FALSE(mvx::testing::file_exists(dir / "tmp/0000002b/erreur.tmp"));

    auto second = run_in_child([] {
        mvx::trtini(0);
        mvx::plat::console_out(std::string(mvx::Wgetenv("TMP")) + "\n");
        mvx::trtend(0);
    });
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(second.out, dir / "tmp/0000002b\n");
    EXPECT_EQ(read_file(dir / "conf/workzone.num"), "0000002b\r\n");  // no second number drawn
}

}  // namespace
