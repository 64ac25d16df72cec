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
        const EmptyInstallation install(tmp.path());
        install.point(env);
        home = install.home;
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

    // The installation's environ.cfg.
    std::string installed() const { return home + "/config/environ.cfg"; }
    // A new directory `name` in the temporary tree.
    std::string dir(const std::string& name) {
        std::string d = tmp.path() + "/" + name;
        plat::make_directory(d);
        return d;
    }

    const std::vector<std::string>& errors() const { return captured().errors; }
    const std::vector<std::string>& traces() const { return captured().traces; }

    TempDir tmp{true};
    ScopedEnv env;
    std::string home;
};

// A looked-up value, "<none>" for none.
inline std::string value_of(const char* v) { return v ? std::string(v) : std::string("<none>"); }
inline void errors_clear() { captured().errors.clear(); }

// The environment fixture with a small tree to search and list: $W holds
// a.dat, B.DAT, c.txt and the directory sub; here.dat is in the current
// directory.
class SearchTree : public EnvFixture {
protected:
    void SetUp() override {
        EnvFixture::SetUp();
        w = tmp.path() + "/w";
        plat::make_directory(w);
        plat::make_directory(w + "/sub");
        write_file(w + "/a.dat", "");
        write_file(w + "/B.DAT", "");
        write_file(w + "/c.txt", "");
        write_file("here.dat", "");
        env.set("W", w);
    }
    std::string w;
};

}  // namespace mvx::testing

