// zone.inf: names and lock, items and keys, surface jobs, and its image
// MemZone.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/status.hpp"
#include "workzone/tests/journalfixture.hpp"
#include "workzone/zoneinfo.hpp"

namespace {

using namespace mvx;
using mvx::testing::list_names;

// Adds to the journal fixture the paths of zone.inf and its lock, and short forms for writing,
// reading and listing records. The helpers go through the calls by key, so the same ones serve the
// file and, while an image is loaded, the image.
class ZoneTest : public mvx::testing::JournalTest {
public:
    std::string inf() const { return zone + "/zone.inf"; }
    std::string lck() const { return zone + "/zone.lck"; }
    // The position is a copy that the write updates, and it is returned: a record number on
    // success, a negative status otherwise. Starting from 0 adds a record, while a positive number
    // rewrites that record.
    static int32_t put(int32_t position, int32_t key, const std::string& text) {
        zoneinfo_write_key_f(position, key, text.data(), static_cast<int32_t>(text.size()));
        return position;
    }
    // The position goes in and out, so the caller sees the record found or the status. Meant for
    // texts: a number key read into too small a buffer reports its full length, 4 for a size of 3,
    // which is more than the buffer holds.
    static std::string get(int32_t& position, int32_t key, int32_t size = 256) {
        std::vector<char> buffer(static_cast<size_t>(size));
        const int32_t n = zoneinfo_read_key(position, key, buffer.data(), size);
        return std::string(buffer.data(), static_cast<size_t>(n > 0 ? n : 0));
    }
    // The code of each record.
    std::vector<std::string> codes() const {
        // Reads the file itself, not the image. Byte 16 of a record's body is blank for a live
        // record and X for a deleted one, and the two bytes after it are the code, so "X31" is a
        // deleted record of key 31.
        std::vector<std::string> out;
        for (const auto& b : bodies(inf())) out.push_back(std::string(1, b[16]) + b.substr(17, 2));
        return out;
    }
};

TEST_F(ZoneTest, ProjectOfAZoneWithoutFileIsMissingAndLeavesNothing) {
    int32_t position = 0;
    char text[40];
    // Filled first, so that the blanks below prove the reader clears the whole text even when it
    // finds nothing.
    std::memset(text, 'z', sizeof text);
    zoneinfo_read_proj_f(position, text);
    EXPECT_EQ(position, kEndOfFile);
    EXPECT_EQ(std::string(text, 40), std::string(40, ' '));
    // Neither zone.inf nor a lock file is left behind by a mere reading.
    EXPECT_EQ(list_names(zone), std::vector<std::string>{});
}

TEST_F(ZoneTest, ItemsAreWrittenAndReadWithTheirKinds) {
    int32_t p = 0;
    float scale = 2.5f;
    zoneinfo_write_echelle(p, scale);
    EXPECT_EQ(p, 1);
    // The position goes back to 0 before each write. Left at 1, it would name the record just
    // written, and the write would go there instead of adding one.
    p = 0;
    zoneinfo_write_proj(p, "PIECE 12");
    EXPECT_EQ(p, 2);
    int32_t a = 7, b = -3;
    p = 0;
    zoneinfo_write_calbrut(p, a, b);
    int32_t flag = 4;
    p = 0;
    zoneinfo_write_chpos(p, flag);
    EXPECT_EQ(codes(), (std::vector<std::string>{" EC", " PJ", " CB", " CH"}));

    float read_scale = 0;
    p = 0;
    zoneinfo_read_echelle(p, read_scale);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(read_scale, 2.5f);
    int32_t x = 0, y = 0;
    p = 0;
    zoneinfo_read_calbrut(p, x, y);
    // The reading starts at 0 and passes the records of other kinds: the pair of numbers was
    // written third and is found at 3.
    EXPECT_EQ(p, 3);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, -3);
    char name[40];
    p = 0;
    zoneinfo_read_proj_f(p, name);
    EXPECT_EQ(std::string(name, 40), "PIECE 12" + std::string(32, ' '));

