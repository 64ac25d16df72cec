/*
 * Hands out heap blocks with a small header in front and keeps a registry of them, keyed by the
 * address the caller holds. Resizing and freeing first classify that address through find_block
 * and go to the heap only for a live, undamaged block of an accepted kind. The registry record,
 * the header and the byte counters describe the same block, so new_block, settle_resized and Wfree
 * change them together. Only permanent blocks are held against the budget, which may be derived
 * from available memory at first use.
 */
#include "support/malloc.hpp"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "platform/os.hpp"
#include "support/mvxerr.hpp"

namespace mvx {

namespace {

// The heap allocation starts with a 4-byte pad so that, after the 12-byte
// header, the caller's area keeps the heap's 16-byte alignment.
constexpr size_t kPad = 4;
constexpr size_t kHeader = sizeof(BlockHeader);
constexpr size_t kFront = kPad + kHeader;
// The front is 4 + 12 = 16 bytes. A BlockHeader that grew would shift the caller's area off its
// alignment, so the build stops here instead.
static_assert(kHeader == 12);

// Requests up to this size never meet the budget.
constexpr uint32_t kSmallRequest = 1024;

// How many freed addresses are remembered to tell a second free from a
// foreign pointer.
constexpr size_t kFreedRecord = 4096;

enum class Kind : uint8_t { Permanent, Temporary };

// The registry's own copy of what the header says; find_block compares the two to notice an
// overwritten header.
struct LiveBlock {
    Kind kind;
    uint32_t size;
    uint32_t serial;
};

struct FreedBlock {
    uint32_t serial;
    uint64_t stamp;
};

// The byte counters hold the callers' sizes without the 16 bytes in front, and total_used includes
// permanent_used.
struct MallocState {
    uint32_t permanent_used = 0;
    uint32_t total_used = 0;
    uint32_t next_serial = 0;
    uint32_t budget = kDefaultMemoryBudget;
    std::unordered_map<const void*, LiveBlock> live;
    // Recently freed addresses, oldest first in freed_order.
    std::unordered_map<const void*, FreedBlock> freed;
    std::deque<std::pair<const void*, uint64_t>> freed_order;
    uint64_t freed_stamp = 0;
};

MallocState& state() {
    static MallocState s;
    return s;
}

// With a heap block at 0x1000 the header lies at 0x1004 and the caller's area at 0x1010. The heap
// functions must be given the base, the registry the area.
char* base_of(void* area) { return static_cast<char*>(area) - kFront; }
void* area_of(void* base) { return static_cast<char*>(base) + kFront; }

BlockHeader read_header(const void* area) {
    BlockHeader h;
    std::memcpy(&h, static_cast<const char*>(area) - kHeader, kHeader);
    return h;
}

void write_header(void* area, const BlockHeader& h) {
    std::memcpy(static_cast<char*>(area) - kHeader, &h, kHeader);
}

// Called when the heap hands an address out again, so that an address is never both live and
// recorded as freed.
void forget_freed(const void* area) {
    // Its place in freed_order ages out by itself.
    state().freed.erase(area);
}

// The 4097th record pushes out the oldest one; from then on a second free of that address is
// reported as foreign. An address freed with stamp 5 and again with stamp 9 has two places in
// freed_order, and the one with 5 leaves the newer record alone.
void remember_freed(const void* area, uint32_t serial) {
    auto& s = state();
    uint64_t stamp = s.freed_stamp++;
    s.freed[area] = {serial, stamp};
    s.freed_order.emplace_back(area, stamp);
    while (s.freed_order.size() > kFreedRecord) {
        auto [old, old_stamp] = s.freed_order.front();
        s.freed_order.pop_front();
        // The address may have been taken and freed again since: only the
        // record of this very free is dropped.
        auto it = s.freed.find(old);
        if (it != s.freed.end() && it->second.stamp == old_stamp) s.freed.erase(it);
    }
}

// What the registry knows of an address.
enum class Found { Permanent, Temporary, Freed, Foreign };

// `block` is set only for Permanent and Temporary. It points into the live map, so it is dead once
// that entry is erased.
struct Lookup {
    Found what;
    uint32_t serial;  // the block's serial; for a foreign pointer the third
                      // header word when it is readable, else 0xFFFFFFFF
    LiveBlock* block;
};

// The live map is asked first, and only an address found there has its header read. A damaged
// block stays registered and counted, since the callers refuse it as foreign.
Lookup find_block(void* area) {
    auto& s = state();
    auto it = s.live.find(area);
    if (it != s.live.end()) {
        BlockHeader h = read_header(area);
        uint32_t magic = it->second.kind == Kind::Permanent ? kMagicPermanent : kMagicTemporary;
        // A header overwritten by its neighbour's caller is a damaged block.
        if (h.magic != magic || h.size != it->second.size || h.serial != it->second.serial)
            return {Found::Foreign, h.serial, nullptr};
        return {it->second.kind == Kind::Permanent ? Found::Permanent : Found::Temporary,
                it->second.serial, &it->second};
    }
    auto f = s.freed.find(area);
    if (f != s.freed.end()) return {Found::Freed, f->second.serial, nullptr};
    return {Found::Foreign, 0xFFFFFFFFu, nullptr};
}

// A size of 0 still allocates the 16 front bytes and gives a distinct block that must be freed.
// When the heap fails, no serial is used and no counter moves.
void* new_block(uint32_t size, Kind kind) {
    void* base = std::malloc(kFront + size);
    if (!base) return nullptr;
    auto& s = state();
    void* area = area_of(base);
    uint32_t serial = s.next_serial++;
    write_header(area, {size, kind == Kind::Permanent ? kMagicPermanent : kMagicTemporary, serial});
    forget_freed(area);
    s.live[area] = {kind, size, serial};
    if (kind == Kind::Permanent) s.permanent_used += size;
    s.total_used += size;
    return area;
}

// Moves the registry's record of a resized block to its new address.
void* settle_resized(void* old_area, void* new_base, Kind kind, uint32_t old_size, uint32_t size,
                     uint32_t serial) {
    auto& s = state();
    void* area = area_of(new_base);
    write_header(area, {size, kind == Kind::Permanent ? kMagicPermanent : kMagicTemporary, serial});
    // Erased before the insert below: for a block resized in place both addresses are the same,
    // and the other order would delete the new record.
    s.live.erase(old_area);
    if (area != old_area) remember_freed(old_area, serial);
    forget_freed(area);
    s.live[area] = {kind, size, serial};
    // The unsigned difference also serves for shrinking: from 100 to 40 it wraps to 2^32 - 60, and
    // adding that lowers the counter by 60.
    if (kind == Kind::Permanent) s.permanent_used += size - old_size;
    s.total_used += size - old_size;
    return area;
}

uint32_t derived_budget() {
    auto& s = state();
    // The result is stored, so the budget stays fixed after the first use unless it came out as 0.
    // The largest probe, 4294967295, gives 3006477106, which still fits in 32 bits.
    if (s.budget == 0) s.budget = static_cast<uint32_t>(static_cast<double>(probememory()) * 0.7);
    return s.budget;
}

}  // namespace

int memoryallowed(uint32_t n) {
    uint64_t budget = derived_budget();
    // Taken in 64 bits so that a huge request cannot wrap round to "allowed".
    return static_cast<uint64_t>(state().permanent_used) + n < budget ? 1 : 0;
}

// A refusal by the budget returns null silently; only a failure of the heap is reported.
void* Wmallocp(uint32_t size) {
    if (size > kSmallRequest && !memoryallowed(size)) return nullptr;
    void* p = new_block(size, Kind::Permanent);
    if (!p) report_error("Wmallocp: No more memory !");
    return p;
}

void* Wmalloc(uint32_t size) {
    void* p = new_block(size, Kind::Temporary);
    if (!p) report_error(sformat("Wmalloc(%d) : No more memory !", static_cast<int>(size)));
    return p;
}

void* Wreallocp(void* block, uint32_t size) {
    if (!block) return Wmallocp(size);
    Lookup b = find_block(block);
    switch (b.what) {
    case Found::Freed:
        report_fatal(sformat("Trying to reallocp previously freed memory #%d", static_cast<int>(b.serial)));
        return nullptr;
    case Found::Temporary:
        report_fatal(sformat("Trying to reallocp temporary allocated memory#%d", static_cast<int>(b.serial)));
        return nullptr;
    case Found::Foreign:
        // An unknown address carries the serial 0xFFFFFFFF and is printed as #-1; a damaged block
        // shows whatever its third header word now holds.
        report_fatal(sformat("Trying to reallocp not allocated or corrupted memory #%d", static_cast<int>(b.serial)));
        return nullptr;
    case Found::Permanent:
        break;
    }
    // Size and serial are copied out because settle_resized erases the entry they come from.
    uint32_t n = b.block->size;
    uint32_t serial = b.block->serial;
    // Only the growth is charged: going from 1000 to 1100 bytes asks for 100. Shrinking, or
    // growing to at most 1024 bytes, is not checked.
    if (size > n && size > kSmallRequest && !memoryallowed(size - n)) return nullptr;
    void* base = std::realloc(base_of(block), kFront + size);
    if (!base) {
        // The heap could not resize in place or move the block itself; a
        // fresh allocation and a copy may still succeed.
        base = std::malloc(kFront + size);
        if (!base) {
            report_error(sformat("Wreallocp: unable to increase size from %d to %d.", static_cast<int>(n),
                                 static_cast<int>(size)));
            return nullptr;  // the block stays valid and unchanged
        }
        // Copies the front and the smaller of both sizes, so from 100 to 40 bytes it moves 56.
        std::memcpy(base, base_of(block), kFront + (n < size ? n : size));
        std::free(base_of(block));
    }
    return settle_resized(block, base, Kind::Permanent, n, size, serial);
}

// Temporary blocks meet no budget check here. On a heap failure the old block remains valid and
// registered, and the caller still owns it.
void* Wrealloc(void* block, uint32_t size) {
    if (!block) return Wmalloc(size);
    Lookup b = find_block(block);
    switch (b.what) {
    case Found::Freed:
        report_fatal("Trying to realloc previously freed memory");
        return nullptr;
    case Found::Permanent:
        report_fatal("Trying to realloc (tmp) permanently allocated memory");
        return nullptr;
    case Found::Foreign:
        report_fatal("Trying to realloc (tmp) not allocated or corrupted memory");
        return nullptr;
    case Found::Temporary:
        break;
    }
    uint32_t n = b.block->size;
    uint32_t serial = b.block->serial;
    void* base = std::realloc(base_of(block), kFront + size);
    if (!base) {
        report_error(sformat("Wrealloc: unable to increase size from %d to %d.", static_cast<int>(n),
                             static_cast<int>(size)));
        return nullptr;
    }
    return settle_resized(block, base, Kind::Temporary, n, size, serial);
}

int Wfree(void* block) {
    // Unlike the C library's free, a null pointer counts as foreign: it is reported and gives -1.
    Lookup b = block ? find_block(block) : Lookup{Found::Foreign, 0xFFFFFFFFu, nullptr};
    switch (b.what) {
    case Found::Freed:
        report_fatal("Trying to free previously freed memory");
        return -1;
    case Found::Foreign:
        report_fatal("Trying to free not allocated or corrupted memory");
        return -1;
    case Found::Permanent:
    case Found::Temporary:
        break;
    }
    auto& s = state();
    uint32_t size = b.block->size;
    uint32_t serial = b.block->serial;
    if (b.what == Found::Permanent) s.permanent_used -= size;
    s.total_used -= size;
    // Must come before the heap takes the memory back. find_block does not rely on this mark; it
    // knows a second free from the freed record.
    write_header(block, {size, kMagicFreed, serial});
    s.live.erase(block);
    std::free(base_of(block));
    remember_freed(block, serial);
    return 0;
}

uint32_t probememory() {
    uint64_t avail = plat::available_memory();
    return avail > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(avail);
}

std::string& memoryreport(std::string& buffer) {
    auto& s = state();
    // The "rest" is what the system could still give, not what is left of the budget; Wmemrest
    // tells that.
    buffer = sformat("data base memory : %u/%u, rest : %u", s.permanent_used, s.total_used, probememory());
    return buffer;
}

uint32_t Wmemused() { return state().permanent_used; }
uint32_t Wmemtotal() { return state().total_used; }
void Wsetmemlimit(uint32_t n) { state().budget = n; }
uint32_t Wmemlimit() { return derived_budget(); }

// Usage can exceed the budget, through small requests or a lowered limit, and then the result is 0
// instead of a wrapped difference. With a rest of 5000, memoryallowed accepts at most 4999, since
// the sum must stay below the budget.
uint32_t Wmemrest() {
    uint32_t budget = derived_budget();
    uint32_t used = state().permanent_used;
    return budget > used ? budget - used : 0;
}

void reset_malloc() {
    auto& s = state();
    // The blocks go back to the heap before the assignment below drops the only list of their
    // addresses. Pointers still held by callers are dead afterwards and count as foreign.
    for (auto& [area, block] : s.live) std::free(base_of(const_cast<void*>(area)));
    s = MallocState{};
}

}  // namespace mvx
