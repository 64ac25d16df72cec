#include "ncpost/pptempl.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ncfixture.hpp"
#include "ncpost/ncblock.hpp"
#include "platform/os.hpp"
#include "report/genstate.hpp"
#include "support/environ.hpp"
#include "support/openc2.hpp"
#include "workzone/reperes.hpp"

namespace {

namespace pp = mvx::ncpost;
using mvx::testing::file_exists;
using mvx::testing::list_names;
using mvx::testing::read_file;
using mvx::testing::run_in_child;
using mvx::testing::write_file;
using Lines = std::vector<std::string>;

// The post-processor after a definition is read, in a work zone that is
// the current directory (its workzone.dat there), with the lines of the NC
// file captured through a channel; the report generator's clock is manual,
// so that its wait for the next second costs nothing.
class Templates : public pp::testing::NcFixture {
protected:
    void SetUp() override {
        NcFixture::SetUp();
        mvx::testing::EmptyInstallation(dir.path()).point(env).unset("MVXZONE");
        env.unset("MVX_GENINFO_DOS").set("MVXUSERAD", dir.path()).set("MVXUNITS", "mm");
        mvx::testing::reset_report();
        clock.now_ms = 1767225600300;
        clock.drives_wall = true;
        mvx::plat::set_manual_clock(&clock);
        write_file("workzone.dat", "2:1\r\n");
    }
    void TearDown() override {
        mvx::plat::set_manual_clock(nullptr);
        NcFixture::TearDown();
    }

    // The definition with CHANGED lines and the EXTRA option lines, read,
    // for tool path 7; the NC file is captured from here on.
    void load(const std::map<int, std::string>& changed, const std::vector<std::string>& extra) {
        pp::reset_ncpost_state();
        pp::load_pptexte();
        definition(changed, extra);
        pp::limach();
        pp::pptec().tool_path = 7;
        pp::ppfich().file_name = "PART0701.blc";
        pp::numbloc().block = pp::ppmach().first_number;
        int32_t st = 0;
        mvx::c2open(pp::ppfich().channel, mvx::ctext(dir / "nc.out"), 2, st);
        ASSERT_EQ(st, 0);
        pp::ppfich().file_path = dir / "nc.out";
    }
    Lines lines() {
        int32_t st = 0;
        mvx::c2close(pp::ppfich().channel, st);
        return pp::testing::crlf_lines(read_file(dir / "nc.out"));
    }
    // What a template run may leave in the zone and in $TMP.
    std::vector<std::string> leftovers() {
        std::vector<std::string> left;
        for (const auto& n : list_names("."))
            if (n.starts_with("gen") || n.starts_with("f1234") || n.find(".tmp.") != std::string::npos)
                left.push_back(n);
        return left;
    }

