// The journal records of the NC files (keys 30, 36, 33 and 34) written
// into a real journal that another process changes between two files:
// each record goes where the plain reuse search on the file's bytes puts
// it, and nothing else in the journal changes.
#include "ncpost/statistics.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ncfixture.hpp"
#include "ncpost/ncfiles.hpp"
#include "platform/os.hpp"
#include "workzone/journal.hpp"
#include "workzone/tests/plainsearch.hpp"

namespace {

namespace pp = mvx::ncpost;
using mvx::testing::PlainFile;
using mvx::testing::read_file;
using mvx::testing::run_in_child;

using Records = std::vector<std::pair<int32_t, std::string>>;

using Recorder = mvx::ncpost::testing::RecordedJournal;

void put_word(std::string& bytes, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

// A text written at -1 under KEY, on the journal's BYTES, as the plain
// search places it: the first deleted text record with room rewritten in
// place (the rest of a larger room kept behind a 0 byte), else a new
// record at the end.
void plain_write(std::string& bytes, int32_t key, const std::string& text) {
    const size_t padded = 80 * (text.size() / 80 + 1);
    std::string chars = text;
    chars.resize(padded, '\x01');
    size_t counted = chars.size();
    while (counted > 1 && chars[counted - 1] == '\x01') --counted;
    std::string data = " ";
    data += static_cast<char>('0' + key / 10);
    data += static_cast<char>('0' + key % 10);
    data += static_cast<char>(counted);
    data += chars;
    const std::string descriptor("001C 002C 001S \0", 16);
    const PlainFile file(bytes);
    const PlainFile::Free free = file.find_free("001C 002C 001S ", false, static_cast<int32_t>(padded) + 1, 0);
    int64_t start = 0;
    if (free.found > 0 && file.seek(free.found, start)) {
        int16_t body = 0;
        file.length(start, body);
        const size_t room = static_cast<size_t>(body) - descriptor.size();
        const size_t values = static_cast<size_t>(start) + 4 + descriptor.size();
        if (data.size() < room) {
            data.push_back('\0');
            data += bytes.substr(values + data.size(), room - data.size());
        }
        bytes.replace(values, room, data);
        put_word(bytes, 8, static_cast<int32_t>(start));
        return;
    }
    int64_t last = 0;
    int16_t previous = 0;
    file.seek(file.record_count, last);
    file.length(last, previous);
    const int32_t body = static_cast<int32_t>(descriptor.size() + data.size());
    std::string prefix(4, '\0');
    prefix[0] = static_cast<char>(body & 0xFF);
    prefix[1] = static_cast<char>(body >> 8);
    prefix[2] = static_cast<char>(previous & 0xFF);
    prefix[3] = static_cast<char>((previous >> 8) & 0xFF);
    put_word(bytes, 8, static_cast<int32_t>(bytes.size()));
    put_word(bytes, 16, file.record_count + 1);
    bytes += prefix + descriptor + data;
}

class JournalRecords : public pp::testing::NcFixture {
protected:
    void SetUp() override {
        NcFixture::SetUp();
        zone = dir / "zone";
        mvx::plat::make_directory(zone);
        mvx::plat::make_directory(dir / "out");
        env.set("MVXZONE", zone).set("MVXDATAOUT", dir / "out");
        mvx::reset_journal();
        definition({});
        pp::limach();
        pp::ppmach().statistics_comments = 0;
        pp::pptec().tool_path = 7;
        pp::infoption().journal_name = journal();
        pp::ppfich().output_directory = dir / "out/";
    }
    void TearDown() override {
        mvx::journal_set_image(nullptr);
        mvx::reset_journal();
        NcFixture::TearDown();
    }
    std::string journal() const { return zone + "/outil7.inf"; }

    // The records of the file NAME at its close.
    Records values_of(const std::string& name) {
        pp::ppfich().file_name = name;
        int32_t block = 0;
        Recorder recorder;
        mvx::journal_set_image(&recorder);
        pp::write_statistics(block);
        mvx::journal_set_image(nullptr);
        return recorder.records;
    }
    // Writes them: the journal must then be as the plain search leaves it.
    void close_file(const std::string& name) {
        const Records records = values_of(name);
        ASSERT_EQ(records.size(), 4u);
        std::string expected = read_file(journal());
        for (const auto& [key, text] : records) plain_write(expected, key, text);
        int32_t block = 0;
        pp::write_statistics(block);
        EXPECT_EQ(read_file(journal()), expected) << name;
    }

    // Another process runs `before`, then reserves the deleted record that
    // the first record of file NAME would take (its number into `record`),
    // by writing the mark itself, leaving the file's time as it was when
    // `keep_time`.
    template <class Before>
    void reserve_next(const std::string& name, bool keep_time, int32_t& record, Before&& before) {
        const std::string first = values_of(name).front().second;
        const PlainFile was(read_file(journal()));
        auto r = run_in_child([&] {
            before();
            const PlainFile now(read_file(journal()));
            const PlainFile::Free next =
                now.find_free("001C 002C 001S ", false, static_cast<int32_t>(80 * (first.size() / 80 + 1)) + 1, 0);
            int64_t start = 0;
            if (next.found <= 0 || !now.seek(next.found, start)) std::_Exit(5);
            const auto stamp = mvx::plat::stat(journal());
            auto f = mvx::plat::File::open(journal(), "r+b");
            const char mark = 'x';
            if (!stamp || !f || !f->seek(start + 20) || f->write(&mark, 1) != 1 || !f->close()) std::_Exit(3);
            if (keep_time && !mvx::plat::set_mtime_ns(journal(), stamp->mtime_ns)) std::_Exit(6);
        });
        ASSERT_EQ(r.exit_code, 0);
        const PlainFile now(read_file(journal()));
        for (int32_t n = 1; n <= now.chain(); ++n)
            if (now.status(n) == 'x' && was.status(n) != 'x') record = n;
        ASSERT_GT(record, 0);
    }

    std::string zone;
};

TEST_F(JournalRecords, AnotherProcessBetweenTwoFiles) {
    // An earlier run's records among those of other programs, deleted at
    // the start of this run.
    for (int32_t key : {41, 39}) {
        int32_t position = 0;
        mvx::journal_write_key(7, position, key, key == 41 ? "12.5   outil.zma" : "frame.dat");
        ASSERT_GT(position, 0);
    }
    for (const char* name : {"EARLIER01.blc", "EARLIER02.blc", "EARLIER03.blc", "EARLIER04.blc", "EARLIER05.blc"})
        close_file(name);
    pp::delete_run_records(7);
    const PlainFile deleted(read_file(journal()));
    EXPECT_EQ(deleted.all_live("30"), std::vector<int32_t>{});
    EXPECT_EQ(deleted.all_live("41"), std::vector<int32_t>{1});

    close_file("PART0701.blc");
    // Another process deletes record 1 (key 41): only the file's time
    // tells.
    auto r = run_in_child([&] {
        int32_t position = 1;
        mvx::journal_delete_key(7, position, 41);
        if (position != 1) std::_Exit(2);
    });
    ASSERT_EQ(r.exit_code, 0);
    close_file("PART0702.blc");
    // It appends a record and reserves the deleted record that the next
    // file's first record would take.
    int32_t reserved = 0;
    reserve_next("PART0703.blc", false, reserved, [&] {
        int32_t position = 0;
        mvx::journal_write_key(7, position, 39, "appended by another process");
        if (position <= 0) std::_Exit(4);
    });
    close_file("PART0703.blc");
    // It reserves a record, leaving the file's time as it was: the status
    // byte read again before reserving tells.
    int32_t unseen = 0;
    reserve_next("PART0704.blc", true, unseen, [] {});
    close_file("PART0704.blc");
    // Nothing of the other process is lost.
    const PlainFile end(read_file(journal()));
    EXPECT_EQ(end.status(reserved), 'x');
    EXPECT_EQ(end.status(unseen), 'x');
    EXPECT_EQ(end.all_live("41"), std::vector<int32_t>{});
    EXPECT_EQ(end.all_live("39").size(), 2u);
    EXPECT_EQ(end.all_live("36").size(), 4u);
}

// A journal that refuses the records of one key and keeps the deletions.
class Refusing : public Recorder {
public:
    explicit Refusing(int32_t refused) : refused_(refused) {}
    void write_key(int32_t number, int32_t& position, int32_t key, const char* value, int32_t length) override {
        if (key == refused_) {
            position = -42;
            return;
        }
        Recorder::write_key(number, position, key, value, length);
    }
    void delete_key(int32_t, int32_t& position, int32_t key) override { deleted.emplace_back(key, position); }
    std::vector<std::pair<int32_t, int32_t>> deleted;

private:
    int32_t refused_;
};

// The records of a file are written in their order once it is in place;
// one that the journal refuses takes back those written before it, so that
// none is left of a file that the run then removes.
TEST_F(JournalRecords, ARefusedRecordTakesBackThoseBeforeIt) {
    using Numbers = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        int32_t refused;
        Numbers deleted;
    };
    const std::vector<Case> cases{
        {0, {}}, {30, {}}, {36, {{30, 1}}}, {33, {{30, 1}, {36, 2}}}, {34, {{30, 1}, {36, 2}, {33, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        pp::ppfich().file_name = "PART0701.blc";
        int32_t block = 0;
        pp::report_statistics(block);
        ASSERT_EQ(pp::ppfich().file_records.size(), 4u);
        Refusing journal(c.refused);
        mvx::journal_set_image(&journal);
        EXPECT_EQ(pp::write_file_records(), c.refused);
        EXPECT_EQ(journal.deleted, c.deleted);
        EXPECT_TRUE(pp::ppfich().file_records.empty());
        // Written whole, they are taken back on demand (the list refused
        // the file).
        if (c.refused == 0) {
            EXPECT_EQ(journal.records.size(), 4u);
            pp::withdraw_file_records();
            EXPECT_EQ(journal.deleted, (Numbers{{30, 1}, {36, 2}, {33, 3}, {34, 4}}));
        }
        EXPECT_TRUE(pp::ppfich().written_records.empty());
        mvx::journal_set_image(nullptr);
    }
}

}  // namespace
