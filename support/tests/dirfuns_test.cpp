// Directory scans, wildcard matching, existence and directory tests, and
// the making of directories.
#include "support/dirfuns.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "envfixture.hpp"
#include "platform/os.hpp"
#include "support/status.hpp"

namespace mvx {
namespace {

using testing::captured;
using testing::EnvFixture;
using testing::file_exists;
using testing::write_file;

// Drains the list and frees it, so the result of listdir can be passed straight in and must not be
// used afterwards. The set forgets order and would hide a repeated name; where the number matters
// the tests use listcount.
std::set<std::string> names_of(DirList* list) {
    std::set<std::string> names;
    while (const char* n = listnext(list)) names.insert(n);
    listfree(list);
    return names;
}

class DirFuns : public testing::SearchTree {};

TEST(MatchName, Wildcards) {
    struct {
        const char* pattern;
        const char* name;
        int exact;
        int expected;
    } cases[] = {
        {"A*.TXT", "abc.txt", 0, 1}, {"A*.TXT", "abc.txt", 1, 0}, {"a*.txt", "abc.txt", 1, 1},
        {"*", "", 0, 1},             {"?", "", 0, 0},             {"?", "x", 0, 1},
        {"a*b*c", "aXbYc", 0, 1},    {"a*b", "aXbYc", 0, 0},      {"*a", "aaa", 0, 1},
        {"**x", "x", 0, 1},          {"abc", "ab", 0, 0},         {"ab", "abc", 0, 0},
        {"*.*", "noext", 0, 0},      {"*.dat", "a.b.dat", 0, 1},  {"a?c", "abc", 1, 1},
    };
    // A pattern has to cover the whole name: "a*b" fails on "aXbYc" because "Yc" is left over,
    // while "*a" matches "aaa" because the star takes the first two letters. A star may stand for
    // nothing, a "?" needs one character.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(matchname(c.pattern, c.name, c.exact), c.expected);
    }
    // A null pattern or a null name counts as a match.
    EXPECT_EQ(matchname(nullptr, "x", 0), 1);
    EXPECT_EQ(matchname("x", nullptr, 0), 1);
}

TEST_F(DirFuns, ListdirWithWildcards) {
    EXPECT_EQ(names_of(listdir("*.dat")), (std::set<std::string>{"here.dat"}));
    // The lower-case pattern also finds B.DAT, and the names carry the directory as given. A
    // pattern without a directory, as above, yields bare names.
    EXPECT_EQ(names_of(listdir((w + "/*.dat").c_str())), (std::set<std::string>{w + "/a.dat", w + "/B.DAT"}));
    // '\' splits too, and the names are built with '/'.
    EXPECT_EQ(names_of(listdir(("  " + w + "\\?.txt").c_str())), (std::set<std::string>{w + "/c.txt"}));
    EXPECT_EQ(names_of(listdir((w + "/*").c_str())),
              (std::set<std::string>{w + "/.", w + "/..", w + "/a.dat", w + "/B.DAT", w + "/c.txt", w + "/sub"}));
    // A leading "./" is dropped from the names.
    EXPECT_EQ(names_of(listdir("./*.dat")), (std::set<std::string>{"here.dat"}));
    EXPECT_TRUE(names_of(listdir((w + "/missing/*").c_str())).empty());
    EXPECT_TRUE(names_of(listdir("   ")).empty());

    DirList* list = listdir((w + "/*.dat").c_str());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(listcount(list), 2);
    EXPECT_NE(listnext(list), nullptr);
    EXPECT_NE(listnext(list), nullptr);
    // Once both names are handed out, listnext returns null, which is what ends the loop in
    // names_of.
    EXPECT_EQ(listnext(list), nullptr);
    EXPECT_EQ(listfree(list), 0);
    EXPECT_EQ(listcount(nullptr), -1);
    EXPECT_EQ(listfree(nullptr), -1);
}

TEST_F(DirFuns, ListGrowsPastItsStep) {
    for (int i = 0; i < 120; ++i) write_file(w + "/sub/f" + std::to_string(i), "");
    DirList* list = listdir((w + "/sub/f*").c_str());
    EXPECT_EQ(listcount(list), 120);
    // Room is added ahead of need, so capacity and count differ: 120 names leave a capacity of
    // 150.
    EXPECT_EQ(list->capacity, 150);
    listfree(list);
}

TEST_F(DirFuns, FileExists) {
    EXPECT_EQ(fileexists((w + "/a.dat").c_str()), 1);
    EXPECT_EQ(fileexists((w + "/A.DAT").c_str()), 0);  // a plain name is taken as written
    EXPECT_EQ(fileexists((w + "/A*.DAT").c_str()), 1);  // a pattern matches without case
    EXPECT_EQ(fileexists((w + "/sub").c_str()), 1);
    EXPECT_EQ(fileexists((w + "/sub/").c_str()), 0);  // no name after the separator matches
    EXPECT_EQ(fileexists((w + "/none").c_str()), 0);
    EXPECT_EQ(fileexists(""), 0);
}

TEST_F(DirFuns, DirectoryUtilities) {
    // isdir accepts doubled backslashes as a separator; isdirraw takes the path as written and
    // finds nothing under that spelling.
    EXPECT_EQ(isdir((w + "\\\\sub").c_str()), 1);
    EXPECT_EQ(isdirraw((w + "\\\\sub").c_str()), 0);
    EXPECT_EQ(isdirraw((w + "/sub").c_str()), 1);
    EXPECT_EQ(isdir((w + "/a.dat").c_str()), 0);
    EXPECT_EQ(isdir((w + "/none").c_str()), 0);

    char out[64];
    // Each run of separators becomes one '/', including a leading pair, and a trailing one is
    // kept.
    EXPECT_STREQ(normsep("a\\\\b//c/", out), "a/b/c/");
    EXPECT_EQ(normsep(std::string_view("\\\\srv\\x")), "/srv/x");

    std::string dir;
    const char* last = curdirname(dir);
    EXPECT_EQ(dir, plat::current_directory());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(std::string(last), dir.substr(dir.find_last_of('/') + 1));
    // The extra character is for the terminating null. With a size of just dir.size() the call
    // fails, returning null and leaving an empty string, not a shortened path.
    std::vector<char> buffer(dir.size() + 1);
    last = curdirname(buffer.data(), static_cast<int32_t>(buffer.size()));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(std::string(buffer.data()), dir);
    EXPECT_EQ(curdirname(buffer.data(), static_cast<int32_t>(dir.size())), nullptr);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(DirFuns, MakingDirectories) {
    EXPECT_EQ(makedir1((w + "/m").c_str()), 0);
    EXPECT_EQ(makedir1((w + "/m").c_str()), -1);  // already there
    // makedir1 makes one level, and the parent "x" does not exist. makepath below creates the
    // missing levels as well.
    EXPECT_EQ(makedir1((w + "/x/y").c_str()), -1);
    EXPECT_EQ(makedir((w + "\\\\n").c_str()), 0);
    EXPECT_TRUE(plat::is_directory(w + "/n"));

    EXPECT_EQ(makepath((w + "\\t\\\\0000002b").c_str()), 0);
    EXPECT_TRUE(plat::is_directory(w + "/t/0000002b"));
    EXPECT_EQ(makepath((w + "/t/0000002b/").c_str()), 0);  // already there
    EXPECT_EQ(makepath("rel/a/b"), 0);                      // relative, from the first component
    EXPECT_TRUE(plat::is_directory("rel/a/b"));
    EXPECT_EQ(makepath((w + "/a.dat/x").c_str()), -1);     // a file in the way
    EXPECT_EQ(makepath(""), -1);
}

}  // namespace
}  // namespace mvx
