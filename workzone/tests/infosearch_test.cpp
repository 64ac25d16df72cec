// The information files' searches held to the plain searches on the
// file's bytes (plainsearch.hpp): the record a reuse search chooses, its
// capacity and what it marks, and the records a scan finds, on journals
// holding records of every format deleted and reserved, on damaged files,
// after changes by another process between two calls, and along a long
// run of mixed operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/os.hpp"
#include "support/fbunit.hpp"
#include "support/status.hpp"
#include "testutil/testutil.hpp"
#include "workzone/fileinfo.hpp"
#include "workzone/journal.hpp"
#include "workzone/zoneinfo.hpp"
#include "workzone/tests/journalfixture.hpp"
#include "workzone/tests/plainsearch.hpp"

namespace mvx {
namespace {

using testing::PlainFile;
using testing::read_file;
using testing::run_in_child;
using testing::write_file;

constexpr const char* kText = "001C 002C 001S ";
constexpr const char* kPoint = "003C 001I 004R ";
constexpr const char* kPair = "001C 002C 002I ";

// The descriptor a reuse search of `key` looks for (a kind's key: 100 + its
// index); empty for any text; one that no record has for another key.
std::string format_of(int32_t key) {
    switch (key) {
        case 101: return kPoint;
        case 102:
        case 103:
        case 107: return kText;
        case 104:
        case 105:
        case 106: return kPair;
        case 100:
        case 0: return "";
        default: return "no format";
    }
}

class InfoSearch : public testing::JournalTest {
protected:
    PlainFile plain(int32_t n = 5) const { return PlainFile(read_file(journal_path(n))); }

    static void del(int32_t n, int32_t position, int32_t key) {
        journal_delete_key(n, position, key);
        ASSERT_EQ(position, position > 0 ? position : 0);
    }

    // Records of every format, then deleted and reserved ones among them:
    //  1 "30" (81)   2 "30" (161)  3 PP        4 "31" (241)  5 CO
    //  6 IP (81)     7 "30" (241)  8 CS        9 PP         10 ER (161)
    // 11 "33" (81)  12 "30" (161) 13 CR       14 "00" (81)
    // deleted: 1, 3, 4, 5, 7, 9, 10, 12, 13; record 4 then reserved.
    void make_mixed(int32_t n = 5) {
        int32_t p = 0;
        ASSERT_EQ(put(n, 0, 30, std::string(10, 'a')), 1);
        ASSERT_EQ(put(n, 0, 30, std::string(100, 'b')), 2);
        p = 0;
        journal_write_infoper(n, p, 1, 2, 3, 4, 5);
        ASSERT_EQ(p, 3);
        ASSERT_EQ(put(n, 0, 31, std::string(200, 'c')), 4);
        p = 0;
        journal_write_caloutil(n, p, 6, 7);
        ASSERT_EQ(p, 5);
        p = 0;
        journal_write_infopos(n, p, std::string(50, 'd').c_str());
        ASSERT_EQ(p, 6);
        ASSERT_EQ(put(n, 0, 30, std::string(170, 'e')), 7);
        p = 0;
        journal_write_calstock(n, p, 8, 9);
        ASSERT_EQ(p, 8);
        p = 0;
        journal_write_infoper(n, p, 10, 11, 12, 13, 14);
        ASSERT_EQ(p, 9);
        p = 0;
        journal_write_infoerr(n, p, std::string(120, 'f').c_str());
        ASSERT_EQ(p, 10);
        ASSERT_EQ(put(n, 0, 33, std::string(30, 'g')), 11);
        ASSERT_EQ(put(n, 0, 30, std::string(90, 'h')), 12);
        p = 0;
        journal_write_calrestmat(n, p, 15, 16);
        ASSERT_EQ(p, 13);
        ASSERT_EQ(put(n, 0, 100, "zero"), 14);
        for (auto [position, key] : {std::pair{1, 30}, {3, 101}, {4, 31}, {5, 104}, {7, 30}, {9, 101}, {10, 103},
                                     {12, 30}, {13, 106}})
            del(n, position, key);
        int32_t size = 200, position = 0;
        journal_find_free_record(n, 107, size, position, 1);
        ASSERT_EQ(position, 4);
        ASSERT_EQ(plain(n).status(4), 'x');
    }

