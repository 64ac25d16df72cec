#include "ncpost/run.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "ncpost/headangle.hpp"
#include "ncpost/limach.hpp"
#include "ncpost/ncblock.hpp"
#include "ncpost/ncfiles.hpp"
#include "ncpost/points.hpp"
#include "ncpost/ppmsg.hpp"
#include "ncpost/ppstate.hpp"
#include "ncpost/runvalues.hpp"
#include "ncpost/statistics.hpp"
#include "ncpost/wrtpnt.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/charfuns.hpp"
#include "support/dirfuns.hpp"
#include "support/environ.hpp"
#include "support/expand.hpp"
#include "support/fixedtext.hpp"
#include "support/tpfname.hpp"
#include "support/trterror.hpp"
#include "workzone/basesurf.hpp"
#include "workzone/journal.hpp"
#include "workzone/litran.hpp"
#include "workzone/liunite.hpp"
#include "workzone/outildat.hpp"
#include "workzone/partbox.hpp"
#include "workzone/reperef.hpp"
#include "workzone/zoneinfo.hpp"
#include "workzone/zsecu.hpp"

namespace mvx::ncpost {

namespace {

constexpr const char* kIdentification = "@(#)machine7\t8.87 02/14/00 MOLVEX VERSION";
constexpr float kNoStartPoint = 9999999.0f;
// A box that no counted point has grown keeps the minima and maxima it was
// reset to.
constexpr float kEmptyBoxTop = -9999999.0f;
constexpr int32_t kSafetyUnit = 10;

std::string expanded(const std::string& name) {
    std::string text = name;
    return expfic_string(text, kWholeNameRoom) == 0 ? text : name;
}

// A value of the parameter file as an integer (truncated); one outside the
// 32-bit range stops the run naming the file and the parameter.
int32_t integer_parameter(const float* p, int32_t k, const std::string& file) {
    const float v = p[k - 1];
    if (!(std::fabs(v) < 2147483520.0f)) read_error_stop(file, "line", k);
    return static_cast<int32_t>(v);
}

// A feed of the parameter file in output units per minute, to the nearest
// integer.
int32_t converted_feed(float feed, float installation_factor, const std::string& file, int32_t k) {
    const PpRun& run = pprun();
    const double v = static_cast<double>(feed) * run.output_factor * run.zone_scale / installation_factor;
    const double r = v < 0 ? v - 0.5 : v + 0.5;
    if (!(std::fabs(r) < 2147483647.0)) read_error_stop(file, "line", k);
    return static_cast<int32_t>(r);
}

// The part box of SELECTION. A database that is there but cannot be read,
// or that holds no counted point, would give a box of invented numbers:
// the run stops naming it. A zone without one has its part top at 0.
void checked_part_box(int32_t selection, float* box, bool warn) {
    const std::string path = expanded("$MVXZONE/basepart.bas");
    if (fileexists(path.c_str()) == 0) {
        if (warn) console_line("Warning: no part surface file \"" + path + "\", the part top is taken at z 0");
        std::fill(box, box + 6, 0.0f);
        return;
    }
    float header[kBaseRecordValues];
    int32_t st = 0;
    read_record(1, header, st);
    if (st != 0) {
        close_bases();
        read_error_stop(path, "record", 1);
    }
    part_box(selection, box);
    if (!(box[5] > kEmptyBoxTop)) fatal_message("No part surface point in \"" + path + "\"", 1);
}

// Frame K as the key-39 frame with option 3, else the machine frame.
void define_machine_frame(int32_t k) {
    if (infoption().option[2] == 1) {
        const std::string name = "$MVXZONE/" + std::string(infoption().frame_name.text().trimmed());
        int32_t slot = k, iret = 0;
        repenv_define_f(slot, ctext(name), iret);
        if (iret < 0) fatal_message("erreur rep " + name, 1);
        return;
    }
    int32_t slot = k, iret = 0;
    repenv_define_f(slot, ctext("MACHINE"), iret);
    if (iret < 0) fatal_message("erreur rep MACHINE", 1);
}

void frame4_point(float x, float y, float z, float& fx, float& fy, float& fz) { to_frame_slot(x, y, z, fx, fy, fz, 4); }

// A word of key 37 as an integer.
bool integer_word(std::string_view w, int32_t& v) {
    while (!w.empty() && w.front() == ' ') w.remove_prefix(1);
    while (!w.empty() && w.back() == ' ') w.remove_suffix(1);
    if (!w.empty() && w.front() == '+') w.remove_prefix(1);
    if (w.empty()) return false;
    const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

void write_point(float x, float y, float z, int32_t feed, int32_t new_pass, int32_t engagement, int32_t end) {
    PpRun& run = pprun();
    int32_t& block = numbloc().block;
    if (run.writer)
        run.writer(x, y, z, feed, new_pass, engagement, end, block);
    else
        wrtpnt(x, y, z, feed, new_pass, engagement, end, block);
}

// Writes a move the run adds with the safety height at Z for the call.
void write_added(float x, float y, float z, int32_t new_pass, int32_t engagement) {
    PpTec& t = pptec();
    const float kept = t.safety_height;
    t.safety_height = z;
    write_point(x, y, z, t.feed25, new_pass, engagement, 0);
    t.safety_height = kept;
}

void set_last_valid(float x, float y, float z) {
    const float h = std::max(z, pptec().safety_height);
    pprun().current_point = {x, y, h};
    PpRun& run = pprun();
    to_machine_point(x, y, h, run.last_valid[0], run.last_valid[1], run.last_valid[2]);
}

}  // namespace

int32_t read_current_tp() {
    float p[kParCount];
    std::string texts(static_cast<size_t>(kParCount * kParTextLength), ' ');
    read_current_par(p, ftext_array{texts.data(), kParTextLength});
    if (!(p[0] > 0.0f)) report_open_error("outil.par", 1);
    return integer_parameter(p, 2, "outil.par");
}

void print_banner() { console_line(pp_text(56) + " V 8.87   "); }

void read_start_point(int32_t n, float& x0, float& y0, float& z0, int32_t& found) {
    fchar<200> text;
    int32_t position = 0;
    journal_read_key_f(n, position, 29, text);
    x0 = y0 = z0 = kNoStartPoint;
    found = 0;
    if (position <= 0) return;
    float x = 0, y = 0, z = 0;
    if (fio::read_list_internal(text.view(), x, y, z) != fio::kOk) {
        found = -1;
        return;
    }
    x0 = x, y0 = y, z0 = z;
    found = 1;
}

void read_tp_options(int32_t n) {
    InfOption& inf = infoption();
    inf.option.fill(0);
    fchar<80> text;
    int32_t position = 0;
    journal_read_key_f(n, position, 37, text);
    if (position > 0) {
        fchar<3> words[10];
        int32_t count = 0;
        splitw(text, 10, words, count);
        for (int32_t k = 0; k < count && k < 10; ++k) {
            int32_t v = 0;
            if (!integer_word(words[k].view(), v)) read_error_stop(inf.journal_name, "key", 37);
            inf.option[static_cast<size_t>(k)] = v;
        }
    }
    position = 0;
    journal_read_key_f(n, position, 38, text);
    inf.split_limit = 0.0f;
    inf.split_limit_ok = 1;
    if (position > 0) {
        float v = 0;
        if (fio::read_list_internal(text.view(), v) == fio::kOk)
            inf.split_limit = v;
        else
            inf.split_limit_ok = 0;
    }
    position = 0;
    journal_read_key_f(n, position, 39, inf.frame_name);
}

float machine_part_box() {
    define_machine_frame(3);
    float box[6];
    checked_part_box(1, box, true);
    define_machine_frame(4);
    return box[5];
}

void load_tool_path_frame(int32_t n) {
    const std::string path = toolpath_file_name(n, ".mul");
    if (fileexists(path.c_str()) == 0) return;
    int32_t k = 3, iret = 0;
    repenv_define_scaled_f(k, pprun().zone_scale, ctext(path), iret);
    // Points written in the machine frame instead of the tool path's would
    // cut the part in the wrong place.
    if (iret < 0) fatal_message("Error reading \"" + path + "\"", 1);
}

void read_tp_parameters(int32_t n) {
    float p[kParCount];
    std::string texts(static_cast<size_t>(kParCount * kParTextLength), ' ');
    read_convert_par(n, p, ftext_array{texts.data(), kParTextLength});
    if (p[0] == 0.0f) report_open_error("outil.par", 1);
    const std::string file = toolpath_file_name(n, ".par");
    PpTec& t = pptec();
    t.tool_path = integer_parameter(p, 2, file);
    t.corner_radius = p[2];
    t.tool_radius = p[3];
    t.pass_step = p[6];
    t.scallop = p[8];
    t.thickness = p[9];
    t.stock_thickness = p[10];
    for (size_t i = 0; i < 5; ++i) t.box[i] = p[12 + i];
    t.retract_distance = p[17];
    t.z_step = p[18];
    t.approach = p[19];
    int32_t code = 1;
    unit_code(code);
    const float installation = unit_factor(code);
    t.feed23 = converted_feed(p[22], installation, file, 23);
    t.feed24 = converted_feed(p[23], installation, file, 24);
    t.feed25 = converted_feed(p[24], installation, file, 25);
    t.tool_number = integer_parameter(p, 26, file);
    t.cpp_number = integer_parameter(p, 53, file);
    t.tilde5_choice = integer_parameter(p, 97, file);
    t.insertion_group = integer_parameter(p, 28, file) == 772 ? integer_parameter(p, 98, file) : 0;
    t.tilde7_value = integer_parameter(p, 99, file);
    t.tilde8_value = integer_parameter(p, 100, file);

    if (pprun().tilted == 0) {
        float box[6];
        checked_part_box(2, box, false);
        untilted_safety_height(box[5]);
        return;
    }
    float z = 0.0f;
    int32_t found = 0;
    read_safety_height(kSafetyUnit, n, z, found);
    if (found == 1) {
        tilted_safety_height(z);
        return;
    }
    // Without a height the retract plane would lie at 0, through the part.
    report_open_error(toolpath_file_name(n > 1000 ? n % 10000 : n, ".zma"), 1);
}

void read_nc_set_name(int32_t n) {
    fchar<40> text;
    int32_t position = 0;
    journal_read_key_f(n, position, 31, text);
    ppfich().set_name = position > 0 ? text : fchar<40>("#######");
}

plat::ProgramUsage machine7_usage() {
    static constexpr std::string_view kText =
        "Usage: ncpost\n"
        "Turns the current tool path of the work zone into NC programs for the\n"
        "machine of $TMP/machine.dat. Takes no arguments; start it in the work zone.\n"
        "Reads:  $TMP/outil.par, $TMP/machine.dat, $TMP/angle.cal and $TMP/pos.inf\n"
        "        when they are there, posoutil.res of the working directory, the\n"
        "        text catalogue ?TXT/textg.$MVXLANG, the header and trailer templates\n"
        "        of the machine, and in $MVXZONE the tool path's outil<n>.par,\n"
        "        outil<n>.res, outil<n>.mul, outil<n>.inf, zone.inf and basepart.bas.\n"
        "Writes: the NC programs in $MVXDATAOUT (else the working directory), their\n"
        "        list $MVXZONE/ncfile.lis, the NC set counter $MVXZONE/posoutil.res\n"
        "        and the NC records of the journal $MVXZONE/outil<n>.inf.\n"
        "Environment: MVXZONE (the work zone); MVXTMPDIR ($TMP; without it $TMP is\n"
        "        derived from MVXTMP and the zone's number); MVXHOME and ENVPATH (the\n"
        "        environ.cfg files); TXTPATH and MVXLANG (the text catalogue);\n"
        "        MVXUNITS (\"inch\", else millimetres); MVXDATAOUT; MVXUSERAD (templates).\n"
        "More: README.md of the source tree, section \"ncpost\".\n";
    return {"ncpost", kText, plat::identification_line(kIdentification)};
}

void machine7_main() {
    set_tmp_derivation_hint(true);
    PpRun& run = pprun();
    PpTec& t = pptec();
    InfOption& inf = infoption();
    // 1. Identification, numbering, the run marker, no echo.
    mvxsccs() = fchar<80>(kIdentification);
    numbloc().first_block = 1;
    trtini(0);
    set_echo_period(99999);
    run.to_frame4 = frame4_point;

    // 2. to 5. Units, the list of NC files, the tool path, the banner. The
    // catalogue's texts come first: the stops of the list and the current
    // tool path print them.
    load_pptexte();
    read_units(run.unit_code, run.zone_scale);
    output_factor(run.output_factor);
    open_nc_list();
    int32_t n = read_current_tp();
    t.tool_path = n;
    print_banner();

    // 6. Journal keys 29, 37, 38, 39.
    inf.journal_name = toolpath_file_name(n, ".inf");
    float x0 = 0, y0 = 0, z0 = 0;
    int32_t start_found = 0;
    read_start_point(n, x0, y0, z0, start_found);
    read_tp_options(n);

    // 7. and 8. The machine frame and the part box; the tool path's frame.
    const float box_top = machine_part_box();
    load_tool_path_frame(n);
    {
        const float up[3] = {0.0f, 0.0f, 1.0f};
        float axis[3] = {0.0f, 0.0f, 1.0f};
        int32_t iret = 0;
        reperef_vector_inverse_f(4, up, axis, iret);
        tool_axis_tilted(axis[2]);
    }

    // 9. and 10. The program name, the machine definition.
    {
        fchar<80> project;
        int32_t position = 0;
        zoneinfo_read_proj_f(position, project);
        program_name(project, position > 0 ? 1 : 0);
    }
    limach();
    if (const int32_t unit = output_unit_option(); unit != 0) {
        run.unit_code = normalize_unit_code(unit);
        run.output_factor = unit_factor(unit) / run.zone_scale;
    }
    adjust_machine_units(run.unit_code);
    output_directory();

    // 11. to 14. Parameters and safety height, the frame again, the set.
    read_tp_parameters(n);
    n = t.tool_path;
    load_tool_path_frame(n);
    read_nc_set_name(n);
    read_counter_range();
    if (ppmach().z_origin == 1) t.safety_height -= t.corner_radius;
    head_angles();

    // 15. The journal's records of an earlier run, the point file, planes.
    delete_run_records(n);
    print_tool_axis();
    open_point_file(n);
    numbloc().file_number = 0;
    numbloc().insertion_blocks = 0;
    numbloc().e_counter = 0;
    ppstats().split_accumulator = 0;
    ppstats().insertion_length = 0;
    const bool start_moves = inf.option[0] == 1;
    if (!start_moves) {
        x0 = y0 = z0 = 0.0f;
        inf.option[3] = 0;
    } else if (start_found < 0) {
        read_error_stop(inf.journal_name, "key", 29);
    }
    float minimum_plane = 0, clearance = 0;
    start_planes(box_top, z0, minimum_plane, clearance);

    // 16. Start moves: the start point and the point above the first one.
    float px = 0, py = 0, pz = 0;
    int32_t feed = 0, new_pass = 0, engagement = 0, end = 0;
    bool have_point = false;
    float lx = 0, ly = 0, lz = 0;  // the last point written
    if (start_moves) {
        float sx = 0, sy = 0, sz = 0;
        from_frame_slot(x0, y0, clearance, sx, sy, sz, 4);
        run.point_source = inf.journal_name;
        run.point_where = "key";
        run.point_line = 29;
        set_last_valid(sx, sy, sz);
        write_added(sx, sy, sz, 0, 0);
        lx = sx, ly = sy, lz = sz;
        next_point(px, py, pz, feed, new_pass, engagement, end);
        if (!end) {
            float fx = 0, fy = 0, fz = 0, ax = 0, ay = 0, az = 0;
            to_frame_slot(px, py, t.safety_height, fx, fy, fz, 4);
            from_frame_slot(fx, fy, clearance, ax, ay, az, 4);
            write_added(ax, ay, az, new_pass, engagement);
            write_point(px, py, pz, feed, new_pass, engagement, 0);
            lx = px, ly = py, lz = pz;
            have_point = true;
        }
    }

    // 17. The points; a stop signal ends the run between two of them.
    while (!end) {
        plat::stop_if_signalled();
        next_point(px, py, pz, feed, new_pass, engagement, end);
        if (end) break;
        if (!have_point && !start_moves) set_last_valid(px, py, pz);
        have_point = true;
        write_point(px, py, pz, feed, new_pass, engagement, 0);
        lx = px, ly = py, lz = pz;
    }

    // 18. Final moves: above the last point, then back to the start point.
    if (start_moves) {
        float fx = 0, fy = 0, fz = 0, ax = 0, ay = 0, az = 0;
        to_frame_slot(lx, ly, lz, fx, fy, fz, 4);
        from_frame_slot(fx, fy, clearance, ax, ay, az, 4);
        t.safety_height = az;
        write_point(ax, ay, az, t.feed25, new_pass, engagement, 0);
        float sx = 0, sy = 0, sz = 0;
        from_frame_slot(x0, y0, clearance, sx, sy, sz, 4);
        write_point(sx, sy, sz, t.feed25, new_pass, engagement, 0);
    }

    // 19. The last file closed, the counter saved, the marker released.
    write_point(0, 0, 0, 0, 0, 0, 1);
    write_counter();
    trtend(0);
}

}  // namespace mvx::ncpost
