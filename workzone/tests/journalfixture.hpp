// Set-up of the journal tests: a work zone with the journal, the record
// files and the locks at their process-start state, and readers of the
// journal's file as bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/fbunit.hpp"
#include "support/lock.hpp"
#include "workzone/crenom.hpp"
#include "workzone/journal.hpp"
#include "workzone/tests/wzfixture.hpp"

namespace mvx::testing {

class JournalTest : public WorkZoneFixture {
public:
    void SetUp() override {
        WorkZoneFixture::SetUp();
        reset_all();
    }
    void TearDown() override {
        reset_all();
        WorkZoneFixture::TearDown();
    }
    // The work zone with the record files and locks that the journal
    // holds, also between the cases of one test.
    static void reset_all() {
        reset_workzone_layer();
        reset_fbfile();
        reset_lock();
    }

    std::string journal_path(int32_t n) const { return zone + "/" + toolfilebase(n, ".inf"); }
    std::string lock_path(int32_t n) const { return zone + "/outil" + std::to_string(n) + ".lck"; }

    // Writes a text under `key` at `position`; the position that comes
    // back.
    static int32_t put(int32_t n, int32_t position, int32_t key, const std::string& text) {
        journal_write_key_f(n, position, key, text.data(), static_cast<int32_t>(text.size()));
        return position;
    }
    // Reads the text of the next record of `key` after `position`.
    static std::string get(int32_t n, int32_t& position, int32_t key) {
        char buffer[256];
        int32_t len = journal_read_key(n, position, key, buffer, static_cast<int32_t>(sizeof buffer));
        return std::string(buffer, static_cast<size_t>(len));
    }
    // Every text of `key` in file order.
    static std::vector<std::string> all(int32_t n, int32_t key) {
        std::vector<std::string> texts;
        int32_t position = 0;
        for (;;) {
            std::string t = get(n, position, key);
            if (position <= 0) break;
            texts.push_back(t);
        }
        return texts;
    }

    // The record bodies of a journal file, in file order.
    static std::vector<std::string> bodies(const std::string& path) {
        std::string f = read_file(path);
        std::vector<std::string> out;
        size_t p = kFbHeaderSize;
        while (p + 4 <= f.size()) {
            size_t body = static_cast<uint8_t>(f[p]) | (static_cast<size_t>(static_cast<uint8_t>(f[p + 1])) << 8);
            if (body == 0 || p + 4 + body > f.size()) break;
            out.push_back(f.substr(p + 4, body));
            p += 4 + body;
        }
        return out;
    }
    // The status byte of each record.
    static std::string status_bytes(const std::string& path) {
        std::string s;
        for (const auto& b : bodies(path)) s.push_back(b.size() > 16 ? b[16] : '?');
        return s;
    }
};

}  // namespace mvx::testing
