/*
 * Writes small parameter files into a temporary directory, runs init_par() and checks the values
 * it leaves in the shared rep_para(). Files that are absent leave defaults, while a file that is
 * present but unreadable ends the process. Cases that stop or print therefore run in a child,
 * whose exit code and output are compared. The shared parameters outlive a call, so reset() comes
 * before each repeated reading in the same test.
 */
#include "curvetrack/params.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "ctfixture.hpp"

namespace ct = mvx::ct;
using mvx::testing::run_in_child;

namespace {

class ParamsTest : public ct::testing::RunFixture {};

TEST_F(ParamsTest, ParameterFileCases) {
    // files maps a file name to its text, and the rest are the values expected after init_par().
    // s1 is the final value, after limpas.tmp has been applied.
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        int32_t n_div, n_pas;
        float s0, s1, s2;
    };
    // The limpas rows fit s1 divided into equal parts no longer than the limit, with one part more
    // when it divides evenly: 2 / 1 + 1 = 3 parts of 0.667, and 2.5 / 1 + 1 also gives 3 in whole
    // numbers. With a limit of 5 there is one part and s1 stays 2.
    const Case cases[] = {
        {"nothing", {}, 0, 0, 0, 0, 0},
        {"surf 4 2 1", {{"surf", "4 2 1\r\n"}}, 3, 0, 4, 2, 1},
        {"surf with limpas", {{"surf", "4 2 1\r\n"}, {"limpas.tmp", "1\r\n"}}, 3, 0, 4, 2.0f / 3.0f, 1},
        {"surf 1 2.5 0 with limpas and nb_c", {{"surf", "1 2.5 0\r\n"}, {"limpas.tmp", "1\r\n"}, {"nb_c.tmp", "7\r\n"}},
         0, 3, 1, 2.5f / 3.0f, 0},
        {"surf on three lines", {{"surf", "8\r\n2\r\n2\r\n"}}, 3, 0, 8, 2, 2},
        {"s2 negative", {{"surf", "4 2 -1\r\n"}}, 0, 0, 4, 2, -1},
        {"s0 not above 0", {{"surf", "-4 2 1\r\n"}}, 0, 0, -4, 2, 1},
        {"limpas above s1", {{"surf", "4 2 1\r\n"}, {"limpas.tmp", "5\r\n"}}, 3, 0, 4, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one directory, so files left by the row before must go first.
        for (const char* f : {"surf", "limpas.tmp", "nb_c.tmp"}) mvx::plat::remove_file(path(f));
        for (const auto& [name, text] : c.files) put(name, text);
        reset();
        ct::init_par();
        const ct::RepPara& p = ct::rep_para();
        EXPECT_EQ(p.n_div, c.n_div);
        EXPECT_EQ(p.n_pas, c.n_pas);
        EXPECT_EQ(p.s0, c.s0);
        EXPECT_FLOAT_EQ(p.s1, c.s1);
        EXPECT_EQ(p.s2, c.s2);
        // Both derived values come from s1 after its division: for s1 = 2/3 the square is 0.444
        // and segmin2 is 0.0533.
        EXPECT_FLOAT_EQ(p.s1_2, c.s1 * c.s1);
        EXPECT_FLOAT_EQ(p.segmin2, 0.08f * c.s1);
    }
}

TEST_F(ParamsTest, DefaultsFlagsAndNames) {
    ct::init_par();
    // The reference is taken once and read again after the second init_par(), so the parameters
    // have to stay in the same object.
    const ct::RepPara& p = ct::rep_para();
    EXPECT_EQ(p.nb_c, 1000000);
    EXPECT_EQ(p.r, 0.0f);
    EXPECT_EQ(p.fenetre, (std::array<float, 4>{-99999, -99999, 99999, 99999}));
    EXPECT_EQ(p.iflag, 1);
    EXPECT_EQ(p.sec_max, 100);
    EXPECT_EQ(p.dbug + p.nbc + p.bord + p.lissage, 0);
    EXPECT_EQ(p.tmpdir, tmp.path());
    EXPECT_EQ(p.ltmp, static_cast<int32_t>(tmp.path().size()));
    EXPECT_EQ(p.fichiers[0], tmp.path() + "/mvxx.res");
    EXPECT_EQ(p.fichiers[12], tmp.path() + "/residu.tmp");
    EXPECT_EQ(p.fichiers[16], tmp.path() + "/bordy2");
    EXPECT_EQ(p.fichiers[19], tmp.path() + "/segz.res");

    reset();
    put("opt01", "0.25\r\n");
    // Each value is the first one on its own line, so the 9 is skipped. The file gives xmin, xmax,
    // ymin, ymax, and the array holds them in another order.
    put("fenetre", "1 9\r\n2\r\n3\r\n4\r\n");
    put("dmax.dat", "0.05,12\r\n");
    put("sec_max.dat", "40\r\n");
    put("surf", "1 5 1\r\n");
    // Empty files are enough: being there sets the flag.
    for (const char* flag : {"dbug.dat", "bord.tmp", "mvxnbc.tmp", "lissage.tmp"}) put(flag, "");
    ct::init_par();
    EXPECT_EQ(p.r, 0.25f);
    EXPECT_EQ(p.fenetre, (std::array<float, 4>{1, 3, 2, 4}));  // xmin, ymin, xmax, ymax
    EXPECT_EQ(p.dmax, 0.05f);
    EXPECT_EQ(p.nmax, 12);
    EXPECT_EQ(p.sec_max, 40);
    EXPECT_EQ(p.dbug + p.nbc + p.bord + p.lissage, 4);
    // With s0 = 1 and s1 = 5 this is 3 x 5, and tolmin below is 0.1 x 5 = 0.5, since that is less
    // than 1.
    EXPECT_FLOAT_EQ(p.tol3, 15.0f);     // s0 < s1: 3 s1
    EXPECT_FLOAT_EQ(p.tolmin, 0.5f);    // the smaller of s0 and 0.1 s1
}

TEST_F(ParamsTest, ConsoleLine) {
    put("surf", "4 2 1\r\n");
    put("limpas.tmp", "1\r\n");
    auto r = run_in_child([] { ct::init_par(); });
    EXPECT_EQ(r.exit_code, 0);
    // The number is the root of segmin2: s1 is 2/3, 0.08 x 2/3 is 0.05333, and its root is
    // 0.2309401.
    EXPECT_EQ(r.out, "SEG MIN:  0.2309401\n");  // the first blank is carriage control
}

TEST_F(ParamsTest, FilesThatCannotBeReadStopTheRun) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::string named;
    };
    // No surf file is fine on its own, as the "nothing" row above shows, but it becomes required
    // once nb_c.tmp and limpas.tmp are there.
    const Case cases[] = {
        {"fenetre on one line", {{"fenetre", "1 2 3 4\r\n"}}, "/fenetre: end of file"},
        {"surf missing with nb_c and limpas", {{"nb_c.tmp", "1\r\n"}, {"limpas.tmp", "1\r\n"}}, "/surf: file not found"},
        {"opt01 not a number", {{"opt01", "abc\r\n"}}, "/opt01: bad real input"},
        {"dmax.dat short", {{"dmax.dat", "0.5\r\n"}}, "/dmax.dat: end of file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, text] : c.files) put(name, text);
        // The stop ends the process, so it has to happen in a child for the loop to go on.
        auto r = run_in_child([] { ct::init_par(); });
        // Removed before the checks, so that the next row meets only its own files.
        for (const auto& [name, text] : c.files) mvx::plat::remove_file(path(name));
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(tmp.path() + c.named), std::string::npos) << r.err;
        EXPECT_NE(r.out.find("Stop - Program terminated."), std::string::npos);
    }
}

TEST_F(ParamsTest, TooLongTmpStops) {
    // The directory really exists, so its length is the only reason left for the stop.
    std::string deep = tmp.path() + "/" + std::string(190, 'd');
    mvx::plat::make_directory(deep);
    env.set("MVXTMPDIR", deep);
    auto r = run_in_child([] { ct::init_par(); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("$TMP"), std::string::npos) << r.err;
}

}  // namespace
