/*
 * Drives the file and path helpers with real files in a temporary directory and compares their
 * small integer codes, where 0 means success. The path tests only take text apart and need no
 * fixture, while the tests that touch the disk share one that clears the process-wide file hook
 * around each run. Copy, move, delete and open for writing are checked for what they leave on disk
 * as well as for their code, since a refused operation must not change other files.
 */
#include "tpvars/filefns.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/os.hpp"
#include "testutil/testutil.hpp"

namespace plat = mvx::plat;
using namespace mvx::tpvars;
using mvx::testing::read_file;
using mvx::testing::TempDir;
using mvx::testing::write_file;

namespace {

// The file hook outlives a test, so it is cleared both before and after: a hook left behind would
// go on intercepting the copies and deletes of the next test.
class FileFns : public ::testing::Test {
protected:
    void SetUp() override { reset_filefns(); }
    void TearDown() override { reset_filefns(); }
    TempDir dir;
};

}  // namespace

TEST(FileFnsCodes, OperationNamesAndSystemErrors) {
    EXPECT_EQ(FileOpName(2), "FileCopy");
    EXPECT_EQ(FileOpName(6), "DirDelete");
    // A number without a name is shown as FFDO with the number in it, negative numbers included,
    // so the result is never an empty text.
    EXPECT_EQ(FileOpName(7), "FFDO(7)");
    EXPECT_EQ(FileOpName(-1), "FFDO(-1)");
    // Several system errors share one code, for example ENFILE, EMFILE, EFBIG and ENOSPC all give
    // 3. An errno of 0 gives 23 like EIO, so a failure that set no errno is still reported as a
    // failure.
    struct {
        int err, code;
    } cases[] = {{EPERM, 4},   {ENOENT, 5}, {EACCES, 18}, {EEXIST, 5},  {ENODEV, 17},       {ENOTDIR, 12}, {EISDIR, 12},
                 {ENFILE, 3},  {EMFILE, 3}, {EFBIG, 3},   {ENOSPC, 3},  {ENAMETOOLONG, 5},  {EIO, 23},     {0, 23}};
    for (auto c : cases) EXPECT_EQ(ErrnoToError(c.err), c.code) << c.err;
}

// The last separator of either kind ends the directory, and only a dot after it starts the
// extension: "dir.x\file" has none, and "a.b.c" splits into "a.b" and ".c".
TEST(FileFnsPaths, SplitPathTakesBothSeparatorsAndNoDrive) {
    struct {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
    } cases[] = {
        {"C:\\dir\\sub\\file.ext", "C:\\dir\\sub\\", "file", ".ext"},
        {"/dir/sub/file.ext", "/dir/sub/", "file", ".ext"},
        {"d1\\d2/f.x", "d1\\d2/", "f", ".x"},
        {"file", "", "file", ""},
        {"a.b.c", "", "a.b", ".c"},
        {"dir.x\\file", "dir.x\\", "file", ""},
        {"x:name.t", "", "x:name", ".t"},
        {"dir/", "dir/", "", ""},
    };
    for (auto c : cases) {
        SplitPathRecord r;
        r.path = c.path;
        ASSERT_EQ(SplitPath(r), 0) << c.path;
        EXPECT_EQ(r.drive, "") << c.path;
        EXPECT_EQ(r.directory, c.dir) << c.path;
        EXPECT_EQ(r.name, c.name) << c.path;
        EXPECT_EQ(r.extension, c.ext) << c.path;
        // The path is emptied first, so JoinPath has to rebuild it from the parts. Mixed
        // separators survive because the directory part keeps its own text, final separator
        // included.
        r.path.clear();
        JoinPath(r);
        EXPECT_EQ(r.path, c.path);
    }
    // Part 0 is the drive, empty even for "x:", since the colon stays in the directory. Parts 1
    // and 2 both give the directory here, and the numbers 6 and -1 give an empty text instead of
    // an error.
    EXPECT_EQ(PathPart("x:/d/f.e", 0), "");
    EXPECT_EQ(PathPart("x:/d/f.e", 1), "x:/d/");
    EXPECT_EQ(PathPart("x:/d/f.e", 2), "x:/d/");
    EXPECT_EQ(PathPart("x:/d/f.e", 3), "f.e");
    EXPECT_EQ(PathPart("x:/d/f.e", 4), "f");
    EXPECT_EQ(PathPart("x:/d/f.e", 5), ".e");
    EXPECT_EQ(PathPart("x:/d/f.e", 6), "");
    EXPECT_EQ(PathPart("x:/d/f.e", -1), "");
}