    // One reuse search by the journal against the plain one on the bytes
    // before it: the record, the capacity, and the bytes after it (the
    // reserved record marked 'x', nothing else changed). A file that can
    // only be read cannot take the mark: nothing is found then.
    void expect_search(int32_t key, int32_t size, int32_t from, int32_t reserve, bool writable = true, int32_t n = 5) {
        SCOPED_TRACE("key " + std::to_string(key) + " size " + std::to_string(size) + " from " + std::to_string(from) +
                     " reserve " + std::to_string(reserve));
        const PlainFile before = plain(n);
        const std::string f = format_of(key);
        PlainFile::Free want = before.find_free(f, f.empty(), size, from);
        if (reserve && !writable) want.found = 0;
        int32_t got_size = size, position = from;
        journal_find_free_record(n, key, got_size, position, reserve);
        EXPECT_EQ(position, want.found);
        EXPECT_EQ(got_size, want.size);
        std::string expected = before.bytes;
        int64_t start = 0;
        if (reserve && want.found > 0 && before.seek(want.found, start)) expected[static_cast<size_t>(start) + 20] = 'x';
        EXPECT_EQ(read_file(journal_path(n)), expected);
    }

    void expect_scans(int32_t n = 5) {
        const PlainFile now = plain(n);
        for (int32_t key : {30, 31, 33, 0}) {
            std::vector<int32_t> found;
            int32_t position = 0;
            for (;;) {
                journal_find_key(n, position, key);
                if (position <= 0) break;
                found.push_back(position);
            }
            const std::string code = std::string(1, static_cast<char>('0' + key / 10)) + static_cast<char>('0' + key % 10);
            EXPECT_EQ(found, now.all_live(code)) << "key " << key;
        }
    }
};

TEST_F(InfoSearch, ReuseSearchesChooseWhatThePlainSearchChooses) {
    make_mixed();
    // Without reserving first: the file stays as it is.
    for (int32_t key : {107, 30, 101, 102, 103, 104, 105, 106, 100, 0, 108, 99})
        for (int32_t size : {0, 1, 8, 20, 21, 81, 82, 161, 162, 241, 242})
            for (int32_t from : {0, 3, 6, 13, 14, 20}) expect_search(key, size, from, 0);
    expect_scans();
    // Positions past the last record: a scan finds nothing, a read names
    // a record that is not there.
    for (int32_t from : {15, 1000, INT32_MAX}) {
        int32_t position = from;
        journal_find_key(5, position, 30);
        EXPECT_EQ(position, kEndOfFile) << from;
        position = from;
        get(5, position, 30);
        EXPECT_EQ(position, kReadError) << from;
    }
    // Reserving: each search takes what the previous ones left.
    for (int32_t key : {107, 101, 104, 100})
        for (int32_t size : {0, 8, 20, 81, 161})
            for (int32_t from : {0, 5}) expect_search(key, size, from, 1);
    expect_scans();
}

TEST_F(InfoSearch, WritesReuseWhatThePlainSearchFinds) {
    make_mixed();
    struct Case {
        int32_t key;
        size_t length;
    };
    for (Case c : {Case{30, 10}, Case{34, 150}, Case{30, 0}, Case{30, 230}, Case{36, 70}, Case{30, 100}}) {
        SCOPED_TRACE("key " + std::to_string(c.key) + " length " + std::to_string(c.length));
        const PlainFile before = plain();
        const int32_t padded = 80 * (static_cast<int32_t>(c.length) / 80 + 1);
        const PlainFile::Free want = before.find_free(kText, false, padded + 1, 0);
        const int32_t at = put(5, -1, c.key, std::string(c.length, 'v'));
        EXPECT_EQ(at, want.found > 0 ? want.found : before.chain() + 1);
        EXPECT_EQ(plain().status(at), ' ');
    }
    expect_scans();
}

// Damaged files: the count of the header behind the chain, bytes after the
// last record, a last record cut short, a length of 0 in the middle; and a
// file of the other byte order.
TEST_F(InfoSearch, DamagedFilesAreSearchedAsThePlainSearchDoes) {
    make_mixed();
    const std::string good = read_file(journal_path(5));
    const PlainFile sound(good);
    int64_t r12 = 0, r14 = 0;
    ASSERT_TRUE(sound.seek(12, r12));
    ASSERT_TRUE(sound.seek(14, r14));
    struct Damage {
        const char* name;
        std::string bytes;
        bool writable;  // the file opens for update
    };
    std::string behind = good;
    behind[16] = static_cast<char>(12);  // the header counts 12 of the 14 records
    std::string cut = good;
    cut.resize(cut.size() - 30);
    std::string zero = good;
    zero[static_cast<size_t>(r12)] = 0;
    zero[static_cast<size_t>(r12) + 1] = 0;
    // The same records in a file of the other byte order: its header words
    // and length prefixes reversed (the searches read no other number).
    std::string other = good;
    for (size_t w = 0; w < 24; w += 4) std::swap(other[w], other[w + 3]), std::swap(other[w + 1], other[w + 2]);
    for (int32_t n = 1; n <= sound.chain(); ++n) {
        int64_t at = 0;
        ASSERT_TRUE(sound.seek(n, at));
        const size_t p = static_cast<size_t>(at);
        std::swap(other[p], other[p + 1]);
        std::swap(other[p + 2], other[p + 3]);
    }
    ASSERT_EQ(other.substr(0, 4), "XVLM");
    const Damage damages[] = {
        {"count behind the chain", behind, true},
        {"bytes after the last record", good + std::string("\x07\x00", 2), true},
        {"a prefix after the last record", good + std::string("\x40\x00\x51\x00\x00", 5), true},
        {"last record cut short", cut, false},
        {"length 0 at record 12", zero, true},
        {"the other byte order", other, true},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        reset_all();
        write_file(journal_path(5), d.bytes);
        for (int32_t key : {107, 101, 104, 100})
            for (int32_t size : {0, 8, 81, 161})
                for (int32_t from : {0, 11}) expect_search(key, size, from, 0);
        expect_scans();
        for (int32_t size : {81, 0}) expect_search(107, size, 0, 1, d.writable);
        expect_scans();
    }
}

// Journals damaged at random past their header and first length prefix
// (bytes changed, the file cut, bytes added, the header's count changed):
// reuse searches and scans as the plain search makes them.
TEST_F(InfoSearch, RandomlyDamagedFilesAreSearchedAsThePlainSearchDoes) {
    make_mixed();
    const std::string good = read_file(journal_path(5));
    uint32_t seed = 4321;
    const auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int variant = 0; variant < 200; ++variant) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        std::string bytes = good;
        const size_t first = kFbHeaderSize + 4;
        switch (next(4)) {
            case 0:
                for (uint32_t k = 0, n = 1 + next(3); k < n; ++k)
                    bytes[first + next(static_cast<uint32_t>(bytes.size() - first))] = static_cast<char>(next(256));
                break;
            case 1: bytes.resize(first + next(static_cast<uint32_t>(bytes.size() - first))); break;
            case 2:
                for (uint32_t k = 0, n = 1 + next(8); k < n; ++k) bytes.push_back(static_cast<char>(next(256)));
                break;
            default: bytes[16] = static_cast<char>(next(17)); break;
        }
        reset_all();
        write_file(journal_path(5), bytes);
        for (int32_t key : {107, 101, 104, 100})
            for (int32_t size : {0, 8, 81, 161})
                for (int32_t from : {0, 6}) expect_search(key, size, from, 0);
        expect_scans();
    }
}

