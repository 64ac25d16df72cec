/*
 * Tests file lookup by names that hold variables ($W) or a search path (?TXT), and the listing of
 * files by pattern. The tests set environment variables and files in a temporary tree, call the
 * lookup, and check both the status and the text left in the caller's buffer. That text matters on
 * failure too, since some failures still deliver a usable name. Many cases sit on either side of a
 * buffer limit, where one character decides between success and an overflow status.
 */
#include "support/dirfuns.hpp"
#include "support/forfile.hpp"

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

// Gives the shared tree a name for this suite. The directory behind $W holds a.dat, B.DAT and
// c.txt, which the tests below rely on.
class FileSearch : public testing::SearchTree {};

TEST_F(FileSearch, ExistsTestExpandsAndLimitsTheName) {
    int32_t st = 1;
    forfile_exists_f(ctext("$W//a.dat  "), st);
    EXPECT_EQ(st, kOk);
    forfile_exists_f(ctext("$W/none"), st);
    EXPECT_EQ(st, kBadFileName);
    // The parenthesis is never closed, which is a syntax error and not an undefined variable.
    forfile_exists_f(ctext("$W/$(X"), st);
    EXPECT_EQ(st, kSyntax);
    forfile_exists_f(ctext("$NOPE/a.dat"), st);
    EXPECT_EQ(st, kUndefined);

    // 128 characters overflow, while 127 get as far as the existence test and fail there because
    // no such file exists.
    std::string name(128, 'n');
    forfile_exists_f(ctext(name), st);
    EXPECT_EQ(st, kOverflow);
    name.pop_back();
    forfile_exists_f(ctext(name), st);
    EXPECT_EQ(st, kBadFileName);
    // Trailing control characters are blanks too, and count for no length.
    forfile_exists_f(ctext(name + "\t\r"), st);
    EXPECT_EQ(st, kBadFileName);
}

// Adds two directories to the search path. The file is in the second one, so a hit proves that the
// search went on after the first.
class PathSearch : public FileSearch {
protected:
    void SetUp() override {
        // The base has to be set up first, since the lines below build on its temporary directory
        // and environment.
        FileSearch::SetUp();
        d1 = tmp.path() + "/d1";
        d2 = tmp.path() + "/d2";
        plat::make_directory(d1);
        plat::make_directory(d2);
        write_file(d2 + "/texte.fr", "");
        env.set("TXTPATH", d1 + ";" + d2);
    }
    std::string d1, d2;
};

TEST_F(PathSearch, ResolveFindsTheFirstDirectoryHoldingTheFile) {
    fchar<200> result;
    int32_t st = 1;
    // ?TXT takes its directories from the variable TXTPATH. The separator after it may be a
    // backslash or a slash, and the result has a slash either way.
    forfile_resolve_f(ctext("?TXT\\texte.fr"), result, st);
    EXPECT_EQ(st, kOk);
    EXPECT_EQ(result.str(), d2 + "/texte.fr");
    std::vector<std::string> expected = {
        "SEARCHING for 'texte.fr' in '" + d1 + ";" + d2 + "'",
        "  -'" + d1 + "/texte.fr' -> Not found",
        "  -'" + d2 + "/texte.fr' -> Exists",
    };
    std::vector<std::string> seen;
    // Trace lines that begin with "  - TXT" are left out, so the comparison covers the search
    // lines alone, in their order.
    for (const auto& t : traces())
        if (t.rfind("  - TXT", 0) != 0) seen.push_back(t);
    EXPECT_EQ(seen, expected);

    // Found nowhere: the first directory, where a caller may create it.
    forfile_resolve_f(ctext("?TXT/nouveau.fr"), result, st);
    EXPECT_EQ(st, kBadFileName);
    EXPECT_EQ(result.str(), d1 + "/nouveau.fr");

    // A trailing separator of a word gives one separator in a candidate;
    // the place offered for a new file is the first word as written.
    env.set("TXTPATH", d1 + "/, " + d2 + "\\");
    forfile_resolve_f(ctext("?TXT/nouveau.fr"), result, st);
    EXPECT_EQ(st, kBadFileName);
    EXPECT_EQ(result.str(), d1 + "//nouveau.fr");
    forfile_resolve_f(ctext("?(TXT)/texte.fr"), result, st);
    EXPECT_EQ(st, kOk);
    EXPECT_EQ(result.str(), d2 + "/texte.fr");
}

