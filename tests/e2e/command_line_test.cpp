// The command line of the four programs, each run as a process in a copy
// of its example work zone with everything a real run needs: --help and
// --version answer and end with 0, any other argument is a usage error
// (exit 2); none of them reads or writes a file of the zone. A run without
// arguments in the same set-up shows that the zone is one the program
// would work on.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/os.hpp"
#include "testutil/testutil.hpp"

using mvx::testing::list_names;
using mvx::testing::read_file;
using mvx::testing::TempDir;
using mvx::testing::write_file;

namespace {

const std::string kSource = MVX_SOURCE_DIR;

// A program, the example it runs on and the answers it must give.
struct Program {
    const char* name;
    const char* path;
    const char* version;  // the exact line of --version
    bool own_words;       // curvetrack takes a level and a cell factor
};

const Program kPrograms[] = {
    {"ncpost", MVX_NCPOST, "machine7 8.87 02/14/00 MOLVEX VERSION", false},
    {"zclip", MVX_ZCLIP, "limz 1.3 01/10/00 MOLVEX VERSION", false},
    {"igesin", MVX_IGESIN, "igesin V2.114", false},
    {"curvetrack", MVX_CURVETRACK, "init_car 1.8 5/27/99 MOLVEX VERSION", true},
};

// gtest names a case by its program.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

void copy_tree(const std::string& from, const std::string& to) {
    mvx::plat::make_directory(to);
    for (const std::string& n : list_names(from)) {
        if (mvx::plat::is_directory(from + "/" + n))
            copy_tree(from + "/" + n, to + "/" + n);
        else
            write_file(to + "/" + n, read_file(from + "/" + n));
    }
}

// Every file and directory under a root: its bytes and its modification
// time, so that a file rewritten with the same bytes shows too.
struct Entry {
    std::string bytes;
    int64_t mtime_ns = 0;
    bool dir = false;
    bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

void take(const std::string& root, const std::string& rel, Snapshot& s) {
    for (const std::string& n : list_names(root + rel)) {
        const std::string r = rel + "/" + n;
        const auto st = mvx::plat::stat(root + r);
        ASSERT_TRUE(st) << r;
        if (st->is_dir) {
            s[r] = {"", st->mtime_ns, true};
            take(root, r, s);
        } else {
            s[r] = {read_file(root + r), st->mtime_ns, false};
        }
    }
}

Snapshot snapshot(const std::string& root) {
    Snapshot s;
    take(root, "", s);
    return s;
}

// The names that differ between two snapshots, for the failure message.
std::string changes(const Snapshot& a, const Snapshot& b) {
    std::string r;
    for (const auto& [k, v] : a)
        if (!b.contains(k) || !(b.at(k) == v)) r += " " + k;
    for (const auto& [k, v] : b)
        if (!a.contains(k)) r += " +" + k;
    return r;
}

class CommandLine : public ::testing::TestWithParam<Program> {
public:
    struct Result {
        int status;
        std::string out, err;
    };

    // The program's example in <zone>/ with the environment and working
    // directory of a real run. Logs go outside the tree.
    void prepare(const Program& p) {
        const std::string d = zone.path();
        const std::string name = p.name;
        env.clear();
        if (name == "curvetrack") {
            copy_tree(kSource + "/examples/curvetrack", d + "/tmp");
            cwd = d + "/tmp";
            env = {"MVXTMPDIR=" + d + "/tmp"};
            return;
        }
        mvx::plat::make_directory(d + "/home");
        mvx::plat::make_directory(d + "/home/config");
        write_file(d + "/home/config/environ.cfg", "");
        env = {"MVXHOME=" + d + "/home", "ENVPATH=" + d + "/home/config", "MVXTMPDIR=" + d + "/tmp"};
        if (name == "igesin") {
            copy_tree(kSource + "/examples/iges/zone", d + "/zone");
            mvx::plat::make_directory(d + "/tmp");
            mvx::plat::make_directory(d + "/cfg");
            // The trigger of a batch run: a run would use it up.
            write_file(d + "/tmp/int.tmp", "");
            env.insert(env.end(), {"MVXZONE=.", "CFGPATH=" + d + "/cfg", "TXTPATH=" + kSource + "/examples/iges",
                                   "MVXLANG=en"});
        } else {
            const std::string example = kSource + "/examples/" + name;
            copy_tree(example + "/zone", d + "/zone");
            copy_tree(example + "/tmp", d + "/tmp");
            env.insert(env.end(), {"MVXZONE=" + d + "/zone", "MVXUNITS=mm"});
            if (name == "ncpost") {
                mvx::plat::make_directory(d + "/out");
                env.insert(env.end(), {"TXTPATH=" + d + "/tmp", "MVXLANG=en", "MVXDATAOUT=" + d + "/out",
                                       "MVXUSERAD=radius"});
            }
        }
        cwd = d + "/zone";
    }