// Another process changes the journal between two calls: patches a status
// byte in place (the file's size and header unchanged), appends, deletes
// through the journal; the next call finds what the plain search finds.
TEST_F(InfoSearch, ChangesByAnotherProcessBetweenTwoCalls) {
    make_mixed();
    expect_scans();  // what is known of the file is kept from here on
    const auto patch = [&](int32_t record, char byte, bool keep_time) {
        const PlainFile now = plain();
        int64_t start = 0;
        ASSERT_TRUE(now.seek(record, start));
        const auto old = plat::stat(journal_path(5));
        ASSERT_TRUE(old);
        auto r = run_in_child([&] {
            auto f = plat::File::open(journal_path(5), "r+b");
            if (!f || !f->seek(start + 20) || f->write(&byte, 1) != 1 || !f->close()) std::_Exit(3);
            // A writer that leaves the time as it was: only the status
            // byte read again under the lock can tell.
            if (keep_time && !plat::set_mtime_ns(journal_path(5), old->mtime_ns)) std::_Exit(4);
        });
        ASSERT_EQ(r.exit_code, 0);
    };
    // A deletion by another program: record 2 becomes reusable.
    patch(2, 'X', false);
    expect_search(107, 150, 0, 0);
    expect_scans();
    // A reservation by another program that leaves the time: record 2
    // is not to be taken again.
    patch(2, 'x', true);
    expect_search(107, 150, 0, 1);
    expect_search(107, 150, 0, 1);
    // Appends and deletions by another process through the journal.
    auto r = run_in_child([&] {
        EXPECT_GT(put(5, 0, 30, std::string(200, 'n')), 0);
        int32_t position = 11;
        journal_delete_key(5, position, 33);
        EXPECT_GT(put(5, 0, 101, "101"), 0);
    });
    ASSERT_EQ(r.exit_code, 0);
    expect_scans();
    for (int32_t size : {0, 81, 241}) expect_search(107, size, 0, 1);
    const PlainFile before = plain();
    const PlainFile::Free want = before.find_free(kText, false, 81, 0);
    EXPECT_EQ(put(5, -1, 34, "after"), want.found > 0 ? want.found : before.chain() + 1);
    expect_scans();
}

