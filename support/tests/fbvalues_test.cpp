// Buffered record files: puts, gets, record positioning and transfer.
#include <gtest/gtest.h>

#include <string>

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

// The inherited helpers open, close and locate the files. The tests drive the record entries on
// unit_ and then check raw bytes, values read back, or the status codes.
class FbValues : public mvx::testing::FbUnitTest {
protected:
    // Goes through the current unit, so one has to be open. A record still being filled is not
    // counted: with record 5 pending after a gap, the count is 4.
    int32_t count() const { return mvx::fbstate().fbcur->header.record_count; }

    // Puts and gets take no status argument. Their failures land in the variable given to the last
    // record entry, so it has to outlive the calls that follow that entry. Tests set it back to 0
    // after an expected failure so that an old code cannot pass for a new one.
    int32_t iret_ = 0;
};

TEST_F(FbValues, GapRecordsAreWrittenAtOnce) {
    ASSERT_EQ(opend(path("d.dat"), 2, "1I"), 0);
    const int32_t v[5] = {11, 12, 13, 14, 15};
    for (int32_t n = 1; n <= 2; ++n) {
        mvx::fbwrited(unit_, n, iret_);
        mvx::fbputi(v[n - 1]);
    }
    // Skipping from record 2 to record 5 completes record 2 and writes the two records between.
    // Record 5 itself stays pending until close.
    mvx::fbwrited(unit_, 5, iret_);
    EXPECT_EQ(iret_, 0);
    EXPECT_EQ(count(), 4);  // 1 and 2, then 3 and 4 as default records
    EXPECT_EQ(mvx::fbstate().fbcur->record_number, 5);
    EXPECT_TRUE(mvx::fbstate().fbcur->pending());
    mvx::fbputi(v[4]);
    ASSERT_EQ(close(), 0);
    std::string bytes = read_file(path("d.dat"));
    ASSERT_EQ(bytes.size(), 294u + 20u);
    // Records are 4 bytes each, low byte first: 11, 12, two default integers of 2147483647, then
    // 15.
    EXPECT_EQ(slice(bytes, 294, 20), "0B 00 00 00 0C 00 00 00 FF FF FF 7F FF FF FF 7F 0F 00 00 00");
    // Three header fields: the end of the records, 0x13A = 314 = 294 + 20; the start of the
    // 128-byte user block, 0xA6 = 166 = 294 - 128; and the record count, 5.
    EXPECT_EQ(slice(bytes, 8, 12), "3A 01 00 00 A6 00 00 00 05 00 00 00");
}

TEST_F(FbValues, RecordsAreRewrittenAndReadByNumber) {
    ASSERT_EQ(opend(path("d.dat"), 2, "2I,1R"), 0);
    for (int32_t n = 1; n <= 3; ++n) {
        mvx::fbwrited(unit_, n, iret_);
        const int32_t iv[2] = {n, 10 * n};
        mvx::fbputiv(2, iv);
        const float r = 0.5f * static_cast<float>(n);
        mvx::fbputr(r);
    }
    // Back over record 2, then on past the end.
    mvx::fbwrited(unit_, 2, iret_);
    const int32_t iv[2] = {-2, -20};
    mvx::fbputiv(2, iv);
    // Record 4 gets no values at all, and close still writes it, full of defaults.
    mvx::fbwrited(unit_, 4, iret_);
    EXPECT_EQ(iret_, 0);
    ASSERT_EQ(close(), 0);

    // The types were given with a comma at creation and with a blank here; both spellings describe
    // the same record.
    ASSERT_EQ(opend(path("d.dat"), 1, "2I 1R"), 0);
    EXPECT_EQ(count(), 4);
    struct Want {
        int32_t rec, a, b;
        float r;
    };
    // The order 3, 1, 2, 4 makes each read move to its record by number instead of relying on the
    // previous position.
    const Want want[] = {{3, 3, 30, 1.5f}, {1, 1, 10, 0.5f}, {2, -2, -20, 3.4028235e38f}, {4, 2147483647, 2147483647, 3.4028235e38f}};
    for (const Want& w : want) {
        int32_t got[2] = {0, 0};
        float r = 0;
        mvx::fbreadd(unit_, w.rec, iret_);
        EXPECT_EQ(iret_, 0);
        mvx::fbgetiv(2, got);
        mvx::fbgetr(r);
        EXPECT_EQ(got[0], w.a) << w.rec;
        EXPECT_EQ(got[1], w.b) << w.rec;
        EXPECT_EQ(r, w.r) << w.rec;
        EXPECT_EQ(mvx::fbstate().fbcur->record_number, w.rec);
    }
    // The next record in order needs no number.
    mvx::fbreadd(unit_, 3, iret_);
    // Record 3 was the last one positioned, so this reads record 4, whose integers are defaults.
    // One more read passes the end and gives -23.
    mvx::fbread(unit_, iret_);
    int32_t a = 0;
    mvx::fbgeti(a);
    EXPECT_EQ(a, 2147483647);
    mvx::fbread(unit_, iret_);
    EXPECT_EQ(iret_, -23);
    // Writing needs mode 2 or 3.
    mvx::fbwrited(unit_, 1, iret_);
    EXPECT_EQ(iret_, -13);
    mvx::fbwrite(unit_, iret_);
    EXPECT_EQ(iret_, -13);
    EXPECT_EQ(close(), 0);
}

