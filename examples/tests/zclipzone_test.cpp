// The demonstration zone in the tree is what its generator writes.
#include <gtest/gtest.h>

#include <string>

#include "examples/zclipzone.hpp"
#include "testutil/testutil.hpp"
#include "workzone/basesurf.hpp"
#include "workzone/partbox.hpp"
#include "workzone/tests/wzfixture.hpp"

namespace {

class ZclipZone : public mvx::testing::WorkZoneFixture {
protected:
    // Both module states are reset while the fixture's directories still belong to this test; the
    // common tear-down comes last.
    void TearDown() override {
        mvx::reset_basesurf();
        mvx::reset_partbox();
        WorkZoneFixture::TearDown();
    }
};

TEST_F(ZclipZone, RegeneratesTheFilesInTheTree) {
    mvx::reset_basesurf();
    ASSERT_TRUE(mvx::make_zclip_zone(zone, tmpdir));
    const std::string tree = std::string(MVX_EXAMPLES_DIR) + "/zclip";
    EXPECT_EQ(mvx::testing::list_names(zone), mvx::testing::list_names(tree + "/zone"));
    for (const std::string& f : mvx::testing::list_names(tree + "/zone"))
        EXPECT_EQ(mvx::testing::hex(mvx::testing::read_file(zone + "/" + f)),
                  mvx::testing::hex(mvx::testing::read_file(tree + "/zone/" + f)))
            << f;
    // The name lists must agree here too, so an additional temporary file fails the test. Contents
    // are compared for outil.par alone, directly and without the hexadecimal form used for the
    // zone files, so a mismatch is reported as the raw text.
    EXPECT_EQ(mvx::testing::list_names(tmpdir), mvx::testing::list_names(tree + "/tmp"));
    EXPECT_EQ(mvx::testing::read_file(tmpdir + "/outil.par"), mvx::testing::read_file(tree + "/tmp/outil.par"));
}

}  // namespace