// A long run of mixed operations in one process, each write at -1 and
// each scan held to the plain search on the bytes before it.
TEST_F(InfoSearch, ALongRunOfOperationsKeepsToThePlainSearch) {
    uint32_t seed = 12345;
    const auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const int32_t keys[] = {30, 33, 34, 36};
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int32_t key = keys[next(4)];
        const uint32_t what = next(10);
        if (what < 5) {
            const size_t length = next(3) * 80 + next(70);
            const PlainFile before = plain();
            const int32_t padded = 80 * (static_cast<int32_t>(length) / 80 + 1);
            const PlainFile::Free want = before.bytes.empty() ? PlainFile::Free{}
                                                               : before.find_free(kText, false, padded + 1, 0);
            const int32_t at = put(5, -1, key, std::string(length, static_cast<char>('a' + step % 26)));
            ASSERT_EQ(at, want.found > 0 ? want.found : (before.bytes.empty() ? 1 : before.chain() + 1));
        } else if (what < 7) {
            const PlainFile before = plain();
            const std::vector<int32_t> live = before.all_live(std::to_string(key));
            if (live.empty()) continue;
            int32_t position = live[next(static_cast<uint32_t>(live.size()))];
            journal_delete_key(5, position, key);
            ASSERT_GT(position, 0);
        } else if (what < 8) {
            int32_t position = 0;
            journal_delete_key(5, position, key);
        } else if (what < 9) {
            // A rewrite in place of a record of the key, with a text that fits.
            const std::vector<int32_t> live = plain().all_live(std::to_string(key));
            if (live.empty()) continue;
            const int32_t at = live[next(static_cast<uint32_t>(live.size()))];
            EXPECT_EQ(put(5, at, key, "rewritten"), at);
        } else {
            int32_t size = static_cast<int32_t>(next(3)) * 80 + 1, position = 0;
            const PlainFile before = plain();
            const PlainFile::Free want = before.find_free(kText, false, size, 0);
            journal_find_free_record(5, 107, size, position, 1);
            EXPECT_EQ(position, want.found);
        }
        if (step % 20 == 0) expect_scans();
    }
    expect_scans();
}

// zone.inf and a numbered information file run on the same engine: the
// same long run of writes, deletions and scans keeps to the plain search.
TEST_F(InfoSearch, ZoneAndNumberedFilesKeepToThePlainSearch) {
    struct Module {
        const char* name;
        std::string path;
        std::function<int32_t(int32_t, int32_t, const std::string&)> write;  // position, key, text
        std::function<void(int32_t&, int32_t)> remove;                     // position, key
        std::function<void(int32_t&, int32_t)> find;                       // position, key
    };
    const Module modules[] = {
        {"zone.inf", zone + "/zone.inf",
         [](int32_t p, int32_t key, const std::string& t) {
             zoneinfo_write_key_f(p, key, t.data(), static_cast<int32_t>(t.size()));
             return p;
         },
         [](int32_t& p, int32_t key) { zoneinfo_delete_key(p, key); },
         [](int32_t& p, int32_t key) { zoneinfo_find_key(p, key); }},
        {"batch12.inf", zone + "/batch12.inf",
         [](int32_t p, int32_t key, const std::string& t) {
             fileinfo_write_key_n("batch", 12, p, key, t.data(), static_cast<int32_t>(t.size()));
             return p;
         },
         [](int32_t& p, int32_t key) { fileinfo_delete_key("batch", 12, p, key); },
         [](int32_t& p, int32_t key) { fileinfo_find_key("batch", 12, p, key); }},
    };
    for (const Module& m : modules) {
        SCOPED_TRACE(m.name);
        uint32_t seed = 777;
        const auto next = [&](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % n;
        };
        const int32_t keys[] = {31, 32, 45, 46};
        for (int step = 0; step < 200; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int32_t key = keys[next(4)];
            const std::string code = std::to_string(key);
            const PlainFile before(read_file(m.path));
            if (const uint32_t what = next(6); what < 3) {
                const size_t length = next(3) * 80 + next(70);
                const int32_t padded = 80 * (static_cast<int32_t>(length) / 80 + 1);
                const PlainFile::Free want =
                    before.bytes.empty() ? PlainFile::Free{} : before.find_free(kText, false, padded + 1, 0);
                const int32_t at = m.write(-1, key, std::string(length, static_cast<char>('a' + step % 26)));
                ASSERT_EQ(at, want.found > 0 ? want.found : (before.bytes.empty() ? 1 : before.chain() + 1));
            } else if (what < 5) {
                const std::vector<int32_t> live = before.all_live(code);
                if (live.empty()) continue;
                int32_t position = live[next(static_cast<uint32_t>(live.size()))];
                m.remove(position, key);
                ASSERT_GT(position, 0);
            } else {
                int32_t position = 0;
                m.remove(position, key);
            }
            const PlainFile now(read_file(m.path));
            for (int32_t k : keys) {
                std::vector<int32_t> found;
                for (int32_t position = 0;;) {
                    m.find(position, k);
                    if (position <= 0) break;
                    found.push_back(position);
                }
                ASSERT_EQ(found, now.all_live(std::to_string(k))) << "key " << k;
            }
        }
    }
}

}  // namespace
}  // namespace mvx