// Puts into a direct file have to match the descriptor given at open. A wrong letter gives -33, a
// put after the last value -34, and an array longer than what is left -32. Neighbouring runs of
// one letter count as one, so three reals fill "1R 2R" in a single call.
TEST_F(FbValues, FixedFillingFollowsTheDescriptor) {
    struct Case {
        const char* types;
        const char* what;
        int32_t rc;
    };
    const Case cases[] = {
        {"5I", "putr", -33}, {"5I", "six puti", -34}, {"3R", "putrv 2 twice", -32},
        {"1R 2R", "putrv 3", 0}, {"3R", "putrv 2 then putr", 0}, {"3R", "putrv 4", -32},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(opend(path("f.dat"), 2, c.types), 0);
        mvx::fbwrited(unit_, 1, iret_);
        const std::string what = c.what;
        const float r[4] = {1, 2, 3, 4};
        const int32_t i = 9;
        if (what == "putr") {
            mvx::fbputr(r[0]);
            // This integer would fit the descriptor, yet the code expected below is still the -33
            // of the real before it: a later good put does not wipe out a failure.
            mvx::fbputi(i);
        } else if (what == "six puti") {
            for (int k = 0; k < 6; ++k) mvx::fbputi(i);
        } else if (what == "putrv 2 twice") {
            mvx::fbputrv(2, r);
            // One real is left and two are offered, so the call fails as a whole. The third value
            // reads back as the default further down, which shows that not even the part that fits
            // was stored.
            mvx::fbputrv(2, r);
        } else if (what == "putrv 3") {
            mvx::fbputrv(3, r);
        } else if (what == "putrv 2 then putr") {
            mvx::fbputrv(2, r);
            mvx::fbputr(r[2]);
        } else if (what == "putrv 4") {
            mvx::fbputrv(4, r);
        }
        EXPECT_EQ(iret_, c.rc) << c.types << " " << c.what;
        // The failure is reported again by the next entry, which succeeds.
        int32_t again = 0;
        mvx::fbwrited(unit_, 2, again);
        EXPECT_EQ(again, c.rc) << c.types << " " << c.what;
        ASSERT_EQ(close(), 0);
        // Cleared for the next case, since some cases expect 0.
        iret_ = 0;
        if (what == "putrv 2 twice") {
            // The values put before the failure stay in the record.
            ASSERT_EQ(opend(path("f.dat"), 1, "3R"), 0);
            mvx::fbreadd(unit_, 1, iret_);
            float got[3];
            mvx::fbgetrv(3, got);
            EXPECT_EQ(got[0], 1.0f);
            EXPECT_EQ(got[1], 2.0f);
            EXPECT_EQ(got[2], 3.4028235e38f);
            // All three reals have been read, so a fourth get finds no run left, the same code as
            // a put too many.
            mvx::fbgetr(got[0]);
            EXPECT_EQ(iret_, -34);
            EXPECT_EQ(close(), 0);
            iret_ = 0;
        }
    }
}