    // By key: numbers as bytes, 4 and 8, -32 for a buffer too small.
    char buffer[8];
    p = 0;
    // Key 106 gives the scale as the raw bytes of a float. The return value is the length, and the
    // position tells which record it came from.
    EXPECT_EQ(zoneinfo_read_key(p, 106, buffer, 4), 4);
    EXPECT_EQ(p, 1);
    float got;
    std::memcpy(&got, buffer, 4);
    EXPECT_EQ(got, 2.5f);
    p = 0;
    // With too small a buffer the return value is still the length needed, 4 here, and the failure
    // shows in the position.
    EXPECT_EQ(zoneinfo_read_key(p, 106, buffer, 3), 4);
    EXPECT_EQ(p, kOverflow);
    p = 0;
    // Key 109 holds two integers of 4 bytes, so 7 bytes are one too few.
    EXPECT_EQ(zoneinfo_read_key(p, 109, buffer, 7), 8);
    EXPECT_EQ(p, kOverflow);
    p = 0;
    EXPECT_EQ(zoneinfo_read_key(p, 112, buffer, 4), 4);
    EXPECT_EQ(p, 4);
    // The low byte comes first in memory, so an integer 4 shows its value in the first byte.
    EXPECT_EQ(buffer[0], 4);
}

TEST_F(ZoneTest, TextsUpTo239CharactersAndTheirCuts) {
    const std::string long_text(239, 'q');
    EXPECT_EQ(put(0, 103, long_text), 1);
    int32_t p = 0;
    // The size counts the closing zero: 239 characters need a buffer of 240. With 100, as below,
    // 99 characters arrive, and that is not reported as an error.
    EXPECT_EQ(get(p, 103, 240), long_text);
    EXPECT_EQ(p, 1);
    p = 0;
    EXPECT_EQ(get(p, 103, 100), std::string(99, 'q'));
    // A fixed-length text of L characters takes L - 1.
    char text[10];
    p = 0;
    zoneinfo_read_comment_f(p, text);
    EXPECT_EQ(std::string(text, 10), std::string(9, 'q') + " ");
    // One character past the limit is refused as a whole, and the count below shows that no record
    // was added.
    EXPECT_EQ(put(0, 103, std::string(240, 'q')), kTooLong);
    EXPECT_EQ(bodies(inf()).size(), 1u);
}

// In the file a numeric key is reduced to two digits: 131 finds the record of 31, and 100 and 0
// both stand for "00".
TEST_F(ZoneTest, NumericKeysTakeTheirLastTwoDigits) {
    EXPECT_EQ(put(0, 31, "gap"), 1);
    EXPECT_EQ(put(0, 100, "zero"), 2);
    int32_t p = 0;
    EXPECT_EQ(get(p, 131), "gap");
    EXPECT_EQ(p, 1);
    p = 0;
    EXPECT_EQ(get(p, 0), "zero");
    EXPECT_EQ(codes(), (std::vector<std::string>{" 31", " 00"}));
    // 113 names the records "00", whatever numeric key came before.
    p = 0;
    // Reads another numeric key first, so that 113 is tried with 31 as the key that came before
    // it.
    EXPECT_EQ(get(p, 31), "gap");
    p = 0;
    EXPECT_EQ(get(p, 113), "zero");
    EXPECT_EQ(p, 2);
    p = 0;
    zoneinfo_find_key(p, 113);
    EXPECT_EQ(p, 2);

    // In the image, loaded records carry the keys 31 and 0 only.
    int32_t status = 0;
    memzone_edit(status);
    ASSERT_EQ(status, 0);
    // The image compares the whole key instead of two digits, so 131, 100 and 113 find nothing
    // although the file calls above accepted them.
    const std::pair<int32_t, int32_t> cases[] = {{31, 1}, {131, kEndOfFile}, {0, 2}, {100, kEndOfFile}, {113, kEndOfFile}};
    for (auto [key, expected] : cases) {
        p = 0;
        zoneinfo_find_key(p, key);
        EXPECT_EQ(p, expected) << key;
    }
    p = 0;
    // The fill shows that a miss writes an empty text into the buffer and does not leave the old
    // one there.
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(zoneinfo_read_key(p, 100, buffer, 8), 0);
    EXPECT_EQ(buffer[0], '\0');
    memzone_end(status);
    EXPECT_EQ(status, 0);
}

TEST_F(ZoneTest, KeyMinusOneRemovesFileAndLock) {
    put(0, 101, "p");
    put(0, 31, "g");
    int32_t status = 0;
    // Keeps the file open under its lock, so the removal below has to end that state too and not
    // just delete the files.
    ASSERT_EQ(zoneinfo_keep_open(status), 1);
    EXPECT_TRUE(mvx::testing::file_exists(lck()));
    int32_t p = 5;
    zoneinfo_delete_key(p, -1);
    // The starting position 5 plays no part with key -1; success is 0.
    EXPECT_EQ(p, 0);
    EXPECT_EQ(list_names(zone), std::vector<std::string>{});
    EXPECT_EQ(zoneinfo_state().keep_number, 0);
}

