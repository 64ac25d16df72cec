/*
 * Exercises a growable memory pool addressed by offsets. A reservation returns the offset of its
 * first byte, and dynptr turns an offset into an address, so offsets stay usable when growth moves
 * the block. The tests follow capacity, step and used size through reservation, growth, trimming
 * and refused growth, with a memory limit set to force failures. The fixture collects error
 * messages in a global list so that their exact text can be compared.
 */
#include "support/dynamic.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/malloc.hpp"
#include "support/mvxerr.hpp"

using namespace mvx;

namespace {

std::vector<std::string> g_errors;
void capture_error(const char* m) { g_errors.push_back(m); }

class Pools : public ::testing::Test {
protected:
    void SetUp() override {
        // The memory count, its limit and the error handler are shared by the whole process, so
        // they are reset before and after each test. The capturing handler goes in after the
        // reset, which could otherwise undo it.
        reset_malloc();
        reset_mvxerr();
        errorhandler.error = capture_error;
        g_errors.clear();
    }
    void TearDown() override {
        reset_malloc();
        reset_mvxerr();
    }
};

}  // namespace

TEST_F(Pools, ReservationsTakeMultiplesOfFour) {
    DynPool* p = dynnew(80);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->capacity, 80);
    EXPECT_EQ(p->step, 80);
    EXPECT_EQ(p->used, 0);
    EXPECT_EQ(dynalloc(p, 36), 0);
    // Five bytes are rounded up to eight: the offset is 36 and the used size becomes 44. A request
    // for zero returns the current end and moves nothing.
    EXPECT_EQ(dynalloc(p, 5), 36);
    EXPECT_EQ(p->used, 44);
    EXPECT_EQ(dynalloc(p, 0), 44);
    EXPECT_EQ(p->used, 44);
    EXPECT_EQ(dynalloc(p, -1), -1);
    EXPECT_EQ(p->capacity, 80);
    EXPECT_TRUE(g_errors.empty());
    // The record and the block are permanent memory.
    EXPECT_EQ(Wmemused(), 80u + sizeof(DynPool));
    dynfree(p);
    EXPECT_EQ(Wmemused(), 0u);
}

TEST_F(Pools, GrowsByAsManyStepsAsNeededKeepingTheContent) {
    DynPool* p = dynnew(80);
    // Five letters and the terminating null make six bytes, rounded to eight, hence the offset 8
    // below.
    int32_t s = dynstrdup(p, "hello");
    EXPECT_EQ(s, 0);
    EXPECT_EQ(dynalloc(p, 300), 8);  // 308 needed: four steps of 80
    EXPECT_EQ(p->capacity, 320);
    EXPECT_STREQ(static_cast<char*>(dynptr(p, s)), "hello");
    EXPECT_EQ(dynalloc(p, 12), 308);  // exactly full
    EXPECT_EQ(p->capacity, 320);
    dynfree(p);
}

TEST_F(Pools, AddressesBeyondTheUsedSize) {
    DynPool* p = dynnew(16);
    dynalloc(p, 8);
    EXPECT_NE(dynptr(p, 7), nullptr);
    EXPECT_EQ(dynptr(p, -1), nullptr);
    EXPECT_TRUE(g_errors.empty());  // a negative offset is silent
    // The limit is the used size, not the capacity: offset 8 is refused although the block has 16
    // bytes.
    EXPECT_EQ(dynptr(p, 8), nullptr);
    EXPECT_THAT(g_errors, ::testing::ElementsAre("Dynamic storage: trying to access unallocated memory\n"));
    dynfree(p);
}

TEST_F(Pools, TrimShrinksAndTheStepStays) {
    DynPool* p = dynnew(100);
    dynalloc(p, 10);
    dyntrim(p);
    // Ten bytes were rounded to 12, and trimming cuts the block to that. The next four bytes need
    // 16, so one step of 100 gives 112.
    EXPECT_EQ(p->capacity, 12);
    EXPECT_EQ(p->step, 100);
    EXPECT_EQ(Wmemused(), 12u + sizeof(DynPool));
    EXPECT_EQ(dynalloc(p, 4), 12);
    EXPECT_EQ(p->capacity, 112);
    dynfree(p);
}

TEST_F(Pools, StepZeroGrowsToExactlyWhatIsNeeded) {
    DynPool* p = dynnew(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->step, 0);
    EXPECT_EQ(dynalloc(p, 5), 0);
    EXPECT_EQ(p->capacity, 8);
    EXPECT_EQ(dynstrdup(p, "abc"), 8);
    EXPECT_EQ(p->capacity, 12);
    dyntrim(p);
    EXPECT_EQ(dynalloc(p, 1), 12);
    EXPECT_EQ(p->capacity, 16);
    EXPECT_TRUE(g_errors.empty());
    dynfree(p);
}

TEST_F(Pools, FailedGrowthKeepsTheOldBlock) {
    DynPool* p = dynnew(2000);
    int32_t s = dynstrdup(p, "kept");
    // Kept to show that a refused growth leaves the block at the same address.
    char* before = p->data;
    Wsetmemlimit(Wmemused() + 100);  // any growth over 1024 bytes is refused
    // The pool uses 8 bytes, so 2008 are needed and one step of 2000 is tried.
    EXPECT_EQ(dynalloc(p, 2000), -1);
    EXPECT_THAT(g_errors, ::testing::ElementsAre(
                              "Dynamic storage: no more memory, could not expand from 2000 to 4000 bytes\n"));
    EXPECT_EQ(p->data, before);
    EXPECT_EQ(p->capacity, 2000);
    EXPECT_EQ(p->used, 8);
    EXPECT_STREQ(static_cast<char*>(dynptr(p, s)), "kept");
    // A count whose rounding passes the 32-bit range fails the same way.
    EXPECT_EQ(dynalloc(p, 0x7FFFFFFF), -1);
    EXPECT_EQ(p->used, 8);
    dynfree(p);
}

TEST_F(Pools, GrowthFailingPartWayNamesTheStepThatFailed) {
    DynPool* p = dynnew(80);
    int32_t s = dynstrdup(p, "kept");
    // Steps up to 1040 bytes are allowed (the last one over 1024 bytes
    // just fits), the one to 1120 is not.
    Wsetmemlimit(Wmemused() + 1000);
    // 2008 bytes would take 26 steps of 80. They are tried one by one, so the message names the
    // step reached, not the final size.
    EXPECT_EQ(dynalloc(p, 2000), -1);
    EXPECT_THAT(g_errors, ::testing::ElementsAre(
                              "Dynamic storage: no more memory, could not expand from 1040 to 1120 bytes\n"));
    EXPECT_EQ(p->used, 8);
    EXPECT_STREQ(static_cast<char*>(dynptr(p, s)), "kept");
    dynfree(p);
}

TEST_F(Pools, NewPoolOverTheBudget) {
    Wsetmemlimit(5000);
    // The small record fits within the limit but the 6000-byte block does not.
    EXPECT_EQ(dynnew(6000), nullptr);
    EXPECT_THAT(g_errors, ::testing::ElementsAre("Dynamic storage: no more memory\n"));
    EXPECT_EQ(Wmemused(), 0u);  // the record went back
    EXPECT_EQ(dynnew(-1), nullptr);
    dynfree(nullptr);
}