// A get that fails must not move the read position, otherwise the correct gets after it would read
// the wrong values.
TEST_F(FbValues, GetsFollowTheDescriptor) {
    ASSERT_EQ(opend(path("g.dat"), 2, "2I,1W"), 0);
    // Nothing is put into the record, so close writes defaults; the 32767 checked below is the
    // default of a W value.
    mvx::fbwrited(unit_, 1, iret_);
    ASSERT_EQ(close(), 0);
    ASSERT_EQ(opend(path("g.dat"), 1, "2I,1W"), 0);
    mvx::fbreadd(unit_, 1, iret_);
    int32_t i3[3];
    float r;
    int16_t w = 0;
    mvx::fbgetiv(3, i3);
    EXPECT_EQ(iret_, -33);  // fewer values left in the run than asked
    iret_ = 0;
    mvx::fbgetr(r);
    EXPECT_EQ(iret_, -33);  // another letter
    iret_ = 0;
    // Both integers are still there after the two failed gets, so the run can be taken whole and
    // the W value follows it.
    mvx::fbgetiv(2, i3);
    mvx::fbgetw(w);
    EXPECT_EQ(iret_, 0);
    EXPECT_EQ(w, 32767);
    mvx::fbgetw(w);
    EXPECT_EQ(iret_, -34);  // no run left
    EXPECT_EQ(close(), 0);
}

TEST_F(FbValues, UserBlock) {
    ASSERT_EQ(opend(path("u.dat"), 2, "3R"), 0);
    // Record number 0 addresses the 128-byte user block, which lies between the descriptor and
    // record 1.
    mvx::fbwrited(unit_, 0, iret_);
    // The user block takes any values, in any order.
    const int32_t tag = 0x01020304;
    mvx::fbputi(tag);
    mvx::fbputs(mvx::ctext("abc   "));
    EXPECT_EQ(iret_, 0);
    const float big[40] = {};
    // Eight bytes are used by now, 4 for the integer and 4 for the text with its length byte.
    // Forty reals need 160 more, so the call is refused before it stores anything.
    mvx::fbputrv(40, big);  // would pass its 128 bytes
    EXPECT_EQ(iret_, -34);
    iret_ = 0;
    mvx::fbwrited(unit_, 1, iret_);
    EXPECT_EQ(iret_, -34);  // the failure is reported again
    ASSERT_EQ(close(), 0);
    std::string bytes = read_file(path("u.dat"));
    ASSERT_EQ(bytes.size(), 294u + 12u);
    // The values put, then the rest of the default record, then zeros.
    EXPECT_EQ(slice(bytes, 166, 20), "04 03 02 01 03 61 62 63 FF FF 7F 7F 00 00 00 00 00 00 00 00");
    EXPECT_EQ(slice(bytes, 166 + 12, 116), hex(std::string(116, '\0')));

    ASSERT_EQ(opend(path("u.dat"), 1, "3R"), 0);
    mvx::fbreadd(unit_, 0, iret_);
    int32_t got = 0;
    mvx::fbgeti(got);
    EXPECT_EQ(got, tag);
    // Filled with x so that the two blanks added after "abc" are seen to come from the get.
    char text[5] = {'x', 'x', 'x', 'x', 'x'};
    mvx::fbgets(text);
    EXPECT_EQ(std::string(text, 5), "abc  ");
    float r = 0;
    mvx::fbgetr(r);
    EXPECT_EQ(r, 3.4028235e38f);
    EXPECT_EQ(iret_, 0);
    double rest[15];
    // Fifteen doubles would end at byte 132 of 128. The refused get leaves the position at 12,
    // which the exact fit below depends on.
    mvx::fbgetdv(15, rest);  // 12 + 120 passes the block
    EXPECT_EQ(iret_, -34);
    iret_ = 0;
    mvx::fbgetdv(14, rest);  // 12 + 112 + 4 = 128: exactly the block
    mvx::fbgeti(got);
    EXPECT_EQ(iret_, 0);
    mvx::fbgetc(text);
    EXPECT_EQ(iret_, -34);
    EXPECT_EQ(close(), 0);
}

