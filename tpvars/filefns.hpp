// File and directory operations of the tool-path variable layer, with a
// replaceable override hook and small positive error codes of their own
// (0 is success), path splitting, and line reading and writing on the
// layer's streams.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os.hpp"

namespace mvx::tpvars {

// Operation codes, as the hook and the traces see them.
enum FileOp : int {
    kOpFileCreate = 1,
    kOpFileCopy = 2,
    kOpFileDelete = 3,
    kOpFileMove = 4,
    kOpDirCreate = 5,
    kOpDirDelete = 6,
};

// Error codes of the layer's file helpers.
enum FileError : int {
    kFileOk = 0,
    kNoRoom = 3,           // too many open files, file too large, disk full
    kNotPermitted = 4,
    kBadName = 5,          // no such file, exists already, name or part too long, no stream
    kBadDirectory = 12,    // not a directory, a directory where a file is expected, directory part too long
    kDirNotCreated = 13,
    kSourceError = 15,     // source of a copy missing or unreadable; no input stream
    kDestinationError = 16,// destination cannot be created or written; no output stream; move failed
    kNoDevice = 17,        // also a drive part too long
    kAccessDenied = 18,
    kExtensionTooLong = 19,
    kFileNoMemory = 20,
    kNotFound = 23,        // missing or of the wrong kind; bad range; no text; any other error
};

// Limits that come with a code.
inline constexpr size_t kMaxPath = 610;
inline constexpr size_t kMaxDrive = 2;
inline constexpr size_t kMaxDirectory = 511;
inline constexpr size_t kMaxName = 63;
inline constexpr size_t kMaxExtension = 31;

// "FileCopy" ... "DirDelete" for the codes 1 to 6, else "FFDO(<code>)".
std::string FileOpName(int code);

// The override hook: (operation, first path, second path or nullptr). A
// positive answer is the operation's result, a negative one makes it
// succeed without doing anything, 0 lets it go on. None at start.
using FileHook = int (*)(int op, const char* path1, const char* path2);
void SetFileHook(FileHook hook);
FileHook GetFileHook();
int CallFileHook(int op, const char* path1, const char* path2);

// A system error number as one of the codes above.
int ErrnoToError(int err);

// A stream of the layer. Without 'b' in its mode it is a text stream:
// reading delivers CR LF as "\n" (a lone CR stays), writing turns "\n"
// into CR LF. Binary streams copy bytes.
class Stream {
public:
    Stream(std::unique_ptr<plat::File> file, bool text) : file_(std::move(file)), text_(text) {}
    size_t read(void* buf, size_t n);
    // The bytes of `n` as written; the count written is n unless it failed.
    size_t write(const void* buf, size_t n);
    bool write(std::string_view s) { return write(s.data(), s.size()) == s.size(); }
    // One character, or -1 at the end or on an error.
    int getc();
    bool seek(int64_t offset);
    bool eof() const { return pending_ < 0 && file_->eof(); }
    bool error() const { return file_->error(); }
    bool close() { return file_->close(); }
    bool is_text() const { return text_; }

private:
    int raw_getc();
    std::unique_ptr<plat::File> file_;
    bool text_;
    int pending_ = -1;  // a character read ahead after a CR
};

// Opens a stream with a C mode text ("r", "w", "a", "r+", "rb", "w+b" ...).
// With mode "w", a path that is not an existing regular file first goes
// to the delete operation as one name (the hook may refuse it).
std::unique_ptr<Stream> FileOpen(const std::string& path, std::string_view mode);
// 0 for an existing regular file, else 23 (missing, directory, device ...).
int NotAFile(const std::string& path);
// mode: 0 existence, 2 write, 4 read, 6 both.
int FileAccess(const std::string& path, int mode);
int FileCopy(const std::string& source, const std::string& destination);
// Copies the bytes from `start` to `end` inclusive (end -1: to the end).
int CopyRange(Stream* in, Stream* out, int64_t start, int64_t end);
// Never replaces an existing destination (16, nothing changed). Across
// file systems: a copy, then the source is deleted.
int FileMove(const std::string& source, const std::string& destination);
// One file, or every file of its directory whose name matches a pattern
// with '*' or '?' in the last component; failures are not reported.
int FileDelete(const std::string& path_or_pattern);
int IsDotEntry(std::string_view path);
int DirExists(std::string_view path);
// nullopt: the current directory.
int DirHasEntries(std::optional<std::string_view> path);
int DirCreate(std::string_view path);
int DirCreatable(std::string_view path);
int DirRemove(std::string_view path);
int DirDelete(std::optional<std::string_view> path);
// The current directory with a trailing '/'.
std::string CurrentDirectory();
std::string TildePath(std::string_view path);

// A path and its four parts. There are no drives here: the drive is
// always empty and ':' is an ordinary character.
struct SplitPathRecord {
    std::string path;
    std::string drive;
    std::string directory;  // ends with its separator
    std::string name;
    std::string extension;  // begins with '.'
};
// 0, 5 (path or name too long), 12 (directory), 19 (extension).
int SplitPath(SplitPathRecord& record);
void JoinPath(SplitPathRecord& record);
// 0 drive, 1 drive and directory, 2 directory, 3 name and extension,
// 4 name, 5 extension; empty when the path cannot be split or the part
// is unknown.
std::string PathPart(std::string_view path, int part);

// The next line without its trailing white space; nullopt at the end of
// the stream or without one.
std::optional<std::string> ReadLine(Stream* stream);
int WriteText(Stream* stream, const char* text);
int WriteLine(Stream* stream, const char* text);
int WriteNewline(Stream* stream);

// Tests: the hook back to none.
void reset_filefns();

}  // namespace mvx::tpvars
