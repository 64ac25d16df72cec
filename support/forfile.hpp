// File search along path lists (a name with a ?LIST prefix, a list of
// candidates) and the existence test and directory lists of the numerical
// forms. The directory functions themselves are support/dirfuns.hpp.
#pragma once

#include <cstdint>

#include "support/dirfuns.hpp"
#include "support/fixedtext.hpp"

namespace mvx {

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

}  // namespace mvx