TEST_F(FbValues, RecordNumbersOutsideTheFile) {
    ASSERT_EQ(opend(path("n.dat"), 2, "1I"), 0);
    mvx::fbwrited(unit_, 1, iret_);
    ASSERT_EQ(close(), 0);
    ASSERT_EQ(opend(path("n.dat"), 3, "1I"), 0);
    // The file holds one record, so 2 is just past its end and -1 lies before the user block. Both
    // give -23.
    for (int32_t rec : {2, -1}) {
        iret_ = 0;
        mvx::fbreadd(unit_, rec, iret_);
        EXPECT_EQ(iret_, -23) << rec;
    }
    iret_ = 0;
    mvx::fbwrited(unit_, -1, iret_);
    EXPECT_EQ(iret_, -23);
    // The unit keeps its last failure: a good read reports it again.
    int32_t again = 0;
    // Record 1 exists and would read well, so the -23 here can come from nowhere but the failed
    // write before it.
    mvx::fbreadd(unit_, 1, again);
    EXPECT_EQ(again, -23);
    EXPECT_EQ(close(), 0);
}

TEST_F(FbValues, OffsetsStayWithin32Bits) {
    ASSERT_EQ(opend(path("big.dat"), 2, "3R"), 0);
    // 2147483647 / 12 = 178956970. The record would start at 294 + 178956969 * 12 = 2147483922,
    // beyond the largest 32-bit offset, although the record number itself fits.
    mvx::fbwrited(unit_, 2147483647 / 12, iret_);
    EXPECT_EQ(iret_, -26);
    // The refusal has to come before any gap record is written; otherwise a bad number would first
    // fill the disk with millions of defaults. The file stays at its 294 header bytes.
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(mvx::fbstate().fbcur->pending());
    ASSERT_EQ(close(), 0);
    EXPECT_EQ(read_file(path("big.dat")).size(), 294u);
}

TEST_F(FbValues, SequentialWritesStayWithin32BitOffsets) {
    ASSERT_EQ(opens(path("o.seq"), 2), 0);
    mvx::fbwrite(unit_, iret_);
    const int32_t v = 1;
    mvx::fbputi(v);
    // Stand the unit just below the largest offset, as a client may.
    mvx::FbUnit* u = mvx::fbstate().fbcur;
    // The pending record needs 14 bytes: a 4-byte prefix, "001I " with its NUL, and the 4-byte
    // integer. From 2147483635 it would end at 2147483649, two past the limit.
    u->offset = 2147483647 - 12;
    u->position_state = 0;
    EXPECT_EQ(close(), -26);  // the record would pass the offset; the unit stays open
    EXPECT_TRUE(u->is_open());
    // The refused record has been dropped, so the second close has nothing to write and succeeds,
    // leaving the 160-byte header alone.
    EXPECT_EQ(close(), 0);
    EXPECT_EQ(read_file(path("o.seq")).size(), 160u);
}

TEST_F(FbValues, OtherByteOrderValues) {
    // A hand-built header with its numbers high byte first: end of records 0x130 = 304, user block
    // at 0xB0 = 176, record count 0. The descriptor sits at 160 in 16 bytes, and 176 + 128 = 304.
    // Explicit lengths keep the embedded NULs in the strings.
    std::string h = std::string("XVLM") + std::string("\xFF\xFF\xFF\xFF", 4) + std::string("\0\0\x01\x30", 4) +
                    std::string("\0\0\0\xB0", 4) + std::string(8, '\0') + std::string(128, '\0') +
                    std::string("\x01\x01\x00\x01\x00\x00\x00\x00", 8) + std::string("001I 001W 001D \0", 16) +
                    std::string(128, '\0');
    write_file(path("be.dat"), h);
    // A letter without a count stands for one value, so "I W D" matches the stored "001I 001W 001D
    // ".
    ASSERT_EQ(opend(path("be.dat"), 3, "I W D"), 0);
    mvx::fbwrited(unit_, 1, iret_);
    const int32_t one = 1;
    const int16_t w = 0x0102;
    const double d = 1.0;
    mvx::fbputi(one);
    mvx::fbputw(w);
    mvx::fbputd(d);
    ASSERT_EQ(close(), 0);
    std::string bytes = read_file(path("be.dat"));
    ASSERT_EQ(bytes.size(), 304u + 14u);
    // The values follow the byte order of the file, not that of the program that adds them: 0x0102
    // is stored as 01 02 and 1.0 as 3F F0 and six zeros.
    EXPECT_EQ(slice(bytes, 304, 14), "00 00 00 01 01 02 3F F0 00 00 00 00 00 00");
    ASSERT_EQ(opend(path("be.dat"), 1, "I W D"), 0);
    mvx::fbreadd(unit_, 1, iret_);
    int32_t gi = 0;
    int16_t gw = 0;
    double gd = 0;
    mvx::fbgeti(gi);
    mvx::fbgetw(gw);
    mvx::fbgetd(gd);
    EXPECT_EQ(gi, 1);
    EXPECT_EQ(gw, 0x0102);
    EXPECT_EQ(gd, 1.0);
    EXPECT_EQ(close(), 0);
}

