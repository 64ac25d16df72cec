// The numbered information files: names from prefix and number, their
// own directory, texts under numeric keys, keep-open and locks, the
// edited and the read-only image, files that cannot be used, failures
// part way, and other processes' locks.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/fbfile.hpp"
#include "support/rwseq.hpp"
#include "support/status.hpp"
#include "workzone/fileinfo.hpp"
#include "workzone/tests/journalfixture.hpp"
#include "workzone/zonedir.hpp"

namespace {

using namespace mvx;
using mvx::testing::list_names;
using mvx::testing::read_file;
using mvx::testing::write_file;

bool exists(const std::string& path) { return mvx::testing::file_exists(path); }

// The helpers work at two levels. put, get and all go through the module, so they see whatever
// image or kept file it holds at the moment, while codes and texts take the record bodies straight
// from disk. Comparing the two shows whether a change is still in the image or already on file.
class FileInfoTest : public mvx::testing::JournalTest {
public:
    // Expected paths are built by hand from the zone, independent of the module's own path code.
    // The prefix is used as given, so a test has to pass it already cut to five characters.
    std::string inf(int32_t n, const std::string& prefix = "batch") const {
        return zone + "/" + prefix + std::to_string(n) + ".inf";
    }
    std::string lck(int32_t n, const std::string& prefix = "batch") const {
        return zone + "/" + prefix + std::to_string(n) + ".lck";
    }
    // Takes the position by value and returns what the module makes of it: the record number
    // written, or a status constant when the write is refused. A start of 0 appends, -1 looks for
    // a deleted record to reuse, and the number of an existing record rewrites it.
    static int32_t put(int32_t n, int32_t position, int32_t key, const std::string& text, const char* prefix = "batch") {
        fileinfo_write_key_n(prefix, n, position, key, text.data(), static_cast<int32_t>(text.size()));
        return position;
    }
    // The position is passed by reference because the caller needs it twice: to tell an empty text
    // from a failure, and to go on searching after the record found. The size counts the
    // terminating null, so the default 256 has room for the longest text accepted, 239 characters.
    static std::string get(int32_t n, int32_t& position, int32_t key, int32_t size = 256, const char* prefix = "batch") {
        std::vector<char> buffer(static_cast<size_t>(size));
        const int32_t len = fileinfo_read_key(prefix, n, position, key, buffer.data(), size);
        return std::string(buffer.data(), static_cast<size_t>(len > 0 ? len : 0));
    }
    // Each read leaves the position on the record it found, and the next read searches on from
    // there. The loop tests the position and not the text, since an empty text is a valid value.
    // An error also ends the loop, so a failed read shows up as a shorter list.
    static std::vector<std::string> all(int32_t n, int32_t key, const char* prefix = "batch") {
        std::vector<std::string> texts;
        for (int32_t position = 0;;) {
            std::string t = get(n, position, key, 256, prefix);
            if (position <= 0) break;
            texts.push_back(t);
        }
        return texts;
    }
    // Status and code of each record of the file.
    std::vector<std::string> codes(int32_t n, const std::string& prefix = "batch") const {
        std::vector<std::string> out;
        // In a record body, byte 16 is the status and bytes 17 and 18 are the two key digits. A
        // live record of key 30 gives " 30", a deleted one "X30", and one reserved by the
        // free-record search "x30".
        for (const auto& b : bodies(inf(n, prefix))) out.push_back(std::string(1, b[16]) + b.substr(17, 2));
        return out;
    }
    // The text of each record, as it is on file.
    std::vector<std::string> texts(int32_t n) const {
        std::vector<std::string> out;
        // Byte 19 holds the text's length and the text starts at byte 20. The cast to unsigned
        // matters for lengths above 127, which a signed char would turn negative; cutting at the
        // length leaves out the filler behind the text.
        for (const auto& b : bodies(inf(n))) out.push_back(b.substr(20, static_cast<uint8_t>(b[19])));
        return out;
    }
};

// --------------------------------------------------------- names, directory

TEST_F(FileInfoTest, ThePrefixIsTheFirstWordOfAtMostFiveCharacters) {
    struct Case {
        const char* text;
        const char* prefix;
    } cases[] = {{"batch", "batch"}, {"batchXYZ", "batch"}, {"b xyz", "b"}, {"job", "job"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The reset stands at the top of the round, not at its end, so the last case's prefix
        // "job" is still set after the loop, where the null prefix has to pick it up.
        reset_all();
        int32_t status = 0;
        ASSERT_EQ(fileinfo_keep_open(c.text, 12, status), 12);
        EXPECT_EQ(fileinfo_prefix(), c.prefix);
        EXPECT_EQ(fileinfo_state().path, inf(12, c.prefix));
        EXPECT_EQ(list_names(zone), (std::vector<std::string>{std::string(c.prefix) + "12.inf",
                                                              std::string(c.prefix) + "12.lck"}));
        fileinfo_release(status);
        EXPECT_EQ(status, 0);
        // Nothing was written to the file while it was kept, so the release removes the empty .inf
        // file along with the lock.
        EXPECT_EQ(list_names(zone), std::vector<std::string>{});
    }
    // A null prefix keeps the one before; a fixed-length text gives its
    // first word.
    EXPECT_EQ(fileinfo_make_path(nullptr, 3), 0);
    EXPECT_EQ(fileinfo_state().path, inf(3, "job"));
    int32_t status = 0;
    ASSERT_EQ(fileinfo_keep_open_f(ctext("batch   "), 4, status), 4);
    EXPECT_TRUE(exists(lck(4)));
    fileinfo_release_f(status);
    EXPECT_EQ(status, 0);
}

TEST_F(FileInfoTest, ItsOwnDirectory) {
    // The zone's trailing separator is dropped, the override's kept; the
    // path has one separator either way.
    for (const std::string& end : {std::string("/"), std::string("\\")}) {
        // Both separators have to be recognised. The directory in the state loses the trailing
        // one, while fileinfo_dir_get reports the setting with it.
        env.set("MVXZONE", zone + end);
        EXPECT_EQ(fileinfo_make_path("batch", 12), 0);
        EXPECT_EQ(fileinfo_state().dir, zone);
        EXPECT_EQ(fileinfo_state().path, zone + "/batch12.inf");
        EXPECT_EQ(fileinfo_dir_get(), zone + end);
    }
    // The result is the length of the text set, here the zone plus its one trailing slash. It is
    // not the length passed in when the text is too long: the 200 characters further down give
    // 129.
    EXPECT_EQ(fileinfo_dir_set(zone + "/"), static_cast<int32_t>(zone.size() + 1));
    EXPECT_EQ(fileinfo_make_path("batch", 12), 0);
    EXPECT_EQ(fileinfo_state().dir, zone + "/");
    EXPECT_EQ(fileinfo_state().path, zone + "/batch12.inf");
    // The journals' directory is another setting.
    zone_dir_set(zone + "/elsewhere");
    EXPECT_EQ(put(12, 0, 30, "v"), 1);
    EXPECT_TRUE(exists(inf(12)));
    EXPECT_EQ(fileinfo_dir_get(), zone + "/");
    EXPECT_EQ(fileinfo_dir_set(std::string(200, 'd')), 129);
    // The reset loads the zone into the text and lets the zone rule again.
    env.set("MVXZONE", zone);
    EXPECT_EQ(fileinfo_dir_reset(), static_cast<int32_t>(zone.size()));
    EXPECT_EQ(fileinfo_dir_get(), zone);
    // The value was written while the override was in force. It is found again because override
    // and zone name the same directory, which shows that the path really follows the zone after
    // the reset.
    int32_t position = 0;
    EXPECT_EQ(get(12, position, 30), "v");
}

// ---------------------------------------------------------------- by key

TEST_F(FileInfoTest, AMissingFileReadsNothingAndLeavesNothing) {
    int32_t position = 0;
    EXPECT_EQ(get(7, position, 7), "");
    EXPECT_EQ(position, kEndOfFile);
    char text[20];
    // Filling the array with 'z' first proves that the call itself blanks all 20 characters, even
    // though there was no file to read from.
    std::memset(text, 'z', sizeof text);
    position = 0;
    fileinfo_read_key_f("batch", 7, position, 7, text);
    EXPECT_EQ(position, kEndOfFile);
    EXPECT_EQ(std::string(text, 20), std::string(20, ' '));
    position = 0;
    fileinfo_find_key("batch", 7, position, 7);
    EXPECT_EQ(position, kEndOfFile);
    // Neither reading nor searching may create the file, and no lock may stay behind.
    EXPECT_EQ(list_names(zone), std::vector<std::string>{});
}

TEST_F(FileInfoTest, TextsReadBackWithTheirLengths) {
    // The third case is the cut one: 200 characters read into a buffer of 100 give 99 characters
    // and the null. The last is the longest text that can be stored; 240 characters are refused.
    struct Case {
        int32_t key;
        std::string text;
        int32_t size;
        int32_t length;
    } cases[] = {
        {30, "ten chars!", 256, 10},
        {31, "", 256, 0},
        {32, std::string(200, 'l'), 100, 99},
        {33, std::string(239, 'm'), 256, 239},
    };
    for (const Case& c : cases) put(5, 0, c.key, c.text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The 'z' filling makes the later check of the terminating null meaningful: a call that
        // left it out would leave a 'z' at that place.
        std::vector<char> buffer(static_cast<size_t>(c.size), 'z');
        int32_t position = 0;
        EXPECT_EQ(fileinfo_read_key("batch", 5, position, c.key, buffer.data(), c.size), c.length);
        EXPECT_GT(position, 0);
        EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(c.length)), c.text.substr(0, static_cast<size_t>(c.length)));
        EXPECT_EQ(buffer[static_cast<size_t>(c.length)], '\0');
    }
    // The numerical forms: all the text's characters go in; the value
    // comes back blank-filled.
    const std::string fixed = "  value with blanks  ";
    int32_t position = 0;
    fileinfo_write_key_f("batch", 5, position, 40, ctext(fixed));
    // The four table cases took records 1 to 4, so this one is the fifth.
    EXPECT_EQ(position, 5);
    char text[30];
    position = 0;
    fileinfo_read_key_f("batch", 5, position, 40, text);
    EXPECT_EQ(std::string(text, 30), fixed + std::string(30 - fixed.size(), ' '));
    int32_t size = 0;
    // Record 4 holds the 239-character text. The size reported is the record's capacity, 241, not
    // the length of the text. Capacities in these tests come as 81, 161 or 241, so a text of 100
    // characters gets 161. Position 9 lies beyond the five records and gives a negative status.
    position = 4;
    fileinfo_entry_size_f("batch", 5, position, size);
    EXPECT_EQ(size, 241);
    position = 9;
    fileinfo_entry_size("batch", 5, position, size);
    EXPECT_LT(position, 0);
}

