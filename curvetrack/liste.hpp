// Linked lists of the tracker's library: point lists (singly linked) and
// record lists (doubly linked, five 32-bit words a node). Nodes and headers
// that are released go to the front of one of four process-wide free lists
// and are taken again from there before anything is allocated. A failed
// allocation gives no object (a null pointer). The _f forms take every
// argument by reference.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "curvetrack/points.hpp"

namespace mvx::ct {

struct PointNode {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    PointNode* next = nullptr;
};
struct PointList {
    PointNode* first = nullptr;
    PointNode* last = nullptr;
    PointList* free_link = nullptr;  // only while in the free list
};

using RecordData = std::array<int32_t, 5>;
struct RecordNode {
    RecordData data{};
    RecordNode* next = nullptr;
    RecordNode* previous = nullptr;
};
struct RecordList {
    RecordNode* first = nullptr;
    RecordNode* last = nullptr;
    RecordList* free_link = nullptr;  // only while in the free list
    int32_t count = 0;
};

// The four free lists and the allocator (tests give one that fails).
struct ListState {
    PointNode* free_point_nodes = nullptr;
    PointList* free_point_lists = nullptr;
    RecordNode* free_record_nodes = nullptr;
    RecordList* free_record_lists = nullptr;
    void* (*allocate)(size_t) = nullptr;  // null: the system's
    void (*release)(void*) = nullptr;     // goes with `allocate`
};
ListState& liste_state();
// Gives every free object back and puts the system's allocator back.
void reset_liste();

// A list of the first n points of the array (none when n <= 0); no list
// when n exceeds the array or memory runs out.
PointList* liste_points_creer(ConstPointArray points, int32_t n);
// Copies the points in order into the array; count their number. False
// when they do not all fit (count then the number copied).
bool liste_points_lire(PointArray points, int32_t& count, const PointList* list);
void liste_points_detruire(PointList* list);

RecordList* liste_enreg_creer();
void liste_enreg_detruire(RecordList* list);
// Appends a node holding the five words; none when memory runs out.
RecordNode* liste_enreg_ajouter(RecordList* list, const RecordData& data);
// Unlinks a node of the list and releases it.
void liste_enreg_retirer(RecordList* list, RecordNode* node);
int32_t liste_enreg_ecrire(RecordNode* node, const RecordData& data);
int32_t liste_enreg_lire(const RecordNode* node, RecordData& data);
void liste_enreg_suivant(RecordNode*& node);
RecordNode* liste_enreg_premier(const RecordList* list);
int32_t liste_enreg_nombre(const RecordList* list);
// Every object of the free lists back to the system.
void liste_liberer_tout();

void liste_points_creer_f(ConstPointArray points, const int32_t& n, PointList*& list);
void liste_points_lire_f(PointArray points, int32_t& count, PointList* const& list);
void liste_points_detruire_f(PointList* const& list);
void liste_enreg_creer_f(RecordList*& list);
void liste_enreg_detruire_f(RecordList* const& list);
void liste_enreg_ajouter_f(RecordList* const& list, const RecordData& data, RecordNode*& node);
void liste_enreg_retirer_f(RecordList* const& list, RecordNode* const& node);
int32_t liste_enreg_ecrire_f(RecordNode* const& node, const RecordData& data);
int32_t liste_enreg_lire_f(RecordNode* const& node, RecordData& data);
void liste_enreg_suivant_f(RecordNode*& node);
void liste_enreg_premier_f(RecordList* const& list, RecordNode*& node);
void liste_enreg_nombre_f(RecordList* const& list, int32_t& count);
void liste_liberer_tout_f();

}  // namespace mvx::ct
