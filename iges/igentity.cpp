/*
 * Reads directory and parameter records for the entities being converted and keeps the state the
 * passes share. chkent is the centre: it checks the entity type, composes the transformation from
 * the matrices of the enclosing entities, and leaves the reading just after the type number, so
 * that the caller can take the parameters in turn. The surface table and the nesting live in
 * igpass, the selection lists in igrun. Several of the small queries read the file too, and so
 * move its reading position.
 */
#include "iges/igentity.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "iges/igfile.hpp"
#include "iges/igparam.hpp"
#include "iges/igrun.hpp"
#include "platform/fortran.hpp"
#include "support/charfuns.hpp"
#include "support/errfuns.hpp"

namespace mvx {

namespace {

std::string text_of(int32_t n) {
    fchar<80> t;
    return std::string(ig_text(n, t));
}

bool in(const std::vector<int32_t>& list, int32_t v) { return std::find(list.begin(), list.end(), v) != list.end(); }

void read_matrix(int32_t ptr, IgMat3& r, IgVec3& t) {
    if (ptr != 0) {
        e124(ptr, r, t);
    } else {
        ig_identity3(r);
        ig_zero3(t);
    }
}

}  // namespace

IgPassState& igpass() {
    static IgPassState state;
    return state;
}

void reset_igpass() { igpass() = IgPassState{}; }

// Leaves parameter_space, the found and converted counts and errors as they are; reset_igpass
// clears these too.
void ig_reset_for_conversion() {
    IgPassState& ps = igpass();
    ps.srfttb.clear();
    ps.marked.clear();
    ps.surface_counter = 0;
    ps.trimming_curve_counter = 0;
    ps.orphans = 0;
    ps.nesting_level = 1;
    ps.matrix_stack.fill(0);
}

void chkent(const int32_t& n, const int32_t& expected, int64_t& matrix_id, IgMat3& r, IgVec3& t) {
    IgPassState& ps = igpass();
    IgDirEntry de{};
    ig_read_de(n, de);
    if (de[0] != expected) {
        const int32_t values[] = {expected, de[0]};
        fatalerr("chkent", "D entry type- expected %, got %", values);
    }
    const int32_t ptr = de[6];
    if (ptr != 0 && igrun().trace) ig_print_line("Tmat=" + std::to_string(ptr));
    read_matrix(ptr, r, t);
    const int32_t level = ps.nesting_level;
    // The level is the index of the store below, so both ends of its range, 1 to 10, are tested
    // first.
    tabcheck("chkent", "matrix stack", kIgMatrixLevels, level);
    if (level < 1) fatalerr1("chkent", "Nesting level % below 1", level);
    // A 0 is stored too: it replaces the pointer an earlier entity left at this level, which would
    // otherwise be composed into deeper entities.
    ps.matrix_stack[static_cast<size_t>(level)] = ptr;
    matrix_id = ptr;
    // Composes outward, from the directly enclosing entity to level 1. In parameter space the
    // entity keeps its own matrix alone.
    if (!ps.parameter_space) {
        for (int32_t k = level - 1; k >= 1; --k) {
            const int32_t mk = ps.matrix_stack[static_cast<size_t>(k)];
            if (mk == 0) continue;
            // The id tells matrices apart; it is kept within 64 bits.
            const int64_t limit = std::numeric_limits<int64_t>::max() / 10000 - mk;
            // Pointer 7 under a parent with matrix 3 gives 3 + 10000 * 7 = 70003; an entity with
            // no matrix of its own there gets 3. Past the limit the id stays at the largest value
            // instead of overflowing.
            matrix_id = matrix_id > limit ? std::numeric_limits<int64_t>::max() : mk + 10000 * matrix_id;
            if (igrun().trace) ig_print_line("matrice composite=" + std::to_string(matrix_id));
            IgMat3 rk;
            IgVec3 tk;
            e124(mk, rk, tk);
            ig_compose_transforms(r, t, rk, tk, r, t);
        }
    }
    // Must follow the matrix reads, which move the reading position. prchi takes the type number,
    // so the caller's next read gives the first parameter.
    ig_goto_parameter_data(n);
    const int32_t ptype = prchi();
    if (igfile().state != 1 && ptype != expected) {
        const int32_t values[] = {expected, ptype};
        fatalerr("chkent", "P entry type- expected %, got %", values);
    }
}

void e124(const int32_t& n, IgMat3& r, IgVec3& t) {
    ig_goto_parameter_data(n);
    prchi();
    for (int i = 0; i < 3; ++i) {
        // The numbers come by rows, each followed by its translation, but R is stored by columns:
        // the second number goes to r[3], the fourth to t[0].
        for (int j = 0; j < 3; ++j) r[static_cast<size_t>(i + 3 * j)] = prchr_single();
        t[static_cast<size_t>(i)] = prchr_single();
    }
}

void mrksrf(const int32_t& n) {
    IgPassState& ps = igpass();
    const int32_t index = static_cast<int32_t>(ps.srfttb.size()) + 2;  // the number and the closing 0
    tabcheck("mrksrf", "srfttb", kIgSrfttbSize, index);
    ps.srfttb.push_back(n);
    // Numbers above 0 also get a flag for direct lookup; negative ones are found by searching
    // srfttb.
    if (n > 0) {
        const auto at = static_cast<size_t>(n);
        if (at >= ps.marked.size()) ps.marked.resize(at + 1);
        ps.marked[at] = true;
    }
}

// Asked of every surface in every pass: looked up by number, not searched.
bool ig_surface_marked(const int32_t& n) {
    const IgPassState& ps = igpass();
    if (n > 0) return static_cast<size_t>(n) < ps.marked.size() && ps.marked[static_cast<size_t>(n)];
    return n != 0 && in(ps.srfttb, n);
}

void ig_base_surface_of(const int32_t& n, const int32_t& type, int32_t& base, int32_t& base_type) {
    int64_t id = 0;
    IgMat3 r;
    IgVec3 t;
    // The matrix goes unused; the call checks the types and leaves the reading at the first
    // parameter. In type 143 one more integer precedes the surface pointer.
    chkent(n, type, id, r, t);
    if (type == 143) prchi();
    base = prchi();
    base_type = ig_entity_type_of(base);
}

bool ig_level_selected(const int32_t& level) {
    const auto& levels = igrun().levels;
    if (levels[0] == -1) return true;
    // A negative level points to a type 406 entry that lists levels: -25 asks entry 25. Widening
    // before the negation keeps the lowest 32-bit value from overflowing.
    if (level < 0) return ig_e406_level_selected(-int64_t{level});
    return ig_find_in_list(levels.data(), levels.size(), level, -1) > 0;
}

bool ig_e406_level_selected(const int64_t& n) {
    if (n > std::numeric_limits<int32_t>::max()) {
        fatalerr1("lidsct", "Record % > DE size", std::numeric_limits<int32_t>::max());
    }
    int64_t id = 0;
    IgMat3 r;
    IgVec3 t;
    chkent(static_cast<int32_t>(n), 406, id, r, t);
    const auto& levels = igrun().levels;
    const int32_t count = prchi();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t level = prchi();
        if (igfile().state == 2) return false;  // the list has ended
        if (ig_find_in_list(levels.data(), levels.size(), level, -1) > 0) return true;
    }
    return false;
}

