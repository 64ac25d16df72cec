// Set-up shared by the work-zone tests: the support library's test
// environment, a work zone and a temporary directory of their own, and the
// work-zone modules back at their process-start state.
#pragma once

#include <string>

#include "platform/os.hpp"
#include "support/tests/envfixture.hpp"
#include "testutil/reset_workzone.hpp"

namespace mvx::testing {

class WorkZoneFixture : public EnvFixture {
public:
    void SetUp() override {
        EnvFixture::SetUp();
        zone = tmp.path() + "/zone";
        tmpdir = tmp.path() + "/tmp";
        plat::make_directory(zone);
        plat::make_directory(tmpdir);
        env.set("MVXZONE", zone).set("MVXTMPDIR", tmpdir);
        reset_workzone_layer();
    }
    void TearDown() override {
        reset_workzone_layer();
        EnvFixture::TearDown();
    }
    std::string zone;
    std::string tmpdir;
};

}  // namespace mvx::testing
