// The demonstration zone of the IGES translator in the tree is what its
// generator writes.
#include <gtest/gtest.h>

#include <string>

#include "examples/igeszone.hpp"
#include "testutil/testutil.hpp"
#include "workzone/tests/wzfixture.hpp"

namespace {

using IgesZone = mvx::testing::WorkZoneFixture;

// ASSERT stops the test where going on makes no sense: without a written zone there is nothing to
// compare.
TEST_F(IgesZone, RegeneratesTheFilesInTheTree) {
    ASSERT_TRUE(mvx::make_iges_zone(zone));
    const std::string tree = std::string(MVX_EXAMPLES_DIR) + "/iges/zone";
    // The loop below walks the names in the tree alone, so a file that only the generator made is
    // caught by this comparison of the lists.
    EXPECT_EQ(mvx::testing::list_names(zone), mvx::testing::list_names(tree));
    for (const std::string& f : mvx::testing::list_names(tree))
        EXPECT_EQ(mvx::testing::hex(mvx::testing::read_file(zone + "/" + f)),
                  mvx::testing::hex(mvx::testing::read_file(tree + "/" + f)))
            << f;
    mvx::reset_zoneinfo();
    const auto jobs = mvx::iges_zone_jobs();
    // Ends the test on a wrong count, since jobs[1] is read next.
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].second, "1 part.mvx 0.0 0 2 0 part.igs 1");
}

}  // namespace
