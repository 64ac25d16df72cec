// Shared set-up of the report generator's tests: a fresh work zone (the
// current directory, with its workzone.dat), the environment of the system
// cleared, a manual clock that drives the wall seconds (a run waits for the
// next second), and the run state reset.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/os.hpp"
#include "report/geninfo.hpp"
#include "report/genstate.hpp"
#include "support/tests/envfixture.hpp"
#include "testutil/testutil.hpp"

namespace mvx::report::testing {

using mvx::testing::file_exists;
using mvx::testing::list_names;
using mvx::testing::read_file;
using mvx::testing::run_in_child;
using mvx::testing::write_file;

// 2026-01-01 00:00:00.300 UTC.
inline constexpr int64_t kStartMs = 1767225600300;
inline constexpr int64_t kStartSecond = kStartMs / 1000;

// Silent mode: result text is not echoed on the console.
inline void be_silent() {
    const int32_t on = 1;
    geninfo_set_silent(on);
}

// A run in a child in silent mode: its console shows only what the run
// reports.
inline mvx::testing::ChildResult run_silently(const std::function<void()>& body) {
    return run_in_child([&] {
        be_silent();
        body();
    });
}

inline std::string temp_name_of(int64_t second) { return "gen" + std::to_string(second & 0xFFFF) + ".tmp"; }

class GenFixture : public mvx::testing::EnvFixture {
public:
    void SetUp() override {
        EnvFixture::SetUp();
        for (const char* name : {"MVX_GENINFO_DOS", "MVXUSERAD"}) env.unset(name);
        reset_geninfo();
        clock.now_ms = kStartMs;
        clock.drives_wall = true;
        plat::set_manual_clock(&clock);
        write_file("workzone.dat", "2:1\r\n");
    }
    void TearDown() override {
        plat::set_manual_clock(nullptr);
        reset_geninfo();
        EnvFixture::TearDown();
    }

    // The files of the work zone that a run may leave: its temporary
    // files, geneval.tmp and the lock.
    static std::vector<std::string> run_leftovers() {
        std::vector<std::string> left;
        for (const auto& n : list_names("."))
            if (n.starts_with("gen") || n.find(".tmp.") != std::string::npos) left.push_back(n);
        return left;
    }

    plat::ManualClock clock;
};

}  // namespace mvx::report::testing