// Deleting by kind accepts a record of that very kind and nothing else. Record 2 is also a text,
// but a project, and is refused like the number in record 3. -1 reports the end of the file, and 9
// lies past the last record.
TEST_F(ZoneTest, SingleDeletesCheckKindAndFormat) {
    put(0, 104, "job one");
    put(0, 101, "project");
    int32_t v = 3;
    int32_t p = 0;
    zoneinfo_write_courbeon(p, v);
    ASSERT_EQ(p, 3);
    struct Case {
        int32_t record;
        int32_t expected;
    } cases[] = {{3, kBadType /* "CN": another format */, }, {2, kBadType}, {1, 1}, {-1, kEndOfFile}, {9, kReadError}};
    for (const Case& c : cases) {
        p = c.record;
        zoneinfo_delete_surface(p);
        EXPECT_EQ(p, c.expected) << c.record;
    }
    EXPECT_EQ(status_bytes(inf()), "X  ");
    // All of them: 0 afterwards.
    p = 0;
    // With position 0 the call deletes by kind instead of by record number.
    zoneinfo_delete_courbeon(p);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(status_bytes(inf()), "X X");
}

TEST_F(ZoneTest, ADeletedRecordOfAnotherTextKindIsReused) {
    put(0, 101, "old project");
    put(0, 103, "comment");
    int32_t p = 1;
    zoneinfo_delete_proj(p);
    const std::string job = "1 surf.mvx 0.5 3 2 0 part.igs 1";
    // Position -1 lets the write take over a deleted record. Record 1 held a project and now
    // becomes a surface job under the same number.
    p = -1;
    zoneinfo_write_surface(p, job.c_str());
    EXPECT_EQ(p, 1);
    EXPECT_EQ(codes(), (std::vector<std::string>{" SU", " CM"}));
    // Integers reuse deleted integers only.
    int32_t v = 1;
    p = 0;
    zoneinfo_write_typebrut(p, v);
    p = 3;
    zoneinfo_delete_typebrut(p);
    p = -1;
    zoneinfo_write_delsurf(p, v);
    EXPECT_EQ(p, 3);
    p = -1;
    zoneinfo_write_chpos(p, v);
    // Record 3 is in use again and no deleted integer is left, so the same request adds a record
    // at the end.
    EXPECT_EQ(p, 4);
}

// The IGES translator's road: the first pending job for it, marked done in
// place.
TEST_F(ZoneTest, ASurfaceJobIsMarkedDoneInPlace) {
    const std::string jobs[] = {"1 a.mvx 0.1 1 2 0 a.igs", "1 b.mvx 0.1 1 2 0 b.igs 2", "3 c.mvx 0.1 1 2 0 c.igs 1"};
    for (const auto& j : jobs) put(0, 104, j);
    char text[200];
    int32_t p = 0;
    std::string found;
    // Each reading goes on after the record in p, and the loop ends when p is 0 or below. On a
    // match p keeps the number of the job, which the rewrite below needs.
    for (;;) {
        zoneinfo_read_surface_f(p, text);
        if (p <= 0) break;
        std::string t(text, 200);
        // The text arrives padded to 200 characters. The blanks at its end are dropped before it
        // is split into words.
        t.erase(t.find_last_not_of(' ') + 1);
        std::vector<std::string> words;
        for (size_t i = 0; i < t.size();) {
            size_t j = t.find(' ', i);
            if (j == std::string::npos) j = t.size();
            if (j > i) words.push_back(t.substr(i, j - i));
            i = j + 1;
        }
        // Looks for "2" as the fifth word and "1" as the eighth. The first job has seven words, so
        // the size test must come first; the second ends in 2; the third matches.
        if (words.size() >= 8 && words[4] == "2" && words[7] == "1") {
            words[7] = "2";
            // Joined again with single blanks, the text is as long as before, so it fits the
            // record it came from.
            for (const auto& w : words) found += (found.empty() ? "" : " ") + w;
            break;
        }
    }
    ASSERT_EQ(p, 3);
    zoneinfo_write_surface_f(p, found.data(), static_cast<int32_t>(found.size()));
    EXPECT_EQ(p, 3);
    // Starting from 2, the reading moves on to the next surface job, which is record 3.
    p = 2;
    char again[200];
    zoneinfo_read_surface_f(p, again);
    EXPECT_EQ(std::string(again, found.size()), "3 c.mvx 0.1 1 2 0 c.igs 2");
    EXPECT_EQ(bodies(inf()).size(), 3u);
    // A rewrite that needs more room than the record has fails.
    const std::string longer(100, 'w');
    // 100 characters do not fit the record made for a job of 25, and a rewrite does not move the
    // text to a larger one.
    p = 3;
    zoneinfo_write_surface_f(p, longer.data(), 100);
    EXPECT_EQ(p, kOverflow);
}