TEST_F(FileInfoTest, KeysAreTheirLastTwoDigits) {
    EXPECT_EQ(put(5, 0, 7, "seven"), 1);
    EXPECT_EQ(put(5, 0, 107, "hundred seven"), 2);
    // Key 107 is stored as "07", so on file it can no longer be told from key 7. That is why
    // searching for either key returns both texts, in the order written.
    EXPECT_EQ(codes(5), (std::vector<std::string>{" 07", " 07"}));
    EXPECT_EQ(all(5, 107), (std::vector<std::string>{"seven", "hundred seven"}));
    EXPECT_EQ(all(5, 7), (std::vector<std::string>{"seven", "hundred seven"}));
    // In the image the loaded records carry key 7 only.
    int32_t status = 0;
    fileinfo_mem_edit("batch", 5, status);
    ASSERT_EQ(status, 0);
    int32_t position = 0;
    // On file 107 is reduced to 07 before the search, but the image compares the whole number. The
    // same search that found two records above therefore ends at the end of the file here.
    fileinfo_find_key("batch", 5, position, 107);
    EXPECT_EQ(position, kEndOfFile);
    position = 0;
    fileinfo_find_key("batch", 5, position, 7);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(all(5, 7), (std::vector<std::string>{"seven", "hundred seven"}));
    fileinfo_mem_end(status);
    EXPECT_EQ(status, 0);
    // Negative keys other than -1 name nothing.
    position = 0;
    // All four calls have to refuse the key with the same status, and the record count of 2 at the
    // end shows that the refused write and delete changed nothing on file.
    EXPECT_EQ(put(5, 0, -7, "x"), kSyntax);
    get(5, position, -7);
    EXPECT_EQ(position, kSyntax);
    position = 0;
    fileinfo_find_key("batch", 5, position, -7);
    EXPECT_EQ(position, kSyntax);
    position = 0;
    fileinfo_delete_key("batch", 5, position, -7);
    EXPECT_EQ(position, kSyntax);
    EXPECT_EQ(bodies(inf(5)).size(), 2u);
}

