// An entity of pass two read for conversion, and what is said about it:
// the reading of its entry with its transformation composed along the
// nesting of entities (chkent), the tests of the selection (numbers,
// types, levels), the table of surfaces already written, the trace line
// and the report of an entity not converted. The conversions and the
// passes both build on it; the state of pass two (the nesting, the
// counters, the counts of each pass) is one record, kept here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "iges/igvector.hpp"
#include "support/fixedtext.hpp"

namespace mvx {

constexpr int32_t kIgMatrixLevels = 10;
constexpr int32_t kIgSrfttbSize = 50000;

// Pass categories, in their order.
enum IgCategory : int32_t { kIgTrimmed, kIgUntrimmed, kIgCurves, kIgPoints };

struct IgPassState {
    int32_t nesting_level = 1;
    std::array<int32_t, kIgMatrixLevels + 1> matrix_stack{};  // index 1..10
    bool parameter_space = false;
    int32_t surface_counter = 0;
    int32_t trimming_curve_counter = 0;
    std::vector<int32_t> srfttb;  // base surfaces written or attempted
    std::vector<bool> marked;     // by entity number (above 0): in srfttb
    std::array<int32_t, 4> found{};
    std::array<int32_t, 4> converted{};
    int32_t orphans = 0;
    int32_t errors = 0;  // entities reported as not converted
};

IgPassState& igpass();
void reset_igpass();
// What a conversion starts from: an empty table, the counters of the
// conversions at 0.
void ig_reset_for_conversion();

// Reads entry n for conversion: the types must be EXPECTED; R, T the
// transformation of the entity in the model, id 0 when none applies.
void chkent(const int32_t& n, const int32_t& expected, int64_t& matrix_id, IgMat3& r, IgVec3& t);
void e124(const int32_t& n, IgMat3& r, IgVec3& t);
void mrksrf(const int32_t& n);
bool ig_surface_marked(const int32_t& n);
void ig_base_surface_of(const int32_t& n, const int32_t& type, int32_t& base, int32_t& base_type);
bool ig_level_selected(const int32_t& level);
bool ig_e406_level_selected(const int64_t& n);
bool ig_de_selected(const int32_t& n);
bool ig_type_selected(const int32_t& type);
// Position (from 1) of VALUE in LIST before TERMINATOR, else 0.
int32_t ig_find_in_list(const int32_t* list, size_t size, const int32_t& value, const int32_t& terminator);
int32_t ig_entity_type_of(const int32_t& n);
void ig_goto_parameter_data(const int32_t& n);
void ig_trace_entity(const int32_t& n);
void ig_report_entity_error(ctext text, const int32_t& type, const int32_t& n);
void ig_report_not_converted(ctext reason, const int32_t& type, const int32_t& n);
int32_t ig_read_de_level_field(const int32_t& n);
void ig_squeeze_blanks(ftext text);

}  // namespace mvx
