/*
 * Exercises a heap that puts a 12-byte header of size, magic word and serial in front of each
 * block. Permanent blocks count against a budget and temporary ones only towards the total. A
 * refusal for lack of budget is a silent null, while misuse goes to errorhandler.fatal and leaves
 * the counters as they were. The fixture swaps in handlers that record and return, so a test can
 * go on after misuse, and it resets the counters so that serials and totals can be given as plain
 * numbers.
 */
#include "support/malloc.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/mvxerr.hpp"
#include "testutil/testutil.hpp"

using namespace mvx;
using mvx::testing::run_in_child;

namespace {

// The handlers are plain functions that receive only the text, so what they record has to live in
// globals.
std::vector<std::string> g_errors, g_fatals;
void capture_error(const char* m) { g_errors.push_back(m); }
void capture_fatal(const char* m) { g_fatals.push_back(m); }

// Every test starts with no live block and handlers that only record.
class Blocks : public ::testing::Test {
protected:
    // The handlers are set after reset_mvxerr, which puts the default ones back; in the other
    // order misuse would end the test process.
    void SetUp() override {
        reset_malloc();
        reset_mvxerr();
        errorhandler.error = capture_error;
        errorhandler.fatal = capture_fatal;
        g_errors.clear();
        g_fatals.clear();
    }
    void TearDown() override {
        reset_malloc();
        reset_mvxerr();
    }
};

// Valid only while the block is live. The header is copied out and not read through a cast
// pointer, which avoids any demand on its type or alignment.
BlockHeader header_of(const void* area) {
    BlockHeader h;
    std::memcpy(&h, static_cast<const char*>(area) - 12, 12);
    return h;
}

}  // namespace

TEST_F(Blocks, HeaderSitsInFrontOfAnAlignedArea) {
    void* p = Wmallocp(10);
    void* t = Wmalloc(20);
    ASSERT_TRUE(p && t);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(t) % 16, 0u);
    BlockHeader hp = header_of(p), ht = header_of(t);
    EXPECT_EQ(hp.size, 10u);
    EXPECT_EQ(hp.magic, kMagicPermanent);
    EXPECT_EQ(hp.serial, 0u);
    EXPECT_EQ(ht.size, 20u);
    EXPECT_EQ(ht.magic, kMagicTemporary);
    EXPECT_EQ(ht.serial, 1u);  // one serial counter for both kinds
    // Wmemused counts the permanent 10 bytes alone, Wmemtotal both blocks.
    EXPECT_EQ(Wmemused(), 10u);
    EXPECT_EQ(Wmemtotal(), 30u);
    EXPECT_EQ(Wfree(p), 0);
    EXPECT_EQ(Wfree(t), 0);
    EXPECT_TRUE(g_errors.empty() && g_fatals.empty());
}

TEST_F(Blocks, BudgetRefusesOnlyLargePermanentRequestsSilently) {
    // 1047551 + 1025 reaches the budget exactly.
    void* big = Wmallocp(1047551);
    ASSERT_NE(big, nullptr);
    // The sum has to stay below the budget of 1048576: 1047551 + 1024 is one byte short of it and
    // passes, while one byte more is refused.
    EXPECT_EQ(memoryallowed(1024), 1);
    EXPECT_EQ(memoryallowed(1025), 0);
    EXPECT_EQ(Wmallocp(1025), nullptr);
    void* small1 = Wmallocp(1024);  // small requests never meet the budget
    void* small2 = Wmallocp(1024);  // even past it
    EXPECT_TRUE(small1 && small2);
    EXPECT_EQ(Wmemused(), 1047551u + 2048u);
    EXPECT_EQ(Wmemrest(), 0u);  // over budget: nothing left, no wrap
    void* tmp = Wmalloc(4096);  // temporary blocks have no budget
    EXPECT_NE(tmp, nullptr);
    EXPECT_EQ(memoryallowed(0xFFFFFFFFu), 0);  // no wrap round
    EXPECT_TRUE(g_errors.empty() && g_fatals.empty());
    Wfree(big), Wfree(small1), Wfree(small2), Wfree(tmp);
    EXPECT_EQ(Wmemused(), 0u);
    EXPECT_EQ(Wmemtotal(), 0u);
}

