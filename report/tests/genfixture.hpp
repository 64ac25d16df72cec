// Shared set-up of the report generator's tests: a fresh work zone (the
// current directory, with its workzone.dat), the environment of the system
// cleared, a manual clock that drives the wall seconds (a run waits for the
// next second), and the run state reset.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/decimal.hpp"

#include "platform/os.hpp"
#include "report/generror.hpp"
#include "report/geninfo.hpp"
#include "report/genstate.hpp"
#include "report/genvars.hpp"
#include "support/mvxerr.hpp"
#include "support/tests/envfixture.hpp"
#include "testutil/reset_report.hpp"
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

// Elements and values made in tests.
inline tpvars::ValueElement I(int32_t n) {
    tpvars::ValueElement e;
    e.i[0] = n;
    return e;
}
inline tpvars::ValueElement R(float x) {
    tpvars::ValueElement e;
    e.r[0] = x;
    return e;
}
inline tpvars::ValueElement T(const std::string& text) {
    tpvars::ValueElement e;
    e.text = text;
    return e;
}
// A list of the elements, its count theirs.
inline tpvars::VariableValue list_of(int32_t type, std::vector<tpvars::ValueElement> elements) {
    tpvars::VariableValue v;
    v.type = type;
    v.elements = std::move(elements);
    v.count = static_cast<int32_t>(v.elements.size());
    return v;
}

// Whether the console shows an error of the code with the message.
inline ::testing::AssertionResult reports_error(const std::string& console, int code, int message) {
    if (console.find(sformat("Error %d : ", code)) != std::string::npos &&
        console.find(std::string("\n\t") + geninfo_message(message) + "\n") != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no error " << code << " with message " << message << " in: " << console;
}

// Line feeds as the output writes them.
inline std::string crlf(const std::string& text) {
    std::string s;
    for (char c : text) {
        if (c == '\n') s.push_back('\r');
        s.push_back(c);
    }
    return s;
}

// A value as "type:elements,".
inline std::string show_value(const tpvars::VariableValue& v) {
    using namespace tpvars;
    std::string s = std::string(value_type_name(v.type)) + ":";
    for (const auto& e : v.elements) {
        if (v.type == kTypeInt)
            s += std::to_string(e.i[0]) + ",";
        else if (v.type == kTypeReal || v.type == kTypeDist)
            s += plat::format_fixed(e.r[0], 2) + ",";
        else
            s += "'" + e.text + "',";
    }
    return s;
}

// Runs the template in a held zone, in a child, after `setup` stored its
// variables: the console (an error's report), the result between
// brackets, then the variables named (blank-separated) as they are after
// the run.
inline std::string run_in_held_zone(const std::string& text, const std::string& names,
                                    const std::function<void()>& setup) {
    auto child = run_silently([&] {
        const std::string zone = geninfo_open_zone(".");
        std::vector<char> buffer(20000);
        geninfo_text_to_buffer("", zone.c_str(), buffer.data(), static_cast<int32_t>(buffer.size()));
        setup();
        geninfo_text_to_buffer(text.c_str(), zone.c_str(), buffer.data(), static_cast<int32_t>(buffer.size()));
        std::string s = "[" + std::string(buffer.data()) + "]";
        size_t p = 0;
        while (p < names.size()) {
            const size_t end = std::min(names.find(' ', p), names.size());
            tpvars::VariableValue v;
            GetUserVariable(names.substr(p, end - p), 1, v);
            s += " " + names.substr(p, end - p) + "=" + show_value(v);
            p = end + 1;
        }
        plat::console_out(s);
    });
    return child.out;
}

inline std::string temp_name_of(int64_t second) { return "gen" + std::to_string(second & 0xFFFF) + ".tmp"; }

class GenFixture : public mvx::testing::EnvFixture {
public:
    void SetUp() override {
        EnvFixture::SetUp();
        for (const char* name : {"MVX_GENINFO_DOS", "MVXUSERAD"}) env.unset(name);
        mvx::testing::reset_report_layer();
        clock.now_ms = kStartMs;
        clock.drives_wall = true;
        plat::set_manual_clock(&clock);
        write_file("workzone.dat", "2:1\r\n");
    }
    void TearDown() override {
        plat::set_manual_clock(nullptr);
        mvx::testing::reset_report_layer();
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