// Free filling of sequential records builds their descriptor as the values
// arrive; each record is its length prefix, descriptor, NUL and values.
TEST_F(FbValues, SequentialRecordsOfEveryLetter) {
    ASSERT_EQ(opens(path("s.seq"), 2), 0);
    mvx::fbwrite(unit_, iret_);
    EXPECT_EQ(iret_, 0);
    const int32_t t = 1, f = 2, i = -1, iv[2] = {5, 6};
    const int16_t w = 300;
    const float r = 1.0f;
    const double d = -2.0;
    mvx::fbputl(t);
    mvx::fbputl(f);  // bit 0 clear: false
    // A single-character put takes the first character, so "q" is dropped. The two characters put
    // next extend the same run to 003C.
    mvx::fbputc(mvx::ctext("Zq"));
    mvx::fbputcv(mvx::ctext("ab"));
    mvx::fbputw(w);
    mvx::fbputi(i);
    mvx::fbputiv(2, iv);
    mvx::fbputr(r);
    mvx::fbputd(d);
    mvx::fbputs(mvx::ctext("hi  \t"));
    EXPECT_EQ(iret_, 0);
    mvx::fbwrite(unit_, iret_);
    const int32_t lv[3] = {1, 0, 3};
    // Logicals are stored as one byte holding bit 0, so 3 is written as 01 and reads back as 1.
    mvx::fbputlv(3, lv);
    ASSERT_EQ(close(), 0);

    std::string bytes = read_file(path("s.seq"));
    const std::string d1 = "002L 003C 001W 003I 001R 001D 001S ";
    // Descriptor text 35, NUL 1, then values of 2, 3, 2, 12, 4, 8 and 3 bytes: 70 in all, the 0x46
    // found in the prefix.
    const size_t body1 = d1.size() + 1 + 2 + 3 + 2 + 12 + 4 + 8 + 3;
    ASSERT_EQ(bytes.size(), 160 + 4 + body1 + 4 + 6 + 3);
    // 0xEA = 234 = 160 + 4 + 70, where the second record begins.
    EXPECT_EQ(slice(bytes, 8, 12), "EA 00 00 00 A0 00 00 00 02 00 00 00");  // end pointer: the last record
    EXPECT_EQ(slice(bytes, 160, 4), "46 00 00 00");
    EXPECT_EQ(bytes.substr(164, d1.size() + 1), d1 + std::string(1, '\0'));
    EXPECT_EQ(slice(bytes, 164 + d1.size() + 1, body1 - d1.size() - 1),
              "01 00 5A 61 62 2C 01 FF FF FF FF 05 00 00 00 06 00 00 00 00 00 80 3F "
              "00 00 00 00 00 00 00 C0 02 68 69");
    // The prefix has two 16-bit halves: this body's length, 9, and the length of the body before
    // it, 0x46 = 70. The first record has 0 in the second half.
    EXPECT_EQ(slice(bytes, 164 + body1, 13), "09 00 46 00 30 30 33 4C 20 00 01 00 01");

    ASSERT_EQ(opens(path("s.seq"), 1), 0);
    mvx::fbread(unit_, iret_);
    EXPECT_EQ(iret_, 0);
    EXPECT_EQ(std::string(mvx::fbstate().fbcur->descriptor.data()), d1);
    int32_t l[2], gi[3];
    char c[4] = {'-', '-', '-', '-'};
    int16_t gw;
    float gr;
    double gd;
    char s[3];
    mvx::fbgetlv(2, l);
    // The length of 3 keeps the get off the fourth character, which must still be a dash
    // afterwards.
    mvx::fbgetcv(mvx::ftext(c, 3));
    mvx::fbgetw(gw);
    mvx::fbgeti(gi[0]);
    // Gets need not be split like the puts: the run of three integers is read as one and then two.
    mvx::fbgetiv(2, gi + 1);
    mvx::fbgetr(gr);
    mvx::fbgetd(gd);
    mvx::fbgets(s);
    EXPECT_EQ(iret_, 0);
    EXPECT_EQ(l[0], 1);
    EXPECT_EQ(l[1], 0);
    EXPECT_EQ(std::string(c, 4), "Zab-");
    EXPECT_EQ(gw, 300);
    EXPECT_EQ(gi[0], -1);
    EXPECT_EQ(gi[2], 6);
    EXPECT_EQ(gr, 1.0f);
    EXPECT_EQ(gd, -2.0);
    EXPECT_EQ(std::string(s, 3), "hi ");
    mvx::fbgetc(c);
    EXPECT_EQ(iret_, -34);  // no run left
    iret_ = 0;
    mvx::fbread(unit_, iret_);
    int32_t l3[3];
    mvx::fbgetlv(3, l3);
    EXPECT_EQ(l3[2], 1);
    mvx::fbread(unit_, iret_);
    EXPECT_EQ(iret_, -23);
    EXPECT_EQ(close(), 0);
}

