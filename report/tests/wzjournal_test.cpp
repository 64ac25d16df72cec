// The journal and batch names over a work zone written with the work-zone
// writers: drilling points taken into the frame of GEOM_REPERE once per
// tool path, texts and pairs of a journal, the records of the current
// batch inside a DO over the batches, the part box, and nothing left
// locked after a run.
#include <gtest/gtest.h>

#include <string>

#include "platform/os.hpp"
#include "report/genlookup.hpp"
#include "report/tests/genfixture.hpp"
#include "testutil/testutil.hpp"
#include "workzone/basesurf.hpp"
#include "workzone/fileinfo.hpp"
#include "workzone/journal.hpp"
#include "workzone/zoneinfo.hpp"

namespace mvx::report {
namespace {

using namespace mvx::report::testing;

// A frame file of a translation.
std::string translation_file(int tx, int ty, int tz) {
    auto n = [](int v) { return std::to_string(v); };
    return "1\r\n1 0 0 " + n(tx) + "\r\n0 1 0 " + n(ty) + "\r\n0 0 1 " + n(tz) + "\r\n0 0 0 1\r\n" + "1 0 0 " +
           n(-tx) + "\r\n0 1 0 " + n(-ty) + "\r\n0 0 1 " + n(-tz) + "\r\n0 0 0 1\r\n";
}

// A tool-path layer that knows BA_PROJ and WZ_COMMENT.
void layer_variable(const std::string& name, const std::string&, int32_t, tpvars::VariableValue& out) {
    out = tpvars::VariableValue{};
    if (name == "BA_PROJ" || name == "WZ_COMMENT") out = list_of(tpvars::kTypeChar, {T("layer")});
}
void layer_mach_dir(const std::string&, int32_t, tpvars::VariableValue& out) { out = tpvars::VariableValue{}; }
const ToolpathLayer kAnsweringLayer{layer_variable, layer_mach_dir};

class JournalVars : public GenFixture {
public:
    void TearDown() override {
        set_toolpath_layer(nullptr);
        GenFixture::TearDown();
    }
    void SetUp() override {
        GenFixture::SetUp();
        set_toolpath_layer(&kAnsweringLayer);
        env.set("MVXZONE", "./");
        // Written by a child, so that this process keeps no state of the files.
        auto child = run_in_child([] {
            int32_t p = 0;
            zoneinfo_write_proj(p, "PIECE");
            p = 0;
            float scale = 2.0f;
            zoneinfo_write_echelle(p, scale);
            for (int32_t tool : {7, 20003}) {
                p = 0;
                journal_write_infoper(tool, p, 1.0f, 2.0f, 10.0f, -5.0f, 3);
                p = 0;
                journal_write_infopos(tool, p, tool == 7 ? "seven" : "three.two");
            }
            p = 0;
            journal_write_infoper(7, p, 4.0f, 5.0f, 0.0f, -1.0f, 1);
            p = 0;
            journal_write_key(7, p, 12, "twelve");
            p = 0;
            int32_t a = 4, b = -9;
            journal_write_caloutil(7, p, a, b);
            p = 0;
            fileinfo_write_key("batch", 3, p, 1, "batch three");
            p = 0;
            fileinfo_write_key("batch", 4, p, 1, "batch four");
        });
        ASSERT_EQ(child.exit_code, 0) << child.out << child.err;
        write_file("workzone.dat", "2:7\r\n8:3\r\n8:4\r\n2:0\r\n2:20003\r\n");
        write_file("outil7.mul", translation_file(100, 200, 300));
        write_file("outil3.2.mul", translation_file(-1, -1, -1));
    }

