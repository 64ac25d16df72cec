#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/os.hpp"
#include "support/charfuns.hpp"
#include "support/chtexg.hpp"
#include "support/fixedtext.hpp"
#include "workzone/liunite.hpp"
#include "workzone/outildat.hpp"
#include "workzone/zoneinfo.hpp"
#include "wzfixture.hpp"

namespace {

using mvx::ctext;
using mvx::plat::FileOp;
using mvx::testing::list_names;
using mvx::testing::read_file;
using mvx::testing::write_file;

// Splits a file into its lines, each without its CR LF; the last element
// is what follows the last line end.
std::vector<std::string> crlf_lines(const std::string& content) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t end = content.find("\r\n", start);
        if (end == std::string::npos) {
            out.push_back(content.substr(start));
            return out;
        }
        out.push_back(content.substr(start, end - start));
        start = end + 2;
    }
}

class ParFile : public mvx::testing::WorkZoneFixture {
protected:
    void SetUp() override {
        WorkZoneFixture::SetUp();
        texts.assign(static_cast<size_t>(mvx::kParCount * mvx::kParTextLength), ' ');
    }
    mvx::ftext_array t() { return mvx::ftext_array{texts.data(), mvx::kParTextLength}; }
    std::string text(int i) { return t()[i - 1].str(); }
    void set_text(int i, const std::string& s) { t()[i - 1].assign(s); }
    float& par(int i) { return p[i - 1]; }

    // A zone with this scale and gap.
    static void zone_units(float scale, float gap) {
        int32_t position = 0;
        float old = 0.0f;
        mvx::zoneinfo_read_echelle(position, old);
        if (position < 0) position = 0;
        mvx::zoneinfo_write_echelle(position, scale);
        mvx::write_zone_gap(gap);
        mvx::reset_liunite();
    }
    // A file of these lines, each ended by CR LF.
    static void write_lines(const std::string& path, const std::vector<std::string>& lines) {
        std::string content;
        for (const auto& l : lines) content += l + "\r\n";
        write_file(path, content);
    }
    // n number lines holding 1, 2, ... n.
    static std::vector<std::string> numbered(int n) {
        std::vector<std::string> lines;
        for (int i = 1; i <= n; ++i) lines.push_back(std::string(12 - std::to_string(i).size(), ' ') +
                                                    std::to_string(i) + ".0   :" + std::to_string(i));
        return lines;
    }

    std::string current() const { return tmpdir + "/outil.par"; }
    std::string named() const { return zone + "/named.par"; }

    float p[mvx::kParCount] = {};
    std::string texts;
    mvx::testing::ScopedFileFaults faults;
};

TEST_F(ParFile, WritesOneLinePerParameterInItsLayout) {
    par(1) = 1.0f;
    par(2) = 12.0f;
    par(3) = 12.5f;
    par(10) = -0.000004f;
    par(11) = 1.0e12f;  // too wide for its 14 columns
    par(44) = 7.0f;
    set_text(61, "abc:def   ");
    mvx::write_par_named(ctext(named()), p, t());
    EXPECT_EQ(par(44), 3.0f);
    EXPECT_EQ(par(1), 1.0f);

    const auto lines = crlf_lines(read_file(named()));
    ASSERT_EQ(lines.size(), 141u);
    EXPECT_EQ(lines[140], "");
    EXPECT_EQ(lines[2], "      12.50000   :   3");
    EXPECT_EQ(lines[1], "      12.00000   :   2");
    EXPECT_EQ(lines[9], "      -0.00000   :  10");
    EXPECT_EQ(lines[10], "**************   :  11");
    EXPECT_EQ(lines[43], "       3.00000   :  44");
    EXPECT_EQ(lines[60], " 61 :abc:def");
    EXPECT_EQ(lines[61], " 62 :");
    EXPECT_EQ(lines[139], "140 :");
    EXPECT_EQ(lines[79], "       0.00000   :  80");

    // With a catalogue, the labels follow: cut after the first dot of the
    // first ". .", else at the display length.
    env.set("TXTPATH", tmp.path()).set("MVXLANG", "fr");
    std::vector<std::string> catalogue(400, "");
    catalogue[69] = "Tool diameter. . . . . . . :";                         // parameter 3
    catalogue[197] = std::string("Number of the tool path") + std::string(47, ' ') + " 6";  // parameter 2
    catalogue[83] = "Plane";                                                 // parameter 10
    write_lines(tmp.path() + "/texte.fr", catalogue);
    mvx::reset_chtexg();
    mvx::write_par_named(ctext(named()), p, t());
    const auto labelled = crlf_lines(read_file(named()));
    EXPECT_EQ(labelled[2], "      12.50000   :   3 Tool diameter.");
    EXPECT_EQ(labelled[1], "      12.00000   :   2 Number");
    EXPECT_EQ(labelled[9], "      -0.00000   :  10 Plane");
    EXPECT_EQ(labelled[0], "       1.00000   :   1");  // an empty catalogue line

    int32_t npar = 0, ntext = 0;
    mvx::par_dimensions(npar, ntext);
    EXPECT_EQ(npar, 140);
    EXPECT_EQ(ntext, 80);
}