TEST(FileFnsPaths, SplitPathLimitsAndOneOver) {
    auto split = [](const std::string& p) {
        SplitPathRecord r;
        r.path = p;
        return SplitPath(r);
    };
    // The limits count the separator and the dot: 510 letters plus "/" make the longest directory
    // of 511, and "." plus 30 letters the longest extension of 31. Each part that is one over has
    // its own code: 12 for the directory, 5 for the name, 19 for the extension.
    std::string dir511 = std::string(510, 'd') + "/";
    EXPECT_EQ(split(dir511 + "n"), 0);
    EXPECT_EQ(split(std::string(511, 'd') + "/n"), 12);
    EXPECT_EQ(split(std::string(63, 'n') + ".e"), 0);
    EXPECT_EQ(split(std::string(64, 'n') + ".e"), 5);
    EXPECT_EQ(split("n." + std::string(30, 'e')), 0);
    EXPECT_EQ(split("n." + std::string(31, 'e')), 19);
    // The largest parts together: 511 + 63 + 31 characters.
    std::string full = std::string(510, 'd') + "/" + std::string(63, 'n') + "." + std::string(30, 'e');
    EXPECT_EQ(split(full), 0);
    EXPECT_EQ(PathPart(full, 4), std::string(63, 'n'));
    // The directory here has 602 characters, which alone would give 12. The answer is 5, so the
    // length of the whole path is judged before its parts.
    std::string p611 = std::string(300, 'd') + "/" + std::string(300, 'd') + "/f.e" + std::string(6, 'x');
    ASSERT_EQ(p611.size(), 611u);
    EXPECT_EQ(split(p611), 5);
    // PathPart has no code to return, so a path that cannot be split shows as an empty text.
    EXPECT_EQ(PathPart(p611, 3), "");
    EXPECT_EQ(PathPart(std::string(64, 'n'), 3), "");
}

TEST(FileFnsPaths, DotEntriesAndTilde) {
    EXPECT_EQ(IsDotEntry("a/.."), 1);
    EXPECT_EQ(IsDotEntry("a\\."), 1);
    EXPECT_EQ(IsDotEntry("."), 1);
    EXPECT_EQ(IsDotEntry("a/.b"), 0);
    EXPECT_EQ(IsDotEntry("x:.."), 0);  // ':' is an ordinary character
    // The tilde replaces the first character of the last component; where that component is empty,
    // as in "d/" or "", it is simply added.
    EXPECT_EQ(TildePath("d/sub/name.ext"), "d/sub/~ame.ext");
    EXPECT_EQ(TildePath("d\\n"), "d\\~");
    EXPECT_EQ(TildePath("d/"), "d/~");
    EXPECT_EQ(TildePath(""), "~");
}

TEST_F(FileFns, KindsOfFilesAndAccess) {
    write_file(dir / "f", "x");
    // The sense is inverted: 0 means that the path is a regular file.
    EXPECT_EQ(NotAFile(dir / "f"), 0);
    EXPECT_EQ(NotAFile(dir.path()), 23);
    EXPECT_EQ(NotAFile(dir / "missing"), 23);
    EXPECT_EQ(NotAFile("/dev/null"), 23);  // a device is not a file
    EXPECT_EQ(FileAccess(dir / "f", 0), 0);
    EXPECT_EQ(FileAccess(dir / "f", 6), 0);
    EXPECT_EQ(FileAccess(dir / "missing", 0), 5);
    // A path that runs through a regular file gives the code of ENOTDIR, not the 5 of a missing
    // file.
    EXPECT_EQ(FileAccess(dir / "f/x", 0), 12);
}

