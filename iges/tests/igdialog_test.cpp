/*
 * Drives the converter's dialog with scripted console lines and checks the resulting run state,
 * prompts and files. The fixture writes a catalogue of numbered texts into the test directory,
 * points the environment at it and installs a reader that takes lines from a queue. Calls expected
 * to stop the run, and whole runs from finit through pass2 to the summary, go into a child
 * process, which reports through its exit code, captured output and files in the shared directory.
 * The remaining checks call the functions directly.
 */
#include "iges/igdialog.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "iges/igmain.hpp"
#include "iges/igsurf.hpp"
#include "igfixture.hpp"
#include "platform/os.hpp"
#include "support/environ.hpp"

using namespace igtest;
using mvx::igrun;
using mvx::testing::read_file;
using mvx::testing::run_in_child;
using mvx::testing::write_file;

namespace {

// The catalogue's option menu: its last six capitals are the letters.
const char* kMenu = "Convert (S)urfaces (C)urves (P)oints, s(T)atistics, (A)ll, (Q)uit";

class IgDialog : public IgesFixture {
protected:
    void SetUp() override {
        IgesFixture::SetUp();
        std::string cat;
        // Each text but number 90 carries its own number, so an expected output such as "Text 92"
        // shows which message the code picked.
        for (int i = 1; i <= 200; ++i) cat += (i == 90 ? std::string(kMenu) : "Text " + std::to_string(i)) + "\r\n";
        write_file(dir / "textg.en", cat);
        mvx::testing::EmptyInstallation(dir.path()).point(env).set("CFGPATH", dir / "cfg");
        for (const char* v : {"MVX_IGES_OFFSET", "MVX_IGES_ORPHANS"}) env.unset(v);
        mvx::plat::make_directory(dir / "cfg");
        answers.clear();
        // The reader uses this fixture's queue, so TearDown has to remove it before the fixture
        // goes. Returning false on an empty queue means end of input.
        mvx::fio::set_console_input([this](std::string& line) {
            if (answers.empty()) return false;
            line = answers.front();
            answers.pop_front();
            return true;
        });
    }
    void TearDown() override {
        mvx::fio::set_console_input({});
        IgesFixture::TearDown();
    }
    void console(std::initializer_list<std::string> lines) { answers.assign(lines.begin(), lines.end()); }

    std::deque<std::string> answers;
};

TEST_F(IgDialog, OptionAnswers) {
    struct Case {
        std::string answer;
        // When set, both a blank answer and "*1" are expected to quit; when clear, "*" alone gives
        // option 1.
        bool option1_before;
        int32_t option;  // 0: quit
        bool extended, trace, orphan;
    } cases[] = {
        {"*", false, 1, true, false, false},
        {"1!", false, 1, false, false, true},
        {"s!", false, 1, false, false, true},
        {"?", false, 1, false, true, false},
        {"*1", true, 0, true, false, false},
        {"", true, 0, false, false, false},
        {"c", false, 2, false, false, false},
        {"3", false, 3, false, false, false},
        {"T", false, 4, false, false, false},
        {"a", false, 5, false, false, false},
        {"0", false, 0, false, false, false},
        {"2!", false, 2, false, false, false},
    };
    for (const Case& c : cases) {
        auto r = run_in_child([&] {
            open(test_data("empty_strings.igs"));
            igrun().input_name = "in.igs";
            igrun().option1_before = c.option1_before;
            // For "*" the two blanks answer the level and the output name, and "0" ends the entity
            // numbers at once; later questions meet the end of input, which counts as blank.
            console({c.answer, "", "", "0"});
            bool quit = false;
            mvx::finit(quit);
            const auto& rs = igrun();
            const int32_t option = quit ? 0 : rs.option;
            // A mismatch exits with 10 plus the option reached: 11 means option 1 came out, so
            // either the option or one of the flags was wrong.
            std::exit(option == c.option && rs.extended == c.extended && rs.trace == c.trace && rs.orphan == c.orphan
                          ? 0
                          : 10 + option);
        });
        EXPECT_EQ(r.exit_code, 0) << "answer \"" << c.answer << "\"\n" << r.out << r.err;
    }
}

TEST_F(IgDialog, ABadOptionIsAskedAgainWithTheWarning) {
    auto r = run_in_child([&] {
        open(test_data("sample.igs"));
        console({"x", "Q"});
        bool quit = false;
        mvx::finit(quit);
        std::exit(quit ? 0 : 3);
    });
    EXPECT_EQ(r.exit_code, 0);
    const std::string prompt = std::string(" ") + kMenu + " [S] : ";
    EXPECT_EQ(r.out, std::string(48, '=') + "\n\n" + prompt + "Text 92\a\n\n" + prompt);
}

TEST_F(IgDialog, LevelsStopAtMinusOneOrAfterNineteen) {
    auto r = run_in_child([&] {
        open(test_data("empty_strings.igs"));
        igrun().input_name = "in.igs";
        answers.push_back("4");
        // Twenty-six answers are queued: the option takes one and the levels nineteen, so six must
        // remain.
        for (int i = 1; i <= 25; ++i) answers.push_back(std::to_string(i));
        bool quit = false;
        mvx::finit(quit);
        const auto& lv = igrun().levels;
        for (int i = 0; i < 19; ++i)
            if (lv[static_cast<size_t>(i)] != i + 1) std::exit(4);
        // The twentieth slot holds the closing -1 although none was entered, so the list has an
        // end even when all nineteen levels are used.
        std::exit(lv[19] == -1 && answers.size() == 6 ? 0 : 5);
    });
    EXPECT_EQ(r.exit_code, 0) << r.out;
    r = run_in_child([&] {
        open(test_data("empty_strings.igs"));
        // "x" is refused and asked again without using up a slot; the blanks around -3 are
        // ignored, and a negative level other than -1 is kept.
        console({"4", "7", "x", " -3 ", "-1"});
        bool quit = false;
        mvx::finit(quit);
        const auto& lv = igrun().levels;
        std::exit(lv[0] == 7 && lv[1] == -3 && lv[2] == -1 ? 0 : 4);
    });
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find(" Text 168 : Text 92\a\n"), std::string::npos) << r.out;
}

