/*
 * Tests the IGES readers of parameter lists and directory entries, from well-formed values to
 * damaged files. A parameter test opens a file through the fixture, moves to an entity and takes
 * values in list order, so each read depends on the ones before it. That position lives in the
 * shared igfile(), whose state is 0 after a value, 1 after an empty parameter and 2 once a read
 * goes past the end of the list. Reading errors end the process, so those cases run in a child and
 * compare its exit status and output. The direct read of directory records is checked against
 * formatted reads of the same text.
 */
#include "iges/igparam.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "igfixture.hpp"

using namespace igtest;
using mvx::igfile;
using mvx::testing::run_in_child;

namespace {

class IgParam : public IgesFixture {
protected:
    // A file whose entity 1 has the given P data.
    void open_params(const std::string& params) {
        IgesBuilder b;
        b.entities.push_back({110, params});
        // gtest's fatal assertions need a function returning void, which is why this helper
        // reports nothing to its caller.
        ASSERT_TRUE(open(b.build()));
        at_entity(1);
    }
    std::string string_param(size_t size = 80) {
        // The '#' fill makes a position that prchs leaves unwritten visible: "ABC" read into five
        // characters must come back as "ABC  ", not "ABC##".
        std::string v(size, '#');
        mvx::prchs(mvx::ftext(v));
        return v;
    }
    // A fatal stop of the tokenizer in a child: its exit status and output.
    mvx::testing::ChildResult stop_on(const std::string& params, const std::function<void()>& reads) {
        // The file is opened inside the child as well, so the reads start at the first parameter
        // in each case, whatever the parent had open.
        return run_in_child([&] {
            open_params(params);
            reads();
        });
    }
};

TEST_F(IgParam, StringIntegerRealThenTheEndOfTheList) {
    open_params("3HABC,12,1.5D2;");
    EXPECT_EQ(string_param(5), "ABC  ");
    EXPECT_EQ(mvx::prchi(), 12);
    EXPECT_EQ(mvx::prchr(), 150.0);
    // Taking the value before ';' does not yet report the end; state becomes 2 only on the next
    // read. A loop over a list therefore has to read once more than there are parameters.
    EXPECT_EQ(igfile().state, 0);
    // Starts non-blank so that the check below proves the read past the end clears the text
    // instead of leaving it alone.
    mvx::fchar<20> v("xx");
    mvx::prchtk('I', v);
    EXPECT_EQ(igfile().state, 2);
    EXPECT_TRUE(v.text().blank());
    // Further reads past the end are harmless: they give zero and leave state at 2.
    EXPECT_EQ(mvx::prchi(), 0);
    EXPECT_EQ(mvx::prchr(), 0.0);
    EXPECT_EQ(igfile().state, 2);
}

TEST_F(IgParam, EmptyParametersAndBlanksInsideTokens) {
    open_params("110,,,1 2, - 3 . 5 E 1 ,,0H,4H A B;");
    EXPECT_EQ(mvx::prchi(), 110);
    EXPECT_EQ(mvx::prchi(), 0);
    EXPECT_EQ(igfile().state, 1);
    EXPECT_EQ(mvx::prchr(), 0.0);
    EXPECT_EQ(igfile().state, 1);
    EXPECT_EQ(mvx::prchi(), 12);
    // Blanks inside a number are dropped before it is converted, so " - 3 . 5 E 1 " is read as
    // -3.5E1, which is -35.
    EXPECT_EQ(mvx::prchr(), -35.0);
    EXPECT_EQ(string_param(4), "    ");
    EXPECT_EQ(igfile().state, 1);
    // "0H" is a string of length zero. Its text is as blank as that of the empty parameter before
    // it, and only state tells them apart: 0 here, 1 there.
    EXPECT_EQ(string_param(4), "    ");
    EXPECT_EQ(igfile().state, 0);
    EXPECT_EQ(string_param(6), " A B  ");  // blanks inside a string are kept
}

TEST_F(IgParam, AStringRunsOnOverTheNextRecord) {
    ASSERT_TRUE(open(test_data("empty_strings.igs")));
    at_entity(1);
    EXPECT_EQ(mvx::prchi(), 116);
    std::string v(80, ' ');
    mvx::prchs(mvx::ftext(v));
    EXPECT_EQ(v.substr(0, 69), std::string(60, 'A') + "BCDEFGHIJ");
    // The 69 characters do not fit in the 64 data columns of one P record, so the reader has moved
    // on to record 7 by the end of the string.
    EXPECT_EQ(igfile().record, 7);
    EXPECT_EQ(mvx::prchi(), 12);
    EXPECT_EQ(mvx::prchi(), 12);  // "1 2"
    EXPECT_EQ(mvx::prchr(), 150.0);
    // A string longer than its text keeps what fits and goes on after it.
    at_entity(1);
    // Skips the leading 116 so that the string is next again.
    mvx::prchi();
    EXPECT_EQ(string_param(3), "AAA");
    EXPECT_EQ(mvx::prchi(), 12);
}

TEST_F(IgParam, NumbersAreReadWhole) {
    open_params("2147483647,-2147483648,1.00000000000000000000000000000000000000000000E+01," +
                std::string(70, '0') + "1.5,0.1D-9;");
    EXPECT_EQ(mvx::prchi(), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so the smallest value has
    // no plain int literal.
    EXPECT_EQ(mvx::prchi(), -2147483647 - 1);
    EXPECT_EQ(mvx::prchr(), 10.0);  // 50 characters: the exponent counts
    EXPECT_EQ(mvx::prchr(), 1.5);   // 73 characters
    EXPECT_EQ(mvx::prchr(), 0.1e-9);
}

TEST_F(IgParam, NumbersThatDoNotReadAreFatal) {
    // The failing forms are a value too large for 32 bits (2147483648 is the first), a real given
    // where an integer is wanted, a stray letter, an exponent without digits, and tokens of 81
    // characters. The last kind is about length alone: 78 zeros and "1.0" make 81 characters and
    // stop, while the 73 characters of the test above are read.
    struct Case {
        std::string params;
        bool integer;
    } cases[] = {
        {"12345678901;", true},
        {"2147483648;", true},
        {"1.5;", true},
        {std::string(81, '1') + ";", true},
        {"1.5X;", false},
        {std::string(78, '0') + "1.0;", false},
        {"1.0E;", false},
    };
    for (const Case& c : cases) {
        auto r = stop_on(c.params, [&] {
            if (c.integer) mvx::prchi();
            else mvx::prchr();
        });
        EXPECT_EQ(r.exit_code, 1) << c.params;
        const std::string routine = c.integer ? "prchi" : "prchr";
        const std::string what = c.integer ? "integer" : "real";
        const int line = c.params.size() > 64 ? 7 : 6;
        EXPECT_NE(r.out.find("Fatal error in " + routine + " : \nError reading " + what + " constant in line " +
                             std::to_string(line) + "\n" + kStop),
                  std::string::npos)
            << c.params << "\n" << r.out;
    }
}

TEST_F(IgParam, StringLengthsAndTheHDelimiter) {
    // The length before 'H' has 21 digits, far more than an integer can hold, so it must stop as
    // an unreadable length.
    auto r = stop_on("123456789012345678901HX;", [] {
        std::string v(10, ' ');
        mvx::prchs(mvx::ftext(v));
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("Fatal error in prchtk : \nError reading string length, line 6\n"), std::string::npos) << r.out;
    // A string read that meets "12," finds the delimiter where 'H' should be. It stops at the
    // comma in column 3, which is where the caret points.
    r = stop_on("12,3HABC;", [] {
        std::string v(10, ' ');
        mvx::prchs(mvx::ftext(v));
    });
    EXPECT_EQ(r.exit_code, 1);
    std::string want = rec("12,3HABC;", 'P', 1).substr(0, 64) + " " + "      1P      1\n  ^ 3\n";
    // The expected record is rebuilt column by column: 9 characters of data and 55 blanks fill
    // columns 1 to 64, and the directory pointer takes columns 65 to 72, ahead of the section
    // letter and number.
    want = std::string(rec(std::string("12,3HABC;").append(55, ' ') + "       1", 'P', 1)) + "\n  ^ 3\n";
    EXPECT_EQ(r.out, want + "Fatal error in prchtk : \nMissing 'H' delimiter, line 6\n" + kStop);
}

TEST_F(IgParam, ErrorCaretColumns) {
    open_params("1;");
    // Taken before the children run, since each of them prints this same current record above its
    // caret.
    std::string line = igfile().line.str();
    // The column number follows the caret in two places up to column 75. From 76 on it goes in
    // front: for 80, 77 blanks and "80" fill columns 1 to 79 and the caret still lands in column
    // 80. Column 0 has no place to point at, so only the number is shown.
    struct Case {
        int32_t column;
        std::string caret;
    } cases[] = {
        {0, " 0"},
        {1, "^ 1"},
        {2, " ^ 2"},
        {75, std::string(74, ' ') + "^75"},
        {76, std::string(73, ' ') + "76^"},
        {80, std::string(77, ' ') + "80^"},
    };
    for (const Case& c : cases) {
        auto r = run_in_child([&] {
            igfile().column = c.column;
            mvx::ig_show_error_column();
        });
        EXPECT_EQ(r.out, line + "\n" + c.caret + "\n") << c.column;
    }
    auto r = run_in_child([&] {
        // Batch mode silences the display altogether, the record line included.
        mvx::igrun().run_mode = mvx::kIgBatch;
        mvx::ig_show_error_column();
    });
    EXPECT_EQ(r.out, "");
}

TEST_F(IgParam, DirectoryEntryFields) {
    ASSERT_TRUE(open(test_data("sample.igs")));
    mvx::IgDirEntry de{};
    mvx::fchar<8> label;
    mvx::lidsct(3, de, label);
    // Slots 0 to 9 come from the entry's first record and 10 to 19 from its second. Slot 17 is the
    // label's place; the label is returned separately as text, so the number there stays 0.
    const mvx::IgDirEntry want{110, 2, 0, 0, 0, 0, 0, 0, 10001, 3, 110, 0, 0, 1, 0, 0, 0, 0, 0, 4};
    EXPECT_EQ(de, want);
    EXPECT_EQ(label.str(), "LINE");
    std::array<int32_t, 4> parts{};
    mvx::ig_split_status(de, parts);
    // The status 10001 stands for the eight digits 00010001, split in pairs into 0, 1, 0, 1.
    EXPECT_EQ(parts, (std::array<int32_t, 4>{0, 1, 0, 1}));
    EXPECT_TRUE(mvx::ig_is_curve_type(de));
    EXPECT_FALSE(mvx::ig_is_surface_type(de));
    mvx::ig_read_de(1, de);
    EXPECT_TRUE(mvx::ig_is_point_type(de));
    mvx::ig_read_de(5, de);
    EXPECT_EQ(de[14], 3);
    // The same entry again is given from memory.
    mvx::readst(mvx::kSectP, 1);
    mvx::fchar<4> shorter;
    mvx::lidsct(5, de, shorter);
    EXPECT_EQ(igfile().record, 11);
    EXPECT_EQ(shorter.str(), "PROP");
    int32_t a, b, c, d;
    // The pairs are 12, 34, 56 and 78; putting them together again as 12 * 1000000 + 34 * 10000 +
    // 56 * 100 + 78 checks all four at once.
    mvx::ig_split_two_digit_fields(12345678, a, b, c, d);
    EXPECT_EQ(a * 1000000 + b * 10000 + c * 100 + d, 12345678);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(d, 78);
}

TEST_F(IgParam, BlanksAreZerosInTheFirstDirectoryRecordOnly) {
    std::string file = test_data("sample.igs");
    // First record of entry 1, field 3 (structure): "1" and seven blanks.
    file.replace(4 * 82 + 16, 8, "1       ");
    // Second record of entry 1, field 14 (line count): blanks ignored.
    file.replace(5 * 82 + 24, 8, "2    3  ");
    ASSERT_TRUE(open(file));
    mvx::IgDirEntry de{};
    mvx::ig_read_de(1, de);
    // With blanks counted as zeros, "1" and seven blanks make an eight-digit number.
    EXPECT_EQ(de[2], 10000000);
    EXPECT_EQ(de[13], 23);
}

// The direct read of directory records against the records' edits: the
// same values and label for every record it takes, and it takes the
// right-justified fields that files hold.
void expect_plain_read_as_edits(const std::string& line, bool second, bool taken) {
    // BZ reads blanks as zeros and BN ignores them. Both formats cover 72 columns of fields, skip
    // the section letter with 1X and read a seven-digit sequence number.
    static const mvx::fio::Format kFirst("(BZ,9I8,1X,I7)");
    static const mvx::fio::Format kSecond("(BN,7I8,A8,I8,1X,I7)");
    mvx::IgDirEntry got{}, want{};
    mvx::fchar<8> got_label, want_label;
    // -77 marks slots that were not written. Both arrays start with it, so comparing them whole
    // also catches a direct read that touches slots belonging to the entry's other record.
    got.fill(-77);
    const bool read = mvx::ig_read_plain_de_record(line, second, got, got_label);
    // With taken false a refusal is allowed, but not required; a record that is read anyway must
    // still match the formats.
    if (taken) {
        EXPECT_TRUE(read) << '"' << line << '"';
    }
    if (!read) {
        // A refusal must leave the entry as it was, with no fields stored before the offending one
        // was found.
        mvx::IgDirEntry untouched{};
        untouched.fill(-77);
        EXPECT_EQ(got, untouched) << "stored although refused";
        return;
    }
    want.fill(-77);
    auto& f = want;
    const int status = second ? mvx::fio::read_internal(line, kSecond, f[10], f[11], f[12], f[13], f[14], f[15],
                                                         f[16], want_label, f[18], f[19])
                              : mvx::fio::read_internal(line, kFirst, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7],
                                                        f[8], f[9]);
    ASSERT_EQ(status, 0) << '"' << line << '"';
    EXPECT_EQ(got, want) << '"' << line << '"';
    EXPECT_EQ(got_label.view(), want_label.view()) << '"' << line << '"';
}

TEST(IgDirectoryRecord, PlainFieldsReadAsTheEditsReadThem) {
    const std::string d = "D      1";
    // Fields that the direct read takes.
    for (const std::string field : {"     110", "       0", "        ", "      -3", "      +4", "99999999", "-9999999",
                                     "00000012", "   -0000", "+0000000"}) {
        std::string first, second;
        for (int i = 0; i < 9; ++i) first += field;
        // The last field has only seven columns after the section letter, so the first character
        // of the sample is dropped: "99999999" becomes "9999999".
        first += d.substr(0, 1) + field.substr(1);
        for (int i = 0; i < 7; ++i) second += field;
        second += " LABEL 7" + field + d.substr(0, 1) + field.substr(1);
        SCOPED_TRACE(field);
        expect_plain_read_as_edits(first, false, true);
        expect_plain_read_as_edits(second, true, true);
    }
    // Fields it leaves to the edits: left-justified, with inner blanks, a
    // sign alone or after a digit, other characters.
    for (const std::string field : {"110     ", "   1 2  ", "       -", "   +    ", "    1-  ", "     1.0", "    1E2 ",
                                     "     0x1", "   --1  ", "\t     12"}) {
        for (const bool second : {false, true}) {
            std::string line(80, ' ');
            // Shows why such fields cannot be taken directly: "110     " means 11000000 in a first
            // record, where blanks are zeros, but 110 in a second.
            line.replace(second ? 24 : 8, 8, field);
            mvx::IgDirEntry got{};
            mvx::fchar<8> label;
            EXPECT_FALSE(mvx::ig_read_plain_de_record(line, second, got, label)) << '"' << field << '"';
        }
    }
    // Random records of right-justified numbers, blanks and stray forms.
    std::mt19937_64 rng(7041);
    const std::string chars = "0123456789 +-.EeDx";
    for (int k = 0; k < 50000; ++k) {
        std::string line;
        for (int i = 0; i < 10; ++i) {
            const size_t w = i == 9 ? 7 : 8;
            std::string field;
            switch (rng() % 4) {
            // The cast comes before the subtraction because rng() is unsigned; the range is
            // -10000000 to 10000000. Values wider than the field are cut below, so "-10000000"
            // becomes "-1000000".
            case 0: field = std::to_string(static_cast<int64_t>(rng() % 20000001) - 10000000); break;
            case 1: field = std::to_string(rng() % 1000); break;
            case 2: field = ""; break;
            default:
                for (size_t j = rng() % (w + 1); j > 0; --j) field += chars[rng() % chars.size()];
            }
            if (field.size() > w) field.resize(w);
            // About one field in ten is padded on the right, which makes it left-justified if it
            // was shorter than its width.
            if (rng() % 10 == 0) field += std::string(w - field.size(), ' ');
            line += (i == 9 ? std::string(1, rng() % 2 ? 'D' : ' ') : std::string()) +
                    std::string(w - field.size(), ' ') + field;
        }
        // Columns 57 to 64 are the label in a second record but the eighth number in a first one,
        // where the letters make the record one that must be refused.
        if (rng() % 3 == 0) line.replace(56, 8, ("LBL" + std::to_string(k % 10000) + "    ").substr(0, 8));
        expect_plain_read_as_edits(line, k % 2 == 1, false);
    }
}

TEST_F(IgParam, EntryNumbersOutsideTheDirectoryAreFatal) {
    const std::string file = test_data("sample.igs");
    // Entries start on odd records, so 1, 3 and 5 are valid with the six directory records here.
    // Zero and -3 get the same message as an even number, and 2147483647 is too wide for its nine
    // places, which prints as asterisks.
    struct Case {
        int32_t n;
        std::string message;
    } cases[] = {
        {2, "Even record number 2"},
        {0, "Even record number 0"},
        {-3, "Even record number -3"},
        {7, "Record 7 > DE size"},
        {2147483647, "Record ********* > DE size"},
    };
    for (const Case& c : cases) {
        auto r = run_in_child([&] {
            open(file);
            mvx::IgDirEntry de{};
            mvx::ig_read_de(c.n, de);
        });
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "Fatal error in lidsct : \n" + c.message + "\n" + kStop);
    }
    std::string bad = file;
    // Puts a letter into the third field of the first directory record.
    bad.replace(4 * 82 + 20, 1, "x");
    auto r = run_in_child([&] {
        open(bad);
        mvx::IgDirEntry de{};
        mvx::ig_read_de(1, de);
    });
    EXPECT_EQ(r.exit_code, 1);
    // The 80 columns of the record are shown in a field of 90, hence the ten blanks before the
    // closing quote.
    EXPECT_EQ(r.out, "Fatal error in lidsct : \nError reading D line 1 \"" + bad.substr(4 * 82, 80) +
                         std::string(10, ' ') + "\"\n" + kStop);
}

// A directory record holding control bytes is shown with '?' in their
// place: the stop never prints a NUL byte.
TEST_F(IgParam, ADirectoryRecordWithControlBytesIsShownWithoutThem) {
    std::string bad = test_data("sample.igs");
    // The length is given explicitly because the text begins with NUL, which would otherwise end
    // it at once.
    bad.replace(4 * 82 + 3, 3, std::string("\0\0\x1b", 3));
    auto r = run_in_child([&] {
        open(bad);
        mvx::IgDirEntry de{};
        mvx::ig_read_de(1, de);
    });
    EXPECT_EQ(r.exit_code, 1);
    std::string shown = bad.substr(4 * 82, 80).replace(3, 3, "???");
    EXPECT_EQ(r.out, "Fatal error in lidsct : \nError reading D line 1 \"" + shown + std::string(10, ' ') + "\"\n" + kStop);
}

}  // namespace

