/*
 * Checks how an IGES file is opened, how its sections are found and how single records are
 * fetched. Most tests build a file in memory, write it to the fixture's directory and open it on
 * unit 3, then look at the state behind igfile(), which holds the start and count of the sections,
 * the current record and its column. The sections come either from a probe for the T record near
 * the file's end or from a scan of the records, and the tests compare the two. Paths that end the
 * process or print run in a child, where exit code and output can be checked.
 */
#include "iges/igfile.hpp"

#include <gtest/gtest.h>

#include "igfixture.hpp"

using namespace igtest;
using mvx::igfile;
using mvx::testing::run_in_child;

namespace {

// Cuts an 82-byte-record file into its 80 data bytes and gives each record another line end. A
// remainder shorter than 82 bytes is dropped, so the input must be whole CR LF records.
std::string with_eol(const std::string& crlf_file, const std::string& eol) {
    std::string out;
    for (size_t i = 0; i + 82 <= crlf_file.size(); i += 82) out += crlf_file.substr(i, 80) + eol;
    return out;
}

class IgFile : public IgesFixture {};

// The length is taken from what follows the first 80 bytes: CR LF gives 82, a lone LF 81.
// Everything else gives 80, including line ends of three or five bytes, and so does a file of 89
// bytes, which is too short to judge.
TEST_F(IgFile, RecordLengthFromTheBytesAfterTheFirstRecord) {
    const std::string crlf = test_data("sample.igs");
    struct Case {
        const char* what;
        std::string content;
        int32_t length;
    } cases[] = {
        {"CR LF", crlf, 82},
        {"LF", with_eol(crlf, "\n"), 81},
        {"none", with_eol(crlf, ""), 80},
        {"three control bytes", with_eol(crlf, "\r\r\n"), 80},
        {"85 bytes a record", with_eol(crlf, "\r\n\r\n\n"), 80},
        {"shorter than 90 bytes", crlf.substr(0, 89), 80},
    };
    for (const Case& c : cases) {
        mvx::testing::write_file(dir / "r.igs", c.content);
        int32_t length = -1;
        mvx::ig_detect_record_length(mvx::ctext("r.igs"), length);
        EXPECT_EQ(length, c.length) << c.what;
    }
    // Each of the readable forms gives the same records.
    for (const char* eol : {"\r\n", "\n", ""}) {
        // The reader's state and the connected units outlive one open, so both are cleared before
        // the next form is opened on the same unit.
        mvx::reset_igfile();
        mvx::fio::reset_fortran_units();
        ASSERT_TRUE(open(with_eol(crlf, eol))) << eol;
        EXPECT_EQ(igfile().count[mvx::kSectD], 6);
        mvx::readst(mvx::kSectP, 2);
        EXPECT_EQ(igfile().line.str().substr(0, 12), "110,0.0,0.0,");
    }
}

TEST_F(IgFile, ProbeAndScanFindTheSameSections) {
    const std::string file = test_data("sample.igs");
    // The first pass lets the probe find the sections, the second forces the scan. Both must reach
    // the same table.
    for (bool forced : {false, true}) {
        mvx::reset_igfile();
        mvx::fio::reset_fortran_units();
        ASSERT_TRUE(open(file, false, forced));
        const auto& st = igfile();
        EXPECT_EQ(st.record_length, 82);
        EXPECT_EQ(st.count[mvx::kSectS], 1);
        EXPECT_EQ(st.count[mvx::kSectG], 3);
        EXPECT_EQ(st.count[mvx::kSectD], 6);
        EXPECT_EQ(st.count[mvx::kSectP], 3);
        EXPECT_EQ(st.count[mvx::kSectT], 1);
        // Each start is the previous start plus the previous count: G 1+1=2, D 2+3=5, P 5+6=11, T
        // 11+3=14.
        EXPECT_EQ(st.start[mvx::kSectG], 2);
        EXPECT_EQ(st.start[mvx::kSectD], 5);
        EXPECT_EQ(st.start[mvx::kSectP], 11);
        EXPECT_EQ(st.start[mvx::kSectT], 14);
    }
}

TEST_F(IgFile, ProbeWalksBackOverRecordsAfterTheT) {
    IgesBuilder b;
    b.entities.push_back({116, "116,1.,2.,3.;"});
    auto recs = b.records();
    recs.push_back(rec("trailing", 'X', 1));
    recs.push_back(std::string(80, ' '));
    ASSERT_TRUE(open(IgesBuilder::join(recs, "\r\n")));
    // The built file has 7 records (S, 2 G, 2 D, P, T) and two more follow, so T is record 9-2=7.
    EXPECT_EQ(igfile().start[mvx::kSectT], static_cast<int32_t>(recs.size()) - 2);
    EXPECT_EQ(igfile().count[mvx::kSectD], 2);
}

TEST_F(IgFile, ProbeOverManyRecordsFindsTheLastOne) {
    IgesBuilder b;
    for (int i = 0; i < 9000; ++i) b.entities.push_back({116, "116,1.,2.,3.;"});
    ASSERT_TRUE(open(b.build()));
    EXPECT_EQ(igfile().count[mvx::kSectD], 18000);
    // One S, two G, two D and one P record an entity put T at record 27004.
    EXPECT_EQ(igfile().start[mvx::kSectT], 1 + 2 + 18000 + 9000 + 1);
}

TEST_F(IgFile, NoTRecordRetriesWithAScanThatEndsAtTheFileEnd) {
    IgesBuilder b;
    b.entities.push_back({116, "116,1.,2.,3.;"});
    auto recs = b.records();
    recs.pop_back();
    const std::string content = IgesBuilder::join(recs, "\r\n");
    const int n = static_cast<int>(recs.size());
    // The failed probe is followed by a scan, whose read past the last record ends the process. It
    // therefore runs in a child. With 6 records left, the message names record 7.
    auto r = run_in_child([&] { open(content, false); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Unable to find T section - retrying...\nFatal error in readst : \nUnexpected EOF at record " +
                         std::to_string(n + 1) + "\n" + kStop);
}

TEST_F(IgFile, ForcedScanStopsAtABlankRecordThatTheProbeSkips) {
    IgesBuilder b;
    b.entities.push_back({116, "116,1.,2.,3.;"});
    auto recs = b.records();
    recs.push_back(std::string(80, ' '));
    const std::string content = IgesBuilder::join(recs, "\r\n");
    auto r = run_in_child([&] {
        mvx::testing::write_file(dir / "b.igs", content);
        bool opened = false, ok = true;
        mvx::ig_open_iges_file(3, mvx::ctext("b.igs"), opened, true);
        mvx::ig_locate_sections(true, ok);
        // Exit code 3 means the scan came back with ok false. That keeps it apart from code 1,
        // with which a fatal read error ends the process.
        std::exit(ok ? 2 : 3);
    });
    EXPECT_EQ(r.exit_code, 3);
    std::string head = "Unknown section \" \" - line 8         , column 73:";
    // The message is padded to 72 columns so that the "v" after it stands over column 73, the
    // section letter of the record printed below. The blank record itself prints as an empty line.
    head.resize(72, ' ');
    EXPECT_EQ(r.out, "Record length 82 (UNFORMATTED)\n" + head + "v\n\n");
    // The same bytes open when the probe is used, because it walks back over the blank record to
    // the T.
    EXPECT_TRUE(open(content, false, false));
}

// A last record with fewer than 80 data bytes is not a record: the file
// ends before it, so its T record is missing and the scan stops at the end
// of the last section. One that lacks only its line-end bytes reads whole.
TEST_F(IgFile, ALastRecordCutShortIsTheEndOfTheFile) {
    IgesBuilder b;
    b.entities.push_back({116, "116,1.,2.,3.;"});
    const auto recs = b.records();
    const int n = static_cast<int>(recs.size());
    struct Case {
        const char* what;
        std::string eol;
        size_t last;  // bytes of the last record kept, its line end included
        bool whole;
    };
    const Case cases[] = {
        {"one byte", "\r\n", 1, false},
        {"cut before column 73", "\r\n", 60, false},
        {"cut inside the sequence number", "\r\n", 79, false},
        {"no line end", "\r\n", 80, true},
        {"CR without LF", "\r\n", 81, true},
        {"80-column records cut", "", 79, false},
        {"LF records without the last LF", "\n", 80, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string content = IgesBuilder::join(recs, c.eol);
        // Takes off the whole last record with its line end, then gives back the bytes to keep.
        // With 7 CR LF records and 60 bytes kept: 574-82+60=552.
        content.resize(content.size() - (80 + c.eol.size()) + c.last);
        auto r = run_in_child([&] {
            if (!open(content, false)) std::exit(3);
            // T at record n shows that the last record was counted. Code 4 tells wrong section
            // data from code 3, a failed open.
            std::exit(igfile().start[mvx::kSectT] == n && igfile().count[mvx::kSectD] == 2 ? 0 : 4);
        });
        if (c.whole) {
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_EQ(r.out, "Unable to find T section - retrying...\nFatal error in readst : \nUnexpected EOF at record " +
                                 std::to_string(n) + "\n" + kStop);
        }
    }
    // A file shorter than one record has no record 1: it is not taken.
    mvx::testing::write_file(dir / "short.igs", recs[0].substr(0, 79));
    // Starts as true, so the call has to clear it for the test to pass.
    bool opened = true;
    mvx::ig_open_iges_file(3, mvx::ctext("short.igs"), opened, false);
    EXPECT_FALSE(opened);
}

// Control bytes of a record are never printed: the unknown letter shows
// its code, the record its columns with '?' in their place.
TEST_F(IgFile, AnUnknownSectionLetterThatDoesNotPrintShowsItsCode) {
    IgesBuilder b;
    b.entities.push_back({116, "116,1.,2.,3.;"});
    auto recs = b.records();
    // Four letters and 68 blanks fill columns 1 to 72, so the NUL is the section letter and the
    // escape byte is in column 74. The explicit length 8 keeps the NUL from ending the string, and
    // the split literal keeps "123456" from being read as more hex digits.
    recs.push_back("junk" + std::string(68, ' ') + std::string("\0\x1b" "123456", 8));
    const std::string content = IgesBuilder::join(recs, "\r\n");
    auto r = run_in_child([&] {
        mvx::testing::write_file(dir / "c.igs", content);
        bool opened = false, ok = true;
        mvx::ig_open_iges_file(3, mvx::ctext("c.igs"), opened, false);
        // The scan is called directly, so no probe comes first and no "retrying" line is in the
        // expected output.
        mvx::ig_scan_sections(ok);
        std::exit(ok ? 2 : 3);
    });
    EXPECT_EQ(r.exit_code, 3);
    std::string head = "Unknown section \"\\x00\" - line 8         , column 73:";
    head.resize(72, ' ');
    EXPECT_EQ(r.out, head + "v\njunk" + std::string(68, ' ') + "??123456\n");
}

TEST_F(IgFile, LowerCaseSectionLettersAreScanned) {
    IgesBuilder b;
    b.entities.push_back({116, "116,1.,2.,3.;"});
    auto recs = b.records();
    // Changes only column 73, the section letter. The probe does not accept a lower-case t, as the
    // "retrying" line shows, but the scan that follows takes the letters in either case.
    for (auto& r : recs) r[72] = static_cast<char>(r[72] - 'A' + 'a');
    auto r = run_in_child([&] {
        if (!open(IgesBuilder::join(recs, "\n"))) std::exit(3);
        std::exit(igfile().count[mvx::kSectD] == 2 && igfile().count[mvx::kSectP] == 1 ? 0 : 4);
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "Unable to find T section - retrying...\n");
}

TEST_F(IgFile, ReplaceCharAndSectionIndex) {
    std::string t = "a.b.c ";
    mvx::ig_replace_char(mvx::ftext(t), '.', ' ');
    EXPECT_EQ(t, "a b c ");
    const char* letters = "FSGDPTfsgdptX ";
    // F to T give 1 to 6 in either case; another letter or a blank gives 0.
    const int32_t want[] = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 0, 0};
    for (int i = 0; letters[i]; ++i) EXPECT_EQ(mvx::ig_section_index(letters[i]), want[i]) << letters[i];
}

TEST_F(IgFile, ReadstHoldsTheLastRecordAndKnowsTheEnd) {
    ASSERT_TRUE(open(test_data("sample.igs"), false));
    auto& st = igfile();
    mvx::readst(mvx::kSectD, 3);
    // A section and a number within it become a record of the file: D starts at 5, so its third
    // record is 5+3-1=7.
    EXPECT_EQ(st.record, 7);
    st.column = 12;
    // Marks the record held in memory. If the next readst went back to the file, the mark would be
    // lost.
    st.line.c[0] = '#';
    mvx::readst(0, 7);  // the same record: not read again, column back to 0
    EXPECT_EQ(st.line.c[0], '#');
    EXPECT_EQ(st.column, 0);
    // Zero, a negative number, one past the 14 records and a number beyond 32 bits must all count
    // as the end of the file.
    for (int64_t n : {int64_t{0}, int64_t{-5}, int64_t{15}, int64_t{1} << 40}) {
        // Permission to meet the end holds for one read: readst clears it, so it is given again on
        // each turn.
        mvx::ig_allow_eof(true);
        mvx::readst(0, n);
        EXPECT_EQ(st.state, -1) << n;
        EXPECT_FALSE(st.allow_eof);
    }
    // Without that permission the end is fatal. The P start of 11 makes this record 2147483657,
    // which needs ten digits, so the nine-column field of the message fills with asterisks.
    auto r = run_in_child([] { mvx::readst(mvx::kSectP, 2147483647); });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Fatal error in readst : \nUnexpected EOF at record *********\n" + std::string(kStop));
}

TEST_F(IgFile, InputThatCannotBeReadIsNotTaken) {
    bool opened = true;
    mvx::ig_open_iges_file(3, mvx::ctext("missing.igs"), opened, false);
    EXPECT_FALSE(opened);
    mvx::testing::write_file(dir / "empty.igs", "");
    mvx::ig_open_iges_file(3, mvx::ctext("empty.igs"), opened, false);
    EXPECT_FALSE(opened);
    // An empty file can be found but not used, so unit 3 must be left free and the state must name
    // no unit.
    EXPECT_FALSE(mvx::fio::is_connected(3));
    EXPECT_EQ(igfile().unit, 0);
}

TEST_F(IgFile, TheInputNameIsKeptWhole) {
    // At 74 characters the name is long enough to show whether it is cut on its way into the
    // state.
    const std::string name = std::string(70, 'n') + ".igs";
    ASSERT_TRUE(open(test_data("sample.igs"), true, false, name));
    EXPECT_EQ(igfile().name, name);
    mvx::ig_close_iges_input();
    EXPECT_FALSE(mvx::fio::is_connected(3));
}

}  // namespace
