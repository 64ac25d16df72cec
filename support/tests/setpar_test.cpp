// Setting variables and path lists, and storing the environment table.
#include "support/setpar.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "envfixture.hpp"
#include "platform/os.hpp"
#include "support/environ.hpp"
#include "support/status.hpp"

namespace mvx {
namespace {

using testing::EnvFixture;
using testing::read_file;
using testing::run_in_child;
using testing::write_file;

using testing::errors_clear;
using testing::value_of;

class Setpar : public EnvFixture {};

TEST_F(Setpar, SettingVariables) {
    // Before the table is loaded nothing is set.
    EXPECT_EQ(Wputenv("NUMERO", "12"), -1);
    write_file(installed(), "[var]\nA = /w\n");
    Wgetenv("A");
    EXPECT_EQ(Wputenv("NUMERO", "12"), 0);
    EXPECT_EQ(value_of(Wgetenv("NUMERO")), "12");
    EXPECT_FALSE(plat::env_get("NUMERO").has_value());

    // A variable of the process environment changes there too, expanded.
    env.set("NUMERO", "1");
    int32_t iret = 5;
    setpar(ctext("NUMERO  "), ctext("$A//12   "), iret);
    EXPECT_EQ(iret, 0);
    EXPECT_EQ(*plat::env_get("NUMERO"), "/w/12");

    // A failed expansion leaves the value as given, with a message.
    env.set("BAD", "x");
    EXPECT_EQ(Wputenv("BAD", "$(A"), 0);
    EXPECT_EQ(*plat::env_get("BAD"), "$(A");
    EXPECT_EQ(errors().back(), "Wputenv : error changing the value of BAD");
    // The expanded value has to fit in 511 characters.
    std::string wide = "$A/" + std::string(508, 'v');
    EXPECT_EQ(Wputenv("BAD", wide.c_str()), 0);
    EXPECT_EQ(*plat::env_get("BAD"), "/w/" + std::string(508, 'v'));
    wide.push_back('v');
    errors_clear();
    EXPECT_EQ(Wputenv("BAD", wide.c_str()), 0);
    EXPECT_EQ(*plat::env_get("BAD"), wide);
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), "Wputenv : error changing the value of BAD");

    // TMP lives in MVXTMPDIR.
    env.set("MVXTMPDIR", "/old");
    EXPECT_EQ(Wputenv("TMP", "/new"), 0);
    EXPECT_EQ(*plat::env_get("MVXTMPDIR"), "/new");
    EXPECT_EQ(value_of(Wgetenv("TMP")), "/new");

    // Declared lengths up to 511.
    fchar<511> name("N");
    fchar<511> value("v");
    setpar(name, value, iret);
    EXPECT_EQ(iret, 0);
    EXPECT_EQ(value_of(Wgetenv("N")), "v");
    fchar<512> long_value("w");
    setpar(name, long_value, iret);
    EXPECT_EQ(iret, kOverflow);
    EXPECT_EQ(value_of(Wgetenv("N")), "v");
}

TEST_F(Setpar, SettingPathLists) {
    write_file(installed(), "[var]\nA = /w\n");
    EXPECT_EQ(Wputpath("Q", "x"), -1);
    Wgetenv("A");
    env.set("QPATH", "old");
    EXPECT_EQ(Wputpath("Q", "$A/q;b"), 0);
    EXPECT_EQ(*plat::env_get("QPATH"), "/w/q;b");
    EXPECT_EQ(value_of(Wgetpath("Q")), "/w/q;b");
    env.unset("QPATH");
    EXPECT_EQ(Wputpath("R", "r1"), 0);
    EXPECT_EQ(*plat::env_get("RPATH"), "r1");

    // A list that expands beyond 511 characters leaves the variable unset.
    errors_clear();
    EXPECT_EQ(Wputpath("R", ("$A/" + std::string(509, 'r')).c_str()), 0);
    EXPECT_FALSE(plat::env_get("RPATH").has_value());
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), "Wputpath : error changing the value of RPATH");
}

TEST_F(Setpar, SaveenvStoresWhatBelongsToTheFile) {
    std::string a = dir("a");
    write_file(a + "/environ.cfg", "[var]\nK = 1\n");
    env.set("ENVPATH", a);
    EXPECT_EQ(value_of(Wgetenv("K")), "1");
    EXPECT_EQ(saveenv((a + "/environ.cfg").c_str()), 0);
    EXPECT_EQ(read_file(a + "/environ.cfg"), "[var]\r\nK = 1\r\n");
}

}  // namespace
}  // namespace mvx
