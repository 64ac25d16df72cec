/*
 * Drives the toolpath type lookups from real files written into a temporary tree. A type number
 * selects a section of the configuration, the section gives a string key, and the string table
 * turns that key into display text. The string table therefore has to be opened before the
 * configuration. Both tests work on the shared objects behind toolpath_types() and string_table(),
 * so the fixture resets that layer before and after each one.
 */
#include "tpvars/tpftypes.hpp"

#include <gtest/gtest.h>

#include "support/environ.hpp"
#include "support/tests/envfixture.hpp"
#include "testutil/reset_tpvars.hpp"
#include "tpvars/strtable.hpp"

using namespace mvx::tpvars;

namespace {

class TypeConfig : public mvx::testing::EnvFixture {
protected:
    void SetUp() override {
        EnvFixture::SetUp();
        mvx::testing::reset_tpvars_layer();
        write_tree(tmp.path() + "/txt/strings.txt",
                   "[TOOLPATH]\r\nEBC_CASTING = Casting\r\nPOCKET = Pocketing\r\n");
        write_tree(tmp.path() + "/cfg/tptypes.cfg",
                   "[204]\r\nCommand Name = ebc\r\nString Key = FROM_SECTION\r\nAccess = true\r\n"
                   "[101]\r\nCommand Name = pocket\r\nString Key = POCKET\r\nAccess = TRUE here\r\n");
        env.set("TXTPATH", tmp.path() + "/txt").set("CFGPATH", tmp.path() + "/cfg");
    }
    void TearDown() override {
        mvx::testing::reset_tpvars_layer();
        EnvFixture::TearDown();
    }
};

}  // namespace

TEST_F(TypeConfig, WithoutAConfigurationEveryAnswerIsEmpty) {
    ToolpathTypeConfig& c = toolpath_types();
    EXPECT_EQ(c.flags(), 0);
    for (int32_t type : {0, 101, 204, 305}) {
        EXPECT_EQ(c.CommandName(type), "");
        EXPECT_EQ(c.StringKey(type, 2), "");
        EXPECT_EQ(c.TypeName(type, 2), "");
        EXPECT_EQ(c.Access(type), 0);
    }
    // Opening needs the string table first.
    EXPECT_EQ(c.Reset(), 0);
    EXPECT_EQ(c.Open("tptypes.cfg"), 23);
    EXPECT_EQ(c.CommandName(101), "");
}

TEST_F(TypeConfig, ALoadedConfigurationAnswersFromItsSections) {
    ASSERT_EQ(string_table().Open("strings.txt"), 0);
    ToolpathTypeConfig& c = toolpath_types();
    EXPECT_EQ(c.CommandName(101), "");  // not opened yet
    // A name that cannot be expanded cannot be loaded (a missing file only
    // leaves the configuration table empty).
    EXPECT_EQ(c.Open("$MVX_NO_SUCH_VARIABLE/x.cfg"), 23);
    // The failed open still leaves the usable bit set; the successful one below brings the flags
    // to 7.
    EXPECT_EQ(c.flags(), ToolpathTypeConfig::kUsable);
    ASSERT_EQ(c.Open("tptypes.cfg"), 0);
    EXPECT_EQ(c.flags(), 7);
    EXPECT_EQ(c.CommandName(101), "pocket");
    EXPECT_EQ(c.CommandName(999), "");
    EXPECT_EQ(c.StringKey(101, 0), "POCKET");
    // Section 101 gives POCKET, and the [TOOLPATH] entry POCKET gives the text.
    EXPECT_EQ(c.TypeName(101, 0), "Pocketing");
    // The value is "TRUE here", so text after the word does no harm.
    EXPECT_EQ(c.Access(101), 1);
    // Type 204: fixed keys for sub-kinds 1 to 3 whatever its section says.
    EXPECT_EQ(c.StringKey(204, 2), "EBC_CASTING");
    EXPECT_EQ(c.TypeName(204, 2), "Casting");
    EXPECT_EQ(c.StringKey(204, 1), "EBC_BLOCK");
    EXPECT_EQ(c.TypeName(204, 1), "EBC_BLOCK");  // no text: the key
    EXPECT_EQ(c.StringKey(204, 3), "EBC_REMACHINE");
    EXPECT_EQ(c.StringKey(204, 4), "FROM_SECTION");
    // The configuration has no [305] section, so these keys do not depend on the file.
    EXPECT_EQ(c.StringKey(305, 1), "FPC_2D");
    EXPECT_EQ(c.StringKey(305, 2), "FPC_3D");
    EXPECT_EQ(c.StringKey(305, 3), "");
    EXPECT_EQ(c.Access(204), 0);  // "true" is not "TRUE"
}
