// Shared set-up of the tracker's tests: section files made byte by byte,
// and a fresh $TMP with every process-wide record of the run reset.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "curvetrack/points.hpp"
#include "curvetrack/run.hpp"
#include "platform/cmdline.hpp"
#include "platform/fortran.hpp"
#include "support/profile.hpp"
#include "testutil/reset.hpp"
#include "testutil/testutil.hpp"

namespace mvx::ct::testing {

// Little-endian bytes of a real.
inline std::string real(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return s;
}
inline std::string int32(int32_t v) { return real(std::bit_cast<float>(v)); }
// One framed record of three reals.
inline std::string point_record(float x, float y, float z) {
    return std::string("\x0C", 1) + real(x) + real(y) + real(z) + std::string("\x0C", 1);
}
inline std::string separator() { return point_record(99999.0f, 99999.0f, 99999.0f); }
inline const std::string& header_record() {
    static const std::string h = std::string("\x08\0\0\0\0\0\0\0\0\x08", 10);
    return h;
}
// A framed file of the given records (with the header record first).
inline std::string framed(const std::string& records, bool header = true) {
    return "\x4B" + (header ? header_record() : std::string()) + records + "\x82";
}
// A section file: each section followed by its separator.
inline std::string section_file(const std::vector<std::vector<Point>>& sections) {
    std::string r;
    for (const auto& s : sections) {
        for (const Point& p : s) r += point_record(p.x, p.y, p.z);
        r += separator();
    }
    return framed(r);
}
// A border file: records without header or separators.
inline std::string border_file(const std::vector<Point>& pts) {
    std::string r;
    for (const Point& p : pts) r += point_record(p.x, p.y, p.z);
    return framed(r, false);
}

// The records of a framed file (each record of one block).
using Record = std::vector<float>;
inline std::vector<Record> records(const std::string& b) {
    std::vector<Record> out;
    size_t i = 1;
    while (i < b.size() && static_cast<uint8_t>(b[i]) != 0x82) {
        size_t n = static_cast<uint8_t>(b[i]);
        Record r(n / 4);
        std::memcpy(r.data(), b.data() + i + 1, n);
        out.push_back(r);
        i += n + 2;
    }
    return out;
}

class RunFixture : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("MVXTMPDIR", tmp.path());
        reset();
        set_program_profile(Program::curvetrack);
    }
    void TearDown() override { reset(); }
    // The support library and the tracker as at start (the program profile
    // goes back to its default).
    static void reset() {
        mvx::testing::reset_support();
        reset_curvetrack();
        plat::set_command_words({});
    }
    std::string path(const std::string& name) const { return tmp / name; }
    void put(const std::string& name, const std::string& content) const {
        mvx::testing::write_file(path(name), content);
    }
    std::string get(const std::string& name) const { return mvx::testing::read_file(path(name)); }
    bool has(const std::string& name) const { return mvx::testing::file_exists(path(name)); }

    mvx::testing::TempDir tmp;
    mvx::testing::ScopedEnv env;
};

}  // namespace mvx::ct::testing
