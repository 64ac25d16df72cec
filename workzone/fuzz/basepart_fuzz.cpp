// Takes whatever bytes it is given as the part surface database of the
// work zone: the pieces between the lines "--side--" are, in order,
// basepart.bas, basevisu.bas, baseusib.bas, baseusis.bas, baseface.bas
// and basedim.bas (a file with no piece is not there). It reads them the
// way the programs do, read-only: the header, every entity's fields, its
// point lists to their end record, its stored box, the part's boxes and
// settings; then opens them for update and adds an entity with its lists
// and box, and changes the groups. Damaged files must end in status codes,
// never in a read outside a buffer, a conversion out of range or a walk
// that does not end.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fortran.hpp"
#include "support/fbunit.hpp"
#include "testutil/fuzzenv.hpp"
#include "workzone/basesurf.hpp"
#include "workzone/litran.hpp"
#include "workzone/partbox.hpp"
#include "workzone/reperes.hpp"
#include "workzone/zoneinfo.hpp"

namespace {

constexpr const char* kFiles[] = {"basepart.bas", "basevisu.bas", "baseusib.bas",
                                  "baseusis.bas", "baseface.bas", "basedim.bas"};
constexpr std::string_view kSeparator = "--side--\n";
// The walks of the target stop here: a header may name any count.
constexpr int32_t kEntityWalk = 64;
constexpr int32_t kListWalk = 256;

void put_files(const uint8_t* data, size_t size) {
    mvx::fuzzing::Scratch::get().put_pieces(data, size, kFiles, kSeparator);
}

void walk_list(int32_t k, int32_t start) {
    for (int32_t r = start; r > 0 && r < start + kListWalk; ++r) {
        float x = 0, y = 0, z = 0;
        int32_t st = 0;
        mvx::side_read(k, r, x, y, z, st);
        if (st != 0 || x == mvx::kListEnd) return;
    }
}

void read_only() {
    int32_t st = 0;
    mvx::open_basepart(st);
    if (st != 0) return;
    int32_t last = 0;
    mvx::get_header_field(1, last, st);
    for (int32_t q = 1; q <= mvx::kBaseRecordValues; ++q) {
        int32_t v = 0;
        mvx::get_header_field(q, v, st);
    }
    for (int32_t n = 1; n <= last && n < mvx::kBaseFirstEntity + kEntityWalk; ++n) {
        float rec[mvx::kBaseRecordValues];
        mvx::read_record(n, rec, st);
        if (st != 0) break;
        if (n < mvx::kBaseFirstEntity) continue;
        for (int32_t q = 1; q <= mvx::kBaseRecordValues; ++q) {
            int32_t i = 0;
            float v = 0;
            mvx::get_entity_field(n, q, i, v, st);
        }
        int32_t start = 0;
        mvx::get_visu_start(n, start, st);
        walk_list(mvx::kSideVisu, start);
        mvx::get_usib_start(n, start, st);
        walk_list(mvx::kSideUsib, start);
        mvx::get_usis_start(n, start, st);
        walk_list(mvx::kSideUsis, start);
        mvx::get_face_start(n, start, st);
        walk_list(mvx::kSideFace, start);
        float box[6];
        mvx::read_entity_box(n, box, st);
        mvx::entity_box(n, box);
    }
    float box[6];
    for (int32_t p : {1, 2}) {
        mvx::part_box(p, box);
        mvx::surfaces_box(p, box);
    }
    float zmin = 0, zmax = 0;
    mvx::surfaces_zrange(zmin, zmax);
    int32_t s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    mvx::read_part_settings(s1, s2, s3, s4);
    mvx::close_bases();
}

void update() {
    mvx::set_base_mode(3);
    int32_t st = 0;
    mvx::open_basepart(st);
    if (st != 0) return;
    int32_t n = 0;
    mvx::add_entity(1, n, st);
    if (st == 0) {
        mvx::set_entity_state(n, 1, st);
        mvx::set_entity_group(n, 7001, st);
        mvx::set_entity_value(n, 2.5f, st);
        for (int32_t k : {mvx::kSideVisu, mvx::kSideUsib, mvx::kSideUsis, mvx::kSideFace}) {
            mvx::start_point_list(n, k, st);
            mvx::side_append(k, 1.0f, 2.0f, 3.0f);
            mvx::side_append(k, mvx::kListEnd, 0.0f, 0.0f);
            mvx::save_side_count(k);
        }
        const float box[6] = {0, 1, 0, 1, 0, 1};
        mvx::write_entity_box(n, box, st);
        mvx::put_packed_pair(n, 5.0f, 7.0f, st);
    }
    mvx::close_bases();
    mvx::exclude_group(7);
    mvx::include_group(7);
    mvx::set_group_value(7, 4.0f);
    mvx::write_part_settings(1, 2, 3, 4);
    mvx::close_bases();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (mvx::fuzzing::use_scratch_environment(), true);
    (void)ready;
    mvx::fuzzing::clear_inputs();
    put_files(data, size);
    read_only();
    update();
    mvx::reset_basesurf();
    mvx::reset_partbox();
    mvx::reset_fbfile();
    mvx::fio::reset_fortran_units();
    mvx::reset_reperes();
    mvx::reset_transfrm();
    mvx::reset_zoneinfo();
    return 0;
}
