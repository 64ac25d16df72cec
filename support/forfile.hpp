// File search along path lists, existence tests, directory lists and the
// directory utilities.
#pragma once

#include <cstdint>

#include "support/fixedtext.hpp"

namespace mvx {

struct DirList;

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
const char* curdirname(char* buffer, int32_t size);
int isdir(const char* path);
int isdirraw(const char* path);
char* normsep(const char* path, char* out);
int makedir(const char* path);
int makedir1(const char* path);
int makepath(const char* path);

}  // namespace mvx