// An empty list sets no restriction, so any entry passes.
bool ig_de_selected(const int32_t& n) { return igrun().numbers.empty() || in(igrun().numbers, n); }

bool ig_type_selected(const int32_t& type) { return igrun().types.empty() || in(igrun().types, type); }

int32_t ig_find_in_list(const int32_t* list, size_t size, const int32_t& value, const int32_t& terminator) {
    for (size_t i = 0; i < size; ++i) {
        // In the list 5, 8, -1 with terminator -1, the value 8 gives 2 and 9 gives 0.
        if (list[i] == value) return static_cast<int32_t>(i) + 1;
        if (list[i] == terminator) return 0;
    }
    return 0;
}

int32_t ig_entity_type_of(const int32_t& n) {
    IgDirEntry de{};
    ig_read_de(n, de);
    return de[0];
}

void ig_goto_parameter_data(const int32_t& n) {
    IgDirEntry de{};
    ig_read_de(n, de);
    readst(kSectP, de[1] < 0 ? -int64_t{de[1]} : int64_t{de[1]});
}

void ig_trace_entity(const int32_t& n) {
    static const fio::Format kLine("(A,I3,'.',A2,1X,A30,A,'(D',I7,', P',I7,')')");
    IgDirEntry de{};
    ig_read_de(n, de);
    // The line is for the console of an interactive run only; the entry is
    // read in any case, as the reading leaves its records behind.
    if (!ig_interactive()) return;
    const int32_t level = igpass().nesting_level;
    const std::string indent(static_cast<size_t>(1 + std::max(0, 3 * level)), ' ');
    // Indent and gap add up to 22 for levels 0 to 7 (level 2 gives 7 + 15), so the entry numbers
    // stay in one column.
    const std::string gap(static_cast<size_t>(std::max(0, 21 - 3 * level)), ' ');
    const fchar<10> form = itoch(de[14]);
    std::string line;
    fio::write_internal(line, kLine, indent, de[0], form.view().substr(0, 2), ig_type_name(de[0]), gap, n, de[1]);
    ig_print_line(line);
}

void ig_report_entity_error(ctext text, const int32_t& type, const int32_t& n) {
    static const fio::Format kHead("('D',I7,':',I4,' - ',A)");
    static const fio::Format kA("(A)");
    std::string head;
    fio::write_internal(head, kHead, n, type, ig_type_name(type).str());
    const int32_t unit = igrun().report_unit;
    const std::string reason(text.trimmed());
    if (unit != 0) {
        fio::write(unit, kA, " " + head);
        if (!reason.empty()) fio::write(unit, kA, " - " + reason);
    }
    ig_print_line("***** " + head);
    if (!reason.empty()) ig_print_line("      " + reason);
}

// Adds to the error count, which ig_report_entity_error alone does not.
void ig_report_not_converted(ctext reason, const int32_t& type, const int32_t& n) {
    const std::string text = text_of(96) + " - " + std::string(reason.trimmed());
    ig_report_entity_error(text, type, n);
    ++igpass().errors;
}

int32_t ig_read_de_level_field(const int32_t& n) {
    static const fio::Format kLevel("(32X,I8)");
    readst(kSectD, n);
    int32_t level = 0;
    // Takes columns 33 to 40 of the record; a field that cannot be read counts as level 0.
    if (fio::read_internal(igfile().line.view(), kLevel, level) != 0) level = 0;
    return level;
}

void ig_squeeze_blanks(ftext text) {
    // One pass: the leading blanks and every blank after a blank go, the
    // rest moves left, blanks fill the end.
    const int32_t end = text.trimmed_length();
    int32_t kept = 0;
    // Starting as true drops the leading blanks: "  A   B" becomes "A B". kept never passes i, so
    // the writes in place cannot overwrite a character still to be read.
    bool after_blank = true;
    for (int32_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (c == ' ' && after_blank) continue;
        after_blank = c == ' ';
        text[kept++] = c;
    }
    for (int32_t i = kept; i < text.len(); ++i) text[i] = ' ';
}

}  // namespace mvx