    static bool nothing_locked() {
        for (const auto& n : list_names("."))
            if (n.ends_with(".lck")) return false;
        return true;
    }
};

std::string run(const std::string& text) { return run_in_held_zone(text, "", [] {}); }

TEST_F(JournalVars, RecordsAsValues) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        // GEOM_REPERE is MACHINE (no machine file: the base frame), the
        // frame file of the tool path a translation, scaled by the zone's
        // scale 2.
        {"&JO_INFOPER.XMIN(7)/5.1/ &JO_INFOPER.ZMIN(7)/5.1/ &JO_INFOPER.ZMAX(7)/5.1/ &JO_INFOPER.TYPE(7)",
         "  100.5   102.0   297.5   299.5   305.0   300.0 3 1"},
        {"&JO_INFOPER.YMAX(7)/5.1/", "  201.0   202.5"},
        {"&JO_INFOPOS(7)|&JO_12(7)|&JOx12(7)|&JO_CALOUTIL(7)", "seven|twelve|twelve|4 -9"},
        {"&JO_INFOPOS(20003)", "three.two"},
        // Tool path 0 opens nothing; a tool path without a journal gives nothing.
        {"[&JO_INFOPOS(0)][&JO_INFOPOS(9)][&JO_INFOERR(7)]", "[][][]"},
        {"&OUTIL_COURANT &JO_12", "1 "},
        // The batch of BATCH_COURANT, moved by the DO over the batches.
        {"DO &B IN &WZ_BALIST\n&B=&BA_01\nENDDO\n", "3=batch three\r\n4=batch four\r\n"},
        {"[&BA_01]", "[]"},
        // Not a batch name: it goes on to the tool-path layer. A reserved
        // name without a record does not.
        {"[&BA_PROJ][&WZ_COMMENT][&JO_INFOERR(7)]", "[layer][][]"},
        {"SET &BATCH_COURANT = 0\n[&BA_01]", "[]"},
        // Another journal or batch looked into between two reads of one.
        {"&JO_12(7) &JO_INFOPOS(20003) &JO_12(7) &JO_12(9) &JO_12(7)", "twelve three.two twelve  twelve"},
        {"SET &BATCH_COURANT = 3\n&BA_01\nIF &BA_02\nn\nENDIF\nSET &BATCH_COURANT = 4\n&BA_01\nSET &BATCH_COURANT = 3\n&BA_01",
         "batch three\r\nbatch four\r\nbatch three"},
        {"IF &JO_12(7)\ny\nENDIF\nIF &JO_13(7)\nn\nENDIF\nIF &BA_01\nn\nENDIF\n", "y\r\n"},
        // A DO over the tool paths walks tool path 0 too.
        {"DO &T\n&T:[&JO_INFOPOS]\nENDDO\n", "7:[seven]\r\n0:[]\r\n20003:[three.two]\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(run(c.in), std::string("[") + c.out + "]");
        EXPECT_TRUE(nothing_locked());
    }
}

TEST_F(JournalVars, PointsInTheFrameOfGeomRepere) {
    // Frame 3 is the part's base frame; frame 4 the tool path's file,
    // scaled by the zone's scale 2.
    const std::string points = "&JO_INFOPER.XMIN(7)/3.2/ &JO_INFOPER.YMIN(7)/3.2/ &JO_INFOPER.ZMAX(7)/3.2/";
    std::string out = run("SET &GEOM_REPERE = CAD\n" + points + "\n");
    EXPECT_EQ(out, crlf("[100.50 102.00 201.00 202.50 305.00 300.00\n]"));

    // Sub-numbered tool paths name their frame file by their file base.
    out = run("SET &GEOM_REPERE = CAD\n&JO_INFOPER.XMIN(20003)/3.2/\n");
    EXPECT_EQ(out, crlf("[ -0.50\n]"));

    // The frames change once per tool path, and again after GEOM_REPERE is set.
    out = run("SET &GEOM_REPERE = CAD\nSET &DEBUG_MODE = 2\n&JO_INFOPER.TYPE(7)\n&JO_INFOPER.TYPE(7)\n"
              "SET &GEOM_REPERE = CAD\n&JO_INFOPER.TYPE(7)\nSET &DEBUG_MODE = 0\n");
    size_t changes = 0;
    for (size_t p = 0; (p = out.find("Changement repere [CAD] : ./outil7.mul (Outil", p)) != std::string::npos; ++p)
        ++changes;
    EXPECT_EQ(changes, 2u) << out;
    EXPECT_NE(out.find("Get_JZvariable (JO_INFOPER) : ppercage [2 valeurs]\n"), std::string::npos) << out;
    EXPECT_NE(out.find("(PPercage) : 3 100.500000 201.000000 297.500000 100.500000 201.000000 305.000000\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(nothing_locked());
}

TEST_F(JournalVars, FrameFailures) {
    plat::remove_file("outil7.mul");
    std::string out = run("SET &GEOM_REPERE = CAD\n&JO_INFOPER.XMIN(7)\n");
    EXPECT_NE(out.find("Error -1 : Failed to change reference mark\n\n\t./outil7.mul\n"), std::string::npos) << out;
    out = run("SET &GEOM_REPERE = ./nowhere.mul\n&JO_INFOPER.XMIN(7)\n");
    EXPECT_NE(out.find("Error -1 : Failed to change reference mark\n\n\t./nowhere.mul\n"), std::string::npos) << out;
    EXPECT_TRUE(nothing_locked());
}

TEST_F(JournalVars, PartBox) {
    const std::string box = "&WZ_PMINX &WZ_PMAXZ";
    EXPECT_EQ(run("SET &GEOM_REPERE = CAD\n" + box + "\n"), crlf("[0.000000 0.000000\n]"));
    auto child = run_in_child([] {
        int32_t n = 0, iret = 0;
        add_entity(1, n, iret);
        close_bases();
    });
    ASSERT_EQ(child.exit_code, 0) << child.out;
    ASSERT_TRUE(file_exists("basepart.bas"));
    // A database with no counted surface: the box service's empty box.
    EXPECT_EQ(run("SET &GEOM_REPERE = CAD\n&WZ_PMINX/8.0/ &WZ_PMAXZ/8.0/\n"), crlf("[  999999  -999999\n]"));
}

TEST_F(JournalVars, ImagesEndWithTheRun) {
    // An error ends the run: the images of the journal, batch and zone go.
    std::string out = run("&JO_INFOPOS(7) &BA_01 &WZ_PROJ\nENDIF\n");
    EXPECT_TRUE(reports_error(out, -31, 10)) << out;
    EXPECT_TRUE(nothing_locked());
    auto child = run_silently([] { geninfo_text("&JO_INFOPOS(7) &WZ_PROJ\nDO &B IN &WZ_BALIST\n&BA_01\nENDDO\n", ".", "out.txt"); });
    EXPECT_EQ(read_file("out.txt"), "seven PIECE\r\nbatch three\r\nbatch four\r\n");
    EXPECT_TRUE(nothing_locked());
}

}  // namespace
}  // namespace mvx::report
