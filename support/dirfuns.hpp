// Directory functions: scans with wildcard patterns, wildcard matching,
// existence and directory tests, the current directory, the separator
// fold and the making of directories and paths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mvx {

// The names of a directory scan; the list and each name are temporary
// memory blocks owned by the list (freed by listfree).
struct DirList {
    int32_t capacity;  // name slots; grows by 50
    int32_t count;     // names held
    int32_t position;  // next name for listnext
    char** names;
};

DirList* listdir(const char* pattern);
int listcount(DirList* list);
const char* listnext(DirList* list);
int listfree(DirList* list);
int matchname(const char* pattern, const char* name, int exact);
int fileexists(const char* name);
// The current directory into a buffer of `size` bytes; the address after
// its last separator, or nullptr when it has none (or does not fit: the
// buffer is then empty). The std::string form has no length limit.
const char* curdirname(char* buffer, int32_t size);
const char* curdirname(std::string& out);
int isdir(const char* path);
int isdirraw(const char* path);
// `out` must hold strlen(path) + 1 bytes.
char* normsep(const char* path, char* out);
std::string normsep(std::string_view path);
// '/' and '\' alike separate the parts of a path (a '\' comes from
// settings and files written for other hosts).
bool is_path_separator(char c);
// "<dir>/<name>", one trailing separator of the directory dropped.
std::string path_in_directory(std::string dir, const std::string& name);
int makedir(const char* path);
int makedir1(const char* path);
int makepath(const char* path);

}  // namespace mvx
