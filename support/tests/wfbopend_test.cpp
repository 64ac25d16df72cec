// Opening and deleting record files by names that are expanded first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "envfixture.hpp"
#include "support/fbfile.hpp"
#include "support/fbunit.hpp"
#include "support/status.hpp"

namespace mvx {
namespace {

using testing::EnvFixture;
using testing::file_exists;

// Exercises wfbopend and wfbdel against real files in two scratch directories, a and b. Both calls
// expand the name, pick one candidate when the expansion holds a comma, and only then touch the
// disk. The helpers wrap one call each and return its status, while open leaves its unit in a
// member for close to use. Record-file state is global, so it is reset around each test.
class WideNames : public EnvFixture {
protected:
    void SetUp() override {
        EnvFixture::SetUp();
        reset_fbfile();
        // Values inherited from the caller's environment would change the undefined-variable and
        // path-list results.
        env.unset("NOPE").unset("DATPATH");
        a = tmp.path() + "/a";
        b = tmp.path() + "/b";
        plat::make_directory(a);
        plat::make_directory(b);
    }
    void TearDown() override {
        reset_fbfile();
        EnvFixture::TearDown();
    }
    // wfbopend with a fresh status of 0; the unit in `unit`.
    int32_t open(const std::string& name, int32_t mode, const char* types = "1I") {
        unit = 0;
        int32_t iret = 0;
        wfbopend(unit, ctext(name), mode, ctext(std::string_view(types)), iret);
        return iret;
    }
    int32_t close() {
        // Starting at 99 means a 0 can only come from fbclose itself.
        int32_t iret = 99;
        fbclose(unit, iret);
        return iret;
    }
    int32_t del(const std::string& name) {
        int32_t iret = 99;
        wfbdel(ctext(name), iret);
        return iret;
    }
    // Needs a current unit: fbcur is null after a reset until an open succeeds.
    std::string opened_name() const { return fbstate().fbcur->name; }

    std::string a, b;
    int32_t unit = 0;
};

TEST_F(WideNames, VariablesInTheName) {
    env.set("ZDIR", a);
    ASSERT_EQ(open("$ZDIR/y.dat   ", 2, "3R"), 0);
    EXPECT_EQ(opened_name(), a + "/y.dat");
    EXPECT_EQ(close(), 0);
    EXPECT_EQ(testing::read_file(a + "/y.dat").size(), 294u);
    EXPECT_EQ(open("$(ZDIR)//y.dat", 1, "3R"), 0);
    EXPECT_EQ(close(), 0);
    // The count matches the file's 3R and only the item type differs, which is enough for -33.
    EXPECT_EQ(open("$ZDIR/y.dat", 1, "3I"), -33);
}

TEST_F(WideNames, AnUndefinedVariableStillOpensAndShows43) {
    // Here -43 accompanies a successful open: the replaced name has no comma, so
    // resolve_candidates leaves the status alone and fbopend still runs.
    ASSERT_EQ(open("$NOPE.dat", 2), -43);
    EXPECT_TRUE(fbstate().fbcur->is_open());
    EXPECT_EQ(opened_name(), "Undefined_NOPE.dat");
    EXPECT_EQ(close(), 0);
    EXPECT_TRUE(file_exists(tmp.path() + "/Undefined_NOPE.dat"));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "Undefined variable : '$NOPE'");

    EXPECT_EQ(del("$NOPE.dat"), -43);
    EXPECT_FALSE(file_exists(tmp.path() + "/Undefined_NOPE.dat"));
}

TEST_F(WideNames, CandidateNamesFromAPathList) {
    env.set("DATPATH", a + "," + b);
    int32_t u = 0, iret = 0;
    // Created by its full path, so x.dat exists only in b, the second directory of the list.
    fbopend(u, ctext(b + "/x.dat"), 2, ctext("1I"), iret);
    ASSERT_EQ(iret, 0);
    fbclose(u, iret);

    ASSERT_EQ(open("?DAT/x.dat", 1), 0);
    EXPECT_EQ(opened_name(), b + "/x.dat");
    EXPECT_EQ(close(), 0);
    // A name found in no directory of the list is not opened.
    EXPECT_NE(open("?DAT/none.dat", 3), 0);
    EXPECT_FALSE(file_exists(a + "/none.dat"));
    EXPECT_FALSE(file_exists(b + "/none.dat"));

    EXPECT_EQ(del("?DAT/x.dat"), 0);
    EXPECT_FALSE(file_exists(b + "/x.dat"));
}

TEST_F(WideNames, NamesThatDoNotFit) {
    env.set("BIG", std::string(400, 'q'));
    // 400 characters exceed the 384 of wfbopend's field, so it returns before fbopend and no unit
    // becomes current.
    EXPECT_EQ(open("$BIG", 2), -32);
    EXPECT_EQ(fbstate().fbcur, nullptr);
    // A cut name is never removed: it could name another file.
    const std::string dir = a + "/" + std::string(200, 'q');
    plat::make_directory(dir);
    const std::string longer = dir + "/" + std::string(250, 'r');
    env.set("LONGER", longer);
    std::vector<std::string> cuts;
    // wfbdel's field holds 383 characters, so a file is placed at that cut and one character
    // either side.
    for (size_t n = 382; n <= 384; ++n) {
        cuts.push_back(longer.substr(0, n));
        testing::write_file(cuts.back(), "x");
        ASSERT_TRUE(file_exists(cuts.back()));
    }
    EXPECT_EQ(del("$LONGER"), -32);
    for (const std::string& c : cuts) EXPECT_TRUE(file_exists(c));
    // Longer than a unit's name, though the expansion fits.
    env.set("MID", std::string(200, 'q'));
    EXPECT_EQ(open("$MID", 2), -13);
}

TEST_F(WideNames, DeletingFiles) {
    env.set("ZDIR", a);
    testing::write_file(a + "/gone.dat", "x");
    EXPECT_EQ(del("$ZDIR/gone.dat  "), 0);
    EXPECT_FALSE(file_exists(a + "/gone.dat"));
    EXPECT_EQ(del("$ZDIR/gone.dat"), -21);
    EXPECT_EQ(del(""), -21);
}

TEST_F(WideNames, HighCharactersEndTheNameInTheTrackerProfile) {
    env.set("ZDIR", a);
    set_program_profile(Program::curvetrack);
    // The types literal is split because a hex escape would otherwise swallow the following 1.
    ASSERT_EQ(open("$ZDIR/t.dat\xA0\xFF", 2, "2I\xA0" "1R"), 0);
    EXPECT_EQ(opened_name(), a + "/t.dat");
    // Two integers and one real at 4 bytes each: the high character separates the items without
    // ending the list.
    EXPECT_EQ(fbstate().fbcur->record_size, 12);
    EXPECT_EQ(close(), 0);
    testing::write_file(a + "/u.dat", "x");
    EXPECT_EQ(del("$ZDIR/u.dat\xA0"), 0);
    EXPECT_FALSE(file_exists(a + "/u.dat"));
}

}  // namespace
}  // namespace mvx