TEST_F(ParFile, ReadsValuesAndTextsByTheirLines) {
    std::vector<std::string> lines = numbered(140);
    lines[0] = "            12   :   1 the label is not read";
    lines[1] = "        1.5E2   :   2";
    lines[2] = "";
    lines[3] = "  -0.25";
    lines[60] = " 61 :abc:def";
    lines[61] = "      0.00000   :  62";
    lines[62] = "no colon here";
    lines[63] = std::string(5, 'x') + ":" + std::string(94, 'y');  // 100 characters
    write_lines(named(), lines);
    set_text(65, "old");
    mvx::read_par_named(ctext(named()), p, t());
    EXPECT_EQ(par(1), 12.0f);
    EXPECT_EQ(par(2), 150.0f);
    EXPECT_EQ(par(3), 0.0f);
    EXPECT_EQ(par(4), -0.25f);
    EXPECT_EQ(par(130), 130.0f);
    EXPECT_EQ(text(61), "abc:def");
    EXPECT_EQ(text(62), "");
    EXPECT_EQ(text(63), "no colon here");
    EXPECT_EQ(text(64), std::string(80, 'y'));  // cut to the caller's length
    EXPECT_EQ(par(61), 0.0f);
    EXPECT_EQ(text(65), "65");  // what follows the first ':', whatever the line
    EXPECT_EQ(text(1), "");

    // A file of 10 lines with LF ends leaves the rest cleared.
    std::string lf;
    for (const auto& l : numbered(10)) lf += l + "\n";
    write_file(named(), lf);
    set_text(61, "stale");
    mvx::read_par_named(ctext(named()), p, t());
    EXPECT_EQ(par(1), 1.0f);
    EXPECT_EQ(par(10), 10.0f);
    EXPECT_EQ(par(11), 0.0f);
    EXPECT_EQ(par(130), 0.0f);
    EXPECT_EQ(text(61), "");

    // A last line without its line end is read, and the file ends there.
    write_file(named(), "        1.0\r\n        2.0\r\n        3.5");
    mvx::read_par_named(ctext(named()), p, t());
    EXPECT_EQ(par(1), 1.0f);
    EXPECT_EQ(par(3), 3.5f);
    EXPECT_EQ(par(4), 0.0f);
}

