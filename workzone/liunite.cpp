/*
 * Supplies the length unit, the work-zone scale and the gap. Unit and scale are read together into
 * one static state, and every request for either passes through read_units, which fills that state
 * once. The gap is not kept: each read or write goes to the zone information again.
 */
#include "workzone/liunite.hpp"

#include <string>
#include <string_view>

#include "platform/fortran.hpp"
#include "support/expand.hpp"
#include "support/fichfuns.hpp"
#include "support/fixedtext.hpp"
#include "workzone/zoneinfo.hpp"

namespace mvx {

namespace {

constexpr int32_t kMillimetres = 1;
constexpr int32_t kInches = 2;
constexpr float kInchesPerMillimetre = 0.03937008f;

// Numeric key of the gap in zone.inf, and its text.
constexpr int32_t kGapKey = 31;
constexpr int32_t kGapTextLength = 60;

struct UnitsState {
    int32_t code = 0;  // 0: not read yet
    float scale = 1.0f;
};

UnitsState& state() {
    static UnitsState s;
    return s;
}

}  // namespace

void read_units(int32_t& code, float& scale) {
    UnitsState& s = state();
    // Code 0 marks the state as unread. The code is stored last, after the scale, so a first read
    // that is cut short is done again.
    if (s.code == 0) {
        fchar<200> units;
        int32_t status = 0;
        wexpchaine(ctext("$MVXUNITS"), units, status);
        // Trailing blanks of the fixed-length text are dropped before the comparison, which is
        // case-sensitive: "INCH" gives millimetres.
        const int32_t c = units.text().trimmed() == "inch" ? kInches : kMillimetres;

        int32_t position = 0;
        float value = 0.0f;
        zoneinfo_read_echelle(position, value);
        // Written as a negated test so that a NaN also gives 1. The scale is therefore above 0 and
        // can be divided by.
        s.scale = position < 0 || !(value > 0.0f) ? 1.0f : value;
        s.code = c;
    }
    code = s.code;
    scale = s.scale;
}

void unit_code(int32_t& code) {
    float scale = 1.0f;
    read_units(code, scale);
}

void zone_scale(float& scale) {
    int32_t code = 0;
    read_units(code, scale);
}

void output_factor(float& f) {
    int32_t code = 0;
    float scale = 1.0f;
    read_units(code, scale);
    // With inches and a scale of 2 the factor is 0.03937008 / 2 = 0.01968504, so a length of 25.4
    // prints as 0.5.
    f = unit_factor(code) / scale;
}

float unit_factor(const int32_t& code) { return code == kInches ? kInchesPerMillimetre : 1.0f; }

int32_t normalize_unit_code(const int32_t& code) { return code == kInches ? kInches : kMillimetres; }

void read_zone_gap(float& gap) {
    fchar<kGapTextLength> text;
    int32_t position = 0;
    zoneinfo_read_key_f(position, kGapKey, text);
    if (position <= 0) {
        gap = 0.0f;
        return;
    }
    // A gap that does not read must not become 0 in a tool path's planes.
    float value = 0.0f;
    if (int ios = fio::read_list_internal(text.view(), value); ios != fio::kOk)
        io_error_stop("internal file, zone.inf key 31", ios);
    gap = value;
}

void write_zone_gap(const float& gap) {
    static const fio::Format kGapLayout("(f10.3,a20)");
    fchar<kGapTextLength> text;
    int32_t position = 0;
    // Searches from position 0 as read_zone_gap does, so the record replaced is the one that is
    // read.
    zoneinfo_read_key_f(position, kGapKey, text);
    if (position <= 0) position = 0;
    fchar<kGapTextLength> record;
    // Three decimals are kept, so 12.3456 is stored as 12.346; 1000000 or more does not fit the
    // ten columns.
    fio::write_internal(fio::Text(record.c.data(), kGapTextLength), kGapLayout, gap, "   gap");
    zoneinfo_write_key_f(position, kGapKey, record.c.data(), kGapTextLength);
}

void reset_liunite() { state() = UnitsState(); }

}  // namespace mvx
