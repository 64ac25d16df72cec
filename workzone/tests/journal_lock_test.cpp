// The journal across processes and failures: locks, keep-open mode, the
// close at exit, damaged files, paths that cannot be used, and writes
// that fail part way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/fbfile.hpp"
#include "support/rwseq.hpp"
#include "support/status.hpp"
#include "workzone/journal.hpp"
#include "workzone/tests/journalfixture.hpp"

namespace {

using namespace mvx;
using mvx::testing::JournalTest;
using mvx::testing::list_names;
using mvx::testing::read_file;
using mvx::testing::write_file;

bool exists(const std::string& path) { return mvx::testing::file_exists(path); }

// Every file (not directory) under `dir`.
void files_under(const std::string& dir, std::vector<std::string>& out) {
    for (const auto& name : plat::list_directory(dir)) {
        // Descending into "." would never end, and ".." would climb out of `dir`.
        if (name == "." || name == "..") continue;
        std::string p = dir + "/" + name;
        if (plat::is_directory(p))
            files_under(p, out);
        else
            out.push_back(p);
    }
}

// ------------------------------------------------------- locks, keep-open

TEST_F(JournalTest, LockIsHeldExactlyWhileTheJournalIsOpen) {
    int32_t unit = 0, status = 0;
    // The first access makes the journal: the open gives a unit above 0, and the open number and
    // the lock file go together with it.
    ASSERT_EQ(journal_open(unit, 5, status), 1);
    EXPECT_GT(unit, 0);
    EXPECT_TRUE(exists(lock_path(5)));
    EXPECT_EQ(journal_state().open_number, 5);
    journal_close(status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(exists(lock_path(5)));
    EXPECT_EQ(journal_state().open_number, 0);
    // The lock lives in two places, the .lck file and a slot in memory; the close has to give up
    // both, or a later lookup would still find journal 5.
    EXPECT_EQ(journal_lock_find(5), nullptr);
}

TEST_F(JournalTest, KeptJournalStaysOpenAndLockedAcrossCalls) {
    int32_t status = 0;
    // Success returns the journal's own number, and a failure returns 0 with the reason in
    // `status`. From here on, a plain close leaves the journal open until it is released or
    // another journal is used.
    ASSERT_EQ(journal_keep_open_f(5, status), 5);
    for (int i = 0; i < 3; ++i) {
        put(5, 0, 30, "v" + std::to_string(i));
        EXPECT_TRUE(exists(lock_path(5)));
    }
    EXPECT_EQ(all(5, 30).size(), 3u);
    journal_close(status);  // kept: nothing happens
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(exists(lock_path(5)));
    // Another journal becomes the kept one.
    put(6, 0, 30, "w");
    // Only one journal is kept at a time. The write to 6 closes 5 and lets its lock go, and the
    // keep-open mode moves to 6 without being asked for again.
    EXPECT_FALSE(exists(lock_path(5)));
    EXPECT_TRUE(exists(lock_path(6)));
    EXPECT_EQ(journal_state().keep_number, 6);
    journal_release_f(status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(exists(lock_path(6)));
    EXPECT_EQ(all(5, 30), (std::vector<std::string>{"v0", "v1", "v2"}));
    // The release above ended the mode, so a second one has nothing to close and says so instead
    // of reporting success.
    journal_release(status);
    EXPECT_EQ(status, kNotOpen);
}

TEST_F(JournalTest, KeptJournalWhoseLockWasBrokenIsReopened) {
    int32_t status = 0;
    ASSERT_EQ(journal_keep_open(5, status), 5);
    put(5, 0, 30, "before");
    // Another process broke the lock (and has since let it go).
    ASSERT_TRUE(plat::remove_file(lock_path(5)));
    // The write has to notice that the lock file is gone and open the journal anew. Position 2
    // shows that it appended after "before" and did not start a fresh file, and the mode survives
    // the reopening.
    EXPECT_EQ(put(5, 0, 30, "after"), 2);
    EXPECT_TRUE(exists(lock_path(5)));
    EXPECT_EQ(journal_state().keep_number, 5);
    EXPECT_GT(journal_state().unit, 0);
    journal_release(status);
    EXPECT_FALSE(exists(lock_path(5)));
    EXPECT_EQ(all(5, 30), (std::vector<std::string>{"before", "after"}));
}

TEST_F(JournalTest, BrokenLockKeepsWhatTheOtherProcessWrote) {
    put(5, 0, 30, "ours");
    int32_t status = 0;
    ASSERT_EQ(journal_keep_open(5, status), 5);
    int32_t position = 0;
    ASSERT_EQ(get(5, position, 30), "ours");
    // Another process breaks the lock and appends a record.
    ASSERT_TRUE(plat::remove_file(lock_path(5)));
    int32_t unit = 0, st = 0, record = 0;
    // The record layer is used directly, past the journal, so that the journal's state in this
    // process learns nothing of the append, just as with a foreign writer.
    fbopens(unit, ctext(journal_path(5)), 3, st);
    ASSERT_EQ(st, 0);
    const char live = ' ', c1 = '3', c2 = '0';
    // The 6 letters and 74 filler bytes make 80, the block to which the journal pads its texts.
    // The status blank and the key digits '3' and '0' go before them, which makes this a live
    // record of key 30.
    const std::string text = "theirs" + std::string(74, '\x01');
    rwseq_write(unit, record, "001C 002C 001S ", st, live, c1, c2, std::string_view(text));
    ASSERT_EQ(record, 2);
    fbclose(unit, st);
    ASSERT_EQ(st, 0);
    // Our next access finds the lock gone and opens the journal again.
    EXPECT_EQ(put(5, 0, 30, "after"), 3);
    journal_release(status);
    EXPECT_EQ(all(5, 30), (std::vector<std::string>{"ours", "theirs", "after"}));
}

TEST_F(JournalTest, RemovingAKeptJournalEndsKeepOpenMode) {
    int32_t status = 0;
    ASSERT_EQ(journal_keep_open(5, status), 5);
    put(5, 0, 30, "v");
    int32_t position = 0;
    // Key -1 removes the whole journal file, not records of a key. The mode must end with it,
    // since nothing is left to hold open; the empty directory shows that the lock file went too.
    journal_delete_key(5, position, -1);
    EXPECT_EQ(journal_state().keep_number, 0);
    EXPECT_EQ(journal_state().open_number, 0);
    EXPECT_EQ(list_names(zone), std::vector<std::string>{});
    // The next access opens and closes as usual.
    EXPECT_EQ(put(5, 0, 30, "new"), 1);
    EXPECT_EQ(list_names(zone), std::vector<std::string>{"outil5.inf"});
}

TEST_F(JournalTest, A1000thLockTakesOverTheFirstSlot) {
    ASSERT_EQ(journal_make_path(1), 0);
    // This fills the table with 999 locks, so the next one finds no free slot.
    for (int32_t n = 1; n <= 999; ++n) ASSERT_EQ(journal_lock_take(n), 0);
    EXPECT_TRUE(exists(lock_path(1)));
    ASSERT_EQ(journal_lock_take(1000), 0);
    // Taking over a slot also removes the lock file of the journal that held it; otherwise that
    // file would stay behind with no slot to release it.
    EXPECT_FALSE(exists(lock_path(1)));
    EXPECT_TRUE(exists(lock_path(1000)));
    EXPECT_EQ(journal_lock_find(1), nullptr);
    ASSERT_NE(journal_lock_find(1000), nullptr);
    // The addresses are compared to show that the first slot itself was reused and the table did
    // not grow.
    EXPECT_EQ(journal_lock_find(1000), &journal_state().locks.front());
    // Journal 1 lost its lock to the takeover, so the releases start at 2.
    for (int32_t n = 2; n <= 1000; ++n) journal_lock_drop(n);
    EXPECT_EQ(list_names(zone), std::vector<std::string>{});
}

// ------------------------------------------------------------- processes

TEST_F(JournalTest, ChildrenAppendAndReuseUnderTheLock) {
    constexpr int kChildren = 4;
    // In each child the 12 odd rounds write at -1 and the 13 even ones append. That makes 48
    // writes at -1 for 20 deleted records, so the children compete for the same records and some
    // must append after all.
    constexpr int kWrites = 25;
    // Deleted records for the writers at -1 to take.
    for (int i = 0; i < 20; ++i) put(9, 0, 30, "old " + std::to_string(i));
    int32_t position = 0;
    // A position of 0 deletes every record of the key, and it stays 0 on success.
    journal_delete_key(9, position, 30);
    ASSERT_EQ(position, 0);
    reset_all();

    auto results = mvx::testing::run_in_children(kChildren, [](int child) {
        for (int k = 0; k < kWrites; ++k) {
            std::string value = "child " + std::to_string(child) + " value " + std::to_string(k);
            int32_t p = (k % 2) ? -1 : 0;
            journal_write_key_f(9, p, 50, value.data(), static_cast<int32_t>(value.size()));
            // The exit code names the child that failed, 10 for the first to 13 for the last.
            if (p <= 0) std::exit(10 + child);
        }
    });
    for (const auto& r : results) EXPECT_EQ(r.exit_code, 0) << r.err;

    std::vector<std::string> values = all(9, 50);
    // A multiset keeps repeats: a lost write counts 0, and a value stored twice counts 2. Together
    // with the total of 100, this shows that no two writers took the same record.
    std::multiset<std::string> seen(values.begin(), values.end());
    EXPECT_EQ(values.size(), static_cast<size_t>(kChildren * kWrites));
    for (int c = 0; c < kChildren; ++c)
        for (int k = 0; k < kWrites; ++k)
            EXPECT_EQ(seen.count("child " + std::to_string(c) + " value " + std::to_string(k)), 1u);
    std::string statuses = status_bytes(journal_path(9));
    // An 'x' marks a record reserved by a reuse search. The write that follows must turn it live,
    // so none may remain once the children are done.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 'x'), 0);
    EXPECT_EQ(statuses.size(), bodies(journal_path(9)).size());
    EXPECT_EQ(list_names(zone), std::vector<std::string>{"outil9.inf"});
}

TEST_F(JournalTest, ExitClosesKeptJournalsBeforeTheRecordFiles) {
    // Neither child releases its journal; the close is left to the exit.
    auto empty = mvx::testing::run_in_child([] {
        int32_t status = 0;
        if (journal_keep_open(3, status) != 3) std::exit(2);
    });
    EXPECT_EQ(empty.exit_code, 0) << empty.err;
    auto written = mvx::testing::run_in_child([] {
        int32_t status = 0;
        if (journal_keep_open(4, status) != 4) std::exit(2);
        int32_t position = 0;
        journal_write_key(4, position, 41, "12.5   outil.zma");
        if (position != 1) std::exit(3);
    });
    EXPECT_EQ(written.exit_code, 0) << written.err;
    // Journal 3 never received a record, so its exit leaves no file behind. Journal 4 keeps its
    // file, and neither leaves a lock.
    EXPECT_EQ(list_names(zone), std::vector<std::string>{"outil4.inf"});
    // Closed by the journal itself, not by the record files' close at
    // exit, which would have marked the header.
    std::string f = read_file(journal_path(4));
    ASSERT_GT(f.size(), 160u);
    EXPECT_EQ(f[156], '\0');
    int32_t position = 0;
    EXPECT_EQ(get(4, position, 41), "12.5   outil.zma");
}

// ---------------------------------------------------------- damaged files

TEST_F(JournalTest, FileWithABadSignatureIsNeitherReplacedNorWritten) {
    const std::string junk = std::string(200, 'j');
    // At 200 bytes the file is long enough to hold a header, so it is judged by its signature and
    // refused. A file too short for a header is replaced instead, so the length matters here.
    write_file(journal_path(5), junk);
    EXPECT_EQ(put(5, 0, 30, "v"), kNotRecordFile);
    EXPECT_EQ(put(5, -1, 30, "v"), kNotRecordFile);
    int32_t position = 0;
    get(5, position, 30);
    EXPECT_EQ(position, kNotRecordFile);
    // Even the removal of the whole journal must leave a file alone that is not a record file.
    journal_delete_key(5, position, -1);
    EXPECT_EQ(read_file(journal_path(5)), junk);
    EXPECT_EQ(list_names(zone), std::vector<std::string>{"outil5.inf"});
}

TEST_F(JournalTest, JournalThatCannotBeUpdatedIsReadNotReplaced) {
    put(5, 0, 30, "first");
    put(5, 0, 31, std::string(100, 's'));
    // The last record was cut short (a full disk): the file can no longer
    // be appended to, but its first record can still be read.
    std::string f = read_file(journal_path(5));
    // The 100 characters of the second record are padded to 160, so taking 50 bytes off the end
    // cuts into that record and leaves the first one whole.
    f.resize(f.size() - 50);
    write_file(journal_path(5), f);
    int32_t position = 0;
    EXPECT_EQ(get(5, position, 30), "first");
    EXPECT_EQ(position, 1);
    // Mode 1 is what remains when the file cannot be opened for update: reading works, while an
    // append and a delete fail, each with its own code.
    EXPECT_EQ(journal_state().open_mode, 1);
    EXPECT_EQ(put(5, 0, 30, "more"), kBadOperation);
    position = 1;
    journal_delete_key(5, position, 30);
    EXPECT_EQ(position, kWriteError);
    EXPECT_EQ(read_file(journal_path(5)), f);
    EXPECT_FALSE(exists(lock_path(5)));
}

TEST_F(JournalTest, ReadOnlyJournalIsReadNotReplaced) {
    namespace fs = std::filesystem;
    put(5, 0, 30, "first");
    const std::string before = read_file(journal_path(5));
    reset_all();
    // The superuser writes what it likes: the journal is used in a child
    // that has given that right up.
    auto r = mvx::testing::run_unprivileged(tmp.path(), [&] {
        fs::permissions(journal_path(5), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // This tries whether the permissions bind at all. If the file still opens for update, the
        // test can show nothing and is skipped through the "unbound" line.
        if (plat::File::open(journal_path(5), "r+b")) {
            std::printf("unbound\n");
            return;
        }
        int32_t position = 0;
        const std::string text = get(5, position, 30);
        const int32_t mode = journal_state().open_mode;
        const int32_t written = put(5, 0, 30, "more");
        std::printf("%s %d %d %d %d\n", text.c_str(), position, mode, written,
                    mvx::testing::file_exists(lock_path(5)) ? 1 : 0);
    });
    if (r.exit_code == mvx::testing::kCannotDropPrivileges || r.out == "unbound\n")
        GTEST_SKIP() << "file permissions do not bind this user";
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The fields are the text, its position, the open mode, the result of the refused write and
    // whether a lock file remains.
    EXPECT_EQ(r.out, "first 1 1 " + std::to_string(kBadOperation) + " 0\n");
    EXPECT_EQ(read_file(journal_path(5)), before);
}

TEST_F(JournalTest, FileTooShortForAHeaderIsMadeAfresh) {
    write_file(journal_path(5), std::string(40, '\0'));
    EXPECT_EQ(put(5, 0, 30, "v"), 1);
    EXPECT_EQ(all(5, 30), std::vector<std::string>{"v"});
}

TEST_F(JournalTest, HeaderThatLostCountOfItsRecordsKeepsThem) {
    put(5, 0, 30, "kept");
    // As a run that ended between its write and its close leaves it.
    std::string f = read_file(journal_path(5));
    // Bytes 16 to 19 hold the header's record count. Set to 0, they claim an empty file although a
    // record follows, and the journal must go by the records and not remove the file as empty.
    f[16] = f[17] = f[18] = f[19] = '\0';
    write_file(journal_path(5), f);
    int32_t position = 0;
    EXPECT_EQ(get(5, position, 30), "kept");
    EXPECT_EQ(position, 1);
    EXPECT_TRUE(exists(journal_path(5)));
}

// --------------------------------------------------------- unusable paths

TEST_F(JournalTest, LongZonePathIsNeverCut) {
    std::string dir = zone;
    while (dir.size() < 300) {
        // Each round adds 41 characters and makes the directory, so that the refusal comes from
        // the length of the path and not from a missing directory.
        dir += "/" + std::string(40, 'd');
        plat::make_directory(dir);
    }
    env.set("MVXZONE", dir);
    EXPECT_EQ(put(5, 0, 30, "v"), kBadOperation);
    int32_t position = 0;
    get(5, position, 30);
    EXPECT_EQ(position, kBadOperation);
    int32_t status = 0;
    EXPECT_EQ(journal_keep_open(5, status), 0);
    EXPECT_EQ(status, kBadOperation);
    std::vector<std::string> files;
    files_under(tmp.path(), files);
    // The search covers the whole temporary tree, because a path cut short would have put the file
    // in one of the parent directories.
    for (const auto& f : files) EXPECT_EQ(f.find("outil"), std::string::npos) << f;
    EXPECT_EQ(journal_lock_find(5), nullptr);
}

TEST_F(JournalTest, FailedExpansionOpensNothing) {
    env.set("MVXZONE", zone + "/$(UNCLOSED");
    EXPECT_EQ(put(5, 0, 30, "v"), kSyntax);
    int32_t position = 0;
    get(5, position, 30);
    EXPECT_EQ(position, kSyntax);
    position = 0;
    journal_delete_key(5, position, -1);
    EXPECT_EQ(journal_lock_find(5), nullptr);
    std::vector<std::string> files;
    files_under(tmp.path(), files);
    for (const auto& f : files) EXPECT_EQ(f.find("outil"), std::string::npos) << f;
}

TEST_F(JournalTest, UndefinedNameGoesOnWithItsSubstitute) {
    // An undefined name expands to "Undefined_" and the name. Unlike the unclosed parenthesis,
    // this is no error, and the journal is written in that directory.
    plat::make_directory(zone + "/Undefined_NOSUCH");
    env.set("MVXZONE", zone + "/$NOSUCH");
    EXPECT_EQ(put(5, 0, 30, "v"), 1);
    EXPECT_TRUE(exists(zone + "/Undefined_NOSUCH/outil5.inf"));
    EXPECT_FALSE(exists(zone + "/Undefined_NOSUCH/outil5.lck"));
}

// ----------------------------------------------------------------- faults

// Journal 5 holds "one", "two" (key 30), "three" (31) and a deleted
// record; one operation meets a failing platform call, at each of the
// calls it makes in turn (the lock file's included). Whatever failed:
// what was written before is all there, a success is on file, no lock is
// left, and the journal goes on working.
class JournalFaults : public JournalTest {
protected:
    // Each round starts from the same four records, with only the fourth deleted, because the
    // operation under test and check_goes_on both change the file.
    void prepare() {
        reset_all();
        plat::remove_file(journal_path(5));
        put(5, 0, 30, "one");
        put(5, 0, 30, "two");
        put(5, 0, 31, "three");
        put(5, 0, 36, "gone");
        int32_t position = 4;
        journal_delete_key(5, position, 36);
        ASSERT_EQ(position, 4);
    }
    // This appends a record of key 33, so checks on the exact records or status bytes have to come
    // before it.
    void check_goes_on() {
        EXPECT_FALSE(mvx::testing::file_exists(lock_path(5)));
        EXPECT_EQ(all(5, 31), std::vector<std::string>{"three"});
        EXPECT_GT(put(5, 0, 33, "later"), 0);
        EXPECT_EQ(all(5, 33), std::vector<std::string>{"later"});
        EXPECT_EQ(all(5, 31), std::vector<std::string>{"three"});
    }
};

TEST_F(JournalFaults, WritesLoseNothingWrittenBefore) {
    for (plat::FileOp op : {plat::FileOp::Write, plat::FileOp::Close}) {
        // Position 0 appends, -1 takes a deleted record if there is one, and 2 overwrites "two"
        // and changes its key to 34.
        for (int32_t target : {0, -1, 2}) {
            int failures = 0;
            for (int nth = 1; nth <= 10; ++nth) {
                SCOPED_TRACE("op " + std::to_string(static_cast<int>(op)) + " position " + std::to_string(target) +
                             " call " + std::to_string(nth));
                prepare();
                int32_t result = 0;
                {
                    // The faults end with this block, so the checks below read the file through
                    // working calls.
                    mvx::testing::ScopedFileFaults faults;
                    faults.fail(op, nth, ENOSPC);
                    result = put(5, target, 34, "new");
                }
                const auto fresh = all(5, 34);
                const auto thirty = all(5, 30);
                if (result > 0) {
                    EXPECT_EQ(fresh, std::vector<std::string>{"new"});
                    const std::vector<std::string> left =
                        target == 2 ? std::vector<std::string>{"one"} : std::vector<std::string>{"one", "two"};
                    EXPECT_EQ(thirty, left);
                } else {
                    ++failures;
                    EXPECT_EQ(result, kWriteError);
                    // A reported failure does not prove that nothing was written: the record may
                    // be on file when a later call fails. It may be there once, never twice.
                    EXPECT_LE(fresh.size(), 1u);
                    ASSERT_FALSE(thirty.empty());
                    EXPECT_EQ(thirty.front(), "one");
                    // With target 2 a failed overwrite may or may not have replaced "two", so only
                    // "one" is certain. The other targets touch neither record.
                    if (target != 2) {
                        EXPECT_EQ(thirty.size(), 2u);
                    }
                }
                // The deleted record, or an append when the search failed.
                if (target == -1 && result > 0) {
                    EXPECT_TRUE(result == 4 || result == 5) << result;
                }
                check_goes_on();
            }
            // An `nth` beyond the calls the write makes lets it succeed; this makes sure that the
            // fault struck at least once.
            EXPECT_GT(failures, 0);
        }
    }
}

TEST_F(JournalFaults, DeletesAreOnFileWhenReportedDone) {
    for (plat::FileOp op : {plat::FileOp::Write, plat::FileOp::Close}) {
        int failures = 0;
        for (int nth = 1; nth <= 8; ++nth) {
            SCOPED_TRACE(nth);
            prepare();
            int32_t position = 1;
            {
                mvx::testing::ScopedFileFaults faults;
                faults.fail(op, nth, ENOSPC);
                journal_delete_key(5, position, 30);
            }
            // The position stays 1 when the deletion succeeded and is replaced by an error code
            // when it failed.
            if (position == 1) {
                // Record 1 was deleted just now and record 4 by prepare(); 2 and 3 are still live.
                EXPECT_EQ(status_bytes(journal_path(5)), "X  X");
            } else {
                ++failures;
                EXPECT_EQ(position, kWriteError);
            }
            // After a failure "one" may be deleted or not, so only the last record of the key is
            // checked.
            EXPECT_EQ(all(5, 30).back(), "two");
            check_goes_on();
        }
        EXPECT_GT(failures, 0);
    }
}

}  // namespace
