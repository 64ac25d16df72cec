// The example work zone of ncpost in the tree is what its generator writes.
#include <gtest/gtest.h>

#include <string>

#include "examples/ncpostzone.hpp"
#include "testutil/testutil.hpp"
#include "workzone/basesurf.hpp"
#include "workzone/partbox.hpp"
#include "workzone/tests/wzfixture.hpp"

namespace {

class NcpostZone : public mvx::testing::WorkZoneFixture {
protected:
    // The derived fixture clears the base surface and part box state before the common tear-down
    // runs, so that nothing is left for a later test of the same process.
    void TearDown() override {
        mvx::reset_basesurf();
        mvx::reset_partbox();
        WorkZoneFixture::TearDown();
    }
};

TEST_F(NcpostZone, RegeneratesTheFilesInTheTree) {
    mvx::reset_basesurf();
    ASSERT_TRUE(mvx::make_ncpost_zone(zone, tmpdir));
    mvx::reset_journal();
    mvx::reset_zoneinfo();
    const std::string tree = std::string(MVX_EXAMPLES_DIR) + "/ncpost";
    // Each pair holds a generated directory and its counterpart in the tree, so zone and temporary
    // files go through the same checks: first the lists of names, then the bytes of each file
    // shown in hexadecimal.
    for (const auto& [made, shipped] : {std::pair{zone, tree + "/zone"}, std::pair{tmpdir, tree + "/tmp"}}) {
        EXPECT_EQ(mvx::testing::list_names(made), mvx::testing::list_names(shipped));
        for (const std::string& f : mvx::testing::list_names(shipped))
            EXPECT_EQ(mvx::testing::hex(mvx::testing::read_file(made + "/" + f)),
                      mvx::testing::hex(mvx::testing::read_file(shipped + "/" + f)))
                << f;
    }
}

}  // namespace
