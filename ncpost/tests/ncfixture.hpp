// Shared set-up of the post-processor tests: a temporary directory that is
// $TMP and holds the textg catalogue, fresh records, and a machine
// definition made of 33 plain fixed lines that a test changes line by line.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ncpost/limach.hpp"
#include "ncpost/ppstate.hpp"
#include "platform/fortran.hpp"
#include "support/chtexg.hpp"
#include "support/environ.hpp"
#include "support/openc2.hpp"
#include "workzone/journal.hpp"
#include "testutil/reset_report.hpp"
#include "testutil/testutil.hpp"

namespace mvx::ncpost::testing {

inline std::string catalogue_line(int k) {
    switch (k) {
    case 82: return "Error in machine definition line";
    case 83: return "Run stopped.";
    case 84: return "Cannot open file";
    case 86: return "Cannot replace file";
    case 107: return "First point line ignored:";
    case 108: return "the tool axis is tilted.";
    default: return "text " + std::to_string(k);
    }
}

// The fixed lines of a plain ISO definition.
inline std::vector<std::string> plain_definition() {
    return {" 1%",        " 1M30",  "1 ()", " 1T",  "1",     "1",   "0",   "1 10 N 0", "0 10", " 1M6",  " 0",
            "0 G0 9999 0", "0 G1",  "0",    "0 0",  " 0",    "0",   "0",   "0",        "0 1",  " 0",    "0",
            "0 0",        " 0",     "0",    "0",    "0",     "1 1", "0",   "0",        "0",    "0",     "0"};
}

using mvx::testing::crlf_lines;

class NcFixture : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("MVXTMPDIR", dir.path()).set("TXTPATH", dir.path()).set("MVXLANG", "fr");
        mvx::testing::reset_report();
        reset_ncpost_state();
        std::string cat;
        for (int k = 1; k <= 170; ++k) cat += catalogue_line(k) + "\r\n";
        mvx::testing::write_file(dir / "textg.fr", cat);
        load_pptexte();
    }
    void TearDown() override {
        mvx::testing::reset_report();
        reset_ncpost_state();
    }

    // Writes machine.dat: the plain lines with CHANGED ones (by number)
    // and the EXTRA lines after them.
    void definition(const std::map<int, std::string>& changed, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> lines = plain_definition();
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i) {
            auto it = changed.find(static_cast<int>(i + 1));
            text += (it == changed.end() ? lines[i] : it->second) + "\r\n";
        }
        for (const std::string& l : extra) text += l + "\r\n";
        mvx::testing::write_file(dir / "machine.dat", text);
    }

    mvx::testing::TempDir dir{true};
    mvx::testing::ScopedEnv env;
};

// The tool path's journal as the records written to it (nothing reaches
// a file): the tests see each value written, in order.
class RecordedJournal : public mvx::JournalImage {
public:
    bool loaded() const override { return false; }
    bool editing() const override { return true; }
    int32_t read_key(int32_t, int32_t&, int32_t, char*, int32_t) override { return 0; }
    void write_key(int32_t, int32_t& position, int32_t key, const char* value, int32_t length) override {
        records.emplace_back(key, std::string(value, static_cast<size_t>(length)));
        position = static_cast<int32_t>(records.size());
    }
    void delete_key(int32_t, int32_t&, int32_t) override {}
    void find_key(int32_t, int32_t&, int32_t) override {}
    void entry_size(int32_t, int32_t&, int32_t&) override {}
    std::vector<std::pair<int32_t, std::string>> records;
};

}  // namespace mvx::ncpost::testing