TEST_F(FileInfoTest, FindKey101FindsTheZeroRecordsWhateverCameBefore) {
    put(5, 0, 30, "thirty");
    put(5, 0, 0, "zero");
    int32_t position = 0;
    EXPECT_EQ(get(5, position, 30), "thirty");  // leaves "30" in the code slot
    position = 0;
    // Key 101 is not reduced to 01 here: it finds record 2, which was written with key 0. If the
    // "30" left in the code slot decided the search, the answer would be record 1.
    fileinfo_find_key("batch", 5, position, 101);
    EXPECT_EQ(position, 2);
    // The search goes on behind position 2, and with no further zero record it reports the end of
    // the file.
    fileinfo_find_key_f("batch", 5, position, 101);
    EXPECT_EQ(position, kEndOfFile);
}

TEST_F(FileInfoTest, DeletesReuseAndRemoval) {
    put(5, 0, 30, "a");
    put(5, 0, 31, std::string(100, 'b'));  // capacity 161
    put(5, 0, 30, "c");
    // With a positive position the delete applies to that record and no other, and the key has to
    // agree. Record 3 has key 30 and is marked deleted; record 2 has key 31, so asking for key 30
    // there gives kBadType and leaves it live.
    int32_t position = 3;
    fileinfo_delete_key("batch", 5, position, 30);
    EXPECT_EQ(position, 3);
    position = 2;
    fileinfo_delete_key_f("batch", 5, position, 30);
    EXPECT_EQ(position, kBadType);
    EXPECT_EQ(codes(5), (std::vector<std::string>{" 30", " 31", "X30"}));
    // Position 0 has the call find the record by its key, and it stays 0 when the delete succeeds.
    position = 0;
    fileinfo_delete_key("batch", 5, position, 31);
    EXPECT_EQ(position, 0);
    // -1: the first deleted record with room; the search reserves it.
    EXPECT_EQ(put(5, -1, 32, std::string(90, 'r')), 2);
    EXPECT_EQ(put(5, -1, 33, "small"), 3);
    EXPECT_EQ(put(5, -1, 34, "appended"), 4);
    EXPECT_EQ(codes(5), (std::vector<std::string>{" 30", " 32", " 33", " 34"}));
    position = 0;
    fileinfo_delete_key("batch", 5, position, 34);
    // The size is both input and output: room for 10 is asked for, and the capacity of the record
    // found, 81, comes back. The last argument 1 reserves the record, seen on file as 'x' in place
    // of 'X', so that a later search does not offer it again.
    int32_t size = 10;
    position = 0;
    fileinfo_find_free_record("batch", 5, 101, size, position, 1);
    EXPECT_EQ(position, 4);
    EXPECT_EQ(size, 81);
    EXPECT_EQ(codes(5).back(), "x34");
    // Key -1 removes file and lock and leaves the position.
    int32_t status = 0;
    // The file is kept open on purpose: removing it must also end the keep-open, or the module
    // would go on using a file that is gone.
    ASSERT_EQ(fileinfo_keep_open("batch", 5, status), 5);
    position = 7;
    fileinfo_delete_key("batch", 5, position, -1);
    EXPECT_EQ(position, 7);
    EXPECT_EQ(fileinfo_state().keep_number, 0);
    EXPECT_EQ(list_names(zone), std::vector<std::string>{});
}