TEST_F(FileFns, CopyOverSeveralBlocks) {
    std::string data;
    // 7 and 256 share no factor, so the bytes run through all 256 values. A copy that stopped at a
    // zero byte or translated line ends would differ from the source.
    for (int i = 0; i < 5000; ++i) data.push_back(static_cast<char>(i * 7));
    write_file(dir / "src", data);
    write_file(dir / "dst", "old content that is longer than nothing");
    EXPECT_EQ(FileCopy(dir / "src", dir / "dst"), 0);
    EXPECT_EQ(read_file(dir / "dst"), data);
    write_file(dir / "empty", "");
    EXPECT_EQ(FileCopy(dir / "empty", dir / "dst"), 0);
    EXPECT_EQ(read_file(dir / "dst"), "");
    // 15 blames the source and 16 the destination. A bad source must be found before the
    // destination is created, which is why dst2 does not exist afterwards.
    EXPECT_EQ(FileCopy(dir / "missing", dir / "dst2"), 15);
    EXPECT_EQ(FileCopy(dir.path(), dir / "dst2"), 15);
    EXPECT_FALSE(plat::exists(dir / "dst2"));
    EXPECT_EQ(FileCopy(dir / "src", dir / "no/such/dir"), 16);
}

TEST_F(FileFns, CopyEndsOnAReadErrorAndReportsAFailedWrite) {
    // The memory file of the process is a regular file that cannot be read
    // at its start: the copy must end, not loop.
    EXPECT_EQ(FileCopy("/proc/self/mem", dir / "dst"), 15);
    write_file(dir / "src", std::string(10000, 'a'));
    // /dev/full can be opened but refuses the data with ENOSPC. Buffered output may learn of that
    // only at a flush or close, so those results count too.
    EXPECT_EQ(FileCopy(dir / "src", "/dev/full"), 16);
}

TEST_F(FileFns, CopyRangeBoundsAndErrors) {
    std::string data;
    for (int i = 0; i < 6000; ++i) data.push_back(static_cast<char>('a' + i % 26));
    write_file(dir / "src", data);
    auto in = FileOpen(dir / "src", "rb");
    auto out = FileOpen(dir / "dst", "wb");
    ASSERT_TRUE(in && out);
    // Both ends are included: 10 to 4109 is 4100 bytes. An end of -1 means the end of the file, so
    // the next call adds the last 10 bytes, from 5990 on.
    EXPECT_EQ(CopyRange(in.get(), out.get(), 10, 4109), 0);
    EXPECT_EQ(CopyRange(in.get(), out.get(), 5990, -1), 0);
    EXPECT_EQ(CopyRange(in.get(), out.get(), 5, 4), 23);
    EXPECT_EQ(CopyRange(nullptr, out.get(), 0, -1), 15);
    EXPECT_EQ(CopyRange(in.get(), nullptr, 0, -1), 16);
    // Closed before the file is read back, or buffered bytes could still be missing from it.
    out->close();
    EXPECT_EQ(read_file(dir / "dst"), data.substr(10, 4100) + data.substr(5990));
}

TEST_F(FileFns, MoveNeverReplacesAnExistingFile) {
    write_file(dir / "a", "one");
    write_file(dir / "b", "two");
    EXPECT_EQ(FileMove(dir / "a", dir / "b"), 16);
    EXPECT_EQ(read_file(dir / "a"), "one");
    EXPECT_EQ(read_file(dir / "b"), "two");
    EXPECT_EQ(FileMove(dir / "a", dir / "c"), 0);
    EXPECT_FALSE(plat::exists(dir / "a"));
    EXPECT_EQ(read_file(dir / "c"), "one");
    // A missing source gives 16 here, where FileCopy gives 15.
    EXPECT_EQ(FileMove(dir / "missing", dir / "d"), 16);
}

TEST_F(FileFns, MoveAcrossFileSystemsCopiesThenDeletes) {
    // /dev/shm is a file system of its own on most machines; skip where it
    // is not, or where it cannot be written.
    std::string other = "/dev/shm/mvx_tpvars_move_" + std::to_string(plat::process_id());
    write_file(dir / "a", "payload");
    int r = FileMove(dir / "a", other);
    if (r != 0) GTEST_SKIP() << "no second file system";
    EXPECT_FALSE(plat::exists(dir / "a"));
    EXPECT_EQ(read_file(other), "payload");
    write_file(dir / "b", "second");
    EXPECT_EQ(FileMove(dir / "b", other), 16);  // not replaced there either
    EXPECT_EQ(read_file(other), "payload");
    EXPECT_EQ(read_file(dir / "b"), "second");
    // This file lies outside the temporary directory, so nothing else removes it.
    plat::remove_file(other);
}