TEST_F(PathSearch, ResolvePlainNames) {
    fchar<200> result;
    int32_t st = 1;
    forfile_resolve_f(ctext("$W/./a.dat"), result, st);
    EXPECT_EQ(st, kOk);
    EXPECT_EQ(result.str(), w + "/a.dat");
    // Even when the file is not found, the result is the expanded name, so a caller can report or
    // create it.
    forfile_resolve_f(ctext("$W/none"), result, st);
    EXPECT_EQ(st, kBadFileName);
    EXPECT_EQ(result.str(), w + "/none");
    forfile_resolve_f(ctext("$NOPE/a.dat"), result, st);
    EXPECT_EQ(st, kBadFileName);  // expanded with its substitute, then tested
    EXPECT_EQ(result.str(), "Undefined_NOPE/a.dat");

    // A failed expansion is returned as it is, never tested as a name.
    write_file("$(W", "");
    forfile_resolve_f(ctext("$(W"), result, st);
    EXPECT_EQ(st, kSyntax);

    forfile_resolve_f(ctext(std::string(384, 'n')), result, st);
    EXPECT_EQ(st, kTooLong);
    fchar<4> tiny;
    // The file is found, but its path does not fit into four characters.
    forfile_resolve_f(ctext("?TXT/texte.fr"), tiny, st);
    EXPECT_EQ(st, kOverflow);
}

TEST_F(PathSearch, ResolveStringForm) {
    char buf[256];
    std::strcpy(buf, "?TXT/texte.fr");
    // The buffer is both input and output, and its size counts the terminator.
    EXPECT_EQ(forfile_resolve(buf, sizeof buf), kOk);
    EXPECT_EQ(std::string(buf), d2 + "/texte.fr");

    std::strcpy(buf, "$W/?TXT");
    // A search path is accepted at the start of a name; after a directory it cannot be resolved.
    EXPECT_EQ(forfile_resolve(buf, sizeof buf), kUnresolvedPath);

    std::strcpy(buf, "$NOPE/a.dat");
    // Unlike forfile_resolve_f, which goes on with the substitute name and returns kBadFileName,
    // this form reports the undefined variable itself.
    EXPECT_EQ(forfile_resolve(buf, sizeof buf), kUndefined);

    std::strcpy(buf, "$W/a.dat");
    EXPECT_EQ(forfile_resolve(buf, sizeof buf), kOk);
    EXPECT_EQ(std::string(buf), w + "/a.dat");

    std::string name(382, 'n');
    std::vector<char> big(name.begin(), name.end());
    big.resize(400, '\0');
    EXPECT_EQ(forfile_resolve(big.data(), 400), kTooLong);

    // The result has to leave room for the terminator.
    std::string want = d2 + "/texte.fr";
    std::vector<char> exact(want.size() + 1, '\0');
    std::strcpy(exact.data(), "?TXT/texte.fr");
    EXPECT_EQ(forfile_resolve(exact.data(), static_cast<int32_t>(exact.size())), kOk);
    EXPECT_EQ(std::string(exact.data()), want);
    // One byte less than the path with its terminator, and the result is refused.
    std::vector<char> short_by_one(want.size(), '\0');
    std::strcpy(short_by_one.data(), "?TXT/texte.fr");
    EXPECT_EQ(forfile_resolve(short_by_one.data(), static_cast<int32_t>(short_by_one.size())), kOverflow);
}

