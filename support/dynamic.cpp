#include "support/dynamic.hpp"

#include <cstring>
#include <limits>
#include <string>

#include "support/malloc.hpp"
#include "support/mvxerr.hpp"

namespace mvx {

DynPool* dynnew(int32_t initial_size) {
    if (initial_size < 0) return nullptr;
    auto* pool = static_cast<DynPool*>(Wmallocp(sizeof(DynPool)));
    if (!pool) return nullptr;
    char* data = static_cast<char*>(Wmallocp(static_cast<uint32_t>(initial_size)));
    if (!data) {
        Wfree(pool);
        report_error("Dynamic storage: no more memory\n");
        return nullptr;
    }
    *pool = DynPool{data, 0, initial_size, initial_size};
    return pool;
}

int32_t dynalloc(DynPool* pool, int32_t count) {
    if (!pool || count < 0) return -1;
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    int64_t rounded = (static_cast<int64_t>(count) + 3) / 4 * 4;
    int64_t needed = static_cast<int64_t>(pool->used) + rounded;
    // One step at a time, so that a failure names the step that failed; a
    // pool without a step grows to exactly what is needed. A reservation
    // past the 32-bit range fails at once instead of growing the block
    // towards a size it can never reach.
    while (needed > pool->capacity) {
        int64_t target = pool->step > 0 ? static_cast<int64_t>(pool->capacity) + pool->step : needed;
        void* grown = needed <= kMax && target <= kMax ? Wreallocp(pool->data, static_cast<uint32_t>(target)) : nullptr;
        if (!grown) {
            int64_t shown = target <= kMax ? target : kMax;
            report_error(sformat("Dynamic storage: no more memory, could not expand from %d to %d bytes\n",
                                 static_cast<int>(pool->capacity), static_cast<int>(shown)));
            return -1;
        }
        pool->data = static_cast<char*>(grown);
        pool->capacity = static_cast<int32_t>(target);
    }
    int32_t offset = pool->used;
    pool->used = static_cast<int32_t>(needed);
    return offset;
}

void* dynptr(DynPool* pool, int32_t offset) {
    if (!pool || offset < 0) return nullptr;
    if (offset >= pool->used) {
        report_error("Dynamic storage: trying to access unallocated memory\n");
        return nullptr;
    }
    return pool->data + offset;
}

int32_t dynstrdup(DynPool* pool, const char* text) {
    if (!pool || !text) return -1;
    size_t len = std::strlen(text);
    if (len >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) return -1;
    // The text may lie in this very pool, which may move when it grows.
    std::string copy(text, len);
    int32_t offset = dynalloc(pool, static_cast<int32_t>(len + 1));
    if (offset < 0) return -1;
    std::memcpy(pool->data + offset, copy.c_str(), len + 1);
    return offset;
}

void dyntrim(DynPool* pool) {
    if (!pool || pool->used == pool->capacity) return;
    void* trimmed = Wreallocp(pool->data, static_cast<uint32_t>(pool->used));
    if (!trimmed) return;  // the larger block stays as it was
    pool->data = static_cast<char*>(trimmed);
    pool->capacity = pool->used;
}

void dynfree(DynPool* pool) {
    if (!pool) return;
    Wfree(pool->data);
    Wfree(pool);
}

}  // namespace mvx
