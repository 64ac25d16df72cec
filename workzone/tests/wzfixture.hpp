// Set-up shared by the work-zone tests: the support library's test
// environment, a work zone and a temporary directory of their own, and the
// work-zone modules back at their process-start state.
#pragma once

#include <string>

#include "platform/os.hpp"
#include "support/tests/envfixture.hpp"
#include "workzone/crenom.hpp"
#include "workzone/fileinfo.hpp"
#include "workzone/journal.hpp"
#include "workzone/journalmem.hpp"
#include "workzone/litran.hpp"
#include "workzone/liunite.hpp"
#include "workzone/reperes.hpp"
#include "workzone/zoneinfo.hpp"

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
        reset_modules();
    }
    void TearDown() override {
        reset_modules();
        EnvFixture::TearDown();
    }
    static void reset_modules() {
        reset_crenom();
        reset_journal_mem();
        reset_journal();
        reset_zoneinfo();
        reset_fileinfo();
        reset_liunite();
        reset_zonedir();
        reset_reperes();
        reset_transfrm();
    }
    std::string zone;
    std::string tmpdir;
};

}  // namespace mvx::testing