TEST_F(FileFns, DeleteTakesAPatternInTheLastComponentOnly) {
    write_file(dir / "a1.txt", "");
    write_file(dir / "a2.txt", "");
    write_file(dir / "b.dat", "");
    write_file(dir / "noext", "");
    EXPECT_EQ(FileDelete(dir / "a?.txt"), 0);
    EXPECT_FALSE(plat::exists(dir / "a1.txt"));
    EXPECT_FALSE(plat::exists(dir / "a2.txt"));
    EXPECT_TRUE(plat::exists(dir / "b.dat"));
    // A delete that matches nothing is a success.
    EXPECT_EQ(FileDelete(dir / "missing"), 0);
    // A '*' in a directory name is a character of that name.
    plat::make_directory(dir / "s*");
    write_file(dir / "s*/x", "");
    // A name that "s*" would match if the star of the directory part were expanded.
    write_file(dir / "sx", "");
    EXPECT_EQ(FileDelete(dir / "s*/x"), 0);
    EXPECT_FALSE(plat::exists(dir / "s*/x"));
    EXPECT_TRUE(plat::exists(dir / "sx"));
    EXPECT_TRUE(plat::exists(dir / "noext"));
}

TEST_F(FileFns, OpenForWritingNeverDeletesOtherFiles) {
    write_file(dir / "keep1", "1");
    write_file(dir / "keep2", "2");
    // Opening with "w" goes through the delete step, which takes patterns. The star must be taken
    // literally there, or both files would be lost.
    auto f = FileOpen(dir / "*", "w");
    ASSERT_TRUE(f);
    f->close();
    EXPECT_EQ(read_file(dir / "keep1"), "1");
    EXPECT_EQ(read_file(dir / "keep2"), "2");
    EXPECT_TRUE(plat::exists(dir / "*"));
}

TEST_F(FileFns, TextModeRoundTrip) {
    auto w = FileOpen(dir / "t", "w");
    ASSERT_TRUE(w);
    EXPECT_EQ(WriteLine(w.get(), "first"), 0);
    // A carriage return alone is written as it stands, and only line ends become CR LF. The
    // trailing blanks reach the file too; it is ReadLine that drops them.
    EXPECT_EQ(WriteText(w.get(), "a\rb  \t"), 0);
    EXPECT_EQ(WriteNewline(w.get()), 0);
    EXPECT_EQ(WriteText(w.get(), "last"), 0);
    EXPECT_EQ(WriteText(w.get(), nullptr), 23);
    EXPECT_EQ(WriteText(nullptr, "x"), 5);
    EXPECT_EQ(WriteNewline(nullptr), 5);
    ASSERT_TRUE(w->close());
    EXPECT_EQ(read_file(dir / "t"), "first\r\na\rb  \t\r\nlast");

    auto r = FileOpen(dir / "t", "r");
    ASSERT_TRUE(r);
    EXPECT_EQ(ReadLine(r.get()), "first");
    EXPECT_EQ(ReadLine(r.get()), "a\rb");
    // A last line without a line end is still returned, and only the next call reports the end.
    EXPECT_EQ(ReadLine(r.get()), "last");
    EXPECT_EQ(ReadLine(r.get()), std::nullopt);
    EXPECT_EQ(ReadLine(nullptr), std::nullopt);

    // Text reading joins only the pair CR LF into LF, so 7 bytes become 6 and the two lone
    // carriage returns stay.
    write_file(dir / "u", "x\r\ny\rz\r");
    auto t = FileOpen(dir / "u", "r");
    char buf[16] = {};
    EXPECT_EQ(t->read(buf, sizeof buf), 6u);
    EXPECT_EQ(std::string(buf, 6), "x\ny\rz\r");
    auto b = FileOpen(dir / "u", "rb");
    EXPECT_EQ(b->read(buf, sizeof buf), 7u);
    EXPECT_EQ(std::string(buf, 7), "x\r\ny\rz\r");

    auto wb = FileOpen(dir / "v", "wb");
    wb->write(std::string_view("a\nb"));
    wb->close();
    EXPECT_EQ(read_file(dir / "v"), "a\nb");
}

