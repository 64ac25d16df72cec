// File search along path lists, existence tests, directory lists and the
// directory utilities.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/fixedtext.hpp"

namespace mvx {

// The names of a directory scan; the list and each name are temporary
// memory blocks owned by the list (freed by listfree).
struct DirList {
    int32_t capacity;  // name slots; grows by 50
    int32_t count;     // names held
    int32_t position;  // next name for listnext
    char** names;
};

// Numerical forms.
void forfile_exists_f(ctext name, int32_t& status);
void forfile_resolve_f(ctext name, ftext result, int32_t& status);
void forfile_list_open_f(DirList*& list, ctext name, int32_t& status);
void forfile_list_count_f(DirList*& list, int32_t& n, int32_t& status);
void forfile_list_next_f(DirList*& list, ftext buf, int32_t& status);
void forfile_list_close_f(DirList*& list, int32_t& status);

// String forms.
int32_t forfile_resolve(char* buffer, int32_t len);
void forfile_search_list(const char* pathlist, char* name, int32_t& status, int32_t pathlist_len, int32_t name_len);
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
int makedir(const char* path);
int makedir1(const char* path);
int makepath(const char* path);

}  // namespace mvx