TEST_F(IgDialog, YesNoAnswers) {
    struct Case {
        std::string answer;
        // Yes is a Y or y in the first column with only blanks after it. "yes" gives false even
        // against a true default, so the default serves blank answers and not unknown ones.
        bool def, result;
    } cases[] = {{"Y", false, true}, {"y  ", false, true}, {"yes", true, false}, {"", true, true},
                 {"", false, false}, {"n", true, false},   {" Y", false, false}};
    for (const Case& c : cases) {
        console({c.answer});
        // Starts as the opposite of the expected value, so a call that leaves it untouched fails.
        bool result = !c.result;
        mvx::ig_ask_yes_no("Question [no]", c.def, result);
        EXPECT_EQ(result, c.result) << "\"" << c.answer << "\"";
    }
    // End of input is a blank answer.
    console({});
    bool result = false;
    mvx::ig_ask_yes_no("Question [yes]", true, result);
    EXPECT_TRUE(result);
}

TEST_F(IgDialog, DefaultOutputNames) {
    struct Case {
        const char* input;
        const char* output;
    } cases[] = {
        {"part.igs", "part.mvx"},
        {"a.b.igs", "a.b.mvx"},
        {"noext", "noext.mvx"},
        {"parts.v2/blade", "parts.v2/blade.mvx"},
        {"parts.v2/blade.igs", "parts.v2/blade.mvx"},
        {"./x", "./x.mvx"},
    };
    // Only a point in the last path component starts an extension: "a.b.igs" loses just ".igs",
    // while the point in "parts.v2/blade" belongs to the directory and the suffix is simply added.
    for (const Case& c : cases) EXPECT_EQ(mvx::ig_default_output_name(c.input, ".mvx"), c.output) << c.input;
}

TEST_F(IgDialog, FileNameQuestion) {
    write_file(dir / "part.igs", "x");
    write_file(dir / "other", "x");
    struct Case {
        std::vector<std::string> console;
        // An input name must exist, and "part" is found as "part.igs"; an output name is taken as
        // typed, so "new.mvx" needs no file.
        bool input;
        std::string def, name;
        // A trailing * sets this and is cut from the name together with the blanks before it.
        bool forced;
    } cases[] = {
        {{"part"}, true, "", "part.igs", false},
        {{"part.igs*"}, true, "", "part.igs", true},
        {{"other *"}, true, "", "other", true},
        {{"missing", "other"}, true, "", "other", false},
        {{""}, true, "other", "other", false},
        {{""}, true, "", "", false},
        {{"new.mvx"}, false, "x.mvx", "new.mvx", false},
        {{""}, false, "x.mvx", "x.mvx", false},
    };
    for (const Case& c : cases) {
        answers.assign(c.console.begin(), c.console.end());
        std::string name = c.def;
        bool forced = !c.forced;
        mvx::ig_ask_file_name("File", c.input, name, forced);
        EXPECT_EQ(name, c.name) << c.console[0];
        EXPECT_EQ(forced, c.forced) << c.console[0];
    }
    // At the end of the input the answer is blank, here the default; its
    // refusal would come back for ever, so the run ends.
    auto r = run_in_child([&] {
        console({"missing"});
        std::string name = "x";
        bool forced = false;
        mvx::ig_ask_file_name("File", true, name, forced);
    });
    EXPECT_EQ(r.exit_code, 1);
    // The first refusal rings the bell and asks again; the second, of the default "x", names the
    // file and stops.
    EXPECT_EQ(r.out, " File [x] : Text 85\a\n File [x] : \"x\" - Text 85\nStop - Program terminated.\n");
}

