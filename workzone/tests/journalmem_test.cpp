// The journal's in-memory image: loading, reads, writes and deletes in
// memory, the write-back under the lock, switching journals, the dump.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/rwseq.hpp"
#include "support/status.hpp"
#include "workzone/journalmem.hpp"
#include "workzone/tests/journalfixture.hpp"

namespace {

using namespace mvx;
using mvx::testing::JournalTest;
using mvx::testing::list_names;

// Adds to the journal fixture a reader of the status and kind of each record on disk, so a test
// can compare the file with the image while an editing is still open.
class JournalMemTest : public JournalTest {
public:
    // Joins byte 16 of each body, the status, to the two characters after it, the kind: " 30" is a
    // live record of key 30 and "X30" a deleted one. It reads the file and not the image, so
    // changes show only once written back. Each body must reach past byte 16, since no length is
    // checked here.
    std::vector<std::string> codes(int32_t n) const {
        std::vector<std::string> out;
        for (const auto& b : bodies(journal_path(n))) out.push_back(std::string(1, b[16]) + b.substr(17, 2));
        return out;
    }
};

// Editing takes the lock even when there is no journal, and the image is then empty. Ending with
// nothing in it removes the lock and creates no journal, which is why the zone lists no file at
// all.
TEST_F(JournalMemTest, EditingAMissingJournalLeavesNoFile) {
    int32_t status = 0;
    journal_mem_edit(5, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(mvx::testing::file_exists(lock_path(5)));
    EXPECT_EQ(journal_mem_image().entries().size(), 0u);
    int32_t p = 0;
    EXPECT_EQ(get(5, p, 41), "");
    EXPECT_EQ(p, kEndOfFile);
    journal_mem_end(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list_names(zone), std::vector<std::string>{});
    // The editing has already ended, so there is no image left to drop and the call reports
    // kBadOperation.
    journal_mem_free(status);
    EXPECT_EQ(status, kBadOperation);
}

// The four records are 30, 41, 30 and 101. A search starts after the position given and leaves the
// position found: from 0 it stops at 1, from 1 it passes over the 41 and stops at 3, and from 3 it
// meets the end.
TEST_F(JournalMemTest, ReadsFollowTheKeyThroughTheImage) {
    put(5, 0, 30, "first");
    put(5, 0, 41, "other");
    put(5, 0, 30, "second");
    float x = 1.5f, y = 2, zmax = 3, zmin = -4;
    int32_t type = 7, p = 0;
    journal_write_infoper(5, p, x, y, zmax, zmin, type);
    int32_t status = 0;
    journal_mem_edit(5, status);
    ASSERT_EQ(status, 0);
    p = 0;
    EXPECT_EQ(get(5, p, 30), "first");
    EXPECT_EQ(p, 1);
    EXPECT_EQ(get(5, p, 30), "second");
    EXPECT_EQ(p, 3);
    EXPECT_EQ(get(5, p, 30), "");
    EXPECT_EQ(p, kEndOfFile);
    // A negative position, such as the one a finished search leaves, gives the end again and does
    // not restart from the first record.
    p = -1;
    EXPECT_EQ(get(5, p, 30), "");
    EXPECT_EQ(p, kEndOfFile);
    // "PP": X, Y, Zmax, Zmin, type; -42 without room.
    char buffer[20];
    p = 0;
    // Four reals and one integer of 4 bytes each make 20 bytes, so this buffer fits exactly. The
    // call further down offers 19 and gets nothing, with the reason in the position.
    EXPECT_EQ(journal_mem_read(p, 101, buffer, 20), 20);
    EXPECT_EQ(p, 4);
    float reals[4];
    int32_t t = 0;
    std::memcpy(reals, buffer, 16);
    std::memcpy(&t, buffer + 16, 4);
    EXPECT_EQ(reals[0], 1.5f);
    EXPECT_EQ(reals[3], -4.0f);
    EXPECT_EQ(t, 7);
    p = 0;
    EXPECT_EQ(journal_mem_read(p, 101, buffer, 19), 0);
    EXPECT_EQ(p, kTooLong);
    char text[8];
    p = 0;
    // The text is padded with blanks to the full length of the array and gets no terminator, so
    // the string below is built with an explicit length of 8.
    journal_mem_read_f(p, 41, text);
    EXPECT_EQ(std::string(text, 8), "other   ");
    p = 0;
    journal_find_key(5, p, 41);
    EXPECT_EQ(p, 2);
    int32_t size = 0;
    p = 0;
    journal_entry_size(5, p, size);
    // This is the room of the entry and not the length of its text: "first" has 5 characters.
    EXPECT_EQ(size, 81);
    // Position 9 lies past the four entries. Asking for a size there is a read error, unlike a
    // search, which reports the end of the file.
    p = 9;
    journal_entry_size(5, p, size);
    EXPECT_EQ(p, kReadError);
    journal_mem_end(status);
    EXPECT_EQ(status, 0);
}

TEST_F(JournalMemTest, DeletedRecordsLoadAsFreeEntriesAndAreReused) {
    put(5, 0, 30, std::string(80, 'a'));  // capacity 161
    put(5, 0, 30, "short");               // capacity 81
    int32_t a = 1, b = 2, p = 0;
    journal_write_caloutil(5, p, a, b);
    p = 0;
    // With position 0 the delete takes both records of key 30, not just the first; the status
    // bytes checked below are "XX ".
    journal_delete_key(5, p, 30);
    int32_t status = 0;
    journal_mem_edit(5, status);
    ASSERT_EQ(status, 0);
    // Freed records stay in the image with key -1 and keep their capacity, so positions do not
    // shift and the room can be used again. The third entry holds two integers, hence 8 bytes.
    const auto& e = journal_mem_image().entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].key, -1);
    EXPECT_EQ(e[0].size, 161);
    EXPECT_EQ(e[1].size, 81);
    EXPECT_EQ(e[2].key, 104);
    EXPECT_EQ(e[2].size, 8);
    // -1: the first free entry with room; -2 the second.
    p = -2;
    journal_write_key(5, p, 36, "ten chars!");
    EXPECT_EQ(p, 2);
    p = -1;
    // Entry 2 was filled just above, so entry 1 is the one free entry left; its 161 bytes take the
    // 100 characters.
    journal_write_key(5, p, 36, std::string(100, 'c').c_str());
    EXPECT_EQ(p, 1);
    // Beyond the count: appended. Too small an entry: -32.
    p = 9;
    journal_write_key(5, p, 33, "appended");
    EXPECT_EQ(p, 4);
    p = 3;
    journal_write_key(5, p, 33, "no room");
    EXPECT_EQ(p, kOverflow);
    p = 0;
    // A text of 240 characters is refused for its length. Neither this call nor the one before it
    // changes the image: the codes below still show " CO" in third place and four records in all.
    journal_write_key(5, p, 34, std::string(240, 'x').c_str());
    EXPECT_EQ(p, kTooLong);
    // The file still carries the old marks, because the writes above went to the image alone.
    EXPECT_EQ(status_bytes(journal_path(5)), "XX ");
    journal_mem_end(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(codes(5), (std::vector<std::string>{" 36", " 36", " CO", " 33"}));
    // Record 1 now has key 36 as well, so the search has to start after it to reach the shorter
    // text.
    p = 1;
    EXPECT_EQ(get(5, p, 36), "ten chars!");
    EXPECT_EQ(p, 2);
}

TEST_F(JournalMemTest, DeletesInTheImage) {
    put(5, 0, 30, "a");
    put(5, 0, 31, "b");
    put(5, 0, 30, "c");
    int32_t status = 0;
    journal_mem_edit(5, status);
    struct Case {
        int32_t position, key, expected;
    } cases[] = {
        {2, 30, kBadType}, {9, 30, kReadError}, {-1, 30, kEndOfFile}, {1, 30, 1}, {1, 30, 0}, {0, 30, 0},
    };
    // The cases share one image and their order matters. Entry 2 has key 31, so key 30 does not
    // match it; position 9 is past the end. The fourth case frees entry 1, and the same call
    // repeated then finds nothing to delete and gives 0.
    for (const Case& c : cases) {
        int32_t p = c.position;
        journal_delete_key(5, p, c.key);
        EXPECT_EQ(p, c.expected) << c.position << " " << c.key;
    }
    // Deleting by key needs no rebuilding of the file: the records are marked in place, and the
    // file keeps all three. Only the delete with key -1 below sets this flag.
    EXPECT_FALSE(journal_mem_image().rebuild());
    journal_mem_end(status);
    EXPECT_EQ(codes(5), (std::vector<std::string>{"X30", " 31", "X30"}));
    // Key -1, then the end: the journal goes.
    journal_mem_edit(5, status);
    int32_t p = 0;
    journal_mem_delete(5, p, -1);
    EXPECT_TRUE(journal_mem_image().rebuild());
    journal_mem_end(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list_names(zone), std::vector<std::string>{});
}

// Reading journal 6 while 5 is being edited is enough to switch. Journal 5 is written back and its
// lock released, then 6 is locked and loaded, so a single end closes the sequence.
TEST_F(JournalMemTest, NamingAnotherJournalWritesTheFirstBack) {
    put(5, 0, 30, "five");
    put(6, 0, 30, "six");
    int32_t status = 0;
    journal_mem_edit(5, status);
    int32_t p = 0;
    journal_write_key(5, p, 31, "added to five");
    p = 0;
    EXPECT_EQ(get(6, p, 30), "six");
    EXPECT_EQ(journal_mem_image().editing_number(), 6);
    EXPECT_FALSE(mvx::testing::file_exists(lock_path(5)));
    EXPECT_TRUE(mvx::testing::file_exists(lock_path(6)));
    EXPECT_EQ(codes(5), (std::vector<std::string>{" 30", " 31"}));
    journal_mem_end(status);
    EXPECT_EQ(status, 0);
}

TEST_F(JournalMemTest, TheWriteBackHappensUnderTheLockItHeld) {
    put(5, 0, 30, "a");
    int32_t status = 0;
    journal_mem_edit(5, status);
    const InfoLockSlot* slot = journal_lock_find(5);
    ASSERT_NE(slot, nullptr);
    // Copied now, because the slot is looked up again after the write-back and its stamp compared
    // with this value.
    const int64_t stamp = slot->stamp;
    // A lock taken again would be a new file with a new time.
    const int64_t marked = stamp - 100;
    ASSERT_TRUE(plat::set_mtime(lock_path(5), marked));
    int32_t p = 1;
    // Position 1 names the existing record, so its text is replaced in place; the journal still
    // has one record at the end.
    journal_write_key(5, p, 30, "b");
    // Written back on the kept file: the lock taken at the start of the
    // editing is still the one held.
    journal_mem_write_back(status);
    EXPECT_EQ(status, 0);
    ASSERT_NE(journal_lock_find(5), nullptr);
    EXPECT_EQ(journal_lock_find(5)->stamp, stamp);
    ASSERT_TRUE(plat::stat(lock_path(5)).has_value());
    EXPECT_EQ(plat::stat(lock_path(5))->mtime, marked);
    EXPECT_EQ(journal_state().keep_number, 5);
    // A write-back clears the modified mark but leaves the editing open with its lock. Only the
    // end further down gives the lock up.
    EXPECT_TRUE(journal_mem_image().editing());
    EXPECT_FALSE(journal_mem_image().modified());
    p = 0;
    EXPECT_EQ(get(5, p, 30), "b");
    journal_mem_end(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(codes(5), (std::vector<std::string>{" 30"}));
    EXPECT_FALSE(mvx::testing::file_exists(lock_path(5)));
}

TEST_F(JournalMemTest, PerKindOperationsGoToTheImage) {
    float x = 1, y = 2, zmax = 3, zmin = 4;
    int32_t type = 5, p = 0;
    journal_write_infoper(5, p, x, y, zmax, zmin, type);
    p = 0;
    journal_write_infopos(5, p, "pos");
    int32_t status = 0;
    journal_mem_edit(5, status);
    p = 0;
    float rx = 0, ry = 0, rmax = 0, rmin = 0;
    int32_t rtype = 0;
    journal_read_infoper(5, p, rx, ry, rmax, rmin, rtype);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(rx, 1.0f);
    EXPECT_EQ(rmin, 4.0f);
    EXPECT_EQ(rtype, 5);
    p = 0;
    int32_t a = 6, b = 7;
    // Position 0 adds a new record, which comes third, after the two loaded from the file.
    journal_write_calrestmat(5, p, a, b);
    EXPECT_EQ(p, 3);
    int32_t ra = 0, rb = 0;
    p = 0;
    journal_read_calrestmat(5, p, ra, rb);
    EXPECT_EQ(p, 3);
    EXPECT_EQ(rb, 7);
    p = 2;
    journal_delete_infopos(5, p);
    EXPECT_EQ(p, 2);
    char text[6];
    p = 0;
    // When no record is found the text is still filled with blanks, so the caller never sees the
    // bytes that were there before.
    journal_read_infopos_f(5, p, text);
    EXPECT_EQ(p, kEndOfFile);
    EXPECT_EQ(std::string(text, 6), "      ");
    // The file is changed only at the end.
    EXPECT_EQ(codes(5), (std::vector<std::string>{" PP", " IP"}));
    journal_mem_end(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(codes(5), (std::vector<std::string>{" PP", "XIP", " CR"}));
}

TEST_F(JournalMemTest, ADamagedJournalIsNotLoaded) {
    put(5, 0, 30, "abc");
    std::string f = mvx::testing::read_file(journal_path(5));
    // The text's length byte points past the body.
    const size_t length_byte = kFbHeaderSize + 4 + 16 + 3;
    f[length_byte] = static_cast<char>(250);
    mvx::testing::write_file(journal_path(5), f);
    int32_t status = 0;
    journal_mem_edit(5, status);
    EXPECT_EQ(status, kReadError);
    // A load that fails must undo everything it began: no image, no editing, no kept file and no
    // lock. A lock left here would block the next use of the journal.
    EXPECT_FALSE(journal_mem_image().loaded());
    EXPECT_FALSE(journal_mem_image().editing());
    EXPECT_EQ(journal_state().keep_number, 0);
    EXPECT_FALSE(mvx::testing::file_exists(lock_path(5)));
}

TEST_F(JournalMemTest, AHeaderNamingMoreRecordsThanTheFileHoldsIsADamagedJournal) {
    // A journal of one record whose header counts the most records a
    // record file may hold: the image reads the record, then finds the
    // file at its end. No memory is asked for the count the header names,
    // so the failure is the damaged file, not a lack of memory.
    put(5, 0, 30, "abc");
    std::string f = mvx::testing::read_file(journal_path(5));
    const uint32_t count = static_cast<uint32_t>(kFbMaxOffset - kFbHeaderSize);
    const size_t record_count = 16;
    // The count lies at byte 16 of the header, low byte first: k = 0 writes bits 0 to 7 and k = 3
    // writes bits 24 to 31.
    for (size_t k = 0; k < 4; ++k) f[record_count + k] = static_cast<char>((count >> (8 * k)) & 0xFF);
    mvx::testing::write_file(journal_path(5), f);
    int32_t status = 0;
    journal_mem_edit(5, status);
    EXPECT_EQ(status, kReadError);
    EXPECT_FALSE(journal_mem_image().loaded());
    EXPECT_EQ(journal_mem_image().entries().size(), 0u);
    EXPECT_EQ(journal_state().keep_number, 0);
    EXPECT_FALSE(mvx::testing::file_exists(lock_path(5)));
}

TEST_F(JournalMemTest, ALongBodyIsReadWhole) {
    // A body of more than 300 bytes, which the journal's own writers never
    // make: its text is still taken from it.
    int32_t unit = 0, status = 0;
    ASSERT_EQ(journal_open(unit, 5, status), 1);
    // The two texts alone are 295 characters; the kind, the status and the rest of the body bring
    // it over 300, which is checked before the load. A length of 255 is also the largest that one
    // length byte can hold.
    const std::string text(255, 't'), more(40, 'm');
    int32_t record = 0;
    const char live = ' ', c1 = '4', c2 = '5';
    rwseq_write(unit, record, "001C 002C 001S 001S ", status, live, c1, c2, text, more);
    ASSERT_EQ(status, 0);
    journal_close(status);
    ASSERT_GT(bodies(journal_path(5)).front().size(), 300u);
    journal_mem_edit(5, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(journal_mem_image().entries().size(), 1u);
    // The key comes from the two characters written above, '4' and '5'. The second text is not
    // taken into the entry.
    EXPECT_EQ(journal_mem_image().entries()[0].key, 45);
    EXPECT_EQ(*journal_mem_image().entries()[0].data, text);
    journal_mem_end(status);
    EXPECT_EQ(status, 0);
}

TEST_F(JournalMemTest, AFailedWriteBackIsReportedAndTheOtherChangesAreMade) {
    put(5, 0, 30, "a");
    put(5, 0, 31, "b");
    int32_t status = 0;
    journal_mem_edit(5, status);
    int32_t p = 1;
    journal_write_key(5, p, 30, "A");
    p = 2;
    journal_write_key(5, p, 31, "B");
    {
        mvx::testing::ScopedFileFaults faults;
        // Only the first write fails, and only the end runs inside this scope, so the reads below
        // see a working disk. The failure must neither stop the write of record 2 nor keep the
        // lock held.
        faults.fail(plat::FileOp::Write, 1, ENOSPC);
        journal_mem_end(status);
    }
    EXPECT_LT(status, 0);
    EXPECT_FALSE(journal_mem_image().loaded());
    EXPECT_FALSE(mvx::testing::file_exists(lock_path(5)));
    // The record whose write failed keeps its old value; the other has
    // the new one.
    EXPECT_EQ(all(5, 30), std::vector<std::string>{"a"});
    EXPECT_EQ(all(5, 31), std::vector<std::string>{"B"});
}

TEST_F(JournalMemTest, TheDumpShowsEveryEntry) {
    float x = 1, y = 2, zmax = 3, zmin = 4;
    int32_t type = 5, p = 0;
    journal_write_infoper(7, p, x, y, zmax, zmin, type);
    p = 0;
    journal_write_infopos(7, p, "pos");
    int32_t a = 8, b = 9;
    p = 0;
    journal_write_calstock(7, p, a, b);
    put(7, 0, 41, "safety");
    put(7, 0, 30, "gone");
    // Frees the fifth record before loading, so that the dump has an entry without a key to show.
    p = 5;
    journal_delete_key(7, p, 30);
    int32_t status = 0;
    journal_mem_edit(7, status);
    p = 0;
    journal_write_key(7, p, 131, "x");
    ::testing::internal::CaptureStdout();
    journal_mem_dump();
    // The free entry counts among the 6 records and is shown by its capacity. Key 131, written
    // with position 0, goes to the end and not into that free entry; it has no two-character kind,
    // so question marks and the number stand for it. The literal is split between them because two
    // question marks and a quote form a trigraph.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\noutil7.inf : 6 records\n\n"
              "[  1] 'PP' : type 5, X = 1.0000, Y = 2.0000, Zmax = 3.0000, Zmin = 4.0000\n"
              "[  2] 'IP' : pos\n"
              "[  3] 'CS' : 8 9\n"
              "[  4] '41' : safety\n"
              "[  5]  --  : (81 bytes)\n"
              "[  6] '?" "?' (131)\n");
    journal_mem_end(status);
    EXPECT_EQ(status, 0);
}

}  // namespace
