// Storage pools: growable blocks in which pieces are reserved and referred
// to by offset, so that the block may move when it grows.
#pragma once

#include <cstdint>

namespace mvx {

struct DynPool {
    char* data;        // the block; may move when the pool grows
    int32_t used;      // bytes handed out (multiples of 4)
    int32_t capacity;  // size of the block
    int32_t step;      // growth step (the initial size)
};

DynPool* dynnew(int32_t initial_size);
int32_t dynalloc(DynPool* pool, int32_t count);
void* dynptr(DynPool* pool, int32_t offset);
int32_t dynstrdup(DynPool* pool, const char* text);
void dyntrim(DynPool* pool);
void dynfree(DynPool* pool);

}  // namespace mvx