TEST_F(IgDialog, AnswersFileKeys) {
    mvx::testing::write_file(dir / "intread.tmp",
                             "SURFIN  a very long/name.igs\r\nSURFOUT out.mvx\r\nTYPE S\r\nSELECT \r\n");
    struct Case {
        const char* key;
        std::string answer;
    } cases[] = {
        {"SURFIN", "a very long/name.igs"}, {"SURFOUT", "out.mvx"}, {"TYPE", "S"}, {"SELECT", ""}, {"LEVEL", ""},
    };
    for (const Case& c : cases) {
        // The # filling shows that the answer is padded with blanks: any # left over would survive
        // the trimming.
        std::string a(40, '#');
        int32_t status = -1;
        mvx::intread_answer(mvx::ctext(std::string_view(c.key)), mvx::ftext(a), status);
        EXPECT_EQ(status, 0) << c.key;
        EXPECT_EQ(std::string(mvx::ctext(a).trimmed()), c.answer) << c.key;
    }
    // The integer questions take SELECT: blank is the default.
    int32_t v = 5;
    mvx::ig_ask_integer("Level", -1, v);
    EXPECT_EQ(v, -1);
    // A refused answer from the file ends the run.
    auto r = run_in_child([&] {
        std::string name;
        bool forced = false;
        mvx::ig_ask_file_name("File", true, name, forced);
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "\"a very long/name.igs\" - Text 85\nStop - Program terminated.\n");
    // An interactive run removes the answers file of an earlier run.
    int32_t job = -1;
    mvx::intread_job(2, job);
    EXPECT_EQ(job, 0);
    EXPECT_FALSE(mvx::testing::file_exists(dir / "intread.tmp"));
    std::string a(10, ' ');
    int32_t status = 0;
    mvx::intread_answer("SURFIN", mvx::ftext(a), status);
    // Without the file even SURFIN fails, whereas LEVEL, a key merely absent from an existing
    // file, gave a blank answer with status 0.
    EXPECT_NE(status, 0);
}

TEST_F(IgDialog, EnvironmentWrappers) {
    env.set("IG_TEST_VAR", "value");
    mvx::fchar<20> v;
    int32_t status = 1;
    mvx::fgetenv("IG_TEST_VAR  \t", v, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(v.str(), "value");
    mvx::fgetenv("IG_UNDEFINED_VAR", v, status);
    EXPECT_EQ(status, -43);
    // For an undefined variable the buffer comes back with the name itself, so a caller must test
    // the status before using it.
    EXPECT_EQ(v.str(), "IG_UNDEFINED_VAR");
    mvx::fchar<5> small;
    mvx::fgetenv("IG_TEST_VAR", small, status);
    // "value" has exactly five characters, yet a buffer of five gives -32.
    EXPECT_EQ(status, -32);
    // The buffer holds the name on entry and the value on return, so it needs room for both.
    mvx::fchar<20> buffer("IG_TEST_VAR");
    mvx::fenv_get_in_place(buffer, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(buffer.str(), "value");
    mvx::fgetenv2("section", "key", v, status);
    EXPECT_EQ(status, -43);
    mvx::fgetenv2(std::string(130, 's'), "key", v, status);
    EXPECT_EQ(status, -32);
}

TEST_F(IgDialog, FlagFilesArePresentOnlyWhenFound) {
    EXPECT_FALSE(mvx::ig_flag_file("e110.dat"));
    // An empty file is enough, since its presence alone is the flag.
    write_file(dir / "cfg/e110.dat", "");
    EXPECT_TRUE(mvx::ig_flag_file("e110.dat"));
    env.unset("CFGPATH");
    mvx::reset_environ();
    EXPECT_FALSE(mvx::ig_flag_file("e110.dat"));
}

}  // namespace

namespace {

TEST_F(IgDialog, ExtendedModeQuestionsAndTheThreeDFile) {
    auto r = run_in_child([&] {
        open(test_data("sample.igs"));
        igrun().input_name = "in.igs";
        // Extended option 1; no level; the default output; numbers 5 and 7;
        // trimmed yes, untrimmed no, 2-D yes, 3-D yes in the default file,
        // doubled base surfaces yes.
        console({"*", "", "", "5", "7", "0", "", "n", "", "Y", "", "y"});
        // Starts true so that finit has to clear it. Exit codes 3 to 7 tell which group of checks
        // failed.
        bool quit = true;
        mvx::finit(quit);
        const auto& rs = igrun();
        if (quit || rs.option != 1 || !rs.extended) std::exit(3);
        if (rs.numbers != std::vector<int32_t>{5, 7} || !rs.types.empty()) std::exit(4);
        if (!rs.trimmed || rs.untrimmed || !rs.curves2d || !rs.curves3d || !rs.doubled) std::exit(5);
        if (rs.trim3d_unit == 0 || rs.output_unit == 0 || rs.report_unit == 0) std::exit(6);
        mvx::pass2();
        mvx::ig_print_summary();
        // An answer left over would mean that an expected question was not asked.
        std::exit(answers.empty() ? 0 : 7);
    });
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("** Extended Mode **\n-------------------\n\n Number of entity to convert   [end] : "),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" 3D trimming curve file name [domaine.dat] : "), std::string::npos) << r.out;
    EXPECT_EQ(read_file(dir / "domaine.dat"), "");
    // The second line is the float nearest 25.4, about 25.3999996185, written 22 wide with 14
    // decimals.
    EXPECT_EQ(read_file(dir / "in.mvx"), "    2     2 100    0.00 * \r\n  0.25399999618530E+02 \r\n");
    EXPECT_EQ(read_file(dir / "mvxigspt.dat"), "");
}

TEST_F(IgDialog, OffsetSurfacesOfAUnigraphicsFileAndTheirOverride) {
    struct Case {
        // Unset gives 111 for this file, but an invalid value falls back to 110, so "x" is not
        // treated as unset.
        const char* value;  // nullptr: not set
        const char* kind;
        bool invalid;
    } cases[] = {{nullptr, "111", false}, {"110", "110", false}, {"111", "111", false}, {"x", "110", true}};
    IgesBuilder b;
    // Each string carries its length before the H, as in 11HUNIGRAPHICS, so a changed name needs a
    // changed count.
    b.global = "1H,,1H;,4HPROD,8Hpart.igs,11HUNIGRAPHICS,4HV1.0,32,38,6,308,15,4HRECV,1.0,2,2HMM,1,0.001,"
               "15H20260101.120000,0.001,100.0,6HAUTHOR,3HORG,9,0;";
    // A directory entry takes two records, so the second entity is number 3: the surface that this
    // one offsets by 2.
    b.entities.push_back({140, "140,0.,0.,1.,2.,3;"});
    b.entities.push_back({128, "128,1,1,1,1,0,0,1,0,0,0.,0.,1.,1.,0.,0.,1.,1.,1.,1.,1.,1.,"
                               "0.,0.,0.,1.,0.,0.,0.,1.,0.,1.,1.,0.,0.,1.,0.,1.;", "00010000"});
    for (const Case& c : cases) {
        if (c.value) {
            env.set("MVX_IGES_OFFSET", c.value);
        } else {
            env.unset("MVX_IGES_OFFSET");
        }
        auto r = run_in_child([&] {
            open(b.build());
            igrun().input_name = "in.igs";
            console({"1", "", ""});
            bool quit = true;
            mvx::finit(quit);
            mvx::pass2();
            mvx::ig_print_summary();
        });
        EXPECT_EQ(r.exit_code, 0) << r.out;
        // A search limited to position 0 tests that the file begins with this text; the rest is
        // not compared.
        EXPECT_EQ(read_file(dir / "in.mvx").rfind(std::string("    2     2 ") + c.kind + "    0.00 * (Offset surface 140 D1)", 0), 0u)
            << (c.value ? c.value : "unset");
        EXPECT_EQ(r.out.find("  invalid value - 110 assumed") != std::string::npos, c.invalid) << r.out;
    }
}

}  // namespace
