/*
 * Exercises the numbered journal through real files in a zone directory, comparing returned
 * positions, decoded values and raw bytes on disk. The position argument carries control both
 * ways. On input, a read starts after that record, while a write appends at 0, overwrites at n and
 * looks for a deleted record to reuse from record n on at -n. On output it holds the record
 * reached or a status code such as kEndOfFile. That is why the tests set it back to 0 between
 * independent calls and leave it alone when they step through matches.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/fbfile.hpp"
#include "support/status.hpp"
#include "workzone/journal.hpp"
#include "workzone/tests/journalfixture.hpp"

namespace {

using namespace mvx;
using mvx::testing::JournalTest;
using mvx::testing::hex;
using mvx::testing::list_names;
using mvx::testing::read_file;
using mvx::testing::write_file;

// These are fifteen characters; with a closing NUL they fill the 16 bytes that open a text
// record's body, ahead of the status byte.
const std::string kText = "001C 002C 001S ";

// ------------------------------------------------------------------ names

TEST_F(JournalTest, SubNumberNamesTheFileAndTheWholeNumberTheLock) {
    // 20003 splits as 2 * 10000 + 3, so the data file is outil3.2.inf, whereas the lock keeps the
    // undivided number. Two sub-numbers of journal 3 therefore have different data files and
    // different locks.
    int32_t status = 0;
    ASSERT_EQ(journal_keep_open(20003, status), 20003);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(mvx::testing::file_exists(zone + "/outil3.2.inf"));
    EXPECT_TRUE(mvx::testing::file_exists(zone + "/outil20003.lck"));
    ASSERT_NE(journal_lock_find(20003), nullptr);
    EXPECT_EQ(journal_lock_find(20003)->path, zone + "/outil20003.lck");
    journal_release(status);
    EXPECT_EQ(status, 0);
    // Empty and never written: nothing is left behind.
    EXPECT_EQ(list_names(zone), std::vector<std::string>{});
}

// The directory comes from the explicit override first, then MVXZONE, then ".". zone_dir_is_set
// reports the override alone, which is why it is 0 while zone_dir_get already returns the
// environment's directory. Setting and resetting both return the length now in effect: 200
// characters are cut to 129.
TEST_F(JournalTest, DirectoryOverrideEnvironmentAndCurrentDirectory) {
    EXPECT_EQ(zone_dir_is_set(), 0);
    EXPECT_EQ(zone_dir_get(), zone);
    EXPECT_EQ(zone_dir_set("other"), 5);
    EXPECT_EQ(zone_dir_is_set(), 1);
    EXPECT_EQ(zone_dir_get(), "other");
    EXPECT_EQ(zone_dir_set(std::string(200, 'd')), 129);
    EXPECT_EQ(zone_dir_get(), std::string(129, 'd'));
    EXPECT_EQ(zone_dir_reset(), static_cast<int32_t>(zone.size()));
    EXPECT_EQ(zone_dir_is_set(), 0);
    env.unset("MVXZONE");
    EXPECT_EQ(zone_dir_get(), ".");

    // The journal follows the override.
    plat::make_directory(tmp.path() + "/wz2");
    // The override is changed with no restart of the journal code, so the directory has to be
    // looked up when the journal is opened.
    zone_dir_set(tmp.path() + "/wz2");
    EXPECT_EQ(put(12, 0, 41, "5."), 1);
    EXPECT_TRUE(mvx::testing::file_exists(tmp.path() + "/wz2/outil12.inf"));
}

// ------------------------------------------------------- reads and writes

TEST_F(JournalTest, MissingJournalReadsNothingAndLeavesNoFile) {
    // Kinds of fixed size return their byte count even when no record is found: 20 for the point,
    // 8 for a pair. Texts return 0. A caller must therefore judge success by the position, not by
    // the returned size.
    struct Case {
        int32_t key;
        int32_t size;
        int32_t result;
    };
    for (Case c : {Case{101, 24, 20}, Case{102, 80, 0}, Case{103, 80, 0}, Case{104, 16, 8}, Case{106, 16, 8},
                   Case{41, 80, 0}, Case{0, 80, 0}}) {
        SCOPED_TRACE(c.key);
        char buffer[80];
        int32_t position = 0;
        EXPECT_EQ(journal_read_key(7, position, c.key, buffer, c.size), c.result);
        EXPECT_EQ(position, kEndOfFile);
        position = 0;
        journal_find_key(7, position, c.key);
        EXPECT_EQ(position, kEndOfFile);
        EXPECT_EQ(list_names(zone), std::vector<std::string>{});
    }
    // The fixed-length form blanks its target at end of file, so "junk" must not survive as if it
    // had been read.
    fchar<12> text("junk");
    int32_t position = 0;
    journal_read_key_f(7, position, 29, text);
    EXPECT_EQ(position, kEndOfFile);
    EXPECT_EQ(text.view(), std::string(12, ' '));
}

TEST_F(JournalTest, KeyWrittenAtZeroIsReadOnceWithItsNumber) {
    EXPECT_EQ(put(5, 0, 41, "12.5   outil.zma"), 1);
    int32_t position = 0;
    EXPECT_EQ(get(5, position, 41), "12.5   outil.zma");
    EXPECT_EQ(position, 1);
    EXPECT_EQ(get(5, position, 41), "");
    // Position 1 means record 1 has been consumed, so the search goes on at record 2 and runs off
    // the end. This differs from a start position that does not exist, which gives kReadError.
    EXPECT_EQ(position, kEndOfFile);
    // A position past the last record fails in the positioning.
    position = 9;
    get(5, position, 41);
    EXPECT_EQ(position, kReadError);

    // The text has 16 characters, so the 20-character target ends in four blanks and holds no NUL.
    fchar<20> text;
    position = 0;
    journal_read_key_f(5, position, 41, text);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(text.view(), "12.5   outil.zma    ");
}

// A size of 0 cannot even hold the terminator, so the read stops with kOverflow before it writes
// to the buffer. The preset "keep" would reveal a stray byte.
TEST_F(JournalTest, ABufferWithoutRoomForTheNulTakesNothing) {
    EXPECT_EQ(put(5, 0, 41, "12.5   outil.zma"), 1);
    char buffer[4] = {'k', 'e', 'e', 'p'};
    int32_t position = 0;
    EXPECT_EQ(journal_read_key(5, position, 41, buffer, 0), 0);
    EXPECT_EQ(position, kOverflow);
    EXPECT_EQ(std::string(buffer, 4), "keep");
    // The record is still there for a buffer that has room.
    position = 0;
    EXPECT_EQ(get(5, position, 41), "12.5   outil.zma");
}

// The stored code is the key modulo 100 in two digits: 100 becomes 00, 108 becomes 08, and 207
// reads what was written as 7. In the expected bodies, the blank before the digits is the live
// status byte.
TEST_F(JournalTest, NumericKeysUseTheirLastTwoDigits) {
    EXPECT_EQ(put(5, 0, 100, "hundred"), 1);
    EXPECT_EQ(put(5, 0, 108, "one-o-eight"), 2);
    EXPECT_EQ(put(5, 0, 7, "seven"), 3);
    EXPECT_EQ(all(5, 0), std::vector<std::string>{"hundred"});
    EXPECT_EQ(all(5, 8), std::vector<std::string>{"one-o-eight"});
    EXPECT_EQ(all(5, 207), std::vector<std::string>{"seven"});
    auto b = mvx::testing::JournalTest::bodies(journal_path(5));
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].substr(16, 3), " 00");
    EXPECT_EQ(b[1].substr(16, 3), " 08");
    EXPECT_EQ(b[2].substr(16, 3), " 07");
}

// 107 is not folded to 07 as other large keys are: reading, writing and deleting by it give
// kSyntax, as they do for -2.
TEST_F(JournalTest, KeySevenAndOneHundredSevenAndNegativeKeys) {
    put(5, 0, 0, "zero");
    char buffer[40];
    for (int32_t key : {107, -2, -1}) {
        SCOPED_TRACE(key);
        int32_t position = 0;
        EXPECT_EQ(journal_read_key(5, position, key, buffer, 40), 0);
        EXPECT_EQ(position, kSyntax);
        position = 0;
        journal_write_key(5, position, key, "x");
        EXPECT_EQ(position, kSyntax);
    }
    // -1 is left out of this loop because, for a delete, it is valid and removes the whole
    // journal.
    for (int32_t key : {107, -2}) {
        int32_t position = 0;
        journal_delete_key(5, position, key);
        EXPECT_EQ(position, kSyntax);
    }
    EXPECT_EQ(all(5, 0), std::vector<std::string>{"zero"});
}

// In a find, 107 selects code 00, not 07: records 2 and 4 match and record 3 is passed over. The
// read of key 41 comes first to show that a code left by an earlier call does not leak into this
// search.
TEST_F(JournalTest, FindKey107FindsTheZeroRecordsWhateverCameBefore) {
    put(5, 0, 41, "height");
    put(5, 0, 0, "first zero");
    put(5, 0, 7, "seven");
    put(5, 0, 100, "second zero");
    int32_t position = 0;
    get(5, position, 41);  // leaves "41" as the numeric code
    ASSERT_EQ(position, 1);
    position = 0;
    // The position is not reset between these calls, so each find resumes after the previous hit:
    // 2, then 4, then the end.
    journal_find_key(5, position, 107);
    EXPECT_EQ(position, 2);
    journal_find_key(5, position, 107);
    EXPECT_EQ(position, 4);
    journal_find_key(5, position, 107);
    EXPECT_EQ(position, kEndOfFile);
}

// A point is four 4-byte reals followed by a 4-byte integer, 20 bytes in all. The key read wants
// one byte more, as it does for texts, so 20 is refused and 21 accepted.
TEST_F(JournalTest, PointValueNeedsMoreThanTwentyBytes) {
    int32_t position = 0;
    journal_write_infoper(5, position, 1.5f, -2.25f, 30.0f, 4.0f, 7);
    ASSERT_EQ(position, 1);
    char buffer[24];
    // The buffer is filled with 'z' so that the zeros expected after the refused read can only
    // come from the call itself. Unlike a text read with no room, this failure does overwrite the
    // buffer.
    std::memset(buffer, 'z', sizeof buffer);
    position = 0;
    EXPECT_EQ(journal_read_key(5, position, 101, buffer, 20), 20);
    EXPECT_EQ(position, kOverflow);
    EXPECT_EQ(std::string(buffer, 20), std::string(20, '\0'));
    position = 0;
    EXPECT_EQ(journal_read_key(5, position, 101, buffer, 21), 20);
    EXPECT_EQ(position, 1);
    // The values are copied out with memcpy because a char buffer carries no alignment guarantee
    // for float or int32_t.
    float r[4];
    int32_t type = 0;
    std::memcpy(r, buffer, 16);
    std::memcpy(&type, buffer + 16, 4);
    EXPECT_EQ(r[0], 1.5f);
    EXPECT_EQ(r[1], -2.25f);
    EXPECT_EQ(r[2], 30.0f);
    EXPECT_EQ(r[3], 4.0f);
    EXPECT_EQ(type, 7);

    // The same 20 bytes write a point by key; fewer are refused.
    position = 0;
    journal_write_key_f(5, position, 101, buffer, 20);
    EXPECT_EQ(position, 2);
    position = 0;
    journal_write_key_f(5, position, 101, buffer, 19);
    EXPECT_EQ(position, kOverflow);
    float x, y, zmax, zmin;
    // Starting after record 1 makes the typed read land on record 2, the one written by key, which
    // proves that both ways of writing store the same layout.
    position = 1;
    journal_read_infoper(5, position, x, y, zmax, zmin, type);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(zmax, 30.0f);
    EXPECT_EQ(type, 7);
}

// Keys 104, 105 and 106 address the same records as the caloutil, calstock and calrestmat calls. A
// pair is 8 bytes, and the key read again needs one spare byte: size 8 returns 8 but sets
// kOverflow, while size 9 delivers the data.
TEST_F(JournalTest, PairsByKindAndByKey) {
    int32_t position = 0;
    journal_write_caloutil(5, position, 11, -12);
    EXPECT_EQ(position, 1);
    position = 0;
    journal_write_calstock(5, position, 21, 22);
    position = 0;
    journal_write_calrestmat(5, position, 31, 32);
    EXPECT_EQ(position, 3);
    struct Case {
        int32_t key;
        int32_t first, second, record;
    };
    for (Case c : {Case{104, 11, -12, 1}, Case{105, 21, 22, 2}, Case{106, 31, 32, 3}}) {
        char buffer[9];
        position = 0;
        EXPECT_EQ(journal_read_key(5, position, c.key, buffer, 8), 8);
        EXPECT_EQ(position, kOverflow);
        position = 0;
        EXPECT_EQ(journal_read_key(5, position, c.key, buffer, 9), 8);
        EXPECT_EQ(position, c.record);
        int32_t pair[2];
        std::memcpy(pair, buffer, 8);
        EXPECT_EQ(pair[0], c.first);
        EXPECT_EQ(pair[1], c.second);
    }
    int32_t first = 0, second = 0;
    position = 0;
    journal_read_calstock(5, position, first, second);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(first, 21);
    // Position 0 asks for deletion of the whole kind and stays 0 on success, so the result is no
    // record number. The read that follows confirms that the pair is gone.
    position = 0;
    journal_delete_calstock(5, position);
    EXPECT_EQ(position, 0);
    position = 0;
    journal_read_calstock(5, position, first, second);
    EXPECT_EQ(position, kEndOfFile);
}

TEST_F(JournalTest, TextKindsAndTheirNumericalForms) {
    int32_t position = 0;
    journal_write_infopos(5, position, "position text");
    EXPECT_EQ(position, 1);
    position = 0;
    // The explicit length 10 stores "error text" and drops the rest, since the _f form does not
    // look for a NUL.
    journal_write_infoerr_f(5, position, "error text and more", 10);
    EXPECT_EQ(position, 2);
    char buffer[8];
    // A text that is too long for the buffer is cut without an error: size 8 gives 7 characters
    // plus the NUL. Only a buffer with no room for the NUL is refused.
    position = 0;
    EXPECT_EQ(journal_read_infopos(5, position, buffer, 8), 7);
    EXPECT_EQ(std::string(buffer), "positio");
    fchar<14> text;
    position = 0;
    journal_read_infoerr_f(5, position, text);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(text.view(), "error text    ");
    journal_read_infoerr_f(5, position, text);
    EXPECT_EQ(position, kEndOfFile);
    EXPECT_EQ(text.view(), std::string(14, ' '));
    // By key, the kinds read as texts.
    position = 0;
    EXPECT_EQ(get(5, position, 102), "position text");
    // No room for the NUL: nothing is copied.
    char none[1] = {'q'};
    position = 0;
    EXPECT_EQ(journal_read_infopos(5, position, none, 0), 0);
    EXPECT_EQ(position, kOverflow);
    EXPECT_EQ(none[0], 'q');
}

// A positive position overwrites that record instead of appending, so later records keep their
// numbers and contents.
TEST_F(JournalTest, RewriteInPlaceKeepsTheRecordNumber) {
    put(5, 0, 30, "first");
    put(5, 0, 31, "set");
    EXPECT_EQ(put(5, 1, 30, "again"), 1);
    EXPECT_EQ(all(5, 30), std::vector<std::string>{"again"});
    EXPECT_EQ(all(5, 31), std::vector<std::string>{"set"});
}

// -------------------------------------------------------------- the bytes

TEST_F(JournalTest, EmptyTextIsEightyFillersWithLengthOne) {
    // The file is a 160-byte header, then a 4-byte length and a 100-byte body: 16 for the format,
    // 3 for status and code, 1 for the text length, 80 for the text.
    EXPECT_EQ(put(5, 0, 7, ""), 1);
    std::string f = read_file(journal_path(5));
    ASSERT_EQ(f.size(), 160u + 4 + 100);
    EXPECT_EQ(hex(f.substr(0, 4)), "4D 4C 56 58");
    // The length prefix counts the body only and is little-endian: hex 64 is 100.
    EXPECT_EQ(hex(f.substr(160, 4)), "64 00 00 00");
    EXPECT_EQ(f.substr(164, 16), kText + std::string(1, '\0'));
    EXPECT_EQ(f.substr(180, 3), " 07");
    // An empty text shares length 1 with a one-character text; what marks it as empty is that its
    // first byte is the filler.
    EXPECT_EQ(hex(f.substr(183, 1)), "01");
    EXPECT_EQ(f.substr(184), std::string(80, '\x01'));
    int32_t position = 0;
    EXPECT_EQ(get(5, position, 7), "");
    EXPECT_EQ(position, 1);
    int32_t size = 0;
    position = 1;
    journal_entry_size(5, position, size);
    // The entry size counts the length byte as well as the padded text, 1 + 80, and leaves out
    // format, status and code.
    EXPECT_EQ(size, 81);
    EXPECT_EQ(position, 1);
}

// On disk the integer comes before the four reals, the reverse of the caller's buffer, so reads
// and writes have to reorder them. The type 258 is hex 0102, which makes the byte order visible as
// 02 01 00 00.
TEST_F(JournalTest, PointRecordCarriesItsTypeBeforeTheReals) {
    int32_t position = 0;
    journal_write_infoper(5, position, 1.5f, 2.0f, -1.0f, 0.25f, 258);
    auto b = bodies(journal_path(5));
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].substr(0, 16), std::string("003C 001I 004R ") + '\0');
    EXPECT_EQ(b[0].substr(16, 3), " PP");
    EXPECT_EQ(hex(b[0].substr(19)), "02 01 00 00 00 00 C0 3F 00 00 00 40 00 00 80 BF 00 00 80 3E");
}

// The text area is the smallest multiple of 80 that is strictly longer than the text: 79 fits in
// 80, but 80 moves up to 160. The cases sit on both sides of each step, up to the longest accepted
// text, 239.
TEST_F(JournalTest, TextLengthByteAndPadding) {
    struct Case {
        size_t length;
        size_t padded;
    };
    for (Case c : {Case{1, 80}, Case{79, 80}, Case{80, 160}, Case{159, 160}, Case{160, 240}, Case{239, 240}}) {
        SCOPED_TRACE(c.length);
        // State is reset and the file removed for each length, so the record under test is the
        // only one in the journal.
        reset_all();
        plat::remove_file(journal_path(5));
        std::string text(c.length, 'a');
        // A distinct last character shows a text that lost its end, which a run of equal letters
        // could hide.
        text.back() = 'z';
        ASSERT_EQ(put(5, 0, 30, text), 1);
        auto b = bodies(journal_path(5));
        ASSERT_EQ(b.size(), 1u);
        // The cast matters for lengths above 127, such as 159, which would compare as negative
        // where char is signed.
        EXPECT_EQ(static_cast<uint8_t>(b[0][19]), c.length);
        EXPECT_EQ(b[0].size(), 20 + c.padded);
        EXPECT_EQ(b[0].substr(20, c.length), text);
        EXPECT_EQ(b[0].substr(20 + c.length), std::string(c.padded - c.length, '\x01'));
        int32_t position = 0;
        EXPECT_EQ(get(5, position, 30), text);
    }
}

// The length is checked before anything is opened, so appending, reusing and overwriting all
// refuse the text and leave the zone empty. The limit holds for numeric keys and text kinds alike.
TEST_F(JournalTest, TextOf240IsRefusedWithoutTouchingAFile) {
    for (int32_t position : {0, -1, 1}) {
        SCOPED_TRACE(position);
        EXPECT_EQ(put(5, position, 30, std::string(240, 'a')), kTooLong);
        EXPECT_EQ(put(5, position, 102, std::string(300, 'a')), kTooLong);
        EXPECT_EQ(list_names(zone), std::vector<std::string>{});
    }
}

// ---------------------------------------------------------------- deletes

TEST_F(JournalTest, DeleteMarksTheStatusByteInPlace) {
    put(5, 0, 30, "a");
    put(5, 0, 36, "b");
    put(5, 0, 30, "c");
    // A positive position deletes that single record and is returned unchanged. Record 1 has the
    // same key and must stay live.
    int32_t position = 3;
    journal_delete_key(5, position, 30);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(status_bytes(journal_path(5)), "  X");
    std::string f = read_file(journal_path(5));
    // Record 3 starts after two records of 4 + 100 bytes; its status byte
    // lies 20 bytes in.
    EXPECT_EQ(f[160 + 2 * 104 + 20], 'X');
    EXPECT_EQ(all(5, 30), std::vector<std::string>{"a"});

    // With position 0 the remaining record of key 30 is marked too, while record 2, with another
    // key, stays live. Marking moves no data, so record numbers remain valid.
    position = 0;
    journal_delete_key(5, position, 30);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(status_bytes(journal_path(5)), "X X");
    EXPECT_EQ(all(5, 36), std::vector<std::string>{"b"});
}

TEST_F(JournalTest, SingleDeletes) {
    put(5, 0, 30, "a");  // 1
    int32_t position = 0;
    journal_write_infopos(5, position, "ip");  // 2
    position = 0;
    journal_write_infoper(5, position, 1, 2, 3, 4, 5);  // 3
    position = 1;
    journal_delete_key(5, position, 30);
    ASSERT_EQ(position, 1);
    // The cases share one journal in which record 1 is already deleted. The status bytes are
    // compared after each case because a refused delete must leave the file exactly as it was.
    struct Case {
        int32_t position;
        int32_t key;
        int32_t result;
    };
    for (Case c : {Case{1, 30, 1},           // already 'X': unchanged, no error
                   Case{2, 30, kBadType},    // live, another kind of the same format
                   Case{3, 30, kBadType},    // live, another format
                   Case{2, 103, kBadType},   // "IP" is not "ER"
                   Case{9, 30, kReadError},  // past the last record
                   Case{-2, 30, kEndOfFile}}) {
        SCOPED_TRACE(c.position);
        position = c.position;
        journal_delete_key(5, position, c.key);
        EXPECT_EQ(position, c.result);
        EXPECT_EQ(status_bytes(journal_path(5)), "X  ");
    }
}

TEST_F(JournalTest, DeleteEveryRecordOfAKind) {
    // A journal without records: positioning on record 1 fails.
    int32_t unit = 0, status = 0;
    // Opening and closing the file directly leaves a journal that exists but holds no record. It
    // is closed before the journal code opens the same path.
    fbopens(unit, ctext(journal_path(5)), 2, status);
    fbclose(unit, status);
    int32_t position = 0;
    journal_delete_key(5, position, 30);
    EXPECT_EQ(position, kReadError);
    // One with records but none of the kind.
    put(6, 0, 31, "a");
    // Finding nothing to delete is not an error: the position stays 0 and the other record stays
    // live.
    position = 0;
    journal_delete_key(6, position, 30);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(status_bytes(journal_path(6)), " ");
}

// Records after the given position are marked whatever their key, so position 2 of 4 spares
// records 1 and 2. The position comes back as 0.
TEST_F(JournalTest, MarkAllDeletedAfterAPosition) {
    for (int i = 0; i < 4; ++i) put(5, 0, 30 + i, "v");
    int32_t position = 2;
    journal_mark_all_deleted(5, position);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(status_bytes(journal_path(5)), "  XX");
}

// Key -1 removes the files instead of marking records. The position plays no part and comes back
// as given, even though the journal has no record 4.
TEST_F(JournalTest, RemoveDeletesTheJournalAndItsLock) {
    put(5, 0, 30, "v");
    int32_t position = 4;
    journal_delete_key(5, position, -1);
    EXPECT_EQ(position, 4);
    EXPECT_EQ(list_names(zone), std::vector<std::string>{});
}

// ------------------------------------------------------------------ reuse

TEST_F(JournalTest, ReuseTakesADeletedRecordWithRoom) {
    put(5, 0, 30, "first");  // capacity 81
    put(5, 0, 31, "keep");
    int32_t position = 0;
    journal_delete_key(5, position, 30);
    // 100 characters need 161 bytes: appended.
    EXPECT_EQ(put(5, -1, 36, std::string(100, 'h')), 3);
    // 10 characters fit the deleted record, whatever its code was.
    EXPECT_EQ(put(5, -1, 34, "ten chars."), 1);
    EXPECT_EQ(status_bytes(journal_path(5)), "   ");
    EXPECT_EQ(all(5, 34), std::vector<std::string>{"ten chars."});
    EXPECT_EQ(all(5, 30), std::vector<std::string>{});
    // Nothing left to reuse: appended.
    EXPECT_EQ(put(5, -1, 34, "more"), 4);
}

// Reuse goes by format, not by key or kind. Records 1 and 2 are deleted texts and record 3 is a
// deleted pair, so the order of the writes below decides which slot is left for the next one.
TEST_F(JournalTest, ReuseSearchStartsAtTheGivenRecordAndKeepsToTheFormat) {
    put(5, 0, 30, "a");
    put(5, 0, 30, "b");
    int32_t position = 0;
    journal_write_caloutil(5, position, 1, 2);
    position = 0;
    journal_delete_key(5, position, 30);
    position = 0;
    journal_delete_caloutil(5, position);
    // From record 2 on.
    EXPECT_EQ(put(5, -2, 30, "c"), 2);
    // A pair takes the deleted pair record, a text never does.
    position = -1;
    // The slot was written by caloutil and is taken by calstock, since both store two integers.
    journal_write_calstock(5, position, 3, 4);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(put(5, -1, 30, "d"), 1);
    // Every deleted record has been taken by now, so a reuse request falls back to appending.
    EXPECT_EQ(put(5, -1, 30, "e"), 4);
}

TEST_F(JournalTest, ReservedRecordIsNeitherReadNorReused) {
    put(5, 0, 30, "a");
    put(5, 0, 30, "b");
    int32_t position = 1;
    journal_delete_key(5, position, 30);
    // A writer reserves record 1 and never comes back.
    int32_t size = 10;
    position = 0;
    journal_find_free_record(5, 107, size, position, 1);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(size, 81);
    // The lower-case 'x' is a state between deleted and live. Reads skip the record and later
    // reuse searches do too, so two writers cannot be given the same slot; the next reuse request
    // therefore appends record 3.
    EXPECT_EQ(status_bytes(journal_path(5)), "x ");
    EXPECT_EQ(all(5, 30), std::vector<std::string>{"b"});
    EXPECT_EQ(put(5, -1, 30, "c"), 3);
}

// --------------------------------------------------------------- statuses

TEST_F(JournalTest, NumberZeroOrBelowOpensNothing) {
    // The number is rejected before any file or lock is created. Since nothing was opened, the
    // close that follows reports kNotOpen.
    for (int32_t n : {0, -3}) {
        EXPECT_EQ(put(n, 0, 30, "v"), kBadFileName);
        int32_t position = 0;
        EXPECT_EQ(get(n, position, 30), "");
        EXPECT_EQ(position, kBadFileName);
        int32_t status = 0;
        EXPECT_EQ(journal_keep_open(n, status), 0);
        EXPECT_EQ(status, kBadFileName);
    }
    EXPECT_EQ(list_names(zone), std::vector<std::string>{});
    int32_t status = 0;
    journal_close(status);
    EXPECT_EQ(status, kNotOpen);
}

// The directory does not exist, so the open fails and its status replaces the position. The lock
// table must not keep an entry for a journal that never opened.
TEST_F(JournalTest, OpenFailureComesBackThroughThePosition) {
    env.set("MVXZONE", zone + "/missing");
    EXPECT_EQ(put(5, 0, 30, "v"), kBadFileName);
    int32_t position = 0, size = 0;
    journal_entry_size(5, position, size);
    EXPECT_EQ(position, kBadFileName);
    EXPECT_EQ(journal_lock_find(5), nullptr);
}

TEST_F(JournalTest, EntrySizeOfRecords) {
    put(5, 0, 30, std::string(100, 'a'));
    int32_t position = 0;
    journal_write_infoper(5, position, 1, 2, 3, 4, 5);
    struct Case {
        int32_t position;
        int32_t size;
        int32_t after;
    };
    // A text of 100 characters gives 160 + 1 bytes and a point 20. Past the last record the error
    // code is put in both the size and the position, so a caller may test either one.
    for (Case c : {Case{1, 161, 1}, Case{2, 20, 2}, Case{3, kReadError, kReadError}}) {
        int32_t p = c.position, size = 0;
        journal_entry_size(5, p, size);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(p, c.after);
    }
}

// -------------------------------------------------------------- the image

class FakeImage : public JournalImage {
public:
    bool loaded() const override { return on; }
    bool editing() const override { return on; }
    int32_t read_key(int32_t number, int32_t& position, int32_t key, char*, int32_t size) override {
        calls.push_back("read " + std::to_string(number) + " " + std::to_string(key) + " " + std::to_string(size));
        position = 1;
        return 3;
    }
    void write_key(int32_t number, int32_t& position, int32_t key, const char* value, int32_t length) override {
        // The value is logged as hex over its explicit length because pairs and points contain
        // zero bytes that would end a C string.
        calls.push_back("write " + std::to_string(number) + " " + std::to_string(key) + " " +
                        hex(std::string(value, static_cast<size_t>(length))));
        position = 2;
    }
    void delete_key(int32_t number, int32_t&, int32_t key) override {
        calls.push_back("delete " + std::to_string(number) + " " + std::to_string(key));
    }
    void find_key(int32_t number, int32_t&, int32_t key) override {
        calls.push_back("find " + std::to_string(number) + " " + std::to_string(key));
    }
    void entry_size(int32_t number, int32_t&, int32_t& size) override {
        calls.push_back("size " + std::to_string(number));
        size = 5;
    }
    bool on = true;
    std::vector<std::string> calls;
};

// While the image is active, the typed writers arrive as write_key with the key of their kind: 104
// for a pair, 101 for a point, 103 for an error text. The point's bytes come in the caller's
// order, reals first and type last, not in disk order.
TEST_F(JournalTest, ImageTakesOverWhileEditing) {
    FakeImage image;
    journal_set_image(&image);
    char buffer[10];
    int32_t position = 0, size = 0;
    EXPECT_EQ(journal_read_key(5, position, 41, buffer, 10), 3);
    journal_write_key(5, position, 41, "ab");
    journal_write_caloutil(5, position, 1, 2);
    journal_write_infoper(5, position, 1.0f, 0, 0, 0, 9);
    journal_write_infoerr(5, position, "e");
    journal_delete_key(5, position, -1);
    journal_find_key(5, position, 104);
    journal_entry_size(5, position, size);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(image.calls, (std::vector<std::string>{
                               "read 5 41 10",
                               "write 5 41 61 62",
                               "write 5 104 01 00 00 00 02 00 00 00",
                               "write 5 101 00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 00 09 00 00 00",
                               "write 5 103 65",
                               "delete 5 -1",
                               "find 5 104",
                               "size 5",
                           }));
    // Even the delete with key -1 went to the image, and no call created a file.
    EXPECT_EQ(list_names(zone), std::vector<std::string>{});
    // The image stays registered but reports itself inactive, so the next write goes to the file
    // and the log stays at eight calls. The choice is thus made on each call, not when the image
    // is set.
    image.on = false;
    EXPECT_EQ(put(5, 0, 41, "file"), 1);
    EXPECT_EQ(image.calls.size(), 8u);
}

}  // namespace