    Result run(const Program& p, const std::vector<std::string>& args) {
        std::string cmd = "cd '" + cwd + "' && /usr/bin/env -i";
        for (const std::string& e : env) cmd += " '" + e + "'";
        cmd += std::string(" '") + p.path + "'";
        for (const std::string& a : args) cmd += " '" + a + "'";
        cmd += " < /dev/null > '" + (logs / "out") + "' 2> '" + (logs / "err") + "'";
        const int status = mvx::plat::run_command(cmd);
        return {status, read_file(logs / "out"), read_file(logs / "err")};
    }

    TempDir zone;
    TempDir logs;
    std::string cwd;
    std::vector<std::string> env;
};

TEST_P(CommandLine, HelpVersionAndUsageErrorsTouchNoFile) {
    const Program& p = GetParam();
    struct Case {
        std::vector<std::string> args;
        int status;           // 0: --help or --version; 2: a usage error
        bool only_no_words;   // a word that curvetrack takes as its own
    };
    const Case cases[] = {
        {{"--help"}, 0, false},
        {{"--version"}, 0, false},
        {{"--frobnicate"}, 2, false},
        {{"-h"}, 2, true},
        {{"3"}, 2, true},
        {{""}, 2, true},
        {{"--help", "--version"}, 2, false},
        {{"--version", "extra"}, 2, false},
        {{"3", "--help"}, 2, false},
        {{"2", "25", "--unknown"}, 2, false},
    };
    prepare(p);
    const Snapshot before = snapshot(zone.path());
    ASSERT_FALSE(before.empty());
    const Result help = run(p, {"--help"});
    const std::string usage = help.out;
    EXPECT_EQ(usage.rfind("Usage: " + std::string(p.name), 0), 0u) << usage;
    EXPECT_NE(usage.find("\nEnvironment: "), std::string::npos) << usage;
    EXPECT_NE(usage.find("README.md"), std::string::npos) << usage;
    for (const Case& c : cases) {
        if (c.only_no_words && p.own_words) continue;
        std::string shown;
        for (const std::string& a : c.args) shown += " [" + a + "]";
        SCOPED_TRACE(shown);
        const Result r = run(p, c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.out, c.args[0] == "--help" ? usage : std::string(p.version) + "\n");
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.out, "");
            // A line naming the word refused, then the usage text.
            ASSERT_GT(r.err.size(), usage.size()) << r.err;
            EXPECT_EQ(r.err.rfind(std::string(p.name) + ": ", 0), 0u) << r.err;
            EXPECT_EQ(r.err.substr(r.err.size() - usage.size()), usage) << r.err;
            const std::string first = r.err.substr(0, r.err.size() - usage.size());
            EXPECT_EQ(first.find('\n'), first.size() - 1) << r.err;
            bool named = false;
            for (const std::string& a : c.args) named = named || first.find("\"" + a + "\"") != std::string::npos;
            EXPECT_TRUE(named) << first;
        }
        EXPECT_EQ(changes(before, snapshot(zone.path())), "");
    }
    // The same zone without arguments: the program does its work.
    const Result job = run(p, {});
    EXPECT_EQ(job.status, 0) << job.out << job.err;
    EXPECT_NE(changes(before, snapshot(zone.path())), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLine, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& i) { return std::string(i.param.name); });

}  // namespace
