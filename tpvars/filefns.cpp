/*
 * Does the file and directory work of this layer on top of plat and turns platform errors into the
 * layer's own result codes. FileCopy, FileMove, FileDelete, DirCreate and DirDelete first ask one
 * process-wide hook, which lets the operation go on or settles its result itself. Stream adds a
 * text mode to a file opened in binary: CR LF is read as one newline and a newline is written as
 * CR LF, so the line functions can work with plain newlines. The path functions cut at the last
 * separator and the last dot.
 */
#include "tpvars/filefns.hpp"

#include <cerrno>
#include <new>
#include <vector>

#include "support/dirfuns.hpp"

namespace mvx::tpvars {

namespace {

struct FileFnsState {
    FileHook hook = nullptr;
};

// Created on first use, so a hook can be set even while other static objects are still being
// constructed. Access is not synchronized.
FileFnsState& state() {
    static FileFnsState s;
    return s;
}

// Both copy loops allocate a block of this size on the heap, one reason for their bad_alloc
// handlers.
constexpr size_t kBlock = 2048;

size_t last_separator(std::string_view path) {
    // The index runs one ahead of the tested character because an unsigned counter cannot go below
    // 0. "a/b/c" gives 3; an empty path skips the loop.
    for (size_t i = path.size(); i > 0; --i)
        if (is_path_separator(path[i - 1])) return i - 1;
    return std::string_view::npos;
}

bool has_wildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// The hook's verdict: nullopt lets the operation go on.
std::optional<int> hook_verdict(int op, const std::string& a, const std::string* b) {
    // A positive answer becomes the result of the operation, a negative one reports success
    // without doing it, and 0 lets it proceed.
    int r = CallFileHook(op, a.c_str(), b ? b->c_str() : nullptr);
    if (r > 0) return r;
    if (r < 0) return kFileOk;
    return std::nullopt;
}

// A directory path as the directory operations take it: one trailing
// separator dropped (not from a path of one character).
std::string directory_path(std::string_view path) {
    std::string p(path);
    // The size test keeps "/" whole, which would otherwise become an empty path. Only one
    // separator goes: "dir//" becomes "dir/".
    if (p.size() > 1 && is_path_separator(p.back())) p.pop_back();
    return p;
}

// The single-name step of a delete: hook, then that one file.
int delete_one(const std::string& path) {
    if (auto v = hook_verdict(kOpFileDelete, path, nullptr)) return *v;
    plat::remove_file(path);
    return kFileOk;
}

}  // namespace

std::string FileOpName(int code) {
    switch (code) {
        case kOpFileCreate: return "FileCreate";
        case kOpFileCopy: return "FileCopy";
        case kOpFileDelete: return "FileDelete";
        case kOpFileMove: return "FileMove";
        case kOpDirCreate: return "DirCreate";
        case kOpDirDelete: return "DirDelete";
        default: return "FFDO(" + std::to_string(code) + ")";
    }
}

void SetFileHook(FileHook hook) { state().hook = hook; }
FileHook GetFileHook() { return state().hook; }
int CallFileHook(int op, const char* path1, const char* path2) {
    // Without a hook the answer is 0, which hook_verdict takes as permission to go on.
    return state().hook ? state().hook(op, path1, path2) : 0;
}

// Several errors share a code, so the result cannot be mapped back to errno. Callers pass
// plat::last_error() directly after the failed call, before another call can replace it.
int ErrnoToError(int err) {
    switch (err) {
        case EPERM: return kNotPermitted;
        case ENOENT: return kBadName;
        case EACCES: return kAccessDenied;
        case EEXIST: return kBadName;
        case ENODEV: return kNoDevice;
        case ENOTDIR: return kBadDirectory;
        case EISDIR: return kBadDirectory;
        case ENFILE: return kNoRoom;
        case EMFILE: return kNoRoom;
        case EFBIG: return kNoRoom;
        case ENOSPC: return kNoRoom;
        case ENAMETOOLONG: return kBadName;
        default: return kNotFound;
    }
}

// ------------------------------------------------------------ streams

int Stream::raw_getc() {
    // A byte that getc() read too far comes before the file's next one and is handed out once.
    if (pending_ >= 0) {
        int c = pending_;
        pending_ = -1;
        return c;
    }
    return file_->getc();
}

int Stream::getc() {
    int c = raw_getc();
    if (!text_ || c != '\r') return c;
    // Reading the file directly is right here, since raw_getc() has just emptied pending_. With CR
    // CR LF the first call returns CR and holds back the second CR; the next call joins that one
    // with LF into a single newline.
    int next = file_->getc();
    if (next == '\n') return '\n';
    pending_ = next;  // -1 at the end: nothing is held back
    return c;
}

size_t Stream::read(void* buf, size_t n) {
    // The direct read is for binary streams only. In text mode the bytes go through getc(), so n
    // counts characters after conversion and the file may advance further than the result says.
    if (!text_ && pending_ < 0) return file_->read(buf, n);
    auto* out = static_cast<unsigned char*>(buf);
    size_t got = 0;
    while (got < n) {
        int c = getc();
        if (c < 0) break;
        out[got++] = static_cast<unsigned char>(c);
    }
    return got;
}

size_t Stream::write(const void* buf, size_t n) {
    pending_ = -1;
    if (!text_) return file_->write(buf, n);
    const auto* in = static_cast<const char*>(buf);
    std::string out;
    out.reserve(n + n / 8);
    for (size_t i = 0; i < n; ++i) {
        if (in[i] == '\n') out.push_back('\r');
        out.push_back(in[i]);
    }
    // Success is reported as n, the caller's count, not the expanded one: "a\nb" puts 4 bytes into
    // the file and returns 3. A short write gives 0, as the converted count would not match the
    // caller's bytes.
    return file_->write(out.data(), out.size()) == out.size() ? n : 0;
}

bool Stream::seek(int64_t offset) {
    // The held-back byte belongs to the old position and would otherwise be the first one read at
    // the new offset.
    pending_ = -1;
    return file_->seek(offset);
}

// --------------------------------------------------------- operations

std::unique_ptr<Stream> FileOpen(const std::string& path, std::string_view mode) {
    try {
        // Applies to the exact mode "w", not to "wb" or "w+". A path that is no regular file, a
        // missing one included, goes through the delete step first, so the delete hook can prevent
        // the opening.
        if (mode == "w" && NotAFile(path) != kFileOk && delete_one(path) != kFileOk) return nullptr;
        bool text = mode.find('b') == std::string_view::npos;
        std::string m;
        for (char c : mode)
            if (c != 't' && c != 'b') m.push_back(c);
        // The platform file is opened in binary whatever the mode, because Stream does the
        // conversion itself: "rt" becomes "rb" with text true, "r+" becomes "r+b".
        m.push_back('b');
        auto f = plat::File::open(path, m);
        if (!f) return nullptr;
        return std::make_unique<Stream>(std::move(f), text);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Despite the name, kFileOk means that the path is a regular file; directories and missing paths
// give kNotFound.
int NotAFile(const std::string& path) {
    auto st = plat::stat(path);
    return st && st->is_regular ? kFileOk : kNotFound;
}

int FileAccess(const std::string& path, int mode) {
    return plat::access(path, mode) ? kFileOk : ErrnoToError(plat::last_error());
}

int FileCopy(const std::string& source, const std::string& destination) {
    try {
        if (auto v = hook_verdict(kOpFileCopy, source, &destination)) return *v;
        if (NotAFile(source) != kFileOk) return kSourceError;
        std::vector<char> block(kBlock);
        auto in = plat::File::open(source, "rb");
        if (!in) return kSourceError;
        // Opening truncates the destination, so the source is opened first: a source that cannot
        // be read leaves an old destination untouched.
        auto out = plat::File::open(destination, "w+b");
        if (!out) return kDestinationError;
        // A read error ends the copy (the loop would otherwise never see
        // the end of the source); a short write or a failed close means
        // the destination does not hold the source.
        int result = kFileOk;
        for (;;) {
            size_t n = in->read(block.data(), kBlock);
            if (n > 0 && out->write(block.data(), n) != n) {
                result = kDestinationError;
                break;
            }
            // A short block marks the end or an error. A source of exactly 4096 bytes takes a
            // third read, which returns 0 and writes nothing.
            if (n < kBlock) {
                if (in->error()) result = kSourceError;
                break;
            }
        }
        in->close();
        // The close stands first in the condition so that it happens in any case; its failure does
        // not replace an earlier error.
        if (!out->close() && result == kFileOk) result = kDestinationError;
        return result;
    } catch (const std::bad_alloc&) {
        return kFileNoMemory;
    }
}

int CopyRange(Stream* in, Stream* out, int64_t start, int64_t end) {
    if (!in) return kSourceError;
    if (!out) return kDestinationError;
    if (end != -1 && end < start) return kNotFound;
    try {
        std::vector<char> block(kBlock);
        if (!in->seek(start)) return kSourceError;
        // Both ends of the range are included: start 10 and end 19 give 10 bytes. An end of -1
        // copies to the end of the source, and left then stays -1 throughout.
        int64_t left = end == -1 ? -1 : end - start + 1;
        while (left != 0) {
            size_t want = left < 0 || left > static_cast<int64_t>(kBlock) ? kBlock : static_cast<size_t>(left);
            size_t n = in->read(block.data(), want);
            if (n > 0 && out->write(block.data(), n) != n) return kDestinationError;
            if (left > 0) left -= static_cast<int64_t>(n);
            // A source that ends before the range does is no error; what was there has been
            // copied.
            if (n < want) return in->error() ? kSourceError : kFileOk;
        }
        return kFileOk;
    } catch (const std::bad_alloc&) {
        return kFileNoMemory;
    }
}

int FileMove(const std::string& source, const std::string& destination) {
    try {
        if (auto v = hook_verdict(kOpFileMove, source, &destination)) return *v;
        if (plat::rename_file_no_replace(source, destination)) return kFileOk;
        if (!plat::error_is_cross_device(plat::last_error())) return kDestinationError;
        // FileCopy would overwrite an existing destination, which the rename above refuses to do;
        // this test keeps the fallback to the same rule.
        if (plat::exists(destination)) return kDestinationError;
        // On this path the hook is asked again, for the copy and then for the delete.
        if (FileCopy(source, destination) != kFileOk) return kDestinationError;
        delete_one(source);
        return kFileOk;
    } catch (const std::bad_alloc&) {
        return kDestinationError;
    }
}

int FileDelete(const std::string& path) {
    try {
        // The hook is asked once with the path as given, pattern included, not for each matching
        // file.
        if (auto v = hook_verdict(kOpFileDelete, path, nullptr)) return *v;
        size_t cut = last_separator(path);
        std::string_view last = cut == std::string::npos ? std::string_view(path) : std::string_view(path).substr(cut + 1);
        // Wildcards count only in the last part of the path; in a directory name they are ordinary
        // characters.
        if (!has_wildcard(last)) {
            plat::remove_file(path);
            return kFileOk;
        }
        DirList* list = listdir(path.c_str());
        if (!list) return kFileOk;
        while (const char* name = listnext(list))
            if (!IsDotEntry(name)) plat::remove_file(name);
        listfree(list);
    } catch (const std::bad_alloc&) {
    }
    return kFileOk;
}

int IsDotEntry(std::string_view path) {
    size_t cut = last_separator(path);
    std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
    return last == "." || last == ".." ? 1 : 0;
}

int DirExists(std::string_view path) {
    if (path.empty()) return kNotFound;
    if (path.size() > kMaxPath) return kBadName;
    return plat::is_directory(directory_path(path)) ? kFileOk : kNotFound;
}

// Gives 1 for a directory with entries, 0 for an empty one, or the error code of DirExists. No
// path means the current directory, while an empty path is kNotFound.
int DirHasEntries(std::optional<std::string_view> path) {
    std::string dir = path ? std::string(*path) : plat::current_directory();
    int r = DirExists(dir);
    if (r != kFileOk) return r;
    for (const std::string& e : plat::list_directory(directory_path(dir)))
        if (e != "." && e != "..") return 1;
    return 0;
}

int DirCreate(std::string_view path) {
    std::string dir = directory_path(path);
    if (auto v = hook_verdict(kOpDirCreate, dir, nullptr)) return *v;
    if (dir.empty()) return kNotFound;
    if (dir.size() > kMaxPath) return kBadName;
    // A directory that already exists also gives kDirNotCreated, as any result but Made does.
    return plat::make_directory(dir) == plat::MkdirResult::Made ? kFileOk : kDirNotCreated;
}

// Tries it out by really creating the directory and removing it again, so the create hook is asked
// too.
int DirCreatable(std::string_view path) {
    int r = DirCreate(path);
    if (r == kFileOk) plat::remove_directory(directory_path(path));
    return r;
}

// Unlike DirDelete, asks no hook and deletes no files first.
int DirRemove(std::string_view path) {
    return plat::remove_directory(std::string(path)) ? kFileOk : ErrnoToError(plat::last_error());
}

int DirDelete(std::optional<std::string_view> path) {
    std::string dir = path ? directory_path(*path) : plat::current_directory();
    if (auto v = hook_verdict(kOpDirDelete, dir, nullptr)) return *v;
    int r = DirExists(dir);
    if (r != kFileOk) return r;
    // Every file, names without a dot included.
    FileDelete(path_in_directory(dir, "*"));
    return plat::remove_directory(dir) ? kFileOk : ErrnoToError(plat::last_error());
}

std::string CurrentDirectory() {
    std::string dir = plat::current_directory();
    // The closing separator lets callers append a name directly; "/" stays as it is.
    if (dir.empty() || !is_path_separator(dir.back())) dir.push_back('/');
    return dir;
}

// Overwrites the first character of the name: "dir/part.nc" becomes "dir/~art.nc", and "dir/"
// becomes "dir/~".
std::string TildePath(std::string_view path) {
    std::string p(path);
    size_t cut = last_separator(p);
    size_t name = cut == std::string::npos ? 0 : cut + 1;
    if (name < p.size())
        p[name] = '~';
    else
        p.push_back('~');
    return p;
}

// The drive always stays empty. Separator and dot remain with their parts, so after success
// JoinPath rebuilds the path by plain joining: "a/b.tar.gz" gives "a/", "b.tar" and ".gz". After
// an error, parts already split off stay filled.
int SplitPath(SplitPathRecord& r) {
    r.drive.clear();
    r.directory.clear();
    r.name.clear();
    r.extension.clear();
    if (r.path.size() > kMaxPath) return kBadName;
    std::string_view rest(r.path);
    size_t cut = last_separator(rest);
    if (cut != std::string_view::npos) {
        if (cut + 1 > kMaxDirectory) return kBadDirectory;
        r.directory = rest.substr(0, cut + 1);
        rest.remove_prefix(cut + 1);
    }
    // Searched after the directory is cut off, so the dot in "a.b/c" starts no extension. A name
    // like ".cfg" is all extension.
    size_t dot = rest.rfind('.');
    if (dot != std::string_view::npos) {
        if (rest.size() - dot > kMaxExtension) return kExtensionTooLong;
        r.extension = rest.substr(dot);
        rest = rest.substr(0, dot);
    }
    if (rest.size() > kMaxName) return kBadName;
    r.name = rest;
    return kFileOk;
}

void JoinPath(SplitPathRecord& r) { r.path = r.drive + r.directory + r.name + r.extension; }

std::string PathPart(std::string_view path, int part) {
    if (path.size() > kMaxPath) return {};
    SplitPathRecord r;
    r.path = path;
    if (SplitPath(r) != kFileOk) return {};
    switch (part) {
        case 0: return r.drive;
        case 1: return r.drive + r.directory;
        case 2: return r.directory;
        case 3: return r.name + r.extension;
        case 4: return r.name;
        case 5: return r.extension;
        default: return {};
    }
}

// An empty string is a blank line; nullopt means the end or no stream. A last line without a
// newline still counts. All trailing white space goes, not just the line end, while leading blanks
// stay.
std::optional<std::string> ReadLine(Stream* stream) {
    if (!stream) return std::nullopt;
    std::string line;
    int c = stream->getc();
    if (c < 0) return std::nullopt;
    while (c >= 0) {
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
        c = stream->getc();
    }
    size_t n = line.size();
    while (n > 0) {
        char t = line[n - 1];
        if (t != ' ' && t != '\t' && t != '\n' && t != '\r' && t != '\v' && t != '\f') break;
        --n;
    }
    line.resize(n);
    return line;
}

int WriteText(Stream* stream, const char* text) {
    if (!stream) return kBadName;
    if (!text) return kNotFound;
    stream->write(std::string_view(text));
    return kFileOk;
}

int WriteLine(Stream* stream, const char* text) {
    int r = WriteText(stream, text);
    // Written only after valid text, so a null text leaves no blank line behind.
    if (r == kFileOk) stream->write(std::string_view("\n"));
    return r;
}

int WriteNewline(Stream* stream) {
    if (!stream) return kBadName;
    stream->write(std::string_view("\n"));
    return kFileOk;
}

// Assigning a fresh state also resets fields added to FileFnsState later.
void reset_filefns() { state() = FileFnsState{}; }

}  // namespace mvx::tpvars
