// Shared set-up of the environment, expansion and file-search tests: a
// fresh installation tree with an empty environ.cfg, the variables of the
// system cleared, and the library's messages captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os.hpp"
#include "support/environ.hpp"
#include "support/mvxerr.hpp"
#include "support/profile.hpp"
#include "testutil/reset.hpp"
#include "testutil/testutil.hpp"

namespace mvx::testing {

struct Captured {
    std::vector<std::string> errors;
    std::vector<std::string> traces;
};

inline Captured& captured() {
    static Captured c;
    return c;
}

inline void capture_error(const char* m) { captured().errors.emplace_back(m); }
inline void capture_trace(const char* m) { captured().traces.emplace_back(m); }

class EnvFixture : public ::testing::Test {
public:
    void SetUp() override {
        reset_support();
        captured() = Captured{};
        errorhandler.error = capture_error;
        errorhandler.trace = capture_trace;
        for (const char* name : {"MVXNULL", "MVXTMPDIR", "MVXTMP", "MVXZONE", "MVXCONF", "CFGPATH", "TXTPATH", "TMP",
                                 "MVXLANG", "MVXDATA"})
            env.unset(name);
        home = tmp.path() + "/home";
        write_tree(home + "/config/environ.cfg", "");
        env.set("MVXHOME", home);
        env.set("ENVPATH", home + "/config");
    }
    void TearDown() override { reset_support(); }

    // Writes a file, making its directories.
    static void write_tree(const std::string& path, const std::string& content) {
        std::string dir = path.substr(0, path.find_last_of('/'));
        std::string partial;
        for (size_t i = 1; i <= dir.size(); ++i) {
            if (i == dir.size() || dir[i] == '/') {
                partial = dir.substr(0, i);
                plat::make_directory(partial);
            }
        }
        write_file(path, content);
    }

    const std::vector<std::string>& errors() const { return captured().errors; }
    const std::vector<std::string>& traces() const { return captured().traces; }

    TempDir tmp{true};
    ScopedEnv env;
    std::string home;
};

}  // namespace mvx::testing