TEST_F(Blocks, PermanentGrowthMeetsTheBudgetWithTheIncrease) {
    void* p = Wmallocp(1000);
    ASSERT_NE(p, nullptr);
    std::memset(p, 'x', 1000);
    uint32_t serial = header_of(p).serial;
    // Only the growth is counted against the budget. If the full new size were added to the 1000
    // in use, the limit of 2001 below would refuse it too.
    Wsetmemlimit(2000);  // 1000 in use + 1000 more reaches it
    // A refused resize behaves like a failed realloc: the old block stays valid and still belongs
    // to the caller.
    EXPECT_EQ(Wreallocp(p, 2000), nullptr);
    EXPECT_EQ(header_of(p).magic, kMagicPermanent);  // unchanged and still live
    EXPECT_EQ(Wmemused(), 1000u);
    Wsetmemlimit(2001);
    void* q = Wreallocp(p, 2000);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(q), 1000), std::string(1000, 'x'));
    // A resized block keeps its serial, whether or not it has moved.
    EXPECT_EQ(header_of(q).serial, serial);
    EXPECT_EQ(header_of(q).size, 2000u);
    EXPECT_EQ(Wmemused(), 2000u);
    Wsetmemlimit(1);
    void* r = Wreallocp(q, 10);  // a shrink is never refused
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Wmemused(), 10u);
    EXPECT_EQ(Wmemtotal(), 10u);
    EXPECT_EQ(Wfree(r), 0);
    EXPECT_TRUE(g_errors.empty() && g_fatals.empty());
}

TEST_F(Blocks, NullBlockResizeAllocates) {
    // As with realloc, a null block means a new allocation, of the kind that belongs to the
    // function called.
    void* p = Wreallocp(nullptr, 8);
    void* t = Wrealloc(nullptr, 8);
    EXPECT_EQ(header_of(p).magic, kMagicPermanent);
    EXPECT_EQ(header_of(t).magic, kMagicTemporary);
    void* t2 = Wrealloc(t, 100000);
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(header_of(t2).serial, 1u);
    EXPECT_EQ(Wmemtotal(), 8u + 100000u);
    Wfree(p), Wfree(t2);
}

TEST_F(Blocks, WrongKindFreedAndForeignBlocksAreReportedAndLeftAlone) {
    void* p = Wmallocp(16);
    void* t = Wmalloc(16);
    void* gone = Wmalloc(16);
    // The serial is taken while the block is live, because its header must not be read after the
    // free.
    uint32_t gone_serial = header_of(gone).serial;
    ASSERT_EQ(Wfree(gone), 0);
    int local = 0;
    // Points inside a live block, so it is not the start of one and has to be turned down.
    char* middle = static_cast<char*>(p) + 4;

    EXPECT_EQ(Wreallocp(t, 32), nullptr);
    EXPECT_EQ(Wrealloc(p, 32), nullptr);
    EXPECT_EQ(Wreallocp(gone, 32), nullptr);
    EXPECT_EQ(Wrealloc(gone, 32), nullptr);
    EXPECT_EQ(Wfree(gone), -1);
    EXPECT_EQ(Wfree(middle), -1);
    EXPECT_EQ(Wfree(&local), -1);
    EXPECT_EQ(Wrealloc(middle, 8), nullptr);
    EXPECT_EQ(Wreallocp(&local, 8), nullptr);
    EXPECT_EQ(Wfree(nullptr), -1);
    using ::testing::ElementsAre;
    // One message for each refused call above, in the same order. The first ends in #1 because t
    // was the second block allocated, and the stack address has no serial, hence #-1.
    EXPECT_THAT(g_fatals,
                ElementsAre("Trying to reallocp temporary allocated memory#1",
                            "Trying to realloc (tmp) permanently allocated memory",
                            "Trying to reallocp previously freed memory #" + std::to_string(gone_serial),
                            "Trying to realloc previously freed memory",
                            "Trying to free previously freed memory",
                            "Trying to free not allocated or corrupted memory",
                            "Trying to free not allocated or corrupted memory",
                            "Trying to realloc (tmp) not allocated or corrupted memory",
                            "Trying to reallocp not allocated or corrupted memory #-1",
                            "Trying to free not allocated or corrupted memory"));
    // Nothing changed.
    EXPECT_EQ(Wmemused(), 16u);
    EXPECT_EQ(Wmemtotal(), 32u);
    EXPECT_EQ(Wfree(p), 0);
    EXPECT_EQ(Wfree(t), 0);
}

TEST_F(Blocks, DamagedHeaderIsNotABlock) {
    void* p = Wmallocp(16);
    BlockHeader h = header_of(p);
    uint32_t bad = 0x12345678u;
    // Only the magic word, 8 bytes in front of the area, is overwritten. The serial stays
    // readable, so the second message can still name it.
    std::memcpy(static_cast<char*>(p) - 8, &bad, 4);  // the magic word
    EXPECT_EQ(Wfree(p), -1);
    EXPECT_EQ(Wreallocp(p, 4), nullptr);
    ASSERT_EQ(g_fatals.size(), 2u);
    EXPECT_EQ(g_fatals[0], "Trying to free not allocated or corrupted memory");
    EXPECT_EQ(g_fatals[1], "Trying to reallocp not allocated or corrupted memory #" + std::to_string(h.serial));
    // The block was left allocated by both refusals, so with its magic word back it can be freed
    // as usual.
    std::memcpy(static_cast<char*>(p) - 8, &h.magic, 4);  // mended
    EXPECT_EQ(Wfree(p), 0);
}