TEST_F(FileFns, TheHookDecidesFirst) {
    // Static, so that the hook can record into it without a capture, and cleared in case the test
    // runs again in the same process.
    static std::vector<std::string> calls;
    calls.clear();
    SetFileHook([](int op, const char* a, const char* b) {
        calls.push_back(FileOpName(op) + ":" + a + ":" + (b ? b : "-"));
        // A positive answer becomes the result and -1 turns into success; in both cases the
        // operation itself is not done. With 0 it goes on.
        if (op == kOpFileCopy) return 7;
        if (op == kOpFileDelete) return -1;
        return 0;
    });
    ASSERT_NE(GetFileHook(), nullptr);
    write_file(dir / "a", "x");
    EXPECT_EQ(FileCopy(dir / "a", dir / "b"), 7);
    EXPECT_FALSE(plat::exists(dir / "b"));
    EXPECT_EQ(FileDelete(dir / "a"), 0);
    EXPECT_TRUE(plat::exists(dir / "a"));
    EXPECT_EQ(FileMove(dir / "a", dir / "c"), 0);  // 0 lets the move go on
    EXPECT_TRUE(plat::exists(dir / "c"));
    // A "w" open of a new name asks the delete step, which may refuse it.
    SetFileHook([](int op, const char*, const char*) { return op == kOpFileDelete ? 4 : 0; });
    EXPECT_FALSE(FileOpen(dir / "new", "w"));
    // A "wb" open does not ask the delete step, so the same hook lets it through.
    EXPECT_TRUE(FileOpen(dir / "new", "wb"));
    // One call each for the copy, the delete and the move; the second hook records nothing.
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "FileCopy:" + (dir / "a") + ":" + (dir / "b"));
    reset_filefns();
    EXPECT_EQ(GetFileHook(), nullptr);
    EXPECT_EQ(CallFileHook(2, "a", "b"), 0);
}

TEST_F(FileFns, Directories) {
    std::string d = dir / "d";
    EXPECT_EQ(DirExists(d), 23);
    EXPECT_EQ(DirExists(""), 23);
    // 611 characters is one over the longest path accepted, and is told from a missing directory
    // by its code.
    EXPECT_EQ(DirExists(std::string(611, 'x')), 5);
    EXPECT_EQ(DirCreate(""), 23);
    EXPECT_EQ(DirCreate(std::string(611, 'x')), 5);
    EXPECT_EQ(DirCreate(d + "/"), 0);
    EXPECT_EQ(DirCreate(d), 13);
    EXPECT_EQ(DirExists(d + "/"), 0);
    // Three answers: 0 for empty, 1 for entries and 23 where there is no directory, so a nonzero
    // result alone does not mean entries.
    EXPECT_EQ(DirHasEntries(d), 0);
    write_file(d + "/a.b", "");
    write_file(d + "/noext", "");
    EXPECT_EQ(DirHasEntries(d), 1);
    EXPECT_EQ(DirHasEntries(dir / "none"), 23);
    EXPECT_EQ(DirCreatable(dir / "e"), 0);
    // Asking whether a directory can be created must leave none behind.
    EXPECT_FALSE(plat::exists(dir / "e"));
    // DirRemove takes only an empty directory, whereas DirDelete below deletes the files in it
    // first.
    EXPECT_EQ(DirRemove(d), ErrnoToError(ENOTEMPTY));
    EXPECT_EQ(DirRemove(dir / "none"), 5);
    EXPECT_EQ(DirDelete(d), 0);  // every file, names without a dot too
    EXPECT_FALSE(plat::exists(d));
    EXPECT_EQ(DirDelete(dir / "none"), 23);
    std::string cwd = CurrentDirectory();
    EXPECT_EQ(cwd.back(), '/');
    EXPECT_EQ(cwd, plat::current_directory() + "/");
}