TEST_F(PathSearch, SearchListStatuses) {
    fchar<64> name("texte.fr");
    int32_t st = 1;
    std::string list = d1 + ";" + d2;
    // The lengths of the two texts come last, in the order of the texts. The name buffer is
    // overwritten with the path found.
    forfile_search_list(list.c_str(), name.c.data(), st, static_cast<int32_t>(list.size()), 64);
    EXPECT_EQ(st, kOk);
    EXPECT_EQ(name.str(), d2 + "/texte.fr");

    std::string too_long(385, 'l');
    fchar<64> other("x");
    forfile_search_list(too_long.c_str(), other.c.data(), st, 385, 64);
    EXPECT_EQ(st, kTooLong);

    // A candidate that does not fit ends the search.
    std::string narrow_list = d2;
    // The candidate needs d2.size() + 9 characters, "/texte.fr" being 9, and the buffer has 5
    // beyond the directory.
    std::vector<char> narrow(d2.size() + 5, ' ');
    std::memcpy(narrow.data(), "texte.fr", 8);
    forfile_search_list(narrow_list.c_str(), narrow.data(), st, static_cast<int32_t>(narrow_list.size()),
                        static_cast<int32_t>(narrow.size()));
    EXPECT_EQ(st, kOverflow);
    // The word is measured with its trailing separator.
    std::string slashed_list = d2 + "/";
    std::vector<char> fits(d2.size() + 9, ' ');
    std::memcpy(fits.data(), "texte.fr", 8);
    forfile_search_list(d2.c_str(), fits.data(), st, static_cast<int32_t>(d2.size()),
                        static_cast<int32_t>(fits.size()));
    EXPECT_EQ(st, kOk);
    // The last call left the full path in the buffer, so the bare name is put back and padded with
    // blanks.
    std::memcpy(fits.data(), "texte.fr", 8);
    std::fill(fits.begin() + 8, fits.end(), ' ');
    forfile_search_list(slashed_list.c_str(), fits.data(), st, static_cast<int32_t>(slashed_list.size()),
                        static_cast<int32_t>(fits.size()));
    // The path found would fit, but the check counts the word with its slash, another separator
    // and the name: d2.size() + 10 against d2.size() + 9.
    EXPECT_EQ(st, kOverflow);

    // The list expands in an area of 768 characters.
    for (size_t size : {767u, 768u}) {
        // Fills the list to exactly size characters: the directory, one semicolon and the rest in
        // letters. 767 pass and 768 do not, so one place of the area is kept free.
        env.set("LONGLIST", d2 + ";" + std::string(size - d2.size() - 1, 'l'));
        fchar<64> in_long("texte.fr");
        forfile_search_list("$LONGLIST", in_long.c.data(), st, 9, 64);
        EXPECT_EQ(st, size == 767u ? kOk : kOverflow) << size;
    }

    fchar<64> undefined("$NOPE");
    forfile_search_list(list.c_str(), undefined.c.data(), st, static_cast<int32_t>(list.size()), 64);
    EXPECT_EQ(st, kUndefined);
    // The name is expanded before the search, and the substitute for the undefined variable stays
    // in the buffer.
    EXPECT_EQ(undefined.str(), "Undefined_NOPE");

    fchar<64> lonely("f");
    // An empty list offers no directory to try, so the name comes back unchanged.
    forfile_search_list("", lonely.c.data(), st, 0, 64);
    EXPECT_EQ(st, kBadFileName);
    EXPECT_EQ(lonely.str(), "f");
}

TEST_F(FileSearch, ListServicesOfTheNumericalModules) {
    DirList* list = nullptr;
    int32_t st = 1, n = -1;
    // A null list counts as not open: the count is set to 0 and nothing is read through the
    // pointer.
    forfile_list_count_f(list, n, st);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(st, kNotOpen);

    forfile_list_open_f(list, ctext("$W/*.dat"), st);
    ASSERT_EQ(st, kOk);
    forfile_list_count_f(list, n, st);
    EXPECT_EQ(n, 2);
    fchar<128> buf;
    // A set, because the order in which the files are returned is not part of the check. B.DAT is
    // expected too, so the pattern ignores case.
    std::set<std::string> seen;
    for (int i = 0; i < 2; ++i) {
        forfile_list_next_f(list, buf, st);
        EXPECT_EQ(st, kOk);
        seen.insert(buf.str());
    }
    EXPECT_EQ(seen, (std::set<std::string>{w + "/a.dat", w + "/B.DAT"}));
    // Asking past the last file closes the list: the pointer becomes null and the buffer is
    // blanked, so no separate close is needed.
    forfile_list_next_f(list, buf, st);
    EXPECT_EQ(st, kNotOpen);
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(buf.str().empty());

    forfile_list_open_f(list, ctext("$W/c.txt"), st);
    fchar<4> small("zzzz");
    forfile_list_next_f(list, small, st);
    // The name does not fit, so the buffer is blanked instead of holding a cut name. The list
    // stays open here and has to be closed by the caller.
    EXPECT_EQ(st, kOverflow);
    EXPECT_EQ(std::string(small.view()), "    ");
    forfile_list_close_f(list, st);
    EXPECT_EQ(st, kOk);
    EXPECT_EQ(list, nullptr);
    forfile_list_close_f(list, st);
    EXPECT_EQ(st, kNotOpen);

    forfile_list_open_f(list, ctext("$(W/*"), st);
    EXPECT_EQ(st, kSyntax);
    EXPECT_EQ(list, nullptr);

    // The name expands in an area of 128 characters.
    env.set("DEEP", w + "/" + std::string(128 - w.size(), 'd'));
    forfile_list_open_f(list, ctext("$DEEP/*"), st);
    EXPECT_EQ(st, kOverflow);
    EXPECT_EQ(list, nullptr);
}

}  // namespace
}  // namespace mvx