TEST_F(Blocks, AddressTakenAgainIsLiveAgain) {
    // The heap hands a freed address out again: it is a live block then, and
    // a second free of it is caught once more.
    for (int i = 0; i < 50; ++i) {
        void* a = Wmalloc(24);
        ASSERT_EQ(Wfree(a), 0);
        void* b = Wmalloc(24);
        // If the address were still marked as freed from the round before, this first free of b
        // would already fail.
        ASSERT_EQ(Wfree(b), 0);
        ASSERT_EQ(Wfree(b), -1);
    }
    EXPECT_EQ(g_fatals.size(), 50u);
    EXPECT_EQ(g_fatals.back(), "Trying to free previously freed memory");
    EXPECT_EQ(Wmemtotal(), 0u);
}

TEST_F(Blocks, MovedResizeEndsTheOldAddress) {
    void* p = Wmallocp(16);
    void* keep = Wmallocp(16);  // so that the next growth must move
    void* q = Wreallocp(p, 1000000 / 2);
    ASSERT_NE(q, nullptr);
    // The heap may also grow the block where it stands; then p is still live and there is no old
    // address to test.
    if (q != p) {
        EXPECT_EQ(Wfree(p), -1);
        EXPECT_EQ(g_fatals.back(), "Trying to free previously freed memory");
    }
    EXPECT_EQ(Wfree(q), 0);
    EXPECT_EQ(Wfree(keep), 0);
}

TEST_F(Blocks, CountersComeBackAfterAnyMix) {
    // Stays live throughout, so the counters have to return to 100 and not merely to zero.
    void* base = Wmallocp(100);
    uint32_t used = Wmemused(), total = Wmemtotal();
    std::vector<void*> perm, tmp;
    for (uint32_t i = 1; i <= 40; ++i) {
        perm.push_back(Wmallocp(i * 7));
        tmp.push_back(Wmalloc(i * 13));
    }
    // Grows 14 of the permanent blocks, at most 42000 bytes in all, which stays far below the
    // default budget.
    for (size_t i = 0; i < perm.size(); i += 3) perm[i] = Wreallocp(perm[i], 3000);
    for (size_t i = 0; i < tmp.size(); i += 2) tmp[i] = Wrealloc(tmp[i], 1);
    for (void* p : perm) ASSERT_EQ(Wfree(p), 0);
    for (void* t : tmp) ASSERT_EQ(Wfree(t), 0);
    EXPECT_EQ(Wmemused(), used);
    EXPECT_EQ(Wmemtotal(), total);
    EXPECT_EQ(Wfree(base), 0);
    EXPECT_TRUE(g_errors.empty() && g_fatals.empty());
}

TEST_F(Blocks, BudgetZeroIsDerivedOnceFromTheSystemFigure) {
    EXPECT_EQ(Wmemlimit(), kDefaultMemoryBudget);
    // Zero asks for a budget worked out from the system's memory, so only its bounds can be
    // checked: above 0 and at most 70 percent of the 32-bit range.
    Wsetmemlimit(0);
    uint32_t limit = Wmemlimit();
    EXPECT_GT(limit, 0u);
    EXPECT_LE(limit, static_cast<uint32_t>(0xFFFFFFFFu * 0.7));
    EXPECT_EQ(Wmemlimit(), limit);  // derived once, then kept
    std::string buf;
    void* p = Wmallocp(5);
    void* t = Wmalloc(7);
    // The report gives permanent bytes over all bytes, 5 and 5 + 7 = 12. The rest depends on the
    // machine and is matched only as a number.
    EXPECT_THAT(memoryreport(buf), ::testing::MatchesRegex("data base memory : 5/12, rest : [0-9]+"));
    Wfree(p), Wfree(t);
}

// Runs without the fixture and in a child, because the default fatal handler ends the process
// after writing the message to the error output.
TEST(BlocksDefaultHandler, DoubleFreeEndsTheProcessWith255) {
    auto r = run_in_child([] {
        reset_mvxerr();
        void* p = Wmalloc(8);
        Wfree(p);
        Wfree(p);
    });
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.err, "Trying to free previously freed memory\n");
}
