/*
 * Tests the part database through its own services, on files in the fixture's work zone. A test
 * builds a database with the fixture or writes raw files, calls the services, then checks the
 * returned status, the header record and the stored values. The access mode (1 read-only, 3
 * update) and the open units are shared by all services, so the files are closed before the mode
 * changes and the next service reopens them under the new one. Records 1 to 9 are reserved, which
 * is why the first entity is number 10.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/fbfile.hpp"
#include "support/fixedtext.hpp"
#include "workzone/basesurf.hpp"
#include "workzone/zoneinfo.hpp"
#include "basefixture.hpp"

namespace {

using Entity = mvx::testing::BaseFixture::Entity;
using mvx::testing::list_names;
using mvx::testing::Point;
using mvx::testing::read_file;
using mvx::testing::Rec12;
using mvx::testing::run_in_child;

// 32-bit little-endian words of a byte string.
uint32_t word_at(const std::string& b, size_t at) {
    uint32_t v = 0;
    // The cast to uint8_t comes first because a plain char of 0x80 or more may be negative, and
    // its sign bits would then spill into the higher bytes.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
    return v;
}

// Adds to the fixture the means to write files that the services would not produce themselves,
// such as a header that disagrees with the records behind it.
class BaseDatabase : public mvx::testing::BaseFixture {
protected:
    // Writes a direct file of `types` with the records given, on a unit of
    // its own, outside the database's services (damaged or foreign files).
    void raw_file(const std::string& file, const char* types, const std::vector<std::vector<float>>& records) {
        int32_t unit = 0, iret = 0;
        mvx::fbopend(unit, mvx::ctext(base_path(file)), 2, mvx::ctext(std::string_view(types)), iret);
        ASSERT_EQ(iret, 0);
        for (size_t r = 0; r < records.size(); ++r) {
            // Direct records count from 1, so the vector's element r is record r + 1. The record
            // is selected first and its values follow.
            mvx::fbwrited(unit, static_cast<int32_t>(r + 1), iret);
            mvx::fbputrv(static_cast<int32_t>(records[r].size()), records[r].data());
        }
        mvx::fbclose(unit, iret);
        ASSERT_EQ(iret, 0);
    }
    static std::vector<float> header_with(int field, float v) {
        std::vector<float> h(12, 0.0f);
        // Nine is the last record of a database without entities. Fields count from 1:
        // header_with(8, 2) keeps this 9 and sets the eighth value to 2, while field 1 replaces
        // the 9.
        h[0] = 9;
        h[static_cast<size_t>(field - 1)] = v;
        return h;
    }
    static std::vector<std::vector<float>> database(const std::vector<float>& header) {
        // The header and eight zero records, the same nine that a new database starts with; a
        // tenth record added by a test is the first entity.
        std::vector<std::vector<float>> recs(9, std::vector<float>(12, 0.0f));
        recs[0] = header;
        return recs;
    }
};

TEST_F(BaseDatabase, UpdateModeCreatesTheDatabaseAndAddsEntities) {
    mvx::set_base_mode(3);
    // Starts at a value that is not a status the test expects, so a call that leaves it untouched
    // shows up.
    int32_t iret = 99;
    mvx::open_basepart(iret);
    ASSERT_EQ(iret, 0);
    EXPECT_EQ(mvx::base_file_records(0), 9);
    Rec12 h = record(1);
    EXPECT_EQ(h[0], 9.0f);
    for (int n = 2; n <= 9; ++n) EXPECT_EQ(record(n), Rec12{}) << n;
    Rec12 buf{};
    mvx::read_record(10, buf.data(), iret);
    EXPECT_EQ(iret, 1);  // beyond the last record

    int32_t n = 0;
    mvx::add_entity(1, n, iret);
    EXPECT_EQ(iret, 0);
    EXPECT_EQ(n, 10);
    h = record(1);
    // The header's first three fields are the last record number and the counts of type 1 and type
    // 2 entities. After types 1, 2, 1 they read 12, 2, 1.
    EXPECT_EQ((std::vector<float>{h[0], h[1], h[2]}), (std::vector<float>{10, 1, 0}));
    EXPECT_EQ(record(10)[0], 1.0f);
    mvx::add_entity(2, n, iret);
    EXPECT_EQ(n, 11);
    mvx::add_entity(1, n, iret);
    EXPECT_EQ(n, 12);
    h = record(1);
    EXPECT_EQ((std::vector<float>{h[0], h[1], h[2]}), (std::vector<float>{12, 2, 1}));

    // Reopened, the entities are counted again from the file.
    mvx::close_bases();
    // No open call is needed here: the service opens the closed file itself, and the mode is still
    // update. The new type 2 entity takes record 13 and raises the third field from 1 to 2.
    mvx::add_entity(2, n, iret);
    EXPECT_EQ(n, 13);
    h = record(1);
    EXPECT_EQ((std::vector<float>{h[0], h[1], h[2]}), (std::vector<float>{13, 2, 2}));
}

TEST_F(BaseDatabase, UnknownEntityTypeIsRefusedOnTheConsole) {
    // Run in a child process so that its console output can be compared. The exit code tells which
    // check failed: 3 for the status, 4 for a header that changed although the entity was refused.
    auto r = run_in_child([this] {
        mvx::set_base_mode(3);
        int32_t n = 0, iret = 0;
        mvx::add_entity(7, n, iret);
        if (iret != 1) std::exit(3);
        Rec12 h = record(1);
        if (h[0] != 9.0f) std::exit(4);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "Unknown entity type\n");
}

TEST_F(BaseDatabase, NewDatabaseBytesFollowTheDirectLayout) {
    mvx::set_base_mode(3);
    int32_t iret = 0;
    mvx::open_basepart(iret);
    ASSERT_EQ(iret, 0);
    mvx::close_basepart();
    const std::string b = read_file(base_path("basepart.bas"));
    const size_t data = 160 + 6;  // header, then "012R " and its NUL
    // 166 bytes up to the data, a user block of 128 and nine records of twelve 4-byte reals: 166 +
    // 128 + 432 = 726, which is also the end offset stored at byte 8.
    ASSERT_EQ(b.size(), data + 128 + 9 * 48);
    EXPECT_EQ(b.substr(0, 4), "MLVX");
    EXPECT_EQ(word_at(b, 4), 0xFFFFFFFFu);
    EXPECT_EQ(word_at(b, 8), data + 128 + 9 * 48);  // end of the records
    EXPECT_EQ(word_at(b, 12), data);
    EXPECT_EQ(word_at(b, 16), 9u);
    EXPECT_EQ(word_at(b, 20), 0u);
    EXPECT_EQ(b.substr(24, 128), std::string(128, '\0'));
    EXPECT_EQ(mvx::testing::hex(b.substr(152, 5)), "01 01 00 01 00");
    EXPECT_EQ(b.substr(160, 6), std::string("012R \0", 6));
    EXPECT_EQ(b.substr(data, 128), std::string(128, '\0'));  // the user block
    // Record 1: 9 then eleven zeros, each a little-endian real.
    const size_t rec1 = data + 128;
    // 9.0 is 0x41100000 as a 32-bit real, stored lowest byte first.
    EXPECT_EQ(mvx::testing::hex(b.substr(rec1, 4)), "00 00 10 41");
    EXPECT_EQ(b.substr(rec1 + 4, 44 + 8 * 48), std::string(44 + 8 * 48, '\0'));
}

TEST_F(BaseDatabase, PackedNumbers) {
    struct Case {
        int32_t n;
        float a, b;
    };
    // Below 5000000 the number stays whole in the first real. From there on the first real is
    // minus the thousands and the second the rest: 5000001 gives -5000 and 1. A 32-bit real holds
    // every integer exactly only up to 16777216, so larger numbers need the pair.
    const Case cases[] = {
        {0, 0, 0},
        {123, 123, 0},
        {4999999, 4999999, 0},
        {5000000, -5000, 0},
        {5000001, -5000, 1},
        {2147483647, -2147483, 647},
    };
    for (const Case& c : cases) {
        float a = 1, b = 1;
        mvx::pack_number(c.n, a, b);
        EXPECT_EQ(a, c.a) << c.n;
        EXPECT_EQ(b, c.b) << c.n;
        int32_t back = -1;
        mvx::unpack_number(a, b, back);
        EXPECT_EQ(back, c.n);
    }
    int32_t n = -1;
    // A negative first real means thousands, a positive one the number itself, so both this call
    // and the next exceed the range, by different routes.
    mvx::unpack_number(-3e6f, 0.0f, n);  // 3e9 does not make a 32-bit integer
    EXPECT_EQ(n, 0);
    mvx::unpack_number(1e20f, 0.0f, n);
    EXPECT_EQ(n, 0);
}

TEST_F(BaseDatabase, FieldsAndPackedFieldsOfEntities) {
    build({{}});
    mvx::set_base_mode(3);
    int32_t iret = 0;
    // The pair is -5000 thousands and 1, hence 5000001 when read as one integer. The general field
    // read and get_usis_start must agree on it.
    mvx::put_packed_pair(10, -5000, 1, iret);
    ASSERT_EQ(iret, 0);
    int32_t i = 0;
    float v = 7;
    mvx::get_entity_field(10, 10, i, v, iret);
    EXPECT_EQ(iret, 0);
    EXPECT_EQ(i, 5000001);
    EXPECT_EQ(v, 0.0f);
    mvx::get_usis_start(10, i, iret);
    EXPECT_EQ(i, 5000001);

    // Integers are read as the nearest one, halves away from zero.
    struct Case {
        float stored;
        int32_t expect;
        int32_t iret;
    };
    // The last case rounds to a number too large for 32 bits: the integer comes back as 0 with
    // status -32.
    const Case cases[] = {{2.5f, 3, 0}, {-2.5f, -3, 0}, {2.49f, 2, 0}, {-0.4f, 0, 0}, {1e12f, 0, -32}};
    for (const Case& c : cases) {
        mvx::set_entity_field(10, 4, c.stored, iret);
        ASSERT_EQ(iret, 0);
        mvx::get_entity_field4(10, i, iret);
        EXPECT_EQ(iret, c.iret) << c.stored;
        EXPECT_EQ(i, c.expect) << c.stored;
    }
    mvx::set_entity_value(10, 1e12f, iret);
    mvx::get_entity_value(10, v, iret);
    EXPECT_EQ(iret, 0);  // a real value need not make an integer
    EXPECT_EQ(v, 1e12f);
    // Fields run from 1 to 12, so 13 and 0 are refused with -34, whereas a record beyond the last
    // one gives 1.
    mvx::get_entity_field(10, 13, i, v, iret);
    EXPECT_EQ(iret, -34);
    mvx::set_entity_field(10, 0, 1.0f, iret);
    EXPECT_EQ(iret, -34);
    mvx::get_header_field(1, i, iret);
    EXPECT_EQ(i, 10);
    mvx::get_entity_field(11, 3, i, v, iret);
    EXPECT_EQ(iret, 1);
}

TEST_F(BaseDatabase, ReadOnlyModeCreatesNothing) {
    int32_t iret = 0;
    mvx::open_basevisu(iret);
    EXPECT_EQ(iret, 1);
    mvx::open_basepart(iret);
    EXPECT_EQ(iret, 1);
    Rec12 buf{};
    mvx::read_record(1, buf.data(), iret);
    EXPECT_EQ(iret, 1);
    float box[6];
    mvx::read_entity_box(10, box, iret);
    EXPECT_EQ(iret, 1);
    // It has no status to return; the empty directory checked next is the proof that nothing was
    // created.
    mvx::append_visu_point(1, 2, 3);
    EXPECT_TRUE(list_names(zone).empty());

    // With a database but no side file, the side file is still not made.
    build({{}});
    // The builder has made both side files, so they are removed to leave the database alone in the
    // zone.
    for (const char* f : {"basevisu.bas", "baseface.bas"}) ASSERT_TRUE(mvx::plat::remove_file(base_path(f)));
    mvx::open_basevisu(iret);
    EXPECT_EQ(iret, 1);
    EXPECT_EQ(list_names(zone), (std::vector<std::string>{"basepart.bas"}));
}

TEST_F(BaseDatabase, NewSideFilesStartWithTheEndRecord) {
    mvx::set_base_mode(3);
    int32_t iret = 0;
    // A side file's number is also the header field that holds its record count, as the loop
    // checks with the same k for both.
    const int32_t files[] = {8, 9, 10, 11};
    for (int32_t k : files) {
        mvx::open_side_file(k, iret);
        ASSERT_EQ(iret, 0) << k;
        EXPECT_EQ(point(k, 1), (Point{99998, 100000, 100000}));
        int32_t count = 0;
        mvx::side_count(k, count);
        EXPECT_EQ(count, 1);
        int32_t stored = 0;
        mvx::get_header_field(k, stored, iret);
        EXPECT_EQ(stored, 1) << k;
    }
    mvx::open_basedim(iret);
    EXPECT_EQ(iret, 0);
    // File 12 differs from the four above: it starts empty, without an end record.
    EXPECT_EQ(mvx::base_file_records(12), 0);
    int32_t unit = 0;
    mvx::side_unit(12, unit);
    EXPECT_GT(unit, 0);
    mvx::close_bases();
    mvx::side_unit(12, unit);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(list_names(zone), (std::vector<std::string>{"basedim.bas", "baseface.bas", "basepart.bas",
                                                          "baseusib.bas", "baseusis.bas", "basevisu.bas"}));
}

TEST_F(BaseDatabase, EndRecordIsAppendedInUpdateModeOnly) {
    // Header and file agree on two records, but the last one is an ordinary point and not the end
    // record. A read-only open must leave that alone; an update open appends record 3 and raises
    // the header's count.
    raw_file("basepart.bas", "12R", database(header_with(8, 2)));
    raw_file("basevisu.bas", "3R", {{99998, 100000, 100000}, {1, 2, 3}});
    int32_t iret = 0;
    mvx::open_basevisu(iret);
    EXPECT_EQ(iret, 0);
    EXPECT_EQ(mvx::base_file_records(8), 2);
    mvx::close_bases();

    mvx::set_base_mode(3);
    mvx::open_basevisu(iret);
    EXPECT_EQ(iret, 0);
    EXPECT_EQ(mvx::base_file_records(8), 3);
    EXPECT_EQ(point(8, 3), (Point{99998, 100000, 100000}));
    int32_t count = 0;
    mvx::get_header_field(8, count, iret);
    EXPECT_EQ(count, 3);
    mvx::close_bases();

    // A file that ends with its end record is left as it is.
    mvx::open_basevisu(iret);
    EXPECT_EQ(mvx::base_file_records(8), 3);
}

TEST_F(BaseDatabase, PointListsStartAfterTheirSeparator) {
    // Records in order: 1 end record from the creation, 2 separator, 3 and 4 the first list, 5
    // separator, 6 the second list, 7 the end record added by the builder.
    build({Entity().with_visu({{1, 2, 3}, {4, 5, 6}}), Entity().with_visu({{7, 8, 9}})});
    int32_t start = 0, iret = 0;
    mvx::get_visu_start(10, start, iret);
    EXPECT_EQ(start, 3);  // record 1 the end record, 2 the separator
    // A separator has 99998 three times. The end record shares its x and differs in y and z, which
    // are 100000.
    EXPECT_EQ(point(8, 2), (Point{99998, 99998, 99998}));
    EXPECT_EQ(point(8, 3), (Point{1, 2, 3}));
    mvx::get_visu_start(11, start, iret);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(point(8, 5), (Point{99998, 99998, 99998}));
    int32_t count = 0;
    mvx::get_header_field(8, count, iret);
    EXPECT_EQ(count, 7);  // the last record is the end record
    EXPECT_EQ(point(8, 7)[0], 99998.0f);
    float x, y, z;
    mvx::read_visu_point(8, x, y, z, iret);
    EXPECT_EQ(iret, -23);

    // A list in baseusis.bas is named by the packed field.
    mvx::close_bases();
    mvx::set_base_mode(3);
    // The builder does not make this file, so the open creates it with its end record. The
    // separator becomes record 2 and the list starts at 3, although no point has been written yet.
    mvx::open_baseusis(iret);
    mvx::start_usis_list(11, iret);
    EXPECT_EQ(iret, 0);
    mvx::get_usis_start(11, start, iret);
    EXPECT_EQ(start, 3);
    Rec12 r = record(11);
    // The packed field takes the tenth and twelfth values of the record; a start of 3 is small
    // enough to leave the second part 0.
    EXPECT_EQ(r[9], 3.0f);
    EXPECT_EQ(r[11], 0.0f);
    int32_t next = 0;
    mvx::side_next(10, next);
    EXPECT_EQ(next, 3);
}

TEST_F(BaseDatabase, StoredBoxes) {
    build({{}, {}});
    mvx::set_base_mode(3);
    const float box[6] = {1, 2, 3, 4, 5, 6};
    // A first value of -99999 marks a box without a value; writing it turns the entity's state
    // from 1 to 2.
    const float none[6] = {-99999, 0, 0, 0, 0, 0};
    int32_t iret = 0;
    mvx::write_entity_box(10, box, iret);
    EXPECT_EQ(iret, 0);
    mvx::write_entity_box(11, none, iret);
    EXPECT_EQ(iret, 0);
    float back[6];
    mvx::read_entity_box(10, back, iret);
    EXPECT_EQ(mvx::testing::box6(back), mvx::testing::box6(box));
    int32_t state = 0;
    mvx::get_entity_state(10, state, iret);
    EXPECT_EQ(state, 1);
    mvx::get_entity_state(11, state, iret);
    EXPECT_EQ(state, 2);  // its stored box holds no value
    // Only records 10 and 11 exist as entities, and no box was written for 12.
    mvx::read_entity_box(12, back, iret);
    EXPECT_EQ(iret, -23);
}

TEST_F(BaseDatabase, GroupsAreWrittenAfterAReadOnlyOpen) {
    // A group covers the thousands of the field: 5001 and 5002 belong to group 5, 6001 to group 6.
    // The entity with -5001 must stay out of group 5.
    build({Entity().with_group(5001), Entity().with_group(5002), Entity().with_group(6001),
           Entity().with_group(-5001)});
    int32_t iret = 0;
    mvx::open_basepart(iret);  // read-only
    ASSERT_EQ(iret, 0);
    // The mode is still read-only, yet the states must change in the file. The reads that follow
    // reopen the database themselves.
    mvx::exclude_group(5);
    EXPECT_EQ(mvx::base_file_records(0), 0);  // left closed
    int32_t s[4];
    for (int i = 0; i < 4; ++i) mvx::get_entity_state(10 + i, s[i], iret);
    EXPECT_EQ((std::vector<int32_t>(s, s + 4)), (std::vector<int32_t>{3, 3, 1, 1}));
    mvx::include_group(5);
    // Only entity 12 is in group 6, so its value becomes 2.5 while that of entity 10 stays 0.
    mvx::set_group_value(6, 2.5f);
    for (int i = 0; i < 4; ++i) mvx::get_entity_state(10 + i, s[i], iret);
    EXPECT_EQ((std::vector<int32_t>(s, s + 4)), (std::vector<int32_t>{1, 1, 1, 1}));
    float v = 0;
    mvx::get_entity_value(12, v, iret);
    EXPECT_EQ(v, 2.5f);
    mvx::get_entity_value(10, v, iret);
    EXPECT_EQ(v, 0.0f);
}

TEST_F(BaseDatabase, WritesThatFailAreReported) {
    build({{}});
    int32_t iret = 0;
    Rec12 r = record(10);
    r[6] = 42;
    mvx::write_record(10, r.data(), iret);  // opened read-only
    EXPECT_EQ(iret, -13);
    EXPECT_EQ(record(10)[6], 0.0f);  // the unit still reads
    mvx::set_entity_field(10, 7, 42, iret);
    EXPECT_EQ(iret, -13);
    // Record 11 does not exist, and that is reported (1) ahead of the read-only refusal (-13).
    mvx::write_record(11, r.data(), iret);
    EXPECT_EQ(iret, 1);
    mvx::close_bases();

    mvx::set_base_mode(3);
    // This read also opens the file in update mode before any fault is armed, so the write that
    // fails below belongs to write_record.
    EXPECT_EQ(record(10)[6], 0.0f);
    {
        mvx::testing::ScopedFileFaults faults;
        faults.fail(mvx::plat::FileOp::Write, 1, EIO);
        mvx::write_record(10, r.data(), iret);
        EXPECT_EQ(iret, -26);
    }
    {
        // A fault set of its own, so the count of writes starts again for add_entity.
        mvx::testing::ScopedFileFaults faults;
        faults.fail(mvx::plat::FileOp::Write, 1, EIO);
        int32_t n = 0;
        mvx::add_entity(1, n, iret);
        EXPECT_EQ(iret, -26);
    }
}

TEST_F(BaseDatabase, CreatingADatabaseReportsAFailedWrite) {
    mvx::set_base_mode(3);
    mvx::testing::ScopedFileFaults faults;
    faults.fail(mvx::plat::FileOp::Write, 5, EIO);  // among the nine first records
    int32_t iret = 0;
    mvx::open_basepart(iret);
    EXPECT_EQ(iret, -26);
}

TEST_F(BaseDatabase, DamagedHeaderEndsWithTheFile) {
    // Field 1 names a billion records; the file holds ten.
    auto recs = database(header_with(1, 1e9f));
    recs.push_back(std::vector<float>(12, 0.0f));
    recs.back()[0] = 1;
    raw_file("basepart.bas", "12R", recs);
    int32_t iret = 0;
    mvx::open_basepart(iret);
    EXPECT_EQ(iret, 0);
    Rec12 buf{};
    mvx::read_record(11, buf.data(), iret);
    EXPECT_EQ(iret, 1);
    mvx::close_bases();

    // A last record beyond the 32-bit range.
    raw_file("basepart.bas", "12R", database(header_with(1, 1e20f)));
    mvx::open_basepart(iret);
    EXPECT_EQ(iret, -32);
}

TEST_F(BaseDatabase, PartSettingsWithoutZoneRecord) {
    // Four different values, so a setting left as the caller's can be told from one that was set.
    int32_t s1 = 7, s2 = 8, s3 = 9, s4 = 10;
    mvx::read_part_settings(s1, s2, s3, s4);
    EXPECT_EQ((std::vector<int32_t>{s1, s2, s3, s4}), (std::vector<int32_t>{0, 0, 200, 3000}));

    // A database whose settings record is in use: S1 and S2 stay the
    // caller's, S3 and S4 become 0.
    auto recs = database(header_with(1, 9));
    // A non-zero first value in record 2 marks the settings as in use; with 0 there, the defaults
    // 0, 0, 200 and 3000 come back.
    recs[1][0] = 5;
    raw_file("basepart.bas", "12R", recs);
    s1 = 7, s2 = 8, s3 = 9, s4 = 10;
    mvx::read_part_settings(s1, s2, s3, s4);
    EXPECT_EQ((std::vector<int32_t>{s1, s2, s3, s4}), (std::vector<int32_t>{7, 8, 0, 0}));
    mvx::close_bases();

    recs[1][0] = 0;
    raw_file("basepart.bas", "12R", recs);
    mvx::read_part_settings(s1, s2, s3, s4);
    EXPECT_EQ((std::vector<int32_t>{s1, s2, s3, s4}), (std::vector<int32_t>{0, 0, 200, 3000}));
}

TEST_F(BaseDatabase, PartSettingsGoToTheZoneAndToRecordTwo) {
    build({});
    mvx::set_base_mode(3);
    mvx::write_part_settings(10, 20, 300, 4000);
    // Five integers right-aligned in ten columns each, the fifth being 100, make 50 characters; 30
    // blanks fill the line to 80.
    const std::string line = "        10        20       300      4000       100" + std::string(30, ' ');
    int32_t position = 0;
    mvx::fchar<120> text;
    mvx::zoneinfo_read_key_f(position, 32, text);
    EXPECT_EQ(position, 1);  // appended
    EXPECT_EQ(text.view().substr(0, 80), line);
    EXPECT_EQ(record(2), (Rec12{10, 20, 300, 4000, 100, 0, 0, 0, 0, 0, 0, 0}));

    // The record found is rewritten; another key's record stays.
    int32_t other = 0;
    mvx::zoneinfo_write_key_f(other, 31, "gap", 3);
    // Nine digits still leave one blank in a ten-column field, so the numbers do not run together.
    mvx::write_part_settings(-1, 2, 3, 123456789);
    position = 0;
    mvx::zoneinfo_read_key_f(position, 32, text);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(text.view().substr(0, 50), "        -1         2         3 123456789       100");
    // The search goes on from position 1. Finding no second record with key 32 shows that the
    // first was rewritten and not joined by another.
    mvx::zoneinfo_find_key(position, 32);
    EXPECT_EQ(position, -23);
    mvx::close_bases();
    mvx::set_base_mode(1);

    // Read back against record 2 (10, 20, 300, 4000): a setting that
    // differs from it becomes 100000 (S1, S2) or 0 (S3, S4).
    mvx::set_base_mode(3);
    // The earlier write also replaced record 2, so the values the cases are compared with must be
    // put back.
    mvx::write_part_settings(10, 20, 300, 4000);
    mvx::close_bases();
    mvx::set_base_mode(1);
    struct Case {
        const char* text;
        std::vector<int32_t> expect;
    };
    // In the fourth case 11 differs from 10 and gives 100000, and 301 differs from 300 and gives
    // 0. Text without numbers gives the defaults, with no comparison against record 2.
    const Case cases[] = {
        {"        10        20       300      4000       100", {10, 20, 300, 4000}},
        {"10,20,300,4000,100", {10, 20, 300, 4000}},
        // Three numbers alone: S4 is 3000, which record 2 does not hold.
        {"10 20 300", {10, 20, 300, 0}},
        {"11 20 301 4000 100", {100000, 20, 0, 4000}},
        {"10 21 300 4001 100", {10, 100000, 300, 0}},
        {"abc", {0, 0, 200, 3000}},
        {" ", {0, 0, 200, 3000}},
    };
    for (const Case& c : cases) {
        // Position 1 rewrites the one record with key 32, so each case replaces the text of the
        // case before it.
        position = 1;
        mvx::zoneinfo_write_key(position, 32, c.text);
        ASSERT_EQ(position, 1);
        int32_t s[4] = {-1, -1, -1, -1};
        mvx::read_part_settings(s[0], s[1], s[2], s[3]);
        EXPECT_EQ((std::vector<int32_t>(s, s + 4)), c.expect) << c.text;
    }

    // A zone record but no database: the defaults.
    mvx::close_bases();
    ASSERT_TRUE(mvx::plat::remove_file(base_path("basepart.bas")));
    position = 1;
    mvx::zoneinfo_write_key(position, 32, "10 20 300 4000 100");
    int32_t s[4] = {-1, -1, -1, -1};
    mvx::read_part_settings(s[0], s[1], s[2], s[3]);
    // The same five numbers gave 10, 20, 300, 4000 while record 2 was there to compare with.
    EXPECT_EQ((std::vector<int32_t>(s, s + 4)), (std::vector<int32_t>{0, 0, 200, 3000}));
}

}  // namespace