// A text value has a one-byte length, so 255 characters are the most it can hold.
TEST_F(FbValues, TextValues) {
    ASSERT_EQ(opens(path("t.seq"), 2), 0);
    mvx::fbwrite(unit_, iret_);
    mvx::fbputs(mvx::ctext("abcdef"));
    // One character too many: nothing is stored, and the record stays usable for the 255
    // characters put next.
    mvx::fbputs(mvx::ctext(std::string(256, 'x')));
    EXPECT_EQ(iret_, -32);
    iret_ = 0;
    mvx::fbputs(mvx::ctext(std::string(255, 'y')));
    EXPECT_EQ(iret_, 0);
    ASSERT_EQ(close(), 0);
    ASSERT_EQ(opens(path("t.seq"), 1), 0);
    mvx::fbread(unit_, iret_);
    char small[4];
    mvx::fbgets(small);
    EXPECT_EQ(std::string(small, 4), "abcd");
    EXPECT_EQ(iret_, -32);  // cut
    std::string big(300, '?');
    // The cut get still moved past all of "abcdef", so this one starts at the second text and pads
    // the 45 characters left over with blanks.
    mvx::fbgets(mvx::ftext(big));
    EXPECT_EQ(big, std::string(255, 'y') + std::string(45, ' '));
    EXPECT_EQ(close(), 0);
}

TEST_F(FbValues, AThirteenthRunDropsTheRecord) {
    ASSERT_EQ(opens(path("r.seq"), 2), 0);
    mvx::fbwrite(unit_, iret_);
    const int32_t i = 1;
    const float r = 1;
    // Alternating letters make every put start a new run. The thirteenth put reports nothing
    // itself; the failure comes when the next entry completes the record, which is then dropped.
    for (int k = 0; k < 13; ++k) (k % 2 ? mvx::fbputr(r) : mvx::fbputi(i));
    EXPECT_EQ(iret_, 0);
    mvx::fbwrite(unit_, iret_);
    EXPECT_EQ(iret_, -31);
    EXPECT_EQ(count(), 0);
    // Twelve runs fit.
    iret_ = 0;
    mvx::fbwrite(unit_, iret_);
    for (int k = 0; k < 12; ++k) (k % 2 ? mvx::fbputr(r) : mvx::fbputi(i));
    EXPECT_EQ(close(), 0);
    std::string bytes = read_file(path("r.seq"));
    // Header 160, prefix 4, descriptor 12 * 5 + 1 = 61, values 12 * 4 = 48.
    EXPECT_EQ(bytes.size(), 160u + 4u + 61u + 48u);
}

