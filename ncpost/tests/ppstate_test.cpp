/*
 * Checks that a reset restores the starting values of the shared post-processor state, and that
 * the text table is filled from a catalogue on disk. This state outlives a single test, so each
 * test resets what it relies on first.
 */
#include "ncpost/ppstate.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/fortran.hpp"
#include "support/chtexg.hpp"
#include "support/environ.hpp"
#include "support/openc2.hpp"
#include "testutil/testutil.hpp"

namespace {

using mvx::testing::ScopedEnv;
using mvx::testing::TempDir;
using mvx::testing::write_file;
namespace pp = mvx::ncpost;

TEST(PpState, ResetPutsBackTheValuesOfAFreshProcess) {
    pp::reset_ncpost_state();
    pp::ppmach().apt = 1;
    pp::ppadd().split_attempt_limit = 7;
    pp::ppadd().present[57] = 1;
    pp::numbloc().block = 42;
    pp::ppstats().minimum[1] = 3.0f;
    pp::pprun().unit_code = 2;
    pp::reset_ncpost_state();
    EXPECT_EQ(pp::ppmach().apt, 0);
    EXPECT_EQ(pp::ppadd().split_attempt_limit, 100);
    // Not changed above, so this checks the starting value itself.
    EXPECT_EQ(pp::ppadd().lt_split_margin, -10);
    EXPECT_FALSE(pp::ppadd().has(57));
    EXPECT_EQ(pp::ppadd().tp_separators[0], 'S');
    EXPECT_EQ(pp::numbloc().block, 1);
    EXPECT_EQ(pp::ppstats().minimum[1], 999999.0f);
    EXPECT_EQ(pp::ppstats().maximum[2], -999999.0f);
    EXPECT_EQ(pp::ppstats().last[0], pp::kNoValue);
    EXPECT_EQ(pp::pprun().unit_code, 1);
    EXPECT_EQ(pp::ppmach().axis_letters[2].str(), "Z");

    // The block counter can also be put back alone, without the full reset.
    pp::numbloc().block = 5;
    pp::reset_numbloc();
    EXPECT_EQ(pp::numbloc().block, 1);
}

TEST(PpState, LoadsTheFirst170TextsOfTheCatalogue) {
    TempDir dir{true};
    ScopedEnv env;
    env.set("TXTPATH", dir.path()).set("MVXLANG", "fr").set("MVXTMPDIR", dir.path());
    // Reset before the load, so that nothing kept from an earlier test decides which catalogue is
    // read.
    mvx::reset_environ();
    mvx::reset_chtexg();
    std::string cat;
    // Two lines more than the table takes: text 171 exists in the file, so its empty result below
    // proves the limit.
    for (int i = 1; i <= 172; ++i) cat += "texte " + std::to_string(i) + "\r\n";
    write_file(dir / "textg.fr", cat);
    pp::reset_pptexte();
    pp::load_pptexte();
    EXPECT_EQ(pp::pp_text(1), "texte 1");
    EXPECT_EQ(pp::pp_text(170), "texte 170");
    // Lengths are indexed from 0, and "texte 170" counts 9 characters without its line end.
    EXPECT_EQ(pp::pptexte().len[169], 9);
    EXPECT_EQ(pp::pp_text(171), "");
    EXPECT_EQ(pp::pp_text(0), "");
    mvx::reset_chtexg();
    mvx::reset_environ();
}

}  // namespace
