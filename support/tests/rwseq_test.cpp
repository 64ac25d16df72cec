// Typed records: normalised formats, reading, appending and rewriting
// records by number, walking damaged chains.
#include "support/rwseq.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fbfile.hpp"
#include "support/fbunit.hpp"
#include "testutil/fbfixture.hpp"
#include "testutil/testutil.hpp"

using mvx::testing::hex;
using mvx::testing::slice;
using mvx::testing::read_file;
using mvx::testing::TempDir;
using mvx::testing::write_file;

namespace {

const char* const kJournalFormat = "003C 001I 004R ";
const char* const kTextFormat = "001C 002C 001S ";

class RwSeq : public mvx::testing::FbUnitTest {
protected:
    // Appends a journal-like record; returns its number or the status.
    int32_t append(char code, int32_t n, float base) {
        int32_t recno = 0, status = 0;
        const float r[4] = {base, base + 1, base + 2, base + 3};
        mvx::rwseq_write(unit_, recno, kJournalFormat, status, ' ', code, code, n, r[0], r[1], r[2], r[3]);
        return status ? status : recno;
    }
    // Three records P/7, Q/8, R/9 in a new file, closed.
    void make_three(const std::string& name) {
        ASSERT_EQ(opens(name, 2), 0);
        ASSERT_EQ(append('P', 7, 1.0f), 1);
        ASSERT_EQ(append('Q', 8, 5.0f), 2);
        ASSERT_EQ(append('R', 9, 9.0f), 3);
        ASSERT_EQ(close(), 0);
    }
};

// Body: descriptor (15), NUL, 3 characters, an integer, four reals = 39.
const std::string kRecord1 =
    "27 00 00 00 30 30 33 43 20 30 30 31 49 20 30 30 34 52 20 00 20 50 50 07 00 00 00 "
    "00 00 80 3F 00 00 00 40 00 00 40 40 00 00 80 40";

TEST_F(RwSeq, ThreeTypedRecordsAppended) {
    make_three(path("j.inf"));
    std::string bytes = read_file(path("j.inf"));
    ASSERT_EQ(bytes.size(), 160u + 3u * 43u);
    EXPECT_EQ(slice(bytes, 8, 12), "F6 00 00 00 A0 00 00 00 03 00 00 00");  // end pointer: record 3
    EXPECT_EQ(slice(bytes, 160, 43), kRecord1);
    EXPECT_EQ(slice(bytes, 203, 4), "27 00 27 00");  // each record names its predecessor's length
    EXPECT_EQ(slice(bytes, 246, 4), "27 00 27 00");
    EXPECT_EQ(slice(bytes, 266, 23), "20 52 52 09 00 00 00 00 00 10 41 00 00 20 41 00 00 30 41 00 00 40 41");

    ASSERT_EQ(opens(path("j.inf"), 1), 0);
    for (int32_t rec : {3, 1, 2}) {
        char st = '?', c1 = '?', c2 = '?';
        int32_t n = 0, status = 5;
        float r[4] = {};
        mvx::rwseq_read(unit_, rec, kJournalFormat, status, st, c1, c2, n, r[0], r[1], r[2], r[3]);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(st, ' ');
        EXPECT_EQ(c1, "PQR"[rec - 1]);
        EXPECT_EQ(c2, c1);
        EXPECT_EQ(n, 6 + rec);
        EXPECT_EQ(r[0], 1.0f + 4.0f * static_cast<float>(rec - 1));
        EXPECT_EQ(r[3], r[0] + 3.0f);
        EXPECT_EQ(mvx::fbstate().fbcur->record_number, rec + 1);
    }
    EXPECT_EQ(close(), 0);
}

TEST_F(RwSeq, ReadFailures) {
    make_three(path("j.inf"));
    ASSERT_EQ(opens(path("j.inf"), 1), 0);
    char c[3];
    int32_t n;
    float r[4];
    struct Case {
        int32_t rec;
        const char* format;
        int32_t rc;
    };
    const Case cases[] = {
        {4, kJournalFormat, -25},  {0, kJournalFormat, -25},       {-1, kJournalFormat, -25},
        {1, "3C 1I 4R", -31},      // not the stored form, though it normalises to it
        {1, "003C 001I 003R ", -31}, {1, "003C 001I 004R", -31},
    };
    for (const Case& k : cases) {
        int32_t status = 0;
        mvx::rwseq_read(unit_, k.rec, k.format, status, c[0], c[1], c[2], n, r[0], r[1], r[2], r[3]);
        EXPECT_EQ(status, k.rc) << k.rec << " " << k.format;
    }
    // The variables must match the format in number and type.
    int32_t status = 0;
    mvx::rwseq_read(unit_, 1, kJournalFormat, status, c[0], c[1], c[2], n);
    EXPECT_EQ(status, -33);
    status = 0;
    double d = 0;
    n = 0;
    mvx::rwseq_read(unit_, 1, kJournalFormat, status, c[0], c[1], c[2], n, r[0], d, r[2], r[3]);
    EXPECT_EQ(status, -33);
    EXPECT_EQ(n, 7);  // the read goes on past the value that failed
    EXPECT_EQ(r[3], 4.0f);
    // Writing needs mode 2 or 3.
    int32_t recno = 0;
    status = 0;
    mvx::rwseq_write(unit_, recno, "001I ", status, n);
    EXPECT_EQ(status, -13);
    EXPECT_EQ(close(), 0);

    status = 0;
    mvx::rwseq_read(unit_, 1, kJournalFormat, status, c[0], c[1], c[2], n, r[0], r[1], r[2], r[3]);
    EXPECT_EQ(status, -12);
    mvx::rwseq_read(0, 1, kJournalFormat, status, c[0], c[1], c[2], n, r[0], r[1], r[2], r[3]);
    EXPECT_EQ(status, -11);

    ASSERT_EQ(opens(path("e.inf"), 2), 0);
    status = 0;
    mvx::rwseq_read(unit_, 1, "001I ", status, n);
    EXPECT_EQ(status, -25);  // no record at all
    EXPECT_EQ(close(), 0);

    int32_t d_unit = 0;
    int32_t iret = 0;
    mvx::fbopend(d_unit, mvx::ctext(path("d.dat")), 2, mvx::ctext("1I"), iret);
    status = 0;
    mvx::rwseq_read(d_unit, 1, "001I ", status, n);
    EXPECT_EQ(status, -13);
    mvx::rwseq_seek_end(d_unit, status);
    EXPECT_EQ(status, -13);
    recno = 0;
    mvx::rwseq_write(d_unit, recno, "001I ", status, n);
    EXPECT_EQ(status, -13);
    mvx::fbclose(d_unit, iret);
}

TEST_F(RwSeq, NormalisedFormats) {
    struct Case {
        const char* in;
        int32_t rc;
        const char* out;
    };
    const Case cases[] = {
        {"3C,1I 4R", 0, "003C 001I 004R "},
        {"003C 001I 004R ", 0, "003C 001I 004R "},
        {"R", 0, "001R "},
        {"0R", 0, "001R "},
        {"1I,1I", 0, "001I 001I "},  // items of one letter stay apart
        {"12x3Ryz", 0, "012R "},
        {"  ,, 2S", 0, "002S "},
        {"", 0, ""},
        {"3C abc", -31, "003C "},
        {"1000R", -32, ""},
        {"I I I I I I I I I I I I", 0, "001I 001I 001I 001I 001I 001I 001I 001I 001I 001I 001I 001I "},
        {"I I I I I I I I I I I I I", -32, "001I 001I 001I 001I 001I 001I 001I 001I 001I 001I 001I 001I "},
    };
    for (const Case& c : cases) {
        char out[65];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(mvx::rwseq_normalise_format(c.in, out), c.rc) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
    // A failure lands in the current unit's status, in both forms.
    ASSERT_EQ(opens(path("n.inf"), 2), 0);
    int32_t status = 0;
    mvx::rwseq_seek_end(unit_, status);
    char out[65];
    EXPECT_EQ(mvx::rwseq_normalise_format("3Q", out), -31);
    EXPECT_EQ(status, -31);
    status = 0;
    std::string runs;
    EXPECT_EQ(mvx::rwseq_normalise_format(std::string_view("2R 1000R"), runs), -32);
    EXPECT_EQ(status, -32);
    EXPECT_EQ(runs, "002R ");
    status = 0;
    EXPECT_EQ(mvx::rwseq_normalise_format(std::string_view("2R 3I"), runs), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(close(), 0);
}

TEST_F(RwSeq, RewriteInPlace) {
    make_three(path("j.inf"));
    const std::string before = read_file(path("j.inf"));
    ASSERT_EQ(opens(path("j.inf"), 3), 0);
    int32_t recno = 2, status = 0;
    const float r[4] = {-1, -2, -3, -4};
    mvx::rwseq_write(unit_, recno, kJournalFormat, status, 'X', 'Q', 'Q', 80, r[0], r[1], r[2], r[3]);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(recno, 2);
    EXPECT_EQ(mvx::fbstate().fbcur->record_number, 2);
    EXPECT_FALSE(mvx::fbstate().fbcur->pending());
    // A format of another length, or no record 4.
    recno = 2;
    mvx::rwseq_write(unit_, recno, "003C 001I 003R 001W ", status, 'X', 'Q', 'Q', 80, r[0], r[1], r[2],
                     static_cast<int16_t>(1));
    EXPECT_EQ(status, -33);
    recno = 4;
    mvx::rwseq_write(unit_, recno, kJournalFormat, status, 'X', 'Q', 'Q', 80, r[0], r[1], r[2], r[3]);
    EXPECT_EQ(status, -25);
    ASSERT_EQ(close(), 0);

    std::string after = read_file(path("j.inf"));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(160, 43), before.substr(160, 43));
    EXPECT_EQ(after.substr(246), before.substr(246));
    EXPECT_EQ(slice(after, 203, 27), "27 00 27 00 30 30 33 43 20 30 30 31 49 20 30 30 34 52 20 00 58 51 51 50 00 00 00");
    // The end pointer names the record written last, the count is kept.
    EXPECT_EQ(slice(after, 8, 12), "CB 00 00 00 A0 00 00 00 03 00 00 00");
}

// After a rewrite in place the end pointer stands before later records:
// appends of every kind must still go after the real last record.
TEST_F(RwSeq, AppendsAfterARewriteGoToTheEnd) {
    make_three(path("j.inf"));
    ASSERT_EQ(opens(path("j.inf"), 3), 0);
    int32_t recno = 1, status = 0;
    const float r[4] = {0, 0, 0, 0};
    mvx::rwseq_write(unit_, recno, kJournalFormat, status, 'X', 'P', 'P', 70, r[0], r[1], r[2], r[3]);
    ASSERT_EQ(status, 0);
    // Within the same open, through the record writer...
    mvx::fbwrite(unit_, status);
    const int32_t v = 41;
    mvx::fbputi(v);
    ASSERT_EQ(close(), 0);
    std::string bytes = read_file(path("j.inf"));
    ASSERT_EQ(bytes.size(), 160u + 3u * 43u + 14u);
    EXPECT_EQ(slice(bytes, 289, 14), "0A 00 27 00 30 30 31 49 20 00 29 00 00 00");
    EXPECT_EQ(slice(bytes, 8, 12), "21 01 00 00 A0 00 00 00 04 00 00 00");

    // ...after reopening, with the end pointer on record 1 again...
    ASSERT_EQ(opens(path("j.inf"), 3), 0);
    recno = 1;
    mvx::rwseq_write(unit_, recno, kJournalFormat, status, ' ', 'P', 'P', 71, r[0], r[1], r[2], r[3]);
    ASSERT_EQ(close(), 0);
    ASSERT_EQ(slice(read_file(path("j.inf")), 8, 4), "A0 00 00 00");
    ASSERT_EQ(opens(path("j.inf"), 3), 0);
    EXPECT_EQ(mvx::fbstate().fbcur->offset, 160 + 3 * 43 + 14);
    mvx::fbwrite(unit_, status);
    mvx::fbputi(v);
    // ...and through the typed records.
    EXPECT_EQ(append('S', 10, 1.0f), 6);
    ASSERT_EQ(close(), 0);
    bytes = read_file(path("j.inf"));
    ASSERT_EQ(bytes.size(), 160u + 4u * 43u + 2u * 14u);
    EXPECT_EQ(slice(bytes, 303, 4), "0A 00 0A 00");
    EXPECT_EQ(slice(bytes, 317, 4), "27 00 0A 00");

    ASSERT_EQ(opens(path("j.inf"), 1), 0);
    int32_t n = 0;
    char c[3];
    float f[4];
    for (int32_t rec : {1, 2, 3, 6}) {
        status = 0;
        mvx::rwseq_read(unit_, rec, kJournalFormat, status, c[0], c[1], c[2], n, f[0], f[1], f[2], f[3]);
        EXPECT_EQ(status, 0) << rec;
        const int32_t want[] = {71, 8, 9, 0, 0, 10};
        EXPECT_EQ(n, want[rec - 1]) << rec;
    }
    for (int32_t rec : {4, 5}) {
        status = 0;
        mvx::rwseq_read(unit_, rec, "001I ", status, n);
        EXPECT_EQ(status, 0) << rec;
        EXPECT_EQ(n, 41) << rec;
    }
    EXPECT_EQ(close(), 0);
}

TEST_F(RwSeq, TextsKeepTheirFiller) {
    ASSERT_EQ(opens(path("t.inf"), 2), 0);
    const std::string padded = "abcde" + std::string(75, '\x01');
    int32_t recno = 0, status = 0;
    mvx::rwseq_write(unit_, recno, kTextFormat, status, ' ', '0', '7', padded);
    ASSERT_EQ(status, 0);
    const std::string empty(80, '\x01');
    recno = 0;
    mvx::rwseq_write(unit_, recno, kTextFormat, status, ' ', '0', '8', empty.c_str());
    ASSERT_EQ(recno, 2);
    ASSERT_EQ(close(), 0);
    std::string bytes = read_file(path("t.inf"));
    ASSERT_EQ(bytes.size(), 160u + 2u * 104u);
    EXPECT_EQ(slice(bytes, 160, 4), "64 00 00 00");
    EXPECT_EQ(slice(bytes, 180, 9), "20 30 37 05 61 62 63 64 65");
    EXPECT_EQ(bytes.substr(189, 75), std::string(75, '\x01'));
    EXPECT_EQ(slice(bytes, 264 + 20, 5), "20 30 38 01 01");  // the first character always counts

    ASSERT_EQ(opens(path("t.inf"), 3), 0);
    int32_t size = 0;
    mvx::rwseq_record_size(unit_, 1, size);
    EXPECT_EQ(size, 81);
    char st, k1, k2;
    char text[256];
    std::memset(text, '#', sizeof text);
    mvx::rwseq_read(unit_, 1, kTextFormat, status, st, k1, k2, text);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(text, "abcde");
    std::string s;
    mvx::rwseq_read(unit_, 2, kTextFormat, status, st, k1, k2, s);
    EXPECT_EQ(s, "\x01");
    // A variable too small for the text gets what fits and its NUL.
    char small[4] = {'#', '#', '#', '#'};
    mvx::rwseq_read(unit_, 1, kTextFormat, status, st, k1, k2, small);
    EXPECT_EQ(status, -32);
    EXPECT_EQ(std::string(small, 4), std::string("abc\0", 4));

    // A shorter text within the filler keeps the record's size; a longer
    // one than its room is refused.
    recno = 1;
    status = 0;
    mvx::rwseq_write(unit_, recno, kTextFormat, status, ' ', '0', '7', "xy" + std::string(78, '\x01'));
    EXPECT_EQ(status, 0);
    recno = 1;
    mvx::rwseq_write(unit_, recno, kTextFormat, status, ' ', '0', '7', std::string(100, 'z'));
    EXPECT_EQ(status, -32);
    recno = 0;
    mvx::rwseq_write(unit_, recno, kTextFormat, status, ' ', '0', '7', std::string(256, 'z'));
    EXPECT_EQ(status, -32);
    ASSERT_EQ(close(), 0);
    bytes = read_file(path("t.inf"));
    ASSERT_EQ(bytes.size(), 160u + 2u * 104u);
    EXPECT_EQ(slice(bytes, 180, 6), "20 30 37 02 78 79");
    EXPECT_EQ(bytes.substr(186, 78), std::string(78, '\x01'));
}

TEST_F(RwSeq, ShorterValuesLeaveTheRestOfTheOldArea) {
    ASSERT_EQ(opens(path("t.inf"), 2), 0);
    int32_t recno = 0, status = 0;
    mvx::rwseq_write(unit_, recno, kTextFormat, status, ' ', '0', '1', std::string("abcdefgh"));
    recno = 1;
    mvx::rwseq_write(unit_, recno, kTextFormat, status, ' ', '0', '1', std::string("XY"));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(close(), 0);
    std::string bytes = read_file(path("t.inf"));
    ASSERT_EQ(bytes.size(), 160u + 4u + 16u + 12u);
    EXPECT_EQ(slice(bytes, 180, 12), "20 30 31 02 58 59 00 64 65 66 67 68");
}

TEST_F(RwSeq, SizesOfRecordsAndTheStatusAddress) {
    make_three(path("j.inf"));
    ASSERT_EQ(opens(path("j.inf"), 3), 0);
    int32_t status = 0;
    mvx::rwseq_seek_end(unit_, status);
    ASSERT_EQ(mvx::fbstate().fbcur->status_address, &status);
    int32_t size = 0;
    mvx::rwseq_record_size(unit_, 2, size);
    EXPECT_EQ(size, 39 - 15 - 4);
    mvx::rwseq_record_size(unit_, 9, size);
    EXPECT_EQ(size, -25);
    EXPECT_EQ(mvx::fbstate().fbcur->status_address, &status);
    mvx::rwseq_record_size(0, 1, size);
    EXPECT_EQ(size, -11);
    // The unit stands at the start of the record, its buffer large enough.
    mvx::rwseq_seek_record(unit_, 3, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(mvx::fbstate().fbcur->offset, 246);
    EXPECT_GE(mvx::fbstate().fbcur->capacity, 39);
    EXPECT_EQ(close(), 0);
}

TEST_F(RwSeq, APendingRecordIsWrittenBeforeTheUnitMoves) {
    ASSERT_EQ(opens(path("p.inf"), 2), 0);
    int32_t status = 0;
    mvx::fbwrite(unit_, status);
    const int32_t v = 5;
    mvx::fbputi(v);
    int32_t got = 0;
    mvx::rwseq_read(unit_, 1, "001I ", status, got);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got, 5);
    EXPECT_EQ(append('A', 1, 0.0f), 2);
    EXPECT_EQ(close(), 0);
    EXPECT_EQ(read_file(path("p.inf")).size(), 160u + 14u + 43u);
}

TEST_F(RwSeq, OtherByteOrder) {
    // A big-endian file of one record "001I " holding 7.
    std::string h = std::string("XVLM") + std::string("\xFF\xFF\xFF\xFF", 4) + std::string("\0\0\0\xA0", 4) +
                    std::string("\0\0\0\xA0", 4) + std::string("\0\0\0\x01", 4) + std::string(4, '\0') +
                    std::string(128, '\0') + std::string("\x01\x01\x01\x01\x00\x00\x00\x00", 8) +
                    std::string("\0\x0A\0\0", 4) + std::string("001I \0", 6) + std::string("\0\0\0\x07", 4);
    write_file(path("be.inf"), h);
    ASSERT_EQ(opens(path("be.inf"), 3), 0);
    int32_t status = 0, got = 0;
    mvx::rwseq_read(unit_, 1, "001I ", status, got);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got, 7);
    int32_t recno = 0;
    const int16_t w = 0x0102;
    mvx::rwseq_write(unit_, recno, "001I 001W ", status, 8, w);
    EXPECT_EQ(recno, 2);
    ASSERT_EQ(close(), 0);
    std::string bytes = read_file(path("be.inf"));
    ASSERT_EQ(bytes.size(), 174u + 4u + 17u);
    EXPECT_EQ(slice(bytes, 0, 20), "58 56 4C 4D FF FF FF FF 00 00 00 AE 00 00 00 A0 00 00 00 02");
    EXPECT_EQ(slice(bytes, 174, 4), "00 11 00 0A");
    EXPECT_EQ(slice(bytes, 178 + 11, 6), "00 00 00 08 01 02");
}

TEST_F(RwSeq, DamagedChains) {
    make_three(path("j.inf"));
    const std::string good = read_file(path("j.inf"));
    struct Case {
        const char* name;
        size_t at;            // offset of the prefix that is damaged
        std::string prefix;
        int32_t read3, read1, end, size2;
    };
    const Case cases[] = {
        {"record 2 of length 0", 203, std::string("\0\0\x27\0", 4), -23, 0, -23, -23},
        {"record 2 negative", 203, std::string("\xF0\xFF\x27\0", 4), -23, 0, -23, -23},
        {"record 1 negative", 160, std::string("\xD9\xFF\0\0", 4), -23, -23, -23, -23},
        {"record 1 past the end", 160, std::string("\0\x70\0\0", 4), -25, -25, -25, -25},
        {"record 3 past the end", 246, std::string("\x30\0\x27\0", 4), -25, 0, -25, 20},
    };
    char c[3];
    int32_t n;
    float r[4];
    for (const Case& k : cases) {
        std::string bad = good;
        bad.replace(k.at, 4, k.prefix);
        write_file(path("bad.inf"), bad);
        ASSERT_EQ(opens(path("bad.inf"), 1), 0) << k.name;
        int32_t status = 0;
        mvx::rwseq_read(unit_, 3, kJournalFormat, status, c[0], c[1], c[2], n, r[0], r[1], r[2], r[3]);
        EXPECT_EQ(status, k.read3) << k.name;
        status = 0;
        mvx::rwseq_read(unit_, 1, kJournalFormat, status, c[0], c[1], c[2], n, r[0], r[1], r[2], r[3]);
        EXPECT_EQ(status, k.read1) << k.name;
        status = 0;
        mvx::rwseq_seek_end(unit_, status);
        EXPECT_EQ(status, k.end) << k.name;
        int32_t size = 0;
        mvx::rwseq_record_size(unit_, 2, size);
        EXPECT_EQ(size, k.size2) << k.name;
        EXPECT_EQ(close(), 0);
        // An update open must not build on a damaged last record.
        if (k.at == 246) {
            EXPECT_EQ(opens(path("bad.inf"), 3), -25);
        }
    }
}


// A client that knows where records start (the information files) makes
// the walks start at the nearest known record: every seek, read, size and
// append gives what the walk from the first record gives, on a sound chain
// and on damaged ones, with all the records known or only the first few.
TEST_F(RwSeq, WalksFromTheRecordsTheClientKnows) {
    ASSERT_EQ(opens(path("j.inf"), 2), 0);
    for (int32_t k = 0; k < 6; ++k) {
        int32_t recno = 0, status = 0;
        const std::string text(static_cast<size_t>(10 + 40 * k), 'a');
        mvx::rwseq_write(unit_, recno, kTextFormat, status, ' ', 'A', static_cast<char>('0' + k), text.c_str());
        ASSERT_EQ(status, 0);
    }
    ASSERT_EQ(close(), 0);
    const std::string good = read_file(path("j.inf"));
    std::vector<int32_t> all;
    for (size_t at = 160; at + 4 <= good.size();) {
        all.push_back(static_cast<int32_t>(at));
        at += 4 + (static_cast<uint8_t>(good[at]) | (static_cast<uint8_t>(good[at + 1]) << 8));
    }
    ASSERT_EQ(all.size(), 6u);
    struct Damage {
        const char* name;
        size_t record;  // whose prefix is replaced (from 0); 6 for none
        std::string prefix;
        size_t chain;   // records in the chain then
    };
    const Damage damages[] = {
        {"sound", 6, "", 6},
        {"record 5 of length 0", 4, std::string("\0\0\0\0", 4), 4},
        {"record 6 past the end", 5, std::string("\0\x70\0\0", 4), 6},
    };
    struct State {
        int32_t status, offset, record_number, next_body;
        bool operator==(const State&) const = default;
    };
    const auto state = [&](int32_t status) {
        const mvx::FbUnit* u = mvx::fbunitptr(unit_);
        return State{status, u->offset, u->record_number, u->next_body_length};
    };
    for (const Damage& d : damages) {
        std::string bytes = good;
        if (d.record < 6) bytes.replace(static_cast<size_t>(all[d.record]), 4, d.prefix);
        write_file(path("d.inf"), bytes);
        // The client knows the records of the chain, or the first few.
        const std::vector<int32_t> known(all.begin(), all.begin() + static_cast<long>(d.chain));
        for (size_t first : {size_t{1}, size_t{3}, known.size()}) {
            const std::vector<int32_t> part(known.begin(), known.begin() + static_cast<long>(std::min(first, known.size())));
            SCOPED_TRACE(std::string(d.name) + ", " + std::to_string(part.size()) + " known");
            for (int32_t rec = 1; rec <= 8; ++rec) {
                State walked{}, shortcut{};
                for (bool use : {false, true}) {
                    ASSERT_EQ(opens(path("d.inf"), 1), 0);
                    if (use) mvx::fbunitptr(unit_)->known_offsets = &part;
                    int32_t status = 0;
                    mvx::rwseq_seek_record(unit_, rec, status);
                    (use ? shortcut : walked) = state(status);
                    int32_t size = 0;
                    mvx::rwseq_record_size(unit_, rec, size);
                    status = 0;
                    char c[3];
                    char text[300];
                    mvx::rwseq_read(unit_, rec, kTextFormat, status, c[0], c[1], c[2], text);
                    (use ? shortcut : walked).status += 1000 * size + 100000 * status;
                    status = 0;
                    mvx::rwseq_seek_end(unit_, status);
                    const State end = state(status);
                    (use ? shortcut : walked).offset += 7 * end.offset + 11 * end.status;
                    ASSERT_EQ(close(), 0);
                }
                EXPECT_EQ(walked, shortcut) << rec;
            }
            // An append and a rewrite in place write the same bytes.
            std::string written[2];
            for (bool use : {false, true}) {
                write_file(path("w.inf"), bytes);
                if (opens(path("w.inf"), 3) != 0) break;
                if (use) mvx::fbunitptr(unit_)->known_offsets = &part;
                int32_t recno = 0, status = 0;
                mvx::rwseq_write(unit_, recno, kTextFormat, status, ' ', 'B', 'B', "appended");
                recno = 2;
                mvx::rwseq_write(unit_, recno, kTextFormat, status, ' ', 'C', 'C', "rewritten");
                close();
                written[use ? 1 : 0] = read_file(path("w.inf"));
            }
            EXPECT_EQ(written[0], written[1]);
        }
    }
}

// An update open told where the chain ends takes it only when that record
// ends the file and the end pointer does not lie after it; the unit is then
// as the walk leaves it, and otherwise the walk is made.
TEST_F(RwSeq, AnOpenToldWhereTheChainEnds) {
    make_three(path("j.inf"));
    // Record 1 rewritten: the end pointer goes back to it.
    ASSERT_EQ(opens(path("j.inf"), 3), 0);
    int32_t recno = 1, status = 0;
    const float r[4] = {0, 0, 0, 0};
    mvx::rwseq_write(unit_, recno, kJournalFormat, status, ' ', 'P', 'P', 70, r[0], r[1], r[2], r[3]);
    ASSERT_EQ(close(), 0);
    struct State {
        int32_t offset, record_number, body, previous, next_previous;
        bool operator==(const State&) const = default;
    };
    const auto state = [&] {
        const mvx::FbUnit* u = mvx::fbunitptr(unit_);
        return State{u->offset, u->record_number, u->body_length, u->previous_length, u->next_previous_length};
    };
    ASSERT_EQ(opens(path("j.inf"), 3), 0);
    const State walked = state();
    ASSERT_EQ(close(), 0);
    // The last record, one before the end pointer, the one of the end
    // pointer, none, past the file; and a size that is not the file's.
    for (int64_t size : {int64_t{160 + 3 * 43}, int64_t{160 + 3 * 43 + 1}})
        for (int64_t last : {int64_t{246}, int64_t{160}, int64_t{203}, int64_t{247}, int64_t{100000}}) {
            unit_ = 0;
            int32_t iret = 0;
            mvx::fbopens_known_end(unit_, mvx::ctext(path("j.inf")), last, size, iret);
            ASSERT_EQ(iret, 0) << last;
            EXPECT_EQ(state(), walked) << last;
            EXPECT_EQ(close(), 0);
        }
    EXPECT_EQ(read_file(path("j.inf")).size(), 160u + 3u * 43u);
}

}  // namespace
