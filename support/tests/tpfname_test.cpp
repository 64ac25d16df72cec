/*
 * Checks how a tool number and an extension become a file name, through the blank-padded buffer
 * form, the string form and the two forms that leave the directory out or unexpanded. The fixture
 * points MVXZONE and MVXTMPDIR at directories it makes, and the expanding calls build their paths
 * from these.
 */
#include "support/tpfname.hpp"

#include <gtest/gtest.h>

#include <string>

#include "envfixture.hpp"
#include "support/charfuns.hpp"
#include "testutil/testutil.hpp"

namespace {

using mvx::fchar;

std::string padded(const std::string& s, size_t len) {
    std::string t = s.substr(0, len);
    t.resize(len, ' ');
    return t;
}

class Tpfname : public mvx::testing::EnvFixture {
protected:
    void SetUp() override {
        EnvFixture::SetUp();
        zone = tmp.path() + "/zone";
        tmpdir = tmp.path() + "/tmp";
        mvx::plat::make_directory(zone);
        mvx::plat::make_directory(tmpdir);
        // TMP is derived from MVXTMPDIR when that is given.
        env.set("MVXZONE", zone).set("MVXTMPDIR", tmpdir);
    }
    std::string zone;
    std::string tmpdir;
};

TEST_F(Tpfname, CurrentAndNumberedToolPaths) {
    // The number splits at 10000: 20003 is 3 + 2 * 10000 and gives outil3.2. Only 0 itself leads
    // to the temporary directory; 10000 also has remainder 0 but stays in the zone as outil0.1.
    struct Case {
        int32_t n;
        std::string expected;
    } cases[] = {
        {0, tmpdir + "/outil.res"},
        {3, zone + "/outil3.res"},
        {20003, zone + "/outil3.2.res"},
        {10000, zone + "/outil0.1.res"},
        {12, zone + "/outil12.res"},
    };
    for (const auto& c : cases) {
        fchar<256> name("junk");
        mvx::tpfname(c.n, name, ".res");
        EXPECT_EQ(name.view(), padded(c.expected, 256)) << c.n;
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(Tpfname, BlankPaddedExtensionAndExistingFile) {
    mvx::testing::write_file(zone + "/outil7.par", "1\r\n");
    fchar<10> ext(".par");  // declared longer than its content
    fchar<256> name;
    mvx::tpfname(7, name, ext);
    EXPECT_EQ(name.view(), padded(zone + "/outil7.par", 256));
}

// The string form gives the same name as the buffer form, and a name
// longer than any fixed buffer whole.
TEST_F(Tpfname, StringFormIsWhole) {
    EXPECT_EQ(mvx::toolpath_file_name(20003, ".res"), zone + "/outil3.2.res");
    EXPECT_EQ(mvx::toolpath_file_name(0, ".par"), tmpdir + "/outil.par");
    // Two components of 150 characters take the path past the 256 of the buffer form.
    const std::string deep = zone + "/" + std::string(150, 'd') + "/" + std::string(150, 'e');
    mvx::plat::make_directory(zone + "/" + std::string(150, 'd'));
    mvx::plat::make_directory(deep);
    env.set("MVXZONE", deep);
    EXPECT_EQ(mvx::toolpath_file_name(7, ".mul"), deep + "/outil7.mul");
    EXPECT_TRUE(errors().empty());
}

// No fixture, as no variable is looked up here: $TMP and $MVXZONE stay in the name as text.
TEST(ToolpathNames, BaseAndUnexpandedNames) {
    EXPECT_EQ(mvx::toolpath_base_name(0, ".inf"), "outil.inf");
    EXPECT_EQ(mvx::toolpath_base_name(30012, ""), "outil12.3");
    EXPECT_EQ(mvx::toolpath_unexpanded_name(0, ".res"), "$TMP/outil.res");
    EXPECT_EQ(mvx::toolpath_unexpanded_name(12, ".par"), "$MVXZONE/outil12.par");
}

}  // namespace
