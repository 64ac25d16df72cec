// Cases as data: each folder of tests/cases/ncpost and tests/cases/igesin
// is one run of the real program on a scratch copy of the files it holds,
// compared byte for byte with the files it expects (tests/cases/README.md
// says what a folder holds). The folders are found when the test program
// starts, so a new one needs no C++. With MVX_CASES_REGENERATE set, each
// run writes what it gave as the folder's expected files instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/os.hpp"
#include "testutil/testutil.hpp"

using mvx::testing::file_exists;
using mvx::testing::list_names;
using mvx::testing::read_file;
using mvx::testing::TempDir;
using mvx::testing::write_file;

namespace {

using Lines = std::vector<std::string>;

// What stands for the scratch directory in the expected files, so that
// they hold no path of one run.
constexpr const char* kScratchMark = "@CASE@";

bool regenerating() {
    const auto v = mvx::plat::env_get("MVX_CASES_REGENERATE");
    return v && !v->empty();
}

// The case folders of a program's folder, sorted.
Lines case_folders(const std::string& program) {
    const std::string root = std::string(MVX_CASES_DIR) + "/" + program;
    Lines found;
    for (const std::string& n : list_names(root))
        if (mvx::plat::is_directory(root + "/" + n)) found.push_back(n);
    return found;
}

// A folder's name as a test name: what is not a letter, digit or '_'
// becomes '_', and a leading digit gets a '_' before it (as CMake's
// MAKE_C_IDENTIFIER, which names the registered tests).
std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string id;
    for (char c : info.param) id += (std::isalnum(static_cast<unsigned char>(c)) || c == '_') ? c : '_';
    if (!id.empty() && std::isdigit(static_cast<unsigned char>(id.front()))) id.insert(0, "_");
    return id;
}

// Copies the tree FROM into TO (made when missing), leaving out the
// entries of FROM named in SKIP.
void copy_tree(const std::string& from, const std::string& to, const Lines& skip = {}) {
    mvx::plat::make_directory(to);
    for (const std::string& n : list_names(from)) {
        if (std::find(skip.begin(), skip.end(), n) != skip.end()) continue;
        if (mvx::plat::is_directory(from + "/" + n))
            copy_tree(from + "/" + n, to + "/" + n);
        else
            write_file(to + "/" + n, read_file(from + "/" + n));
    }
}

