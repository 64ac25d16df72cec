// Storage pools: growable blocks in which pieces are reserved and referred
// to by offset, so that the block may move when it grows. The record and
// its block are permanent memory blocks.
#pragma once

#include <cstdint>

namespace mvx {

struct DynPool {
    char* data;        // the block; may move when the pool grows
    int32_t used;      // bytes handed out (multiples of 4)
    int32_t capacity;  // size of the block
    int32_t step;      // growth step (the initial size)
};

// A pool of that capacity and step; nullptr when memory is short or the
// size is negative.
DynPool* dynnew(int32_t initial_size);
// Offset of `count` new bytes (rounded up to a multiple of 4), or -1. The
// block grows by whole steps; a pool of step 0 grows to exactly what the
// reservation needs.
int32_t dynalloc(DynPool* pool, int32_t count);
// Address of an offset below the used size, else nullptr. Valid until the
// next reservation in the pool.
void* dynptr(DynPool* pool, int32_t offset);
// Reserves and copies the text with its terminator; the offset, or -1.
int32_t dynstrdup(DynPool* pool, const char* text);
// Shrinks the block to the used size (the step stays).
void dyntrim(DynPool* pool);
// Frees the block and the record; nullptr is no error.
void dynfree(DynPool* pool);

}  // namespace mvx
