// Shared set-up of the record file tests: a fresh table of units and a
// temporary directory, with the opens and the close of one unit at a time.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/fbfile.hpp"
#include "testutil/testutil.hpp"

namespace mvx::testing {

// `n` bytes of `bytes` from `from`, in the notation of hex().
inline std::string slice(const std::string& bytes, size_t from, size_t n) { return hex(bytes.substr(from, n)); }

class FbUnitTest : public ::testing::Test {
protected:
    void SetUp() override { fbfile_reset(); }
    void TearDown() override { fbfile_reset(); }
    std::string path(const std::string& name) const { return dir_ / name; }

    // Each open takes a free unit into `unit_` and returns the status.
    int32_t opend(const std::string& name, int32_t mode, const std::string& types) {
        unit_ = 0;
        int32_t iret = 0;
        fbopend(unit_, ctext(name), mode, ctext(types), iret);
        return iret;
    }
    int32_t opens(const std::string& name, int32_t mode) {
        unit_ = 0;
        int32_t iret = 0;
        fbopens(unit_, ctext(name), mode, iret);
        return iret;
    }
    int32_t close() {
        int32_t iret = 99;
        fbclose(unit_, iret);
        return iret;
    }

    TempDir dir_;
    int32_t unit_ = 0;
};

}  // namespace mvx::testing
