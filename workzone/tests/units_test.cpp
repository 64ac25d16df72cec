// The installation unit, the zone's scale and gap, and the safety height.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "support/fixedtext.hpp"
#include "workzone/journal.hpp"
#include "workzone/liunite.hpp"
#include "workzone/zoneinfo.hpp"
#include "workzone/zsecu.hpp"
#include "wzfixture.hpp"

namespace {

using mvx::fchar;
using mvx::plat::FileOp;
using mvx::testing::read_file;
using mvx::testing::run_in_child;
using mvx::testing::write_file;

// The unit number handed to read_safety_height. The expected error texts for the older file spell
// it out as "unit 12", so a new value here means changing those strings too.
constexpr int32_t kUnit = 12;

class Units : public mvx::testing::WorkZoneFixture {
protected:
    // zoneinfo_write_echelle takes its position by reference, so a local is needed. It starts at
    // 0, which names no existing record, and the record number it comes back with is dropped.
    static void zone_scale_item(float scale) {
        int32_t position = 0;
        mvx::zoneinfo_write_echelle(position, scale);
    }
    // The number of live records of a zone key.
    static int zone_records(int32_t key) {
        // Each find goes on from the record that the previous one left in position, so the loop
        // moves forward through the file. A position of 0 or below means no further record and
        // ends the count.
        int n = 0;
        for (int32_t position = 0;;) {
            mvx::zoneinfo_find_key(position, key);
            if (position <= 0) return n;
            ++n;
        }
    }
    // Counts like zone_records, but in the journal of one tool path, with the tool path as first
    // argument.
    static int journal_records(int32_t tp, int32_t key) {
        int n = 0;
        for (int32_t position = 0;;) {
            mvx::journal_find_key(tp, position, key);
            if (position <= 0) return n;
            ++n;
        }
    }
    // The record comes back as a blank-padded text of 40 characters, so expected strings must
    // carry the padding: 21 characters of content are followed by 19 blanks.
    static std::string journal_text(int32_t tp, int32_t key) {
        fchar<40> text;
        int32_t position = 0;
        mvx::journal_read_key_f(tp, position, key, text);
        return std::string(text.view());
    }
    mvx::testing::ScopedFileFaults faults;
};

// The value is compared whole and with its case: "INCH" and "inches" both fall back to code 1, as
// does a variable that is not set.
TEST_F(Units, OnlyInchInLowerCaseGivesInches) {
    struct Case {
        const char* value;
        int32_t code;
    };
    for (Case c : {Case{"inch", 2}, Case{"INCH", 1}, Case{"inches", 1}, Case{"mm", 1}, Case{nullptr, 1}}) {
        if (c.value)
            env.set("MVXUNITS", c.value);
        else
            env.unset("MVXUNITS");
        // The units are kept once they have been read, so without this reset the later cases would
        // still see the code of the first one.
        mvx::reset_liunite();
        int32_t code = 0;
        mvx::unit_code(code);
        EXPECT_EQ(code, c.code) << (c.value ? c.value : "unset");
    }
    // Inches per millimetre, 1/25.4 as a float. The comparison is exact because the factor is a
    // constant and not a computed value.
    EXPECT_EQ(mvx::unit_factor(2), 0.03937008f);
    EXPECT_EQ(mvx::unit_factor(1), 1.0f);
    EXPECT_EQ(mvx::unit_factor(0), 1.0f);
    EXPECT_EQ(mvx::normalize_unit_code(2), 2);
    // An unknown code such as 7 becomes 1 and does not stay as it is.
    EXPECT_EQ(mvx::normalize_unit_code(7), 1);
}

TEST_F(Units, TheScaleIsTheZonesWhenAboveZeroAndIsReadOnce) {
    env.set("MVXUNITS", "inch");
    float scale = 0.0f, factor = 0.0f;
    mvx::zone_scale(scale);
    EXPECT_EQ(scale, 1.0f);  // no zone.inf

    // Runs a usable scale and two that must be ignored. With 2.5 the output factor is 0.03937008 /
    // 2.5; with 0 and -1 the scale counts as 1, so the factor stays 0.03937008.
    for (float stored : {2.5f, 0.0f, -1.0f}) {
        // Every round starts without a zone.inf, so the scale read back can come from no other
        // item than the one this round writes.
        mvx::reset_zoneinfo();
        mvx::plat::remove_file(zone + "/zone.inf");
        zone_scale_item(stored);
        // Must come before zone_scale, or the scale kept from the previous reading would be
        // returned in place of the stored one.
        mvx::reset_liunite();
        mvx::zone_scale(scale);
        mvx::output_factor(factor);
        const float expected = stored > 0.0f ? stored : 1.0f;
        EXPECT_EQ(scale, expected) << stored;
        EXPECT_EQ(factor, 0.03937008f / expected) << stored;
    }

    // Later changes are not seen by the same process.
    env.set("MVXUNITS", "mm");
    mvx::plat::remove_file(zone + "/zone.inf");
    mvx::reset_zoneinfo();
    zone_scale_item(4.0f);
    int32_t code = 0;
    // There is no reset_liunite before this call, so it answers from the last round of the loop:
    // inches, and 1.0 for the stored -1. Neither "mm" nor the new scale 4.0 shows.
    mvx::read_units(code, scale);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(scale, 1.0f);
}

TEST_F(Units, TheGapIsOneRecordInItsLayout) {
    // Starts at a value that is not the default, so the 0.0 below proves that the reader sets the
    // gap when there is no record.
    float gap = -1.0f;
    mvx::read_zone_gap(gap);
    EXPECT_EQ(gap, 0.0f);
    float scale = 0.0f;
    mvx::zone_scale(scale);
    EXPECT_TRUE(mvx::testing::list_names(zone).empty());  // reading makes no zone.inf

    mvx::write_zone_gap(2.5f);
    mvx::read_zone_gap(gap);
    EXPECT_EQ(gap, 2.5f);
    fchar<60> text;
    int32_t position = 0;
    mvx::zoneinfo_read_key_f(position, 31, text);
    // The number fills 10 columns with three decimals, then come 17 blanks, the word "gap" and 30
    // blanks: 10 + 17 + 3 + 30 = 60 characters.
    EXPECT_EQ(std::string(text.view()), "     2.500" + std::string(17, ' ') + "gap" + std::string(30, ' '));

    mvx::write_zone_gap(-12.25f);
    mvx::read_zone_gap(gap);
    EXPECT_EQ(gap, -12.25f);
    // Two writes have left one record, so the second one rewrote the first instead of adding to
    // the file.
    EXPECT_EQ(zone_records(31), 1);
}

TEST_F(Units, AGapOrAHeightThatDoesNotReadStopsTheProgram) {
    // The reader ends the process on a bad number, so it runs in a child whose exit code and
    // output can be looked at afterwards.
    auto gap = run_in_child([] {
        int32_t position = 0;
        // The word stands in the columns where the number belongs, so the record is found but its
        // number does not convert.
        mvx::zoneinfo_write_key_f(position, 31, "   gap", 6);
        float g = 0.0f;
        mvx::read_zone_gap(g);
    });
    EXPECT_EQ(gap.exit_code, 1);
    // rfind with position 0 matches at the start of the text and nowhere else. The reason that
    // follows the prefix is left open.
    EXPECT_EQ(gap.err.rfind("Input/output error on internal file, zone.inf key 31: ", 0), 0u) << gap.err;
    EXPECT_EQ(gap.out, "Stop - Program terminated.\n");

    auto height = run_in_child([] {
        int32_t position = 0;
        mvx::journal_write_key_f(3, position, 41, "   outil.zma", 12);
        float z = 0.0f;
        int32_t found = 0;
        mvx::read_safety_height(kUnit, 3, z, found);
    });
    EXPECT_EQ(height.exit_code, 1);
    EXPECT_EQ(height.err.rfind("Input/output error on internal file, outil3.inf key 41: ", 0), 0u) << height.err;

    const std::string zma = zone + "/outil4.zma";
    // Letters in place of the number and a line of blanks both stop the program.
    for (const char* content : {" high\r\n", "   \r\n"}) {
        write_file(zma, content);
        auto legacy = run_in_child([] {
            float z = 0.0f;
            int32_t found = 0;
            mvx::read_safety_height(kUnit, 4, z, found);
        });
        EXPECT_EQ(legacy.exit_code, 1) << content;
        EXPECT_EQ(legacy.err.rfind("Input/output error on unit 12, file " + zma + ": ", 0), 0u) << legacy.err;
        EXPECT_NE(legacy.out.find("Stop - Program terminated.\n"), std::string::npos);
    }
    // The file still holds the blank line of the last round. Reading passes over it and meets the
    // end of the file, which gives the exact reason expected here.
    auto legacy = run_in_child([] {
        float z = 0.0f;
        int32_t found = 0;
        mvx::read_safety_height(kUnit, 4, z, found);
    });
    EXPECT_EQ(legacy.err, "Input/output error on unit 12, file " + zma + ": end of file\n");
}

TEST_F(Units, TheOlderFileIsReadOnceWithAWarningAndMovesIntoTheJournal) {
    EXPECT_EQ(journal_records(3, 41), 0);
    float z = -1.0f;
    // Odd starting values show what a miss does: found is set to 0, while z keeps what the caller
    // had in it.
    int32_t found = 5;
    mvx::read_safety_height(kUnit, 3, z, found);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(z, -1.0f);

    const std::string zma = zone + "/outil3.zma";
    write_file(zma, "  55.5\r\n");
    // The child gives a process of its own, whose output can be compared whole. Exit code 3 stands
    // for a wrong height or a wrong found.
    auto first = run_in_child([] {
        float z = 0.0f;
        int32_t found = 0;
        mvx::read_safety_height(kUnit, 20003, z, found);  // sub path 2 of tool path 3
        if (z != 55.5f || found != 1) std::exit(3);
    });
    EXPECT_EQ(first.exit_code, 0);
    EXPECT_EQ(first.out, " \n !!! attention vous utilisez outil.zma !!!" + zma + "\n \n");
    // Reading also rewrites the older file in the standard form, so "  55.5" becomes " 55.50000".
    EXPECT_EQ(read_file(zma), " 55.50000\r\n");
    EXPECT_EQ(journal_text(3, 41), " 55.50000   outil.zma" + std::string(19, ' '));

    // A second process prints nothing: the height now comes from the journal, and the warning
    // belongs to the use of the older file.
    auto again = run_in_child([] {
        float z = 0.0f;
        int32_t found = 0;
        mvx::read_safety_height(kUnit, 3, z, found);
        if (z != 55.5f || found != 1) std::exit(3);
    });
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_EQ(again.out, "");

    // Tool path 900 has files of its own.
    write_file(zone + "/outil900.zma", "7\r\n");
    auto own = run_in_child([] {
        float z = 0.0f;
        int32_t found = 0;
        mvx::read_safety_height(kUnit, 900, z, found);
        if (z != 7.0f || found != 1) std::exit(3);
    });
    EXPECT_EQ(own.exit_code, 0);
    EXPECT_NE(own.out.find("outil900.zma"), std::string::npos);
    EXPECT_EQ(journal_records(900, 41), 1);
    // The journal of tool path 3 is unchanged by the reading for 900.
    EXPECT_EQ(journal_records(3, 41), 1);
}

TEST_F(Units, AStoredHeightIsOneRecordAndAnsweredAtOnce) {
    int32_t found = 0;
    mvx::store_safety_height(6, 12.5f, found);
    EXPECT_EQ(found, 1);
    mvx::store_safety_height(6, 20.0f, found);
    EXPECT_EQ(found, 1);
    // The second store rewrote the record, and the older file below follows with the newer height.
    EXPECT_EQ(journal_records(6, 41), 1);
    EXPECT_EQ(read_file(zone + "/outil6.zma"), " 20.00000\r\n");
    float z = 0.0f;
    mvx::read_safety_height(kUnit, 6, z, found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(z, 20.0f);

    // The older file is written under a fresh name: a failed write leaves
    // the one that was there, and the journal still takes the height.
    faults.fail(FileOp::Write, 1, ENOSPC);
    mvx::store_safety_height(6, 30.0f, found);
    mvx::plat::clear_file_faults();
    EXPECT_EQ(found, 1);
    EXPECT_EQ(read_file(zone + "/outil6.zma"), " 20.00000\r\n");
    EXPECT_EQ(journal_text(6, 41).substr(0, 21), " 30.00000   outil.zma");
}

TEST_F(Units, AHeightReadFromTheOlderFileIsFoundEvenWhenTheJournalCannotTakeIt) {
    const std::string junk(200, 'j');  // no record file's signature
    // This is the name of tool path 8's journal, so the store below and the child's reading both
    // meet a file that they cannot use.
    write_file(zone + "/outil8.inf", junk);
    write_file(zone + "/outil8.zma", " 41.0\r\n");
    int32_t found = 0;
    mvx::store_safety_height(8, 41.0f, found);
    EXPECT_EQ(found, 0);  // the journal write gave no record

    // The child's exit code tells the failures apart: 3 for a wrong height, 4 for a height that
    // was read but not reported as found.
    auto r = run_in_child([] {
        float z = 0.0f;
        int32_t found = 0;
        mvx::read_safety_height(kUnit, 8, z, found);
        if (z != 41.0f) std::exit(3);
        if (found != 1) std::exit(4);
    });
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // A journal that cannot be recognised is left as it was, not overwritten with a new one.
    EXPECT_EQ(read_file(zone + "/outil8.inf"), junk);
}

}  // namespace