TEST_F(ParFile, AnUnreadableLineStopsTheReadingWithParameterOneZero) {
    struct Case {
        const char* what;
        std::string line;
    };
    const Case cases[] = {
        {"101 characters", std::string(100, ' ') + "x"},
        {"a long line", std::string(2000, '9')},
        {"not a number", "        abc   :   5"},
        {"asterisks", "**************   :   5"},
        {"two points", "   1.2.3"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = numbered(8);
        lines[4] = c.line;
        write_lines(named(), lines);
        mvx::read_par_named(ctext(named()), p, t());
        EXPECT_EQ(par(1), 0.0f) << c.what;
        EXPECT_EQ(par(4), 4.0f) << c.what;
        EXPECT_EQ(par(6), 0.0f) << c.what;
    }
    // A text line is measured the same way.
    std::vector<std::string> lines = numbered(140);
    lines[60] = " 61 :" + std::string(96, 'a');
    write_lines(named(), lines);
    mvx::read_par_named(ctext(named()), p, t());
    EXPECT_EQ(par(1), 0.0f);
    EXPECT_EQ(par(60), 60.0f);
    EXPECT_EQ(par(70), 0.0f);
}

TEST_F(ParFile, AMissingFileGivesParameterOneZeroAndNothingElse) {
    par(1) = 1.0f;
    par(2) = 7.0f;
    set_text(61, "kept");
    mvx::read_current_par(p, t());
    EXPECT_EQ(par(1), 0.0f);
    EXPECT_EQ(par(2), 7.0f);
    EXPECT_EQ(text(61), "kept");

    // A writer that cannot create its file says so the same way.
    par(1) = 1.0f;
    mvx::write_par_named(ctext(tmp.path() + "/missing/x.par"), p, t());
    EXPECT_EQ(par(1), 0.0f);
    EXPECT_EQ(par(2), 7.0f);
}

TEST_F(ParFile, LengthsAreScaledAndParameterTenOffsetByTheGap) {
    zone_units(2.0f, 5.0f);
    std::vector<std::string> lines = numbered(140);
    lines[9] = "      10.00000   :  10";
    write_lines(zone + "/outil3.2.par", lines);
    mvx::read_convert_par(20003, p, t());
    EXPECT_EQ(par(10), 30.0f);  // (10 + 5) x 2
    EXPECT_EQ(par(3), 6.0f);    // a length
    EXPECT_EQ(par(2), 2.0f);    // a plain number
    EXPECT_EQ(par(130), 130.0f);

    mvx::convert_write_par(20003, p, t());
    EXPECT_EQ(par(10), 10.0f);  // the caller's array is in file units now
    const auto written = crlf_lines(read_file(zone + "/outil3.2.par"));
    EXPECT_EQ(written[9], "      10.00000   :  10");
    EXPECT_EQ(written[2], "       3.00000   :   3");

    // With scale 1 only parameter 10 moves.
    zone_units(1.0f, 5.0f);
    mvx::read_convert_par(20003, p, t());
    EXPECT_EQ(par(10), 15.0f);
    EXPECT_EQ(par(3), 3.0f);
    mvx::par_to_file_units(p);
    EXPECT_EQ(par(10), 10.0f);

    // Conversion follows a failed read too.
    mvx::read_convert_par(7, p, t());
    EXPECT_EQ(par(1), 0.0f);
    EXPECT_EQ(par(10), 15.0f);
}

TEST_F(ParFile, TheCurrentToolPathIsWrittenFromACopy) {
    zone_units(2.0f, 1.0f);
    par(1) = 1.0f;
    par(3) = 8.0f;
    par(10) = 12.0f;
    set_text(61, "a text longer than eighty characters " + std::string(60, 'z'));
    const std::string before = texts;
    mvx::write_current_par(p, t());
    EXPECT_EQ(par(3), 8.0f);
    EXPECT_EQ(par(10), 12.0f);
    EXPECT_EQ(par(44), 0.0f);
    EXPECT_EQ(texts, before);

    const auto lines = crlf_lines(read_file(current()));
    EXPECT_EQ(lines[2], "       4.00000   :   3");
    EXPECT_EQ(lines[9], "       5.00000   :  10");  // 12 / 2 - 1
    EXPECT_EQ(lines[60], " 61 :" + text(61));

    float back[mvx::kParCount] = {};
    std::string back_texts(texts.size(), ' ');
    mvx::read_current_par(back, mvx::ftext_array{back_texts.data(), mvx::kParTextLength});
    EXPECT_EQ(back[2], 8.0f);
    EXPECT_EQ(back[9], 12.0f);
    EXPECT_EQ(back[43], 3.0f);
}

// Whichever step of a write fails, the array says so and the old file
// stays whole, with nothing left beside it.
TEST_F(ParFile, AFailedWriteKeepsTheOldFileAndClearsParameterOne) {
    write_file(named(), "old\r\n");
    struct Case {
        FileOp op;
        int nth;
    };
    for (Case c : {Case{FileOp::Write, 1}, Case{FileOp::Write, 77}, Case{FileOp::Close, 1}, Case{FileOp::Rename, 1}}) {
        par(1) = 1.0f;
        faults.fail(c.op, c.nth, ENOSPC);
        mvx::write_par_named(ctext(named()), p, t());
        mvx::plat::clear_file_faults();
        EXPECT_EQ(par(1), 0.0f) << static_cast<int>(c.op) << " " << c.nth;
        EXPECT_EQ(read_file(named()), "old\r\n");
        EXPECT_EQ(list_names(zone), std::vector<std::string>{"named.par"});
    }

    // On a channel of the caller, a failed line is reported the same way.
    mvx::C2Channel ch = -1;
    int32_t status = 0;
    mvx::c2open(ch, ctext(zone + "/direct.par"), 2, status);
    ASSERT_EQ(status, 0);
    par(1) = 1.0f;
    faults.fail(FileOp::Write, 3, ENOSPC);
    mvx::write_par_lines(ch, p, t());
    mvx::c2close(ch, status);
    EXPECT_EQ(par(1), 0.0f);
}

}  // namespace

namespace {

// A `.par` that is a symbolic link, or a link to a link, stays one: the
// file at the end of the links gets the new parameters, and nothing is
// left beside either.
TEST_F(ParFile, ALinkedParameterFileStaysALink) {
    namespace fs = std::filesystem;
    mvx::plat::make_directory(zone + "/store");
    const std::string real = zone + "/store/outil7.par";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // link, its text
    };
    const Case cases[] = {
        {"a link", {{current(), real}}},
        {"a link to a link", {{current(), zone + "/hop.par"}, {zone + "/hop.par", "store/outil7.par"}}},
    };
    for (const Case& c : cases) {
        write_file(real, "old\r\n");
        for (const auto& [link, text] : c.links) fs::create_symlink(text, link);
        par(1) = 1.0f;
        par(3) = 12.5f;
        mvx::write_current_par(p, t());
        EXPECT_EQ(par(1), 1.0f) << c.what;
        for (const auto& [link, text] : c.links) {
            EXPECT_TRUE(fs::is_symlink(link)) << c.what << " " << link;
            EXPECT_EQ(fs::read_symlink(link).string(), text) << c.what;
        }
        const auto lines = crlf_lines(read_file(real));
        ASSERT_EQ(lines.size(), 141u) << c.what;
        EXPECT_EQ(lines[2], "      12.50000   :   3") << c.what;
        EXPECT_EQ(list_names(zone + "/store"), std::vector<std::string>{"outil7.par"}) << c.what;
        for (const std::string& n : list_names(tmpdir)) EXPECT_EQ(n.find(".tmp."), std::string::npos) << n;
        for (const auto& [link, text] : c.links) fs::remove(link);
    }
}

}  // namespace