    mvx::plat::ManualClock clock;
};

struct ModeCase {
    const char* name;
    std::map<int, std::string> changed;
    const char* option;
    Lines out;
};

// The result lines as comments, numbered blocks or plain lines, with or
// without their blanks, each with its ~ variables replaced; the result
// file is gone afterwards.
TEST_F(Templates, ResultLinesByMode) {
    write_file("head.tpl", "ab  c\nfile ~F\n");
    const ModeCase cases[] = {
        {"comments", {}, "#83 head.tpl 0 0", {"(ab  c )", "(file PART0701.blc )"}},
        {"comments, other delimiters", {{3, "1 [[ ]]"}}, "#83 head.tpl 0 1", {"[[ab  c ]]", "[[file PART0701.blc ]]"}},
        {"numbered blocks without blanks", {}, "#83 head.tpl 2 1", {"N10abc", "N20filePART0701.blc"}},
        {"numbered blocks with blanks", {}, "#83 head.tpl 2 0", {"N10ab  c", "N20file PART0701.blc"}},
        {"plain lines without blanks", {}, "#83 head.tpl 1 1", {"abc", "filePART0701.blc"}},
        {"plain lines with blanks", {}, "#83 head.tpl 7 0", {"ab  c", "file PART0701.blc"}},
        {"trailer", {}, "#85 head.tpl 1 1", {"abc", "filePART0701.blc"}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.changed, {c.option});
        int32_t& block = pp::numbloc().block;
        pp::header_template(block);
        pp::trailer_template(block);
        EXPECT_EQ(lines(), c.out);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }
}

// No template named: nothing is run and nothing written.
TEST_F(Templates, BlankNameDoesNothing) {
    load({}, {"#83"});
    pp::header_template(pp::numbloc().block);
    EXPECT_EQ(lines(), Lines{});
    EXPECT_EQ(mvx::Wgetenv("NUMERO"), nullptr);
    EXPECT_EQ(mvx::report::gen().silent_mode, 0);
}

// NUMERO and the #84 values reach the environment table even when no
// lookup has loaded it yet; names are upper-cased, values have their ~
// variables replaced, the report generator is silent.
TEST_F(Templates, ParametersInTheEnvironmentTable) {
    load({}, {"#84 3", "outil_nom ~F", "  Second   deux trois", "", "#83 head.tpl 1 0"});
    write_file("head.tpl", "x\n");
    ASSERT_EQ(mvx::environment_table(), nullptr);
    pp::set_template_parameters();
    // The table's lookup cuts the blank that the free form puts first.
    ASSERT_NE(mvx::Wgetenv("NUMERO"), nullptr);
    EXPECT_STREQ(mvx::Wgetenv("NUMERO"), "7");
    ASSERT_NE(mvx::Wgetenv("OUTIL_NOM"), nullptr);
    EXPECT_STREQ(mvx::Wgetenv("OUTIL_NOM"), "PART0701.blc");
    ASSERT_NE(mvx::Wgetenv("SECOND"), nullptr);
    EXPECT_STREQ(mvx::Wgetenv("SECOND"), "deux");
    EXPECT_EQ(mvx::Wgetenv("outil_nom"), nullptr);
    EXPECT_EQ(mvx::report::gen().silent_mode, 1);
    lines();
}

// A missing template: one console line, no result, the run goes on.
TEST_F(Templates, MissingTemplate) {
    load({}, {"#83 nothere.tpl 1 0"});
    auto child = run_in_child([] {
        pp::header_template(pp::numbloc().block);
        mvx::plat::console_out("|went on\n");
    });
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(child.out, "file nothere.tpl" + std::string(60 - 11, ' ') + "missing\n|went on\n");
    EXPECT_EQ(lines(), Lines{});
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A template with an error: no lines, and what an earlier run that stopped
// half-way left as the result is not taken for this one's. Nothing of the
// run is left behind, MVXZONE and the frames are as before.
TEST_F(Templates, TemplateErrorLeavesNoLinesAndNoFiles) {
    write_file("bad.tpl", "text\nENDIF\n");
    for (const bool zone_set : {false, true}) {
        SCOPED_TRACE(zone_set ? "MVXZONE set" : "MVXZONE unset");
        if (zone_set)
            env.set("MVXZONE", dir.path());
        else
            env.unset("MVXZONE");
        load({}, {"#83 bad.tpl 1 0"});
        write_file("f1234.tmp", "stale line\r\n");
        float m[32] = {};
        for (int i = 0; i < 32; i += 5) m[i] = 1.0f;
        m[3] = 12.5f;
        m[16 + 3] = -12.5f;
        ASSERT_EQ(mvx::setreperematrices(3, m), 0);
        const mvx::RepereTable before = mvx::repere_table();
        auto child = run_in_child([&] {
            pp::header_template(pp::numbloc().block);
            int32_t st = 0;
            mvx::c2close(pp::ppfich().channel, st);
            const auto zone = mvx::plat::env_get("MVXZONE");
            mvx::plat::console_err(zone ? "zone " + *zone : "no zone");
            const mvx::RepereTable& after = mvx::repere_table();
            for (int k = 0; k < mvx::kRepereCount; ++k)
                if (after.frame[k].flags != before.frame[k].flags ||
                    std::memcmp(&after.frame[k].c1, &before.frame[k].c1, sizeof before.frame[k].c1) != 0)
                    mvx::plat::console_err(" frame " + std::to_string(k + 1) + " moved");
        });
        EXPECT_EQ(child.exit_code, 0);
        EXPECT_NE(child.out.find("ENDIF"), std::string::npos) << child.out;
        EXPECT_EQ(child.err, zone_set ? "zone " + dir.path() : std::string("no zone"));
        EXPECT_EQ(lines(), Lines{});
        std::vector<std::string> left = leftovers();
        std::erase(left, "geneval.tmp");
        EXPECT_EQ(left, std::vector<std::string>{});
        EXPECT_FALSE(file_exists("geninfo.lck"));
        mvx::plat::remove_file("geneval.tmp");
    }
}

}  // namespace

namespace {

// Without an environment table to hold them the values cannot reach the
// template: the run stops before the template runs, with the loader's
// message.
TEST_F(Templates, WithoutAnEnvironmentTableTheRunStops) {
    load({}, {"#83 head.tpl 1 0"});
    write_file("head.tpl", "x\n");
    env.set("MVXHOME", dir / "nohome");
    auto child = run_in_child([] { pp::header_template(pp::numbloc().block); });
    EXPECT_NE(child.exit_code, 0);
    EXPECT_NE((child.out + child.err).find("nohome/config/environ.cfg"), std::string::npos) << child.out << child.err;
    EXPECT_EQ(lines(), Lines{});
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

}  // namespace
