/*
 * Exercises two kinds of linked list, of points and of five-word records, whose nodes and headers
 * are recycled. Destroying a list or removing a node puts the memory on a free list in
 * liste_state(), and the next creation takes it from there before asking the allocator. The tests
 * compare pointers to prove that reuse, follow the links both ways after removals, and swap in a
 * counting allocator to make creation fail halfway. Names ending in _f are a second form of the
 * same calls that hand results back through arguments.
 */
#include "curvetrack/liste.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <vector>

namespace ct = mvx::ct;

namespace {

class ListeTest : public ::testing::Test {
protected:
    // The free lists and the allocation functions are one state shared by the tests, so it is
    // reset on both sides of each test. Otherwise a pointer comparison would depend on which test
    // ran before.
    void SetUp() override { ct::reset_liste(); }
    void TearDown() override { ct::reset_liste(); }
};

// Follows the record list both ways and returns the first words.
std::vector<int32_t> forward(const ct::RecordList* l) {
    std::vector<int32_t> v;
    // liste_enreg_suivant moves n itself to the next node and makes it null after the last one,
    // which ends the loop.
    for (ct::RecordNode* n = ct::liste_enreg_premier(l); n; ct::liste_enreg_suivant(n)) v.push_back(n->data[0]);
    return v;
}
std::vector<int32_t> backward(const ct::RecordList* l) {
    std::vector<int32_t> v;
    // Inserting at the front turns the walk from last to first back into list order, so one
    // expected vector serves both directions and a broken previous link shows up.
    for (ct::RecordNode* n = l->last; n; n = n->previous) v.insert(v.begin(), n->data[0]);
    return v;
}

TEST_F(ListeTest, PointLists) {
    std::vector<ct::Point> pts{{1, 2, 3}, {4, 5, 6}};
    ct::PointList* one = ct::liste_points_creer(pts, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->first, one->last);
    EXPECT_EQ(one->first->z, 3.0f);
    // A count of 0 gives a real list without nodes. Null is kept for failure, as the count of 3
    // for two points shows.
    ct::PointList* empty = ct::liste_points_creer(pts, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->first, nullptr);
    EXPECT_EQ(ct::liste_points_creer(pts, 3), nullptr);  // more than the array holds

    ct::PointList* two = nullptr;
    ct::liste_points_creer_f(pts, 2, two);
    std::vector<ct::Point> back(2);
    int32_t count = 0;
    ASSERT_TRUE(ct::liste_points_lire(back, count, two));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(back[1].x, 4.0f);
    std::vector<ct::Point> small(1);
    // The target holds one point and the list two: the call returns false, and count tells how
    // many were copied.
    EXPECT_FALSE(ct::liste_points_lire(small, count, two));
    EXPECT_EQ(count, 1);

    // Destroyed nodes come back, the most recently released first, cleared.
    ct::PointNode* first = two->first;
    ct::PointNode* second = two->last;
    // two stays in use below only as an address to compare with, and first and second are the
    // nodes now waiting on the free list.
    ct::liste_points_detruire(two);
    EXPECT_EQ(ct::liste_state().free_point_nodes, first);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(ct::liste_state().free_point_lists, two);
    ct::PointList* again = ct::liste_points_creer(std::vector<ct::Point>{{7, 7, 7}}, 1);
    EXPECT_EQ(again, two);
    EXPECT_EQ(again->first, first);
    // On the free list this node pointed to second, so the link must be cleared when the node is
    // taken again, or the new list would run on into free nodes.
    EXPECT_EQ(again->first->next, nullptr);
    EXPECT_EQ(again->first->x, 7.0f);
    EXPECT_EQ(ct::liste_state().free_point_nodes, second);
    ct::liste_points_detruire(empty);
    ct::liste_points_detruire(one);
    ct::liste_points_detruire_f(again);
}

TEST_F(ListeTest, RecordListsRemoveAtEveryPlace) {
    ct::RecordList* l = ct::liste_enreg_creer();
    ASSERT_NE(l, nullptr);
    // Removing the only node is the case where both ends of the list must become null together.
    ct::RecordNode* only = ct::liste_enreg_ajouter(l, {1, 0, 0, 0, 0});
    ct::liste_enreg_retirer(l, only);
    EXPECT_EQ(l->first, nullptr);
    EXPECT_EQ(l->last, nullptr);
    EXPECT_EQ(ct::liste_enreg_nombre(l), 0);

    struct Case {
        int which;  // 0 first, 1 middle, 2 last
        std::vector<int32_t> left;
    };
    // The same list serves all three cases, so each pass empties it at the end. With words 1, 2, 3
    // stored in order, the words left over tell which node went.
    for (const Case& c : {Case{0, {2, 3}}, Case{1, {1, 3}}, Case{2, {1, 2}}}) {
        ct::RecordNode* nodes[3];
        for (int32_t i = 0; i < 3; ++i) nodes[i] = ct::liste_enreg_ajouter(l, {i + 1, 0, 0, 0, 0});
        EXPECT_EQ(ct::liste_enreg_nombre(l), 3);
        ct::liste_enreg_retirer_f(l, nodes[c.which]);
        EXPECT_EQ(forward(l), c.left);
        EXPECT_EQ(backward(l), c.left);
        int32_t count = 0;
        ct::liste_enreg_nombre_f(l, count);
        EXPECT_EQ(count, 2);
        // The removed node heads its free list and is taken next.
        EXPECT_EQ(ct::liste_state().free_record_nodes, nodes[c.which]);
        ct::RecordNode* reused = ct::liste_enreg_ajouter(l, {9, 0, 0, 0, 0});
        EXPECT_EQ(reused, nodes[c.which]);
        EXPECT_EQ(reused->next, nullptr);
        // Two nodes were left, so the appended one must point back to the second of them, which is
        // first->next.
        EXPECT_EQ(reused->previous, l->first->next);
        while (l->first) ct::liste_enreg_retirer(l, l->first);
    }
    ct::liste_enreg_detruire(l);
    ct::RecordList* again = nullptr;
    ct::liste_enreg_creer_f(again);
    // The header comes back from its free list, and its count and free_link must be cleared like
    // those of a new one.
    EXPECT_EQ(again, l);
    EXPECT_EQ(again->count, 0);
    EXPECT_EQ(again->free_link, nullptr);
    ct::liste_enreg_detruire_f(again);
}

TEST_F(ListeTest, WordsAreCopiedBitForBit) {
    ct::RecordList* l = ct::liste_enreg_creer();
    // Read as floats, two of these words are a NaN and a negative zero. Copying or comparing them
    // as floats could alter the first or miss a difference in the second, so the words must move
    // as integers.
    const ct::RecordData data{std::bit_cast<int32_t>(0x7FC00001u), -1, 0, std::bit_cast<int32_t>(0x80000000u), 42};
    ct::RecordNode* n = nullptr;
    ct::liste_enreg_ajouter_f(l, data, n);
    ct::RecordData out{};
    EXPECT_EQ(ct::liste_enreg_lire_f(n, out), 0);
    EXPECT_EQ(out, data);
    const ct::RecordData other{5, 4, 3, 2, 1};
    EXPECT_EQ(ct::liste_enreg_ecrire_f(n, other), 0);
    EXPECT_EQ(ct::liste_enreg_lire(n, out), 0);
    EXPECT_EQ(out, other);
    ct::RecordNode* first = nullptr;
    ct::liste_enreg_premier_f(l, first);
    EXPECT_EQ(first, n);
    ct::liste_enreg_suivant_f(first);
    EXPECT_EQ(first, nullptr);
    ct::liste_enreg_detruire(l);
}

// Number of allocations that limited() still grants; at 0 it answers null as an exhausted heap
// would.
int g_allowed = 0;
void* limited(size_t n) {
    if (g_allowed <= 0) return nullptr;
    --g_allowed;
    return std::malloc(n);
}

TEST_F(ListeTest, FreeAllAndFailedAllocations) {
    ct::liste_state().allocate = limited;
    // Must match limited(), which takes its memory from malloc.
    ct::liste_state().release = std::free;
    g_allowed = 2;  // a header and one node
    std::vector<ct::Point> pts{{1, 1, 1}, {2, 2, 2}};
    EXPECT_EQ(ct::liste_points_creer(pts, 2), nullptr);
    // What was taken went to the free lists, and serves the next list.
    ct::PointList* l = ct::liste_points_creer(pts, 1);
    ASSERT_NE(l, nullptr);
    // The free lists hold only point headers and nodes, which do not serve a record list, and no
    // allocation is left.
    EXPECT_EQ(ct::liste_enreg_creer(), nullptr);
    // One allocation covers the header only, so adding a record fails and the count must stay 0.
    g_allowed = 1;
    ct::RecordList* r = ct::liste_enreg_creer();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ct::liste_enreg_ajouter(r, {1, 2, 3, 4, 5}), nullptr);
    EXPECT_EQ(ct::liste_enreg_nombre(r), 0);

    ct::liste_points_detruire(l);
    ct::liste_enreg_detruire(r);
    ct::liste_liberer_tout_f();
    EXPECT_EQ(ct::liste_state().free_point_nodes, nullptr);
    EXPECT_EQ(ct::liste_state().free_point_lists, nullptr);
    EXPECT_EQ(ct::liste_state().free_record_lists, nullptr);
    // Nothing is left to reuse after the release, so a list of two points needs three allocations:
    // one header and two nodes.
    g_allowed = 3;
    ct::PointList* fresh = ct::liste_points_creer(pts, 2);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->last->y, 2.0f);
    ct::liste_points_detruire(fresh);
}

}  // namespace