void replace_all(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The lines of TEXT, whether they end with LF or CR LF.
Lines lines_of(const std::string& text) {
    Lines lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The environment of a run: NAME=value pairs in order.
struct Environment {
    std::vector<std::pair<std::string, std::string>> vars;
    void set(const std::string& name, const std::string& value) {
        for (auto& [n, v] : vars)
            if (n == name) {
                v = value;
                return;
            }
        vars.emplace_back(name, value);
    }
    // The case's own settings, FILE's lines "NAME=value" ('#' starts a
    // comment line; an empty value removes the variable); the mark of the
    // scratch directory in a value stands for it.
    void apply(const std::string& file, const std::string& scratch) {
        if (!file_exists(file)) return;
        for (std::string line : lines_of(read_file(file))) {
            if (line.empty() || line.front() == '#') continue;
            const size_t eq = line.find('=');
            ASSERT_NE(eq, std::string::npos) << file << ": \"" << line << "\" is not NAME=value";
            std::string value = line.substr(eq + 1);
            replace_all(value, kScratchMark, scratch);
            set(line.substr(0, eq), value);
        }
    }
};

std::string quoted(const std::string& word) {
    std::string q = "'";
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Outcome {
    int status;
    std::string out, err;
};

// PROGRAM run in DIR with exactly the environment ENV (the variables
// with an empty value left out), IN on its standard input (/dev/null
// when empty); standard output and error apart, the scratch directory's
// path in them replaced by its mark.
Outcome run_program(const std::string& program, const std::string& dir, const Environment& env, const std::string& in,
                    const std::string& scratch) {
    std::string vars;
    for (const auto& [n, v] : env.vars)
        if (!v.empty()) vars += " " + quoted(n + "=" + v);
    const std::string logs = scratch + "/logs";
    mvx::plat::make_directory(logs);
    const int status = mvx::plat::run_command("cd " + quoted(dir) + " && exec /usr/bin/env -i" + vars + " " +
                                              quoted(program) + " < " + quoted(in.empty() ? "/dev/null" : in) + " > " +
                                              quoted(logs + "/stdout") + " 2> " + quoted(logs + "/stderr"));
    Outcome o{status, read_file(logs + "/stdout"), read_file(logs + "/stderr")};
    replace_all(o.out, scratch, kScratchMark);
    replace_all(o.err, scratch, kScratchMark);
    return o;
}

// The expected files of a case, compared with what the run gave, or
// written from it when regenerating.
class Expected {
public:
    Expected(const std::string& dir, const std::string& scratch) : dir_(dir), scratch_(scratch) {
        if (regenerating()) mvx::plat::make_directory(dir_);
    }
    // The expected file NAME holds GOT.
    void same(const std::string& name, const std::string& got) {
        const std::string path = dir_ + "/" + name;
        if (regenerating()) {
            write_file(path, got);
            return;
        }
        ASSERT_TRUE(file_exists(path)) << "no expected/" << name << "; the run gave:\n" << got;
        const std::string want = read_file(path);
        EXPECT_EQ(got, want) << "expected/" << name;
    }
    // The expected file NAME is there exactly when the file ACTUAL is,
    // with the same bytes (the scratch directory's path as its mark).
    void same_file(const std::string& name, const std::string& actual) {
        const std::string path = dir_ + "/" + name;
        if (!file_exists(actual)) {
            if (regenerating())
                mvx::plat::remove_file(path);
            else
                EXPECT_FALSE(file_exists(path)) << "the run wrote no " << name << ", expected/" << name << " is there";
            return;
        }
        std::string got = read_file(actual);
        replace_all(got, scratch_, kScratchMark);
        same(name, got);
    }
    void status(int got) {
        if (regenerating()) {
            write_file(dir_ + "/status", std::to_string(got) + "\n");
            return;
        }
        // No status file: the run ends normally.
        const std::string path = dir_ + "/status";
        const std::string want = file_exists(path) ? read_file(path) : "0";
        EXPECT_EQ(std::to_string(got), want.substr(0, want.find_first_of("\r\n"))) << "exit status";
    }
    // The files of the directory ACTUAL are those of the expected folder
    // NAME, names and bytes.
    void same_directory(const std::string& name, const std::string& actual) {
        const std::string path = dir_ + "/" + name;
        const Lines got = list_names(actual);
        if (regenerating()) {
            for (const std::string& n : list_names(path)) mvx::plat::remove_file(path + "/" + n);
            if (got.empty()) {
                mvx::plat::remove_directory(path);
                return;
            }
            mvx::plat::make_directory(path);
        } else {
            const Lines want = list_names(path);
            EXPECT_EQ(got, want) << "the files of expected/" << name;
        }
        for (const std::string& n : got)
            if (regenerating() || file_exists(path + "/" + n)) same_file(name + "/" + n, actual + "/" + n);
    }

private:
    std::string dir_, scratch_;
};

class Case : public ::testing::TestWithParam<std::string> {
protected:
    std::string folder(const std::string& program) const {
        return std::string(MVX_CASES_DIR) + "/" + program + "/" + GetParam();
    }
    // The program's shared default of FILE when the case has none of its own.
    static void default_file(const std::string& program, const std::string& file, const std::string& to) {
        if (!file_exists(to + "/" + file))
            write_file(to + "/" + file, read_file(std::string(MVX_CASES_DIR) + "/" + program + "/" + file));
    }
    void report_regenerated() {
        if (regenerating()) std::printf("regenerated the expected files of %s\n", GetParam().c_str());
    }

    TempDir scratch;
};

// ncpost: the case's tmp/ is $TMP (and the catalogue's directory), its
// zone/ the work zone; the run starts in $TMP and writes its NC programs
// into a directory of their own.
class NcpostCase : public Case {};

TEST_P(NcpostCase, WritesTheExpectedProgramsAndList) {
    const std::string from = folder("ncpost");
    const std::string s = scratch.path();
    const std::string tmp = s + "/tmp", zone = s + "/zone", out = s + "/out";
    copy_tree(from + "/tmp", tmp);
    copy_tree(from + "/zone", zone);
    mvx::plat::make_directory(out);
    bool own_catalogue = false;
    for (const std::string& n : list_names(tmp)) own_catalogue = own_catalogue || n.starts_with("textg.");
    if (!own_catalogue) default_file("ncpost", "textg.fr", tmp);
    const mvx::testing::EmptyInstallation home(s);

    Environment env;
    env.vars = {{"MVXTMPDIR", tmp}, {"TXTPATH", tmp}, {"MVXLANG", "fr"}, {"MVXUNITS", "mm"}, {"MVXZONE", zone},
                {"MVXDATAOUT", out}, {"MVXHOME", home.home}, {"ENVPATH", home.config}};
    env.apply(from + "/case.env", s);
    if (HasFatalFailure()) return;
    const Outcome r = run_program(MVX_NCPOST, tmp, env, "", s);

    Expected expected(from + "/expected", s);
    expected.status(r.status);
    expected.same("stdout", r.out);
    expected.same("stderr", r.err);
    expected.same_file("ncfile.lis", zone + "/ncfile.lis");
    expected.same_directory("out", out);
    report_regenerated();
}

INSTANTIATE_TEST_SUITE_P(Ncpost, NcpostCase, ::testing::ValuesIn(case_folders("ncpost")), test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(NcpostCase);

// igesin: the case's files are the working directory, which is $TMP, the
// catalogue's directory and the work zone; its cfg/ is the flag files'
// directory. `answers` (when there) is the standard input, each line an
// answer of the dialogue.
class IgesinCase : public Case {};

bool whole_number(const std::string& word) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

// The count lines of a console: each conversion's summary (lines ending
// with two counts, found / converted, " ***" after them when fewer were
// converted) and the statistics' tables (the rows by entity type, which
// begin and end with a count, and the table by level, whose columns are
// split by " | ").
std::string summary(const std::string& console) {
    std::string lines;
    for (const std::string& line : lines_of(console)) {
        std::vector<std::string> words;
        for (size_t at = line.find_first_not_of(' '); at != std::string::npos; at = line.find_first_not_of(' ', at)) {
            const size_t end = std::min(line.find(' ', at), line.size());
            words.push_back(line.substr(at, end - at));
            at = end;
        }
        if (words.size() > 1 && words.back() == "***") words.pop_back();
        const size_t n = words.size();
        const bool counts = n >= 3 && whole_number(words[n - 3]) && words[n - 2] == "/" && whole_number(words[n - 1]);
        const bool type_row = n >= 2 && whole_number(words.front()) && whole_number(words.back());
        if (counts || type_row || line.find(" | ") != std::string::npos) lines += line + "\n";
    }
    return lines;
}

TEST_P(IgesinCase, GivesTheExpectedSummaryCounts) {
    const std::string from = folder("igesin");
    const std::string s = scratch.path();
    const std::string run = s + "/run";
    copy_tree(from, run, {"expected", "answers", "case.env", "README.md"});
    mvx::plat::make_directory(run + "/cfg");
    default_file("igesin", "textg.en", run);
    const mvx::testing::EmptyInstallation home(s);

    Environment env;
    env.vars = {{"TXTPATH", run},        {"MVXLANG", "en"},        {"MVXTMPDIR", run},
                {"CFGPATH", run + "/cfg"}, {"MVXHOME", home.home}, {"ENVPATH", home.config}};
    env.apply(from + "/case.env", s);
    if (HasFatalFailure()) return;
    const Outcome r =
        run_program(MVX_IGESIN, run, env, file_exists(from + "/answers") ? from + "/answers" : "", s);

    const std::string want = from + "/expected";
    Expected expected(want, s);
    expected.status(r.status);
    expected.same("summary", summary(r.out));
    // Any other expected file is one the run writes in its directory.
    for (const std::string& n : list_names(want))
        if (n != "status" && n != "summary") expected.same_file(n, run + "/" + n);
    report_regenerated();
    if (HasFailure()) std::printf("the console:\n%s%s", r.out.c_str(), r.err.c_str());
}

INSTANTIATE_TEST_SUITE_P(Igesin, IgesinCase, ::testing::ValuesIn(case_folders("igesin")), test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(IgesinCase);

}  // namespace
