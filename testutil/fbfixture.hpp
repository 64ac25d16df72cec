// The record-file fixture of the tests of the record files and of the
// modules built on them: a fresh table of units and a temporary directory,
// with the opens and the close of a unit (a free unit taken into `unit_`,
// or the caller's unit number).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/fbfile.hpp"
#include "support/fbunit.hpp"
#include "testutil/testutil.hpp"

namespace mvx::testing {

// `n` bytes of `bytes` from `from`, in the notation of hex().
inline std::string slice(const std::string& bytes, size_t from, size_t n) { return hex(bytes.substr(from, n)); }

class FbUnitTest : public ::testing::Test {
protected:
    void SetUp() override { reset_fbfile(); }
    void TearDown() override { reset_fbfile(); }
    std::string path(const std::string& name) const { return dir_ / name; }

    // Opens with a fresh status of 0 and returns the status; `unit` 0
    // takes a free unit.
    int32_t opend(int32_t& unit, const std::string& name, int32_t mode, const std::string& types) {
        int32_t iret = 0;
        fbopend(unit, ctext(name), mode, ctext(types), iret);
        return iret;
    }
    int32_t opens(int32_t& unit, const std::string& name, int32_t mode) {
        int32_t iret = 0;
        fbopens(unit, ctext(name), mode, iret);
        return iret;
    }
    int32_t close(int32_t unit) {
        int32_t iret = 99;
        fbclose(unit, iret);
        return iret;
    }

    // The same on a free unit taken into `unit_`.
    int32_t opend(const std::string& name, int32_t mode, const std::string& types) {
        unit_ = 0;
        return opend(unit_, name, mode, types);
    }
    int32_t opens(const std::string& name, int32_t mode) {
        unit_ = 0;
        return opens(unit_, name, mode);
    }
    int32_t close() { return close(unit_); }

    TempDir dir_;
    int32_t unit_ = 0;
};

}  // namespace mvx::testing