namespace {

// Makes the fixture's open reachable from read_everything, which is a free function.
class IgDamaged : public IgesFixture {
public:
    bool open_file(const std::string& content) { return open(content); }
};

// Reads a file the way the translator's passes do: Global section, every
// entry, every entity's parameters to the end of its list.
void read_everything(IgDamaged& f, const std::string& content) {
    // Status 3 keeps a file that merely fails to open apart from a fatal stop, which exits with 1.
    if (!f.open_file(content)) std::exit(3);
    for (int32_t n = 1; n <= igfile().count[mvx::kSectD]; n += 2) {
        mvx::IgDirEntry de{};
        mvx::ig_read_de(n, de);
        // Widened to 64 bits before the sign is changed, since the negative of the smallest 32-bit
        // value does not fit in 32 bits.
        mvx::readst(mvx::kSectP, de[1] < 0 ? -int64_t{de[1]} : de[1]);
        mvx::prchi();
        // The test comes after the read because only a read past the last parameter sets state to
        // 2.
        do {
            mvx::fchar<80> v;
            mvx::prchtk('F', v);
        } while (igfile().state != 2);
    }
}

TEST_F(IgDamaged, EachDamageIsAClearFatalStop) {
    const std::string good = test_data("sample.igs");
    // Byte offset of a record counted from 1, with 82 bytes from one record to the next. Cutting
    // at record(13) keeps 984 bytes, which is 12 whole records.
    auto record = [&](int n) { return static_cast<size_t>(n - 1) * 82; };
    // The expected record numbers follow from the section counts S 1, G 3, D 6, P 3. With 99 for
    // D, the first P record is 1 + 3 + 99 + 1 = 104; with -9 for S, the first G record is -9 + 1 =
    // -8; and pointer 99999999 leads to 1 + 3 + 6 + 99999999 = 100000009.
    struct Case {
        const char* what;
        std::string content;
        std::string message;
    } cases[] = {
        {"cut inside the P section", good.substr(0, record(13)),
         "Fatal error in readst : \nUnexpected EOF at record 13\n"},
        {"a D count past the end",
         std::string(good).replace(record(14), 32, "S      1G      3D     99P      3"),
         "Fatal error in readst : \nUnexpected EOF at record 104\n"},
        {"a negative S count",
         std::string(good).replace(record(14), 32, "S     -9G      3D      6P      3"),
         "Fatal error in readst : \nUnexpected EOF at record -8\n"},
        {"a parameter pointer past the end", std::string(good).replace(record(7) + 8, 8, "99999999"),
         "Fatal error in readst : \nUnexpected EOF at record 100000009\n"},
        {"both delimiters ';'", std::string(good).replace(82, 8, "1H;,1H;,"),
         "Fatal error in prchi : \nError reading integer constant in line 11\n"},
        {"Global parameter 1 a number", std::string(good).replace(record(2), 4, "12,,"),
         "Fatal error in prchtk : \nMissing 'H' delimiter, line 2\n"},
        {"NUL bytes in a directory entry", std::string(good).replace(record(5) + 3, 3, std::string(3, '\0')),
         "Fatal error in lidsct : \nError reading D line 1 "},
        {"a T record that does not read", std::string(good).replace(record(14) + 1, 7, "abcdefg"),
         "Fatal error in TSect : \nError reading T line 14\n"},
    };
    for (const Case& c : cases) {
        // Opening happens in the child too, so the stop is caught whether it comes there or in a
        // later read.
        auto r = run_in_child([&] { read_everything(*this, c.content); });
        EXPECT_EQ(r.exit_code, 1) << c.what << "\n" << r.out;
        // Searches for the message instead of comparing the whole output, because a stop may print
        // the record and its caret first.
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.what << "\n" << r.out;
    }
}

}  // namespace
