// Tracked memory blocks: permanent blocks (the long-lived storage pools,
// counted against a budget) and temporary blocks (short-lived data). Each
// block carries a header {size, magic, serial} right in front of the
// caller's area; a registry of live blocks tells a freed, foreign or
// wrong-kind block apart without reading memory that is not a block.
#pragma once

#include <cstdint>
#include <string>

namespace mvx {

inline constexpr uint32_t kMagicPermanent = 0xA5A5A5A5u;
inline constexpr uint32_t kMagicTemporary = 0xFC0DCAB4u;
inline constexpr uint32_t kMagicFreed = 0xFD0ECBB5u;
inline constexpr uint32_t kDefaultMemoryBudget = 1048576u;

// The three 32-bit words right in front of the caller's area.
struct BlockHeader {
    uint32_t size;    // the caller's size in bytes, header not included
    uint32_t magic;   // kMagicPermanent, kMagicTemporary or kMagicFreed
    uint32_t serial;  // number of the block, one counter for both kinds
};

void* Wmallocp(uint32_t size);
void* Wreallocp(void* block, uint32_t size);
void* Wmalloc(uint32_t size);
void* Wrealloc(void* block, uint32_t size);
// 0 when freed; -1 after the fatal report for a block that is not live.
int Wfree(void* block);

// 1 when permanent bytes in use + n stay below the budget, else 0.
int memoryallowed(uint32_t n);
// Bytes the system could give the process now (nothing is allocated to
// find out); at most 0xFFFFFFFF.
uint32_t probememory();
// "data base memory : <permanent>/<total>, rest : <probe>" into `buffer`,
// which is returned.
std::string& memoryreport(std::string& buffer);
uint32_t Wmemused();
void Wsetmemlimit(uint32_t n);  // 0: derive from the probe at next use
uint32_t Wmemlimit();
uint32_t Wmemrest();

// Total bytes in use by live blocks of both kinds.
uint32_t Wmemtotal();

// Tests: gives back every live block and puts counters, serial, budget and
// the record of freed blocks back to their starting values.
void reset_malloc();

}  // namespace mvx