// The gap and the part database's line: fixed-length texts, rewritten in
// the record found.
TEST_F(ZoneTest, FixedLengthNumericTextsAreWrittenWhole) {
    // 10 columns for the number, 17 blanks and the word make 30 characters; the text is then
    // filled up to its fixed length of 60.
    std::string gap = "     0.500" + std::string(17, ' ') + "gap";
    gap.resize(60, ' ');
    EXPECT_EQ(put(0, 31, gap), 1);
    std::string settings = "         1         2         3         4       100";
    settings.resize(80, ' ');
    EXPECT_EQ(put(0, 32, settings), 2);
    // One character longer than the text, because reading into a fixed-length text fills one less
    // than its length: 81 brings back all 80.
    char text[81];
    int32_t p = 0;
    zoneinfo_read_key_f(p, 32, text);
    EXPECT_EQ(std::string(text, 80), settings);
    EXPECT_EQ(text[80], ' ');
    // 80 characters pad to 160: a record of its own size is rewritten in place.
    EXPECT_EQ(put(2, 32, settings), 2);
    EXPECT_EQ(bodies(inf()).size(), 2u);
}

TEST_F(ZoneTest, AZonePathWithABlankIsUsedWhole) {
    const std::string dir = zone + "/my zone";
    plat::make_directory(dir);
    zone_dir_set(dir);
    // A path cut at the blank would put the file elsewhere, and the listing of this directory
    // would then be empty.
    EXPECT_EQ(put(0, 101, "p"), 1);
    EXPECT_EQ(list_names(dir), std::vector<std::string>{"zone.inf"});
    EXPECT_EQ(zoneinfo_make_paths(), 0);
    EXPECT_EQ(zoneinfo_state().path, dir + "/zone.inf");
}

TEST_F(ZoneTest, TheCloseAtExitReleasesOnlyOurLock) {
    int32_t status = 0;
    ASSERT_EQ(zoneinfo_keep_open(status), 1);
    put(0, 101, "p");
    // Called directly here; the next test reaches the same work through a real exit.
    zoneinfo_close_at_exit();
    EXPECT_EQ(list_names(zone), std::vector<std::string>{"zone.inf"});
    EXPECT_EQ(zoneinfo_state().keep_number, 0);
    // Another process broke our lock and holds it now: its lock stays.
    ASSERT_EQ(zoneinfo_keep_open(status), 1);
    // Puts another owner's mark into the lock file while this process still counts the file as
    // kept.
    mvx::testing::write_file(lck(), std::string("999999") + '\0');
    zoneinfo_close_kept();
    EXPECT_EQ(mvx::testing::read_file(lck()), std::string("999999") + '\0');
    // The other owner is made up, so nobody else would remove this lock.
    ASSERT_TRUE(plat::remove_file(lck()));
}

TEST_F(ZoneTest, AtExitAKeptFileIsClosedAndItsLockReleased) {
    // The child exits without a release, so closing the file and removing the lock is left to the
    // work done at exit. Code 3 stands for a failed keep, 4 for a failed write.
    auto kept = mvx::testing::run_in_child([] {
        int32_t status = 0;
        if (zoneinfo_keep_open(status) != 1) std::exit(3);
        int32_t p = 0;
        zoneinfo_write_proj(p, "at exit");
        std::exit(p == 1 ? 0 : 4);
    });
    EXPECT_EQ(kept.exit_code, 0);
    EXPECT_EQ(list_names(zone), std::vector<std::string>{"zone.inf"});
    int32_t p = 0;
    EXPECT_EQ(get(p, 101), "at exit");
    // An image being edited at exit is not written back.
    auto editing = mvx::testing::run_in_child([] {
        int32_t status = 0;
        memzone_edit(status);
        // Position 1 rewrites the project in the image, and the child exits without memzone_end.
        int32_t p = 1;
        zoneinfo_write_proj(p, "lost");
        std::exit(status == 0 && p == 1 ? 0 : 5);
    });
    EXPECT_EQ(editing.exit_code, 0);
    // The lock taken by the editing is gone too, although the changes were dropped.
    EXPECT_EQ(list_names(zone), std::vector<std::string>{"zone.inf"});
    p = 0;
    EXPECT_EQ(get(p, 101), "at exit");
}