TEST_F(FbValues, RunsAndBodiesStayWithinTheirLimits) {
    ASSERT_EQ(opens(path("b.seq"), 2), 0);
    std::vector<double> v(999, 1.0);
    const int32_t one = 1;
    const int16_t w = 1;
    // A run holds at most 999 values.
    mvx::fbwrite(unit_, iret_);
    mvx::fbputdv(999, v.data());
    mvx::fbputd(v[0]);
    EXPECT_EQ(iret_, -31);
    // A body holds at most 32767 bytes.
    iret_ = 0;
    mvx::fbwrite(unit_, iret_);
    // The entry above hands on the -31 of the previous record, so it is cleared before the puts of
    // this one are judged.
    iret_ = 0;
    for (int k = 0; k < 4; ++k) {
        mvx::fbputdv(999, v.data());
        // The integer between two arrays starts a new D run. Without it the second array would
        // have to extend a run that is already full.
        if (k < 3) mvx::fbputi(one);
    }
    EXPECT_EQ(iret_, 0);
    std::vector<int32_t> iv(999, 2);
    // The body stands at 31968 + 12 + 36 = 32016 bytes. Another 3996 bytes of integers plus 5 of
    // descriptor would pass 32767, while the 2-byte value put afterwards still fits.
    mvx::fbputiv(999, iv.data());
    EXPECT_EQ(iret_, -34);
    iret_ = 0;
    mvx::fbputw(w);
    EXPECT_EQ(iret_, 0);
    EXPECT_EQ(close(), 0);
    const int32_t body = 4 * 7992 + 12 + 2 + 8 * 5 + 1;
    std::string bytes = read_file(path("b.seq"));
    // The first record keeps its 999 doubles without the refused one: 4 + 7992 + 6 bytes.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(160 + 4 + 7992 + 6 + 4 + body));
    ASSERT_EQ(opens(path("b.seq"), 1), 0);
    mvx::fbread(unit_, iret_);
    mvx::fbread(unit_, iret_);
    EXPECT_EQ(iret_, 0);
    EXPECT_EQ(mvx::fbstate().fbcur->record_size, body);
    EXPECT_EQ(close(), 0);
}

// Three refusals by the state of the unit: a number below 1 gives -11, a number with no open unit
// -12, and a direct entry on a sequential file -13.
TEST_F(FbValues, RecordEntriesOnUnitsThatAreNotThere) {
    int32_t iret = 0;
    mvx::fbwrited(0, 1, iret);
    EXPECT_EQ(iret, -11);
    mvx::fbreadd(-3, 1, iret);
    EXPECT_EQ(iret, -11);
    mvx::fbread(7, iret);
    EXPECT_EQ(iret, -12);
    mvx::fbwrite(7, iret);
    EXPECT_EQ(iret, -12);
    ASSERT_EQ(opens(path("s.seq"), 2), 0);
    iret = 0;
    mvx::fbwrited(unit_, 1, iret);
    EXPECT_EQ(iret, -13);
    iret = 0;
    mvx::fbreadd(unit_, 1, iret);
    EXPECT_EQ(iret, -13);
    EXPECT_EQ(close(), 0);
}

TEST_F(FbValues, DamagedSequentialLengths) {
    // One record of body 10 at 160; then its length is damaged.
    ASSERT_EQ(opens(path("ok.seq"), 2), 0);
    mvx::fbwrite(unit_, iret_);
    const int32_t v = 7;
    mvx::fbputi(v);
    mvx::fbwrite(unit_, iret_);
    mvx::fbputi(v);
    ASSERT_EQ(close(), 0);
    const std::string good = read_file(path("ok.seq"));
    struct Case {
        const char* name;
        std::string prefix;  // of record 1
        int32_t rc;
    };
    // The good body is 10 bytes and the file ends at 188. As 16-bit lengths the prefixes read 0,
    // -10, 32767 and 4; the last cuts the body right after "001I", before any NUL.
    const Case cases[] = {
        {"zero", std::string("\0\0\0\0", 4), -25},
        {"negative", std::string("\xF6\xFF\0\0", 4), -25},
        {"past the end", std::string("\xFF\x7F\0\0", 4), -25},
        {"no descriptor end", std::string("\x04\0\0\0", 4), -25},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        bad.replace(160, 4, c.prefix);
        if (std::string(c.name) == "no descriptor end") bad.replace(164, 4, "001I");
        write_file(path("bad.seq"), bad);
        ASSERT_EQ(opens(path("bad.seq"), 1), 0) << c.name;
        iret_ = 0;
        mvx::fbread(unit_, iret_);
        EXPECT_EQ(iret_, c.rc) << c.name;
        // The damage is a failure of the read, not of the unit, so closing still succeeds.
        EXPECT_EQ(close(), 0);
    }
}

}  // namespace
