/*
 * Keeps point and record lists whose nodes and headers are recycled through the free lists of one
 * static ListState. The take_ functions pop a free object or build a new one; destroying a list
 * splices its whole chain onto the free list without visiting the nodes. Memory goes back to the
 * allocator only in liste_liberer_tout, which does not touch lists still in use. The state has no
 * lock, so calls from several threads must be serialized by the caller.
 */
#include "curvetrack/liste.hpp"

#include <new>

namespace mvx::ct {

namespace {

ListState& state() {
    static ListState s;
    return s;
}

template <class T>
T* make() {
    ListState& s = state();
    // The nothrow form makes a failed allocation a null pointer, which the callers test, instead
    // of an exception.
    void* p = s.allocate ? s.allocate(sizeof(T)) : ::operator new(sizeof(T), std::nothrow);
    return p ? new (p) T() : nullptr;
}

template <class T>
void give_back(T* p) {
    ListState& s = state();
    p->~T();
    // Must match the way make got the memory: an object from `allocate` has to go back through its
    // own `release`.
    if (s.release) {
        s.release(p);
    } else {
        ::operator delete(p);
    }
}

PointNode* take_point_node() {
    ListState& s = state();
    if (PointNode* n = s.free_point_nodes) {
        // Only the link is cleared; the coordinates are those of the former use until
        // liste_points_creer overwrites them.
        s.free_point_nodes = n->next;
        n->next = nullptr;
        return n;
    }
    return make<PointNode>();
}

PointList* take_point_list() {
    ListState& s = state();
    if (PointList* l = s.free_point_lists) {
        // The link is read before the header is reset, because the reset clears free_link too.
        s.free_point_lists = l->free_link;
        *l = PointList{};
        return l;
    }
    return make<PointList>();
}

RecordNode* take_record_node() {
    ListState& s = state();
    if (RecordNode* n = s.free_record_nodes) {
        s.free_record_nodes = n->next;
        n->next = nullptr;
        // A spliced chain keeps its old `previous` pointers while it is free, so they are cleared
        // here. The data words stay stale until the caller stores new ones.
        n->previous = nullptr;
        return n;
    }
    return make<RecordNode>();
}

RecordList* take_record_list() {
    ListState& s = state();
    if (RecordList* l = s.free_record_lists) {
        s.free_record_lists = l->free_link;
        *l = RecordList{};
        return l;
    }
    return make<RecordList>();
}

}  // namespace

ListState& liste_state() { return state(); }

void reset_liste() {
    // First, while `release` is still set: objects obtained from a custom allocator would
    // otherwise go to operator delete.
    liste_liberer_tout();
    state().allocate = nullptr;
    state().release = nullptr;
}

PointList* liste_points_creer(ConstPointArray points, int32_t n) {
    // Refused before anything is taken. With n <= 0 the test is skipped and the result is an empty
    // list, not a null pointer.
    if (n > 0 && !in_array(points, n)) return nullptr;
    PointList* list = take_point_list();
    if (!list) return nullptr;
    for (int32_t k = 1; k <= n; ++k) {
        PointNode* node = take_point_node();
        if (!node) {
            // The nodes linked so far and the header go to the free lists, so a failure halfway
            // loses nothing.
            liste_points_detruire(list);
            return nullptr;
        }
        const Point& p = at(points, k);
        node->x = p.x;
        node->y = p.y;
        node->z = p.z;
        if (list->last) {
            list->last->next = node;
        } else {
            list->first = node;
        }
        list->last = node;
    }
    return list;
}

bool liste_points_lire(PointArray points, int32_t& count, const PointList* list) {
    count = 0;
    if (!list) return true;
    for (const PointNode* n = list->first; n; n = n->next) {
        // Tested before the copy, so with room for 2 points and a list of 3 the array is filled,
        // count is 2 and the result is false.
        if (!in_array(points, count + 1)) return false;
        ++count;
        at(points, count) = Point{n->x, n->y, n->z};
    }
    return true;
}

void liste_points_detruire(PointList* list) {
    if (!list) return;
    ListState& s = state();
    // Constant time whatever the length: A-B-C freed onto F-G gives A-B-C-F-G. An empty list has
    // no last node and only its header is released. The caller's pointer must not be used
    // afterwards, since the header may be handed out again.
    if (list->last) {
        list->last->next = s.free_point_nodes;
        s.free_point_nodes = list->first;
    }
    list->free_link = s.free_point_lists;
    s.free_point_lists = list;
}

RecordList* liste_enreg_creer() { return take_record_list(); }

void liste_enreg_detruire(RecordList* list) {
    if (!list) return;
    ListState& s = state();
    // Only the `next` links matter in a free list, so joining the tail to its head is enough.
    if (list->last) {
        list->last->next = s.free_record_nodes;
        s.free_record_nodes = list->first;
    }
    list->free_link = s.free_record_lists;
    s.free_record_lists = list;
}

RecordNode* liste_enreg_ajouter(RecordList* list, const RecordData& data) {
    if (!list) return nullptr;
    RecordNode* node = take_record_node();
    if (!node) return nullptr;
    node->data = data;
    node->previous = list->last;
    if (list->last) {
        list->last->next = node;
    } else {
        list->first = node;
    }
    list->last = node;
    ++list->count;
    return node;
}

// The node must belong to this list: neither the link changes nor the count are checked against
// it. A missing neighbour means the node is an end, so the header's first or last moves instead.
void liste_enreg_retirer(RecordList* list, RecordNode* node) {
    if (!list || !node) return;
    if (node->previous) {
        node->previous->next = node->next;
    } else {
        list->first = node->next;
    }
    if (node->next) {
        node->next->previous = node->previous;
    } else {
        list->last = node->previous;
    }
    --list->count;
    ListState& s = state();
    node->previous = nullptr;
    // From here `next` leads into the free list. A loop that removes nodes has to step to the next
    // one with liste_enreg_suivant before calling this.
    node->next = s.free_record_nodes;
    s.free_record_nodes = node;
}

// Returns 0 for a null node as well, so the result does not tell whether anything was stored.
int32_t liste_enreg_ecrire(RecordNode* node, const RecordData& data) {
    if (node) node->data = data;
    return 0;
}

// With a null node `data` keeps the caller's former contents.
int32_t liste_enreg_lire(const RecordNode* node, RecordData& data) {
    if (node) data = node->data;
    return 0;
}

// Becomes null after the last node, which ends a walk begun with liste_enreg_premier; a null node
// stays null.
void liste_enreg_suivant(RecordNode*& node) {
    if (node) node = node->next;
}

RecordNode* liste_enreg_premier(const RecordList* list) { return list ? list->first : nullptr; }

int32_t liste_enreg_nombre(const RecordList* list) { return list ? list->count : 0; }

void liste_liberer_tout() {
    ListState& s = state();
    // Each loop moves the head on before giving the object back, because the link lies inside the
    // memory being released.
    while (PointNode* n = s.free_point_nodes) {
        s.free_point_nodes = n->next;
        give_back(n);
    }
    while (PointList* l = s.free_point_lists) {
        s.free_point_lists = l->free_link;
        give_back(l);
    }
    while (RecordNode* n = s.free_record_nodes) {
        s.free_record_nodes = n->next;
        give_back(n);
    }
    while (RecordList* l = s.free_record_lists) {
        s.free_record_lists = l->free_link;
        give_back(l);
    }
}

void liste_points_creer_f(ConstPointArray points, const int32_t& n, PointList*& list) {
    list = liste_points_creer(points, n);
}
void liste_points_lire_f(PointArray points, int32_t& count, PointList* const& list) {
    liste_points_lire(points, count, list);
}
void liste_points_detruire_f(PointList* const& list) { liste_points_detruire(list); }
void liste_enreg_creer_f(RecordList*& list) { list = liste_enreg_creer(); }
void liste_enreg_detruire_f(RecordList* const& list) { liste_enreg_detruire(list); }
void liste_enreg_ajouter_f(RecordList* const& list, const RecordData& data, RecordNode*& node) {
    node = liste_enreg_ajouter(list, data);
}
void liste_enreg_retirer_f(RecordList* const& list, RecordNode* const& node) { liste_enreg_retirer(list, node); }
int32_t liste_enreg_ecrire_f(RecordNode* const& node, const RecordData& data) {
    return liste_enreg_ecrire(node, data);
}
int32_t liste_enreg_lire_f(RecordNode* const& node, RecordData& data) { return liste_enreg_lire(node, data); }
void liste_enreg_suivant_f(RecordNode*& node) { liste_enreg_suivant(node); }
void liste_enreg_premier_f(RecordList* const& list, RecordNode*& node) { node = liste_enreg_premier(list); }
void liste_enreg_nombre_f(RecordList* const& list, int32_t& count) { count = liste_enreg_nombre(list); }
void liste_liberer_tout_f() { liste_liberer_tout(); }

}  // namespace mvx::ct