TEST_F(FileInfoTest, RecordsOfTheKeyInTheCodeSlot) {
    put(5, 0, 30, "a");
    put(5, 0, 31, "b");  // the slot holds "31"
    int32_t unit = 0, status = 0;
    ASSERT_EQ(fileinfo_open("batch", unit, 5, status), 1);
    EXPECT_TRUE(exists(lck(5)));
    char byte = 0;
    // Which records count is decided by the two characters in the code slot, not by an argument.
    // Record 1 has "30" and does not match the slot's "31"; record 2 does, and its status byte
    // comes back as the blank of a live record.
    EXPECT_EQ(fileinfo_read_record(1, 1, status, byte), 0);
    EXPECT_EQ(fileinfo_read_record(2, 1, status, byte), 1);
    EXPECT_EQ(byte, ' ');
    // The second argument has to be 1; with 2 the call is refused as kBadType before it can match
    // anything. fileinfo_delete_records below keeps to the same rule.
    EXPECT_EQ(fileinfo_read_record(1, 2, status, byte), 0);
    EXPECT_EQ(status, kBadType);
    EXPECT_EQ(fileinfo_code_check("31"), 1);
    EXPECT_EQ(fileinfo_code_check("30"), 0);
    int32_t position = 0;
    EXPECT_EQ(fileinfo_find_next(unit, 1, position, status), 2);
    fileinfo_close(status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(exists(lck(5)));
    // A second close is harmless but is reported, so a caller can tell that no file was open.
    fileinfo_close(status);
    EXPECT_EQ(status, kNotOpen);
    position = 0;
    fileinfo_delete_records("batch", 5, position, 2);
    EXPECT_EQ(position, kBadType);
    position = 0;
    // Deletes by the code still in the slot, so only the "31" record is marked and the "30" record
    // stays live.
    fileinfo_delete_records("batch", 5, position, 1);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(codes(5), (std::vector<std::string>{" 30", "X31"}));
    // The lock table by hand.
    ASSERT_EQ(fileinfo_lock_take("batch", 8), 0);
    EXPECT_TRUE(exists(lck(8)));
    ASSERT_NE(fileinfo_lock_find(8), nullptr);
    fileinfo_lock_drop(8);
    EXPECT_EQ(fileinfo_lock_find(8), nullptr);
    EXPECT_FALSE(exists(lck(8)));
}

// ------------------------------------------------------ keep-open, locks

TEST_F(FileInfoTest, OnlyTheFileKeptLastStaysOpenAndLocked) {
    int32_t status = 0;
    ASSERT_EQ(fileinfo_keep_open("batch", 1, status), 1);
    // An ordinary write lets go of its lock when done; on a kept file the lock has to survive it.
    // The same is checked for file 2 further down.
    put(1, 0, 30, "one");
    EXPECT_TRUE(exists(lck(1)));
    // Keeping another file gives up the one before, so a process holds one lock of this kind at a
    // time and cannot block others on files it has finished with.
    ASSERT_EQ(fileinfo_keep_open("batch", 2, status), 2);
    EXPECT_FALSE(exists(lck(1)));
    EXPECT_TRUE(exists(lck(2)));
    EXPECT_EQ(fileinfo_state().open_number, 2);
    put(2, 0, 30, "two");
    EXPECT_TRUE(exists(lck(2)));
    fileinfo_release(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list_names(zone), (std::vector<std::string>{"batch1.inf", "batch2.inf"}));
    EXPECT_EQ(all(1, 30), std::vector<std::string>{"one"});
    EXPECT_EQ(all(2, 30), std::vector<std::string>{"two"});
}

TEST_F(FileInfoTest, TwoPrefixesWithOneNumberAreTwoFiles) {
    EXPECT_EQ(put(12, 0, 30, "batch's"), 1);
    EXPECT_EQ(put(12, 0, 30, "other's", "other"), 1);
    EXPECT_EQ(list_names(zone), (std::vector<std::string>{"batch12.inf", "other12.inf"}));
    // The kept file is not used for the other prefix.
    int32_t status = 0;
    ASSERT_EQ(fileinfo_keep_open("batch", 12, status), 12);
    int32_t position = 0;
    // The number alone would match the kept file, so the prefix has to be compared too. The read
    // lets go of batch12 and moves the keep-open to other12, as the two locks show.
    EXPECT_EQ(get(12, position, 30, 256, "other"), "other's");
    EXPECT_FALSE(exists(lck(12)));
    EXPECT_TRUE(exists(lck(12, "other")));
    fileinfo_release(status);
    EXPECT_EQ(status, 0);
    // Nor is the image: naming the other file ends it, written back.
    fileinfo_mem_edit("batch", 12, status);
    ASSERT_EQ(status, 0);
    position = 1;
    fileinfo_write_key("batch", 12, position, 30, "batch's, changed");
    EXPECT_EQ(position, 1);
    position = 0;
    EXPECT_EQ(get(12, position, 30, 256, "other"), "other's");
    // The number is 12 before and after the change of file, so it cannot show which image is
    // loaded. The locks and the text on disk do that.
    EXPECT_EQ(fileinfo_image().editing_number(), 12);
    EXPECT_FALSE(exists(lck(12)));
    EXPECT_TRUE(exists(lck(12, "other")));
    EXPECT_EQ(texts(12), std::vector<std::string>{"batch's, changed"});
    fileinfo_mem_end(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(all(12, 30, "other"), std::vector<std::string>{"other's"});
    EXPECT_EQ(list_names(zone), (std::vector<std::string>{"batch12.inf", "other12.inf"}));
}

// Another process's lock is waited for on the clock seam: no real second
// goes by.
TEST_F(FileInfoTest, AnotherProcessesLockIsWaitedFor) {
    put(7, 0, 30, "first");
    // The lock's content names a holder other than this process, so the module has to treat the
    // lock as somebody else's.
    const std::string foreign = std::string("424242") + '\0';
    // A holder that has died: its lock is broken after 10 s unchanged.
    write_file(lck(7), foreign);
    {
        mvx::testing::ScopedManualClock mc;
        const int64_t t0 = plat::monotonic_ms();
        EXPECT_EQ(put(7, 0, 30, "second"), 2);
        EXPECT_GE(plat::monotonic_ms() - t0, 10000);
    }
    EXPECT_FALSE(exists(lck(7)));
    // A holder that appends a record and lets go while we wait: its
    // record stays, ours follows it.
    write_file(lck(7), foreign);
    {
        mvx::testing::ScopedManualClock mc;
        bool done = false;
        // The hook runs inside the module's own wait, which puts the other holder's work exactly
        // between the first failed try for the lock and the next one. The flag lets it run once; a
        // second run would add another record.
        mc.clock.on_sleep = [&](int64_t) {
            if (done) return;
            done = true;
            int32_t unit = 0, st = 0, record = 0;
            fbopens(unit, ctext(inf(7)), 3, st);
            const char live = ' ', c1 = '3', c2 = '0';
            // The text is filled up to 80 characters, 6 plus 74. The filler must not come back on
            // reading, as the comparison with plain "theirs" below checks.
            const std::string text = "theirs" + std::string(74, '\x01');
            rwseq_write(unit, record, "001C 002C 001S ", st, live, c1, c2, std::string_view(text));
            fbclose(unit, st);
            // The lock goes last, after the close, so the waiting writer finds the record
            // complete.
            plat::remove_file(lck(7));
        };
        const int64_t t0 = plat::monotonic_ms();
        // Position 4 shows that the end of the file is looked up after the lock is obtained. An
        // end remembered from before the wait would put this text over record 3. Staying under 10
        // seconds shows that the lock was released and not broken.
        EXPECT_EQ(put(7, 0, 30, "ours"), 4);
        EXPECT_LT(plat::monotonic_ms() - t0, 10000);
        EXPECT_TRUE(done);
    }
    EXPECT_EQ(all(7, 30), (std::vector<std::string>{"first", "second", "theirs", "ours"}));
    EXPECT_FALSE(exists(lck(7)));
}

TEST_F(FileInfoTest, TheCloseAtExitReleasesTheKeptFile) {
    // Neither child releases its file; that is left to the close at exit. The exit codes 2 and 3
    // tell a failed keep-open from a failed write. An empty file is removed at exit, so only
    // batch4.inf remains, without a lock.
    auto empty = mvx::testing::run_in_child([] {
        int32_t status = 0;
        if (fileinfo_keep_open("batch", 3, status) != 3) std::exit(2);
    });
    EXPECT_EQ(empty.exit_code, 0) << empty.err;
    auto written = mvx::testing::run_in_child([] {
        int32_t status = 0;
        if (fileinfo_keep_open("batch", 4, status) != 4) std::exit(2);
        int32_t position = 0;
        fileinfo_write_key("batch", 4, position, 30, "kept");
        if (position != 1) std::exit(3);
    });
    EXPECT_EQ(written.exit_code, 0) << written.err;
    EXPECT_EQ(list_names(zone), std::vector<std::string>{"batch4.inf"});
    EXPECT_EQ(all(4, 30), std::vector<std::string>{"kept"});
}

// ------------------------------------------------------------- the image

TEST_F(FileInfoTest, TheEditedImage) {
    put(3, 0, 7, "seven");
    put(3, 0, 30, "gone");
    put(3, 0, 30, std::string(100, 'w'));  // capacity 161
    int32_t position = 2;
    fileinfo_delete_key("batch", 3, position, 30);
    int32_t status = 0;
    fileinfo_mem_edit("batch", 3, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(exists(lck(3)));
    const auto& e = fileinfo_image().entries();
    ASSERT_EQ(e.size(), 3u);
    // The image keeps one entry for each record, deleted ones included, so an entry's position is
    // also its record number. A deleted record has key -1 but keeps its capacity, which a later
    // write with -1 needs to judge the room.
    EXPECT_EQ(e[0].key, 7);
    EXPECT_EQ(e[1].key, -1);
    EXPECT_EQ(e[1].size, 81);
    EXPECT_EQ(e[2].size, 161);
    // Reads: -23 from a negative position, -42 without a message when the
    // text does not fit.
    char buffer[8];
    position = -1;
    EXPECT_EQ(fileinfo_mem_read(position, 7, buffer, 8), 0);
    EXPECT_EQ(position, kEndOfFile);
    ::testing::internal::CaptureStdout();
    // Entry 2 is deleted and is passed over, so the search meets the 100 characters of entry 3,
    // far too long for a buffer of 8.
    position = 0;
    EXPECT_EQ(fileinfo_mem_read(position, 30, buffer, 8), 0);
    EXPECT_EQ(position, kTooLong);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    char text[10];
    position = 0;
    fileinfo_mem_read_f(position, 7, text);
    EXPECT_EQ(std::string(text, 10), "seven     ");
    // Writes stay in the image: -1 takes the free entry, 240 characters
    // and key 100 are refused.
    EXPECT_EQ(put(3, -1, 31, "ten chars!"), 2);
    EXPECT_EQ(put(3, 0, 32, std::string(240, 'a')), kTooLong);
    EXPECT_EQ(put(3, 0, 100, "x"), kBadType);
    // Position 9 lies beyond the three entries, so the value is appended as entry 4 and not
    // refused.
    EXPECT_EQ(put(3, 9, 33, "appended"), 4);
    // The direct image write accepts key 107, although the general write has just refused key 100.
    // The image holds the whole number; the dump shows it as '00' (107), and on file it becomes
    // "07".
    position = 0;
    fileinfo_mem_write("batch", 3, position, 107, "hundred seven", 13);
    EXPECT_EQ(position, 5);
    position = 1;
    fileinfo_mem_delete("batch", 3, position, 7);
    EXPECT_EQ(position, 1);
    // On disk everything is still as it was before the edit: three records, the second deleted.
    EXPECT_EQ(codes(3), (std::vector<std::string>{" 07", "X30", " 30"}));
    ::testing::internal::CaptureStdout();
    fileinfo_mem_dump("batch");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\nbatch3.inf : 5 records\n\n"
              "[  1]  --  : (81 bytes)\n"
              "[  2] '31' : ten chars!\n"
              "[  3] '30' : " + std::string(100, 'w') + "\n"
              "[  4] '33' : appended\n"
              "[  5] '00' (107)\n");
    fileinfo_mem_end(status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(exists(lck(3)));
    // The write-back puts each entry into the record of its own number and appends entries 4 and
    // 5. The deleted entry 1 becomes "X07", so the search for key 7 finds just the text written
    // under 107.
    EXPECT_EQ(codes(3), (std::vector<std::string>{"X07", " 31", " 30", " 33", " 07"}));
    EXPECT_EQ(all(3, 7), std::vector<std::string>{"hundred seven"});
    // The end has already dropped the image, so there is nothing left to free.
    fileinfo_mem_free(status);
    EXPECT_EQ(status, kBadOperation);
}

TEST_F(FileInfoTest, AnEmptiedImageRemovesTheFile) {
    put(3, 0, 30, "a");
    put(3, 0, 31, "b");
    int32_t status = 0;
    fileinfo_mem_edit_f("batch", 3, status);
    ASSERT_EQ(status, 0);
    int32_t position = 0;
    fileinfo_mem_delete("batch", 3, position, -1);
    // Key -1 empties the image but keeps it loaded. The rebuild flag records that the old records
    // must not be carried over; the file itself goes only when the editing ends with no live
    // entry.
    EXPECT_TRUE(fileinfo_image().loaded());
    EXPECT_TRUE(fileinfo_image().rebuild());
    fileinfo_mem_end(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list_names(zone), std::vector<std::string>{});
    // A rebuild leaves exactly the live entries.
    put(3, 0, 30, "a");
    fileinfo_mem_edit("batch", 3, status);
    position = 0;
    // While the image is being edited, the general delete with -1 goes to the image and not to the
    // file. Updating in place would leave a deleted "30" record in front; the rebuilt file has the
    // one new record.
    fileinfo_delete_key("batch", 3, position, -1);
    put(3, 0, 32, "new");
    fileinfo_mem_end(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(codes(3), std::vector<std::string>{" 32"});
}

TEST_F(FileInfoTest, NamingAnotherNumberWritesTheEditedImageBack) {
    put(1, 0, 30, "one");
    put(2, 0, 30, "two");
    int32_t status = 0;
    fileinfo_mem_edit("batch", 1, status);
    ASSERT_EQ(status, 0);
    int32_t position = 1;
    fileinfo_write_key("batch", 1, position, 30, "one, changed");
    EXPECT_EQ(texts(1), std::vector<std::string>{"one"});
    position = 0;
    // Even a plain read of another number ends the current image. File 1 is written back and
    // unlocked, then file 2 is loaded in the same editing mode and locked in its turn.
    EXPECT_EQ(get(2, position, 30), "two");
    EXPECT_EQ(fileinfo_image().editing_number(), 2);
    EXPECT_EQ(texts(1), std::vector<std::string>{"one, changed"});
    EXPECT_FALSE(exists(lck(1)));
    EXPECT_TRUE(exists(lck(2)));
    // A new image does not drop the changes of the one before either.
    position = 0;
    fileinfo_write_key("batch", 2, position, 31, "added to two");
    // File 2 has an unsaved value at this point, so loading file 1 has to write it back first.
    fileinfo_mem_edit("batch", 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(texts(2), (std::vector<std::string>{"two", "added to two"}));
    fileinfo_mem_end(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list_names(zone), (std::vector<std::string>{"batch1.inf", "batch2.inf"}));
}

TEST_F(FileInfoTest, TheReadOnlyImageKeepsItsFileLocked) {
    put(13, 0, 30, "thirteen");
    put(12, 0, 30, "keep");
    put(12, 0, 31, "deleted");  // capacity 81
    put(12, 0, 32, "last");
    int32_t position = 2;
    fileinfo_delete_key("batch", 12, position, 31);
    int32_t status = 0;
    fileinfo_mem_load("batch", 12, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(fileinfo_image().loaded());
    EXPECT_FALSE(fileinfo_image().editing());
    EXPECT_TRUE(exists(lck(12)));
    // The reuse search answers from the image.
    int32_t size = 81;
    position = 0;
    fileinfo_find_free_record("batch", 12, 101, size, position, 0);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(size, 81);
    EXPECT_EQ(codes(12), (std::vector<std::string>{" 30", "X31", " 32"}));
    // The write goes to that record of the file, under the lock held.
    EXPECT_EQ(put(12, -1, 40, "ten chars!"), 2);
    EXPECT_TRUE(exists(lck(12)));
    EXPECT_EQ(fileinfo_state().keep_number, 12);
    // That record is not handed out twice: the next writer appends.
    EXPECT_EQ(put(12, -1, 41, "second"), 4);
    // Reads come from the image as loaded.
    position = 0;
    EXPECT_EQ(get(12, position, 30), "keep");
    EXPECT_EQ(position, 1);
    position = 0;
    get(12, position, 40);
    EXPECT_EQ(position, kEndOfFile);
    position = 0;
    fileinfo_entry_size("batch", 12, position, size);
    EXPECT_EQ(size, 81);
    // Naming another number loads it read-only in its turn.
    position = 0;
    EXPECT_EQ(get(13, position, 30), "thirteen");
    EXPECT_EQ(fileinfo_image().loaded_number(), 13);
    EXPECT_FALSE(fileinfo_image().editing());
    EXPECT_FALSE(exists(lck(12)));
    EXPECT_TRUE(exists(lck(13)));
    fileinfo_mem_end(status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(exists(lck(13)));
    // Both writes went straight to the file: the first into the deleted record 2, the second to
    // the end as record 4. The read-only image had nothing to write back.
    EXPECT_EQ(codes(12), (std::vector<std::string>{" 30", " 40", " 32", " 41"}));
    EXPECT_EQ(texts(12), (std::vector<std::string>{"keep", "ten chars!", "last", "second"}));
}

TEST_F(FileInfoTest, TheWriteBackKeepsTheLockItHeld) {
    put(5, 0, 30, "a");
    int32_t status = 0;
    fileinfo_mem_edit("batch", 5, status);
    const InfoLockSlot* slot = fileinfo_lock_find(5);
    ASSERT_NE(slot, nullptr);
    // An unchanged stamp proves that the lock was held throughout. Dropping and retaking it would
    // leave a gap in which another process could change the file.
    const int64_t stamp = slot->stamp;
    int32_t position = 1;
    fileinfo_write_key("batch", 5, position, 30, "b");
    fileinfo_mem_write_back("batch", status);
    EXPECT_EQ(status, 0);
    // The slot is looked up afresh, since the earlier pointer says nothing about whether number 5
    // still has an entry.
    ASSERT_NE(fileinfo_lock_find(5), nullptr);
    EXPECT_EQ(fileinfo_lock_find(5)->stamp, stamp);
    EXPECT_EQ(fileinfo_state().keep_number, 5);
    EXPECT_TRUE(fileinfo_image().editing());
    // At the end, the write-back comes before the release: a release that
    // fails finds the value on file.
    position = 1;
    fileinfo_write_key("batch", 5, position, 30, "c");
    {
        mvx::testing::ScopedFileFaults faults;
        faults.fail(plat::FileOp::Close, 1, EIO);
        fileinfo_mem_end(status);
    }
    EXPECT_NE(status, 0);
    EXPECT_FALSE(exists(lck(5)));
    // After the failed end the lock is gone but the image is still loaded. It has to be freed
    // before the last check, so that "c" is read from the file and not from the image.
    EXPECT_TRUE(fileinfo_image().loaded());
    fileinfo_mem_free(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(all(5, 30), std::vector<std::string>{"c"});
}

// -------------------------------------------------- files that cannot be used

TEST_F(FileInfoTest, NumbersOfZeroOrBelowOpenNothing) {
    for (int32_t n : {0, -3}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(put(n, 0, 30, "v"), kBadFileName);
        int32_t position = 0;
        get(n, position, 30);
        EXPECT_EQ(position, kBadFileName);
        int32_t status = 0;
        EXPECT_EQ(fileinfo_keep_open("batch", n, status), 0);
        EXPECT_EQ(status, kBadFileName);
        fileinfo_mem_edit("batch", n, status);
        EXPECT_EQ(status, kBadFileName);
        EXPECT_FALSE(fileinfo_image().loaded());
    }
    EXPECT_EQ(list_names(zone), std::vector<std::string>{});
}

TEST_F(FileInfoTest, ARefusedTextTouchesNoFile) {
    // The three positions stand for appending, reusing and rewriting. The length is checked before
    // any of them opens the file, so neither file nor lock appears.
    for (int32_t position : {0, -1, 1}) EXPECT_EQ(put(5, position, 30, std::string(240, 't')), kTooLong);
    EXPECT_EQ(list_names(zone), std::vector<std::string>{});
}

TEST_F(FileInfoTest, AnExistingFileIsNeverReplaced) {
    const std::string junk(200, 'j');
    write_file(inf(5), junk);
    EXPECT_EQ(put(5, 0, 30, "v"), kNotRecordFile);
    EXPECT_EQ(put(5, -1, 30, "v"), kNotRecordFile);
    int32_t position = 0;
    get(5, position, 30);
    EXPECT_EQ(position, kNotRecordFile);
    position = 0;
    // Key -1 normally removes the whole file. Here the content is not a record file, so it has to
    // stay, byte for byte.
    fileinfo_delete_key("batch", 5, position, -1);
    int32_t status = 0;
    fileinfo_mem_edit("batch", 5, status);
    EXPECT_EQ(status, kNotRecordFile);
    EXPECT_EQ(read_file(inf(5)), junk);
    EXPECT_EQ(list_names(zone), std::vector<std::string>{"batch5.inf"});
}

TEST_F(FileInfoTest, PathsAreNeverCutAndOneThatDoesNotExpandOpensNothing) {
    std::string dir = zone;
    while (dir.size() < 300) {
        dir += "/" + std::string(40, 'd');
        // Each level really exists, so the length of the path is the only reason left for the
        // refusal. A path cut short would land in an existing directory and leave a file there,
        // which the listings at the end would show.
        plat::make_directory(dir);
    }
    struct Case {
        std::string zone;
        int32_t status;
    } cases[] = {{dir, kBadOperation}, {zone + "/$(UNCLOSED", kSyntax}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        env.set("MVXZONE", c.zone);
        EXPECT_EQ(put(5, 0, 30, "v"), c.status);
        int32_t position = 0;
        get(5, position, 30);
        EXPECT_EQ(position, c.status);
        int32_t status = 0;
        EXPECT_EQ(fileinfo_keep_open("batch", 5, status), 0);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(fileinfo_lock_find(5), nullptr);
    }
    EXPECT_EQ(list_names(dir), std::vector<std::string>{});
    EXPECT_EQ(list_names(zone), std::vector<std::string>{std::string(40, 'd')});
}

// ------------------------------------------------------------------ faults

// File 5 holds "one", "two" (key 30) and "three" (31); an edited image
// rewrites "one" and adds a value, and its end meets a failing platform
// call, at each of the calls it makes in turn. Whatever failed: what was
// on file is there, in its old or its new form, no lock is left, and the
// module goes on working.
TEST_F(FileInfoTest, AFailingWriteBackLosesNothingThatWasOnFile) {
    for (plat::FileOp op : {plat::FileOp::Write, plat::FileOp::Close}) {
        int failures = 0;
        // The count runs past the number of calls the end may make. In a round where the fault is
        // not reached the status is 0 and the full new content is expected; the count of failures
        // makes sure that some rounds did hit one.
        for (int nth = 1; nth <= 8; ++nth) {
            SCOPED_TRACE("op " + std::to_string(static_cast<int>(op)) + " call " + std::to_string(nth));
            reset_all();
            plat::remove_file(inf(5));
            put(5, 0, 30, "one");
            put(5, 0, 30, "two");
            put(5, 0, 31, "three");
            int32_t status = 0;
            fileinfo_mem_edit("batch", 5, status);
            ASSERT_EQ(status, 0);
            EXPECT_EQ(put(5, 1, 30, "uno"), 1);
            EXPECT_EQ(put(5, 0, 34, "new"), 4);
            {
                // The fault covers the end alone, so the checks after it run on a working
                // platform.
                mvx::testing::ScopedFileFaults faults;
                faults.fail(op, nth, ENOSPC);
                fileinfo_mem_end(status);
            }
            // A failed end can leave the image loaded, and all would then answer from it. Freeing
            // it first makes the checks below see what is really on file.
            if (fileinfo_image().loaded()) {
                int32_t freed = 0;
                fileinfo_mem_free(freed);
            }
            const auto thirty = all(5, 30);
            if (status == 0) {
                EXPECT_EQ(thirty, (std::vector<std::string>{"uno", "two"}));
                EXPECT_EQ(all(5, 34), std::vector<std::string>{"new"});
            } else {
                ++failures;
                // Both values of key 30 must still be there. Only the first was edited, so it may
                // be old or new, while "two" has to be unchanged. The added value may be absent,
                // but not doubled.
                ASSERT_EQ(thirty.size(), 2u);
                EXPECT_TRUE(thirty[0] == "one" || thirty[0] == "uno") << thirty[0];
                EXPECT_EQ(thirty[1], "two");
                EXPECT_LE(all(5, 34).size(), 1u);
            }
            EXPECT_EQ(all(5, 31), std::vector<std::string>{"three"});
            EXPECT_FALSE(exists(lck(5)));
            EXPECT_GT(put(5, 0, 35, "later"), 0);
            EXPECT_EQ(all(5, 35), std::vector<std::string>{"later"});
        }
        EXPECT_GT(failures, 0);
    }
}

}  // namespace
