// Small IGES files for the reader's tests: records of the fixed 80-column
// form built field by field, a catalogue of the test's own, and a fixture
// that works in a fresh directory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iges/igconv.hpp"
#include "iges/igfile.hpp"
#include "iges/igglobal.hpp"
#include "iges/igjob.hpp"
#include "iges/igparam.hpp"
#include "iges/igpass.hpp"
#include "iges/igrun.hpp"
#include "iges/igsurf.hpp"
#include "iges/tests/igrecord.hpp"
#include "platform/fortran.hpp"
#include "support/chtexg.hpp"
#include "testutil/reset_workzone.hpp"
#include "testutil/testutil.hpp"

namespace igtest {

// One entity as a test states it. The builder works out the record numbers and counts that tie its
// D and P records together.
struct Entity {
    Entity(int t, std::string p, std::string s = "00000000", std::string l = "", int f = 0)
        : type(t), params(std::move(p)), status(std::move(s)), label(std::move(l)), form(f) {}
    int type;
    std::string params;  // the P data, delimiters included
    // At most 8 characters: records() pads it on the left by 8 minus its length, which must not go
    // below zero.
    std::string status;
    std::string label;
    int form;
    long level = 0;
    int matrix = 0;
    // Returns the entity itself, so that calls can be chained while it is added to a list.
    Entity& at_level(long l) {
        level = l;
        return *this;
    }
    Entity& with_matrix(int m) {
        matrix = m;
        return *this;
    }
};

// A whole file: S, G (72 columns a record), D (two records an entity),
// P (64 columns, the entry's number in 66-72), T.
struct IgesBuilder {
    std::vector<std::string> start{"Test file"};
    // These 132 characters fill two G records, a number that expected record positions rely on.
    // The string 2HMM is split between them after column 72. Unit flag 2 makes the file one in
    // millimetres.
    std::string global = "1H,,1H;,4HPROD,8Hpart.igs,6HSYSTEM,3H1.0,32,38,6,308,15,4HRECV,1.0,2,2HMM,1,0.001,"
                         "15H20260101.120000,0.001,100.0,6HAUTHOR,3HORG,9,0;";
    std::vector<Entity> entities;
    std::string eol = "\r\n";

    std::vector<std::string> records() const {
        std::vector<std::string> out;
        int n = 0;
        for (const auto& s : start) out.push_back(rec(s, 'S', ++n));
        int ng = 0;
        // The test for i == 0 gives one G record even when the text is empty.
        for (size_t i = 0; i < global.size() || i == 0; i += 72) out.push_back(rec(global.substr(i, 72), 'G', ++ng));
        std::vector<std::string> d, p;
        for (size_t k = 0; k < entities.size(); ++k) {
            const Entity& e = entities[k];
            // Each entity takes two D records, so entities 0, 1 and 2 have the entry numbers 1, 3
            // and 5.
            const int dn = static_cast<int>(2 * k + 1);
            // Must be taken before this entity's P records are added, since it is the number of
            // the first of them.
            const int pstart = static_cast<int>(p.size()) + 1;
            int lines = 0;
            // Cuts every 64 characters without regard to delimiters, so a number or string may run
            // on into the next record. Empty parameters still give one blank record.
            for (size_t i = 0; i < e.params.size() || i == 0; i += 64, ++lines) {
                std::string c = e.params.substr(i, 64);
                c.resize(64, ' ');
                // A blank in column 65 and seven columns of the entry number make up the 72
                // columns before the section letter.
                p.push_back(c + " " + field8(dn).substr(1));
            }
            std::string status = e.status;
            status = std::string(8 - status.size(), ' ') + status;
            // Nine fields of 8 columns. The second points to the entity's first P record, the
            // fourth field of the next D record gives how many there are.
            d.push_back(field8(e.type) + field8(pstart) + field8(0) + field8(0) + field8(e.level) + field8(0) +
                        field8(e.matrix) + field8(0) + status);
            std::string label = e.label;
            label.resize(8, ' ');
            d.push_back(field8(e.type) + field8(0) + field8(0) + field8(lines) + field8(e.form) + std::string(16, ' ') +
                        label + field8(0));
        }
        // D and P records are gathered apart because all D records come before the first P record
        // in the file.
        for (size_t i = 0; i < d.size(); ++i) out.push_back(rec(d[i], 'D', static_cast<int>(i) + 1));
        for (size_t i = 0; i < p.size(); ++i) out.push_back(rec(p[i], 'P', static_cast<int>(i) + 1));
        char t[80];
        std::snprintf(t, sizeof t, "S%7dG%7dD%7dP%7d", n, ng, static_cast<int>(d.size()), static_cast<int>(p.size()));
        out.push_back(rec(t, 'T', 1));
        return out;
    }
    std::string build() const { return join(records(), eol); }
    // Kept apart from records(), so that a test can add, drop or change records before they become
    // one text. The line end follows the last record too.
    static std::string join(const std::vector<std::string>& recs, const std::string& eol) {
        std::string s;
        for (const auto& r : recs) s += r + eol;
        return s;
    }
};

inline std::string test_data(const std::string& name) {
    return mvx::testing::read_file(std::string(MVX_IGES_TEST_DATA) + "/" + name);
}

class IgesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string cat;
        // Text 116 stands for an empty Global string, so it gets a wording that tests can
        // recognise.
        for (int i = 1; i <= 200; ++i) cat += (i == 116 ? std::string("<none>") : "Text " + std::to_string(i)) + "\r\n";
        mvx::testing::write_file(dir / "textg.en", cat);
        env.set("TXTPATH", dir.path()).set("MVXLANG", "en").set("MVXTMPDIR", dir.path());
        reset_all();
    }
    // The reader's state is global to the process. Clearing it here as well as in SetUp keeps one
    // test's open file and settings from the next.
    void TearDown() override { reset_all(); }

    // The work zone, the support library and the translator's own records.
    static void reset_all() {
        mvx::testing::reset_workzone();
        mvx::reset_igjob();
        mvx::reset_igfile();
        mvx::reset_igglobal();
        mvx::reset_igrun();
        mvx::reset_igpass();
        mvx::reset_igout();
        mvx::reset_igconv();
        mvx::igconvert() = nullptr;
    }

    // Writes the file and opens it; the sections are located and, with
    // `global`, the Global section read.
    bool open(const std::string& content, bool global = true, bool forced = false, const std::string& name = "in.igs") {
        mvx::testing::write_file(dir / name, content);
        bool opened = false, ok = false;
        mvx::ig_open_iges_file(3, mvx::ctext(name), opened, forced);
        if (!opened) return false;
        // Needs the file just opened, and gives the section starts that reading the Global section
        // depends on. The file stays connected afterwards for the test's own reads.
        mvx::ig_locate_sections(forced, ok);
        if (!ok) return false;
        if (global) mvx::ig_read_global_section();
        return true;
    }
    // Positions the tokenizer at the P data of entry n.
    void at_entity(int32_t n) {
        mvx::IgDirEntry de{};
        mvx::ig_read_de(n, de);
        // The second value of the entry is its first P record, and a negative one is used without
        // its sign. Widening to 64 bits first lets even the lowest int32_t be negated.
        mvx::readst(mvx::kSectP, de[1] < 0 ? -int64_t{de[1]} : de[1]);
    }

    // Declared before env, so it is destroyed after it: the directory is still there while the
    // variables that name it are being undone.
    mvx::testing::TempDir dir{true};
    mvx::testing::ScopedEnv env;
};

// The closing lines of a fatal error, to be added to the message a test expects.
inline const char* kStop = "Program terminated.\nStop - Program terminated.\n";

}  // namespace igtest