// ------------------------------------------------------------------ MemZone

TEST_F(ZoneTest, ImageReadsWritesAndWritesBack) {
    put(0, 101, "project");
    put(0, 31, "gap");
    int32_t v = 9;
    int32_t p = 0;
    zoneinfo_write_courbeon(p, v);
    int32_t status = 0;
    // Loads the file into memory and holds the lock until memzone_end. From here on the zoneinfo
    // calls work on the image.
    memzone_edit(status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(mvx::testing::file_exists(lck()));
    // Reads from the image.
    p = -5;  // counts as 0
    EXPECT_EQ(get(p, 31), "gap");
    EXPECT_EQ(p, 2);
    int32_t c = 0;
    p = 0;
    zoneinfo_read_courbeon(p, c);
    EXPECT_EQ(c, 9);
    EXPECT_EQ(p, 3);
    // Changes stay in the image until the end.
    p = 1;
    zoneinfo_write_proj(p, "renamed");
    EXPECT_EQ(p, 1);
    p = 0;
    zoneinfo_write_comment(p, "new");
    // The image numbers a new entry after the three that were loaded.
    EXPECT_EQ(p, 4);
    p = 2;
    zoneinfo_delete_key(p, 31);
    EXPECT_EQ(p, 2);
    p = 0;
    zoneinfo_write_key(p, 100, "x");
    // The image refuses key 100, which a write to the file accepts and stores as "00".
    EXPECT_EQ(p, kBadType);
    p = 0;
    zoneinfo_write_key(p, 40, std::string(240, 'a').c_str());
    EXPECT_EQ(p, kTooLong);
    // codes() reads the file, which still shows the state from before the editing, without the
    // deletion or the comment.
    EXPECT_EQ(codes(), (std::vector<std::string>{" PJ", " 31", " CN"}));
    memzone_end(status);
    EXPECT_EQ(status, 0);
    // The deleted entry stays in the file as a record marked X, so the numbers of the others do
    // not move, and the new comment follows as record 4.
    EXPECT_EQ(codes(), (std::vector<std::string>{" PJ", "X31", " CN", " CM"}));
    EXPECT_FALSE(mvx::testing::file_exists(lck()));
    p = 0;
    EXPECT_EQ(get(p, 101), "renamed");
    p = 0;
    zoneinfo_read_courbeon(p, c);
    EXPECT_EQ(p, 3);
}

TEST_F(ZoneTest, ImageReportsATextTooLongWhereTheFileCutsIt) {
    put(0, 103, std::string(200, 'c'));
    int32_t p = 0;
    EXPECT_EQ(get(p, 103, 100), std::string(99, 'c'));
    int32_t status = 0;
    memzone_edit(status);
    ::testing::internal::CaptureStdout();
    p = 0;
    char buffer[100];
    // The same text and buffer size as in the reading above. The file cuts the text to 99
    // characters, while the image returns 0, prints the two lengths and sets the status.
    EXPECT_EQ(memzone_read(p, 103, buffer, 100), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "(MemZone : WF_TOOLONG) nbcar = 200, chaine_len = 100\n");
    EXPECT_EQ(p, kTooLong);
    memzone_end(status);
}

TEST_F(ZoneTest, AnEmptiedImageDeletesTheFile) {
    put(0, 101, "p");
    put(0, 104, "job");
    int32_t status = 0;
    memzone_edit(status);
    int32_t p = 0;
    zoneinfo_delete_proj(p);
    p = 2;
    zoneinfo_delete_surface(p);
    // With no live entry left, the image is marked for rebuilding. Ending the editing then removes
    // zone.inf instead of leaving a file of deleted records.
    EXPECT_TRUE(memzone_image().rebuild());
    memzone_end(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list_names(zone), std::vector<std::string>{});
    // All at once, with key -1.
    put(0, 101, "p");
    memzone_edit(status);
    p = 0;
    // Key -1 empties the image in one call, and memzone_end does the same as above.
    memzone_delete(p, -1);
    memzone_end(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list_names(zone), std::vector<std::string>{});
}

TEST_F(ZoneTest, ARewriteAfterARebuildLeavesExactlyTheLiveEntries) {
    put(0, 101, "p");
    put(0, 31, "gap");
    int32_t status = 0;
    memzone_edit(status);
    int32_t p = 0;
    // Emptying the image marks it for rebuilding, and entries written afterwards number from 1
    // again. Key 32 becomes entry 1 and is replaced by 33; key 34 becomes entry 2 and is deleted.
    memzone_delete(p, -1);
    p = 0;
    zoneinfo_write_key(p, 32, "settings");
    p = 1;
    zoneinfo_write_key(p, 33, "replaced");  // the same entry, rewritten
    p = 0;
    zoneinfo_write_key(p, 34, "gone");
    p = 2;
    zoneinfo_delete_key(p, 34);
    p = 0;
    zoneinfo_write_key(p, 35, "last");
    memzone_end(status);
    EXPECT_EQ(status, 0);
    // A rebuilt file is written anew from the live entries, so key 34 leaves no record marked X,
    // unlike a normal write-back.
    EXPECT_EQ(codes(), (std::vector<std::string>{" 33", " 35"}));
    p = 0;
    EXPECT_EQ(get(p, 33), "replaced");
}

TEST_F(ZoneTest, DeletedAddedAndRewrittenEntriesReachTheRightRecords) {
    put(0, 31, "a");
    put(0, 32, "b");
    int32_t status = 0;
    memzone_edit(status);
    int32_t p = 0;
    zoneinfo_write_key(p, 40, "added then gone");
    EXPECT_EQ(p, 3);
    // p still holds 3 from the write, so exactly the entry just added is deleted.
    zoneinfo_delete_key(p, 40);
    p = 0;
    zoneinfo_write_key(p, 41, "added");
    // Entry 3 is deleted but keeps its number in the image, so the next one is 4. In the file this
    // entry becomes record 3, because the one before it is not written.
    EXPECT_EQ(p, 4);
    // Record 1 rewritten under another key, then deleted: its record goes.
    p = 1;
    zoneinfo_write_key(p, 50, "other");
    zoneinfo_delete_key(p, 50);
    memzone_end(status);
    EXPECT_EQ(status, 0);
    // Record 1 is marked deleted with the code it had in the file, 31; the key 50 it carried for a
    // while in the image does not reach the file.
    EXPECT_EQ(codes(), (std::vector<std::string>{"X31", " 32", " 41"}));
}

TEST_F(ZoneTest, AFailedReleaseIsReportedAndKeepsTheImageForReads) {
    put(0, 31, "a");
    int32_t status = 0;
    memzone_edit(status);
    int32_t p = 1;
    zoneinfo_write_key(p, 31, "b");
    {
        // The block keeps the fault to memzone_end, so the calls after it work normally.
        mvx::testing::ScopedFileFaults faults;
        faults.fail(plat::FileOp::Close, 1, EIO);
        memzone_end(status);
    }
    EXPECT_NE(status, 0);
    // The failed end closes the editing and gives up the lock, but the image stays loaded, and the
    // reading below is answered from it.
    EXPECT_TRUE(memzone_image().loaded());
    EXPECT_FALSE(memzone_image().editing());
    EXPECT_FALSE(mvx::testing::file_exists(lck()));
    p = 0;
    EXPECT_EQ(get(p, 31), "b");
    memzone_free(status);
    EXPECT_EQ(status, 0);
    memzone_free(status);
    // The first call dropped the image, so the second has nothing to free and says so.
    EXPECT_EQ(status, kBadOperation);
    // The value was written before the release.
    p = 0;
    // With the image gone this reading comes from the file, which already holds the new value
    // although the close failed.
    EXPECT_EQ(get(p, 31), "b");
}

TEST_F(ZoneTest, TheImageIsWrittenBackUnderTheLockOfTheEditing) {
    put(0, 31, "a");
    put(0, 32, "b");
    int32_t status = 0;
    memzone_edit(status);
    ASSERT_FALSE(zoneinfo_state().locks.empty());
    const int64_t stamp = zoneinfo_state().locks[0].stamp;
    // Gives the lock file a time of its own. Were the lock released and taken again during the
    // write-back, the new file would carry another time.
    const int64_t marked = stamp - 100;
    ASSERT_TRUE(plat::set_mtime(lck(), marked));
    int32_t p = 2;
    zoneinfo_write_key(p, 32, "c");
    p = 0;
    zoneinfo_write_key(p, 33, "d");
    memzone_write_back(status);
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(plat::stat(lck()).has_value());
    EXPECT_EQ(plat::stat(lck())->mtime, marked);
    // The stamp kept in memory is also the same, which again shows that one lock covered the whole
    // write-back.
    EXPECT_EQ(zoneinfo_state().locks[0].stamp, stamp);
    EXPECT_EQ(codes(), (std::vector<std::string>{" 31", " 32", " 33"}));
    // Still editing: the entries follow the file.
    p = 0;
    zoneinfo_write_key(p, 34, "e");
    // The image now holds the three records of the file, so the next entry is number 4.
    EXPECT_EQ(p, 4);
    memzone_end(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(codes(), (std::vector<std::string>{" 31", " 32", " 33", " 34"}));
    p = 0;
    EXPECT_EQ(get(p, 32), "c");
}

TEST_F(ZoneTest, AKeptFileWhoseLockWasBrokenIsReopened) {
    int32_t status = 0;
    ASSERT_EQ(zoneinfo_keep_open(status), 1);
    put(0, 101, "before");
    // Another process broke the lock and has let it go since.
    ASSERT_TRUE(plat::remove_file(lck()));
    // The write notices that its lock is gone, opens the file again and takes a new lock. The
    // record still lands behind the first one, as number 2.
    EXPECT_EQ(put(0, 103, "after"), 2);
    EXPECT_TRUE(mvx::testing::file_exists(lck()));
    // The file is still counted as kept once after the reopening, so the single release below is
    // enough to remove the lock.
    EXPECT_EQ(zoneinfo_state().keep_number, 1);
    zoneinfo_release(status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(mvx::testing::file_exists(lck()));
    EXPECT_EQ(codes(), (std::vector<std::string>{" PJ", " CM"}));
}

TEST_F(ZoneTest, AnOpenWaitsForALockHeldElsewhereThenBreaksIt) {
    put(0, 101, "p");
    mvx::testing::write_file(lck(), std::string("999999") + '\0');
    // Time is driven by hand, so the long wait for the lock costs no real time.
    mvx::testing::ScopedManualClock clock;
    int64_t waited = 0;
    // Notes the time passed at each sleep, counted from 1000000. The last sleep leaves the full
    // wait in the variable.
    clock.clock.on_sleep = [&](int64_t now) { waited = now - 1000000; };
    int32_t p = 0;
    EXPECT_EQ(get(p, 101), "p");
    EXPECT_EQ(p, 1);
    EXPECT_GE(waited, 10000);
    // The foreign lock was broken, and the reading's own lock was released afterwards.
    EXPECT_FALSE(mvx::testing::file_exists(lck()));
}

TEST_F(ZoneTest, TheDumpShowsEveryEntry) {
    put(0, 101, "proj");
    float s = 2.5f;
    int32_t p = 0;
    zoneinfo_write_echelle(p, s);
    int32_t a = 1, b = 2;
    p = 0;
    zoneinfo_write_rest(p, a, b);
    p = 0;
    zoneinfo_write_typebrut(p, a);
    put(0, 7, "seven");
    p = 1;
    // Deleted before the image is loaded, so the dump has to show a record that was already dead
    // in the file. It still counts as one of the six.
    zoneinfo_delete_proj(p);
    int32_t status = 0;
    memzone_edit(status);
    p = 0;
    // Key 131 has neither letters nor two digits as its code, so the dump shows question marks and
    // the number itself.
    zoneinfo_write_key(p, 131, "x");
    ::testing::internal::CaptureStdout();
    memzone_dump();
    // Key 7 is shown with two digits, as '07'. The last literal is split between the question
    // marks because two of them followed by a quote form a trigraph, which older language modes
    // replace with another character.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\nzone.inf : 6 records\n\n"
              "[  1]  --  : (81 bytes)\n"
              "[  2] 'EC' : 2.5000\n"
              "[  3] 'RE' : 1 2\n"
              "[  4] 'TB' : 1\n"
              "[  5] '07' : seven\n"
              "[  6] '?" "?' (131)\n");
    memzone_end(status);
}

}  // namespace
