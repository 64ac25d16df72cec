/*
 * Creates the numbered NC files of a tool path and brings each to a complete end. ovfich resets
 * the per-file counters, opens a file, writes its header and start lines and makes the first move;
 * fmfich writes the retraction and closing lines, puts the file in place, then records and lists
 * it. While it is written, a file stands under a temporary name beside its final path, and an exit
 * handler removes that name if the run stops. Names, channel and temporary paths are shared
 * through ppfich(), counters through numbloc(). output_directory must run before a path is built,
 * and open_nc_list before a file is finished.
 */
#include "ncpost/ncfiles.hpp"

#include <cmath>
#include <string_view>

#include "ncpost/headangle.hpp"
#include "ncpost/ncblock.hpp"
#include "ncpost/numfmt.hpp"
#include "ncpost/ppmsg.hpp"
#include "ncpost/ppstate.hpp"
#include "ncpost/pptempl.hpp"
#include "ncpost/statistics.hpp"
#include "ncpost/substitute.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/charfuns.hpp"
#include "support/dirfuns.hpp"
#include "support/errfuns.hpp"
#include "support/expand.hpp"
#include "support/fichfuns.hpp"
#include "support/forfile.hpp"
#include "support/openc2.hpp"
#include "support/status.hpp"
#include "support/tpfname.hpp"
#include "workzone/reperef.hpp"

namespace mvx::ncpost {

namespace {

constexpr int32_t kNameRoom = 4096;
// Highest file number that delete_old_nc_files tries. The search ends earlier once more than
// kMissingAllowed numbers have had no file.
constexpr int32_t kOldFiles = 100;
constexpr int32_t kMissingAllowed = 10;
constexpr size_t kExtensionWidth = 22;  // the rest of the 80 columns of a name
constexpr int32_t kHeaderLineWidth = 80;
// With this head_type, head_angles stores the angles as computed, neither rounded nor passed to
// the solver.
constexpr float kNoHeadType = -2;

// Works on a copy, so a failed expansion gives back NAME as it came, not a half-replaced text.
std::string expanded(const std::string& name) {
    std::string text = name;
    return expfic_string(text, kNameRoom) == 0 ? text : name;
}

// Exactly WIDTH characters: a longer text loses its end, a shorter one gains blanks. Callers rely
// on this to keep the piece that follows in a fixed column.
std::string padded(std::string text, size_t width) {
    if (text.size() > width) text.resize(width);
    text.resize(width, ' ');
    return text;
}

[[noreturn]] void write_error(const std::string& path) {
    fatal_message("Error writing \"" + path + "\"", 1);
    // Keeps the [[noreturn]] promise for the compiler, since callers such as list_nc_file have no
    // code after the call.
    stop_after_error();  // not reached
}

// A run that stops leaves no file under way: the fresh names are removed.
// The channel is not closed here: at exit the table of channels may be
// gone before this handler runs, and it closes its files itself; removing
// the name of an open file is enough.
void remove_files_under_way() {
    PpFich& f = ppfich();
    // finish_beside empties these names once a file is in place, so after a normal end the handler
    // finds nothing to remove.
    if (!f.temp_path.empty()) {
        f.channel = -1;
        plat::remove_file(f.temp_path);
        f.temp_path.clear();
    }
    if (!f.counter_temp.empty()) {
        plat::remove_file(f.counter_temp);
        f.counter_temp.clear();
    }
}

// Called before each temporary file is opened, by open_nc_file and by write_counter; the flag in
// ppfich() keeps the handler from being registered twice.
void register_cleanup() {
    PpFich& f = ppfich();
    if (f.cleanup_registered) return;
    f.cleanup_registered = 1;
    plat::at_exit(plat::kExitEarly, remove_files_under_way);
}

// Opens CHANNEL for writing on a fresh name beside TARGET; the status of
// the open.
int32_t open_beside(const std::string& target, C2Channel& channel, std::string& temp) {
    // The name is stored through TEMP before the open, so the exit handler already knows it. Being
    // beside TARGET, the file can be put in place by a plain rename. After a failed open the
    // caller must clear TEMP itself.
    temp = plat::fresh_name_beside(target);
    if (temp.empty()) return -21;
    int32_t status = 0;
    c2open(channel, ctext(temp), 2, status);
    return status;
}

// Closes CHANNEL and puts the fresh file TEMP in place of TARGET; a
// failure removes it and stops the run.
void finish_beside(C2Channel channel, std::string& temp, const std::string& target) {
    int32_t status = 0;
    c2close(channel, status);
    // A failed close counts as a failed write, because buffered data may be refused only then. The
    // rename is not tried in that case, so an earlier file at TARGET stays as it was.
    const bool ok = status == 0 && plat::rename_file(temp, target);
    if (!ok) plat::remove_file(temp);
    // TEMP refers to the field in ppfich(), so it is emptied before write_error stops the run; the
    // exit handler then does not go after a name already renamed or removed.
    temp.clear();
    if (!ok) write_error(target);
}

void write_line(C2Channel channel, const std::string& line, const std::string& target) {
    int32_t status = 0;
    c2write(channel, ctext(line), status);
    if (status != 0) write_error(target);
}

// Appends PATH, an NC file in place, to ncfile.lis, flushed at once so
// that the list holds it whatever ends the run later. A list that cannot
// take it takes the program back: its file and its records go, and the
// run stops naming the list.
void list_nc_file(const std::string& path) {
    fio::UnitInquiry list;
    fio::inquire(kNcListUnit, list);
    // The tests run in order and the first failure ends the chain: a unit that is not open is
    // treated like a line that could not be written or flushed.
    if (list.opened && fio::write(kNcListUnit, "(a)", path) == fio::kOk && fio::flush(kNcListUnit) == fio::kOk) return;
    withdraw_file_records();
    plat::remove_file(path);
    write_error(list.name.empty() ? std::string("ncfile.lis") : list.name);
}

float output_units(float v) { return v * pprun().output_factor; }

std::string f_format(const char* format, float v) { return fio::format(format, v); }

// A catalogue text in W columns: right-justified, cut at W.
std::string text_in(int32_t k, int32_t w) {
    return fio::format("(a" + std::to_string(w) + ")", pp_text(k));
}

// Writes a header line as it stands (APT lines of their own form).
void raw_line(const std::string& text) { write_nc_line(text, 0); }

// Option 59 turns the information lines off although info_comments is set; write_header still
// copies pos.inf in that case.
bool info_on() { return ppmach().info_comments != 0 && !ppadd().has(59); }

std::string without_separators(std::string text) {
    for (char& c : text)
        if (c == '/' || c == '\\') c = '_';
    return text;
}

// The NC file name of FILE_NUMBER (its pieces are left in ppfich).
std::string nc_file_name(int32_t tool_path, int32_t file_number) {
    const PpMach& m = ppmach();
    const PpAdd& a = ppadd();
    // Fills tp_text and suffix in ppfich(), which are read just below, and the number text that ~O
    // may need during the replacements.
    nc_name_parts(tool_path, file_number);
    const PpFich& f = ppfich();
    // The project name comes from data: it names no directory. The
    // machinist's own texts (prefix, extension, separators) may name a
    // subfolder on purpose.
    std::string raw = std::string(a.file_prefix.view()) + without_separators(std::string(f.program_name.view())) +
                      std::string(f.tp_text.view()) + std::string(f.suffix.view()) +
                      padded(substituted_for_name(m.extension), kExtensionWidth);
    // Variables in the extension are replaced first, then those in the joined name, and the
    // padding goes last. With prefix P, program PART/1, tool path 5, file 1, extension .nc and
    // options 44 and 49 off, the pieces P, PART_1, "0   5", 01 and .nc give PPART_10501.nc.
    std::string name = without_blanks(substituted_for_name(ctext(raw)));
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

bool regular_file(const std::string& path) {
    const auto st = plat::stat(path);
    return st && st->is_regular;
}

// The first two lines of a text file, each cut at 80 columns.
void header_file_lines(const std::string& path, int32_t most, int32_t& block, bool substitute) {
    C2Channel ch = -1;
    int32_t status = 0;
    c2open(ch, ctext(path), 1, status);
    // A file that cannot be opened adds no lines and is no error, so the .nom and pos.inf files
    // are optional.
    if (status != 0) return;
    // A negative MOST reads to the end of the file, as write_header does for pos.inf; the .nom
    // file is read with a limit of 2.
    for (int32_t k = 0; most < 0 || k < most; ++k) {
        fchar<kHeaderLineWidth> line;
        c2read(ch, line, status);
        // After a read error or an overlong line, LINE is still written as a comment; end of file
        // and other failures end the loop without writing.
        if (status == kEndOfFile || (status != 0 && status != kReadError && status != kTooLong)) break;
        write_comment(substitute ? substituted(line) : line.str(), block);
        if (status == kReadError) break;
        if (status == kTooLong) {  // the rest of a long line is not part of it
            fchar<kHeaderLineWidth> rest;
            do c2read(ch, rest, status);
            while (status == kTooLong);
            if (status != 0) break;
        }
    }
    int32_t ignored = 0;
    c2close(ch, ignored);
}

std::string tool_axis_text(const char* x, const char* y, const char* z, const std::array<float, 3>& t) {
    return std::string(x) + f_format("(f8.5)", t[0]) + y + f_format("(f8.5)", t[1]) + z + f_format("(f8.5)", t[2]);
}

// Takes elements 0 and 2 of head_angles, so head_angles() must have run before; element 1 is not
// printed.
std::string angles_text(const char* a_label) {
    const PpRun& run = pprun();
    return std::string(a_label) + f_format("(f7.2)", run.head_angles[0]) + "   C " + f_format("(f7.2)", run.head_angles[2]);
}

std::string cutter_value(float v) { return f_format("(f8.4)", v); }

void write_cutter_record() {
    const PpTec& t = pptec();
    // With a tool radius, D is twice that radius, R and F are the corner radius and E is what
    // remains: radius 10 and corner 2 give D 20, R 2, E 8, F 2. Without a corner radius R, E and F
    // stay 0. Without a tool radius the corner radius alone gives D, R and F, and E stays 0.
    float d = 0, r = 0, e = 0, f = 0;
    if (t.tool_radius > 0.0f) {
        d = 2.0f * t.tool_radius;
        if (t.corner_radius > 0.0f) {
            r = f = t.corner_radius;
            e = t.tool_radius - t.corner_radius;
        }
    } else {
        d = 2.0f * t.corner_radius;
        r = f = t.corner_radius;
    }
    // The tool's dimensions are converted to output units; the last three values are constants and
    // are not.
    const std::string vd = cutter_value(output_units(d)), vr = cutter_value(output_units(r)),
                      ve = cutter_value(output_units(e)), vf = cutter_value(output_units(f)), va = cutter_value(0.0f),
                      vb = cutter_value(0.0f), vh = cutter_value(50.0f);
    if (ppmach().vericut) {
        raw_line("CUTTER/" + vd + "," + vr + "," + ve + "," + vf + "," + va + "," + vb + "," + vh);
        return;
    }
    // The $ continues the APT statement on the next line, whose seven blanks match the width of
    // "CUTTER/". The Vericut form above keeps everything on one line.
    raw_line("CUTTER/" + vd + "," + vr + "," + ve + "," + vf + "," + va + ",$");
    raw_line("       " + vb + "," + vh);
}

void write_info_lines(int32_t file_number, int32_t& block) {
    const PpMach& m = ppmach();
    const PpTec& t = pptec();
    const PpRun& run = pprun();
    const int32_t z_text = m.z_origin == 1 ? 170 : 169;
    if (m.apt) {
        raw_line("PPRINT  PART SURFACE THICKNESS =" + f_format("(f11.5)", output_units(t.thickness)));
        raw_line("PPRINT  MAXIMUM SCALLOP HEIGHT =" + f_format("(f11.5)", output_units(t.scallop)));
        raw_line(pp_text(z_text));
    }
    write_comment(text_in(53, 20) + fio::format("(i3)", file_number), block);
    write_comment("     " + ppfich().set_name.str(), block);
    const std::string tp = fio::format("(a8)", toolpath_number_text(t.tool_path));
    // A tool radius of zero means that the corner radius alone describes the tool, as in
    // write_cutter_record; it is then shown in the radius place and the second line is left out.
    if (t.tool_radius != 0.0f) {
        write_comment(text_in(74, 10) + tp + text_in(76, 10) + f_format("(f8.4)", output_units(t.tool_radius)), block);
        write_comment(text_in(81, 28) + f_format("(f8.4)", output_units(t.corner_radius)), block);
    } else {
        write_comment(text_in(74, 10) + tp + text_in(76, 10) + f_format("(f8.4)", output_units(t.corner_radius)),
                      block);
    }
    write_comment(text_in(72, 10) + f_format("(f8.4)", output_units(t.pass_step)) + text_in(73, 10) +
                      fio::format("(a8)", run.point_xy_order == 0 ? "1" : "2"),
                  block);
    write_comment(text_in(54, 10) + f_format("(f8.4)", output_units(t.scallop)) + text_in(55, 10) +
                      f_format("(f8.4)", output_units(t.thickness)),
                  block);

    fchar<kNameRoom> nom;
    tpfname(t.tool_path, nom, ctext(".nom"));
    // Copied without replacing variables, so a ~ in these two lines stays as it is.
    header_file_lines(nom.str(), 2, block, false);

    fchar<kNameRoom> mul;
    tpfname(t.tool_path, mul, ctext(".mul"));
    // The box limits are written only when the tool path has no .mul file.
    if (!regular_file(mul.str())) {
        const std::array<const char*, 3> names{"XMINI=", "YMINI=", "ZMINI="};
        const std::array<const char*, 3> maxima{"XMAXI=", "YMAXI=", "ZMAXI="};
        const std::array<float, 3> lo{t.box[0], t.box[2], t.box[4]};
        // The upper Z shown is the safety height, not a limit of the box, because the tool climbs
        // that far.
        const std::array<float, 3> hi{t.box[1], t.box[3], t.safety_height};
        for (size_t k = 0; k < 3; ++k)
            write_comment(fio::format("(a9,f9.2,a9,f9.2)", names[k], output_units(lo[k]), maxima[k],
                                      output_units(hi[k])),
                          block);
    }

    // In APT output write_header has already given the axis and angles as PPRINT lines, so they
    // are not repeated here.
    if (!m.apt) {
        const std::array<float, 3> axis = header_tool_axis();
        write_comment("  TOOL AXIS :  ", block);
        write_comment("  DX= " + f_format("(f8.5)", axis[0]), block);
        write_comment("  DY= " + f_format("(f8.5)", axis[1]), block);
        write_comment("  DZ= " + f_format("(f8.5)", axis[2]), block);
        if (m.head_angle_switch == 1 && axis[2] != 1.0f) {
            head_angles();
            write_comment(angles_text(" A "), block);
        }
        const std::string zt = pp_text(z_text);
        // The same catalogue text goes out whole in APT; as a comment it loses its first six
        // characters, and a text of six or fewer leaves an empty comment.
        write_comment(zt.size() > 6 ? zt.substr(6) : std::string(), block);
    }
}

}  // namespace

// Opens the unit to which list_nc_file appends; a program finished while this unit is closed is
// withdrawn and the run stops.
void open_nc_list() {
    const std::string path = expanded("$MVXZONE/ncfile.lis");
    int32_t err = 0;
    opensq(kNcListUnit, ctext(path), 2, err);
    if (err != 0) {
        // The list's name alone hides the usual cause: a zone setting that
        // names no directory.
        const std::string zone = expanded("$MVXZONE");
        if (!isdir(zone.c_str()))
            plat::console_err("The work zone \"" + zone + "\" named by MVXZONE is not an existing directory.\n");
        report_open_error("ncfile.lis", err);
    }
}

void output_directory() {
    std::string text = "$MVXDATAOUT/";
    const int32_t status = expfic_string(text, kNameRoom);
    // If the variable cannot be expanded the directory is left empty, and the NC file names are
    // then relative to the current directory.
    ppfich().output_directory = status == 0 ? text : std::string();
}

// Builds the number with inner blanks that nc_file_name squeezes out later, so a zero in column 1
// acts as a leading zero. 7 becomes "0   7", hence 07, or with THREE_DIGITS "00  7", hence 007.
// Above 10000 the ten-thousands follow between the separators: 30007 with separators - and _ gives
// "0  7- 3_", hence 07-3_.
fchar<10> format_tp_number(int32_t n, char s1, char s2, bool three_digits) {
    std::string text;
    int32_t main_number = n;
    if (n <= 10000) {
        text = fio::format("(i5)", n);
    } else {
        main_number = n % 10000;
        text = fio::format("(i4,a1,i2,a1)", main_number, std::string(1, s1), n / 10000, std::string(1, s2));
    }
    fchar<10> out(text);
    if (!three_digits) {
        if (main_number < 10) out.c[0] = '0';
    } else {
        if (main_number < 100) out.c[0] = '0';
        if (main_number < 10) out.c[1] = '0';
    }
    return out;
}

// Keeps the same text as tp_text in a field of its own, which can also be set without building a
// file name.
void tp_number_text(int32_t tool_path) {
    const PpAdd& a = ppadd();
    ppfich().tp_text71 = fchar<20>(format_tp_number(tool_path, a.tp_separators[0], a.tp_separators[1], a.has(49)).view());
}

void nc_name_parts(int32_t tool_path, int32_t file_number) {
    const PpAdd& a = ppadd();
    PpFich& f = ppfich();
    f.tp_text = format_tp_number(tool_path, a.tp_separators[0], a.tp_separators[1], a.has(49));
    // ~O is this number text: it is set here, before the extension and
    // the name that may hold it are replaced.
    tp_number_text(tool_path);
    // Option 44 leaves the first file without a number. Otherwise the suffix has at least two
    // digits: 1 gives 01, 12 gives 12, 100 gives 100.
    if (file_number == 1 && a.has(44))
        f.suffix = fchar<3>();
    else
        f.suffix = fchar<3>(fio::format(file_number < 100 ? "(i2.2)" : "(i3)", file_number));
}

// Also overwrites the name pieces in ppfich(), so after trying other numbers they must be rebuilt
// for the file in hand, as open_nc_file does.
std::string nc_file_path(int32_t tool_path, int32_t file_number) {
    return ppfich().output_directory + nc_file_name(tool_path, file_number);
}

void delete_old_nc_files(int32_t tool_path) {
    int32_t missing = 0;
    for (int32_t k = 1; k <= kOldFiles; ++k) {
        // Exactly the path that the run would create for that number: no
        // second expansion of its text.
        const std::string path = nc_file_path(tool_path, k);
        if (regular_file(path)) {
            plat::remove_file(path);
        } else if (++missing > kMissingAllowed) {
            break;
        }
    }
}

void open_nc_file(int32_t tool_path, int32_t& file_number) {
    PpFich& f = ppfich();
    NumBloc& nb = numbloc();
    // Done once, before the first file is created: repeated at a later file it would delete the
    // ones this run has just finished.
    if (!f.old_files_deleted) {
        f.old_files_deleted = 1;
        delete_old_nc_files(tool_path);
    }
    ++file_number;
    // The set counter moves once per set, at its first file, and goes back to set_first after
    // set_last. It is advanced before the name is built, so the variables replaced there see the
    // new value.
    if (file_number == 1) {
        ++nb.set_counter;
        if (nb.set_counter > nb.set_last) nb.set_counter = nb.set_first;
    }
    nb.file_number = file_number;
    // Rebuilds the name pieces that delete_old_nc_files may have left at another number.
    f.file_name = nc_file_name(tool_path, file_number);
    f.file_path = f.output_directory + f.file_name;

    console_line(pp_text(48) + " " + f.file_path);
    if (ppmach().counter_echo) console_line(substituted(ctext("   ~~c=~c")));

    register_cleanup();
    const int32_t status = open_beside(f.file_path, f.channel, f.temp_path);
    if (status != 0) {
        // No temporary file exists to clean up, so its name is dropped before the error is
        // reported.
        f.temp_path.clear();
        report_open_error(f.file_path, status);
    }
}

// Label K serves tools from limit K up to, but not including, limit K+1. With second and third
// limits of 10 and 20, tool 9 takes the first label and tool 10 the second. The first limit is not
// consulted, so lower numbers also take the first label, and numbers from 99999 up fall through to
// the last.
std::string tool_label(int32_t tool) {
    const PpMach& m = ppmach();
    if (m.label_count <= 0) return {};
    for (int32_t k = 0; k < m.label_count; ++k) {
        const int32_t next_limit = k + 1 < m.label_count ? m.label_limits[static_cast<size_t>(k + 1)] : 99999;
        if (tool < next_limit) return m.labels[static_cast<size_t>(k)].str();
    }
    return m.labels[static_cast<size_t>(m.label_count - 1)].str();
}

void write_tool_line(int32_t& block) {
    const PpMach& m = ppmach();
    const int32_t tool = pptec().tool_number;
    const std::string number = fio::format("(i6)", tool);
    // APT lines carry no block number and need a label; the ISO form can be written from
    // tool_suffix alone.
    if (m.apt) {
        if (m.label_count < 1) return;
        write_nc_line(substituted(ctext(padded(tool_label(tool), 20) + number)), 1);
        return;
    }
    if (m.tool_switch == 0) return;
    const std::string text = m.label_count > 0 ? padded(tool_label(tool), 20) + number + std::string(m.tool_suffix.view())
                                               : std::string(m.tool_suffix.view());
    // Taken only after the tests above, so a tool line that is not written does not use up a block
    // number.
    const std::string bn = block_number(block).str();
    write_nc_line(bn + substituted(ctext(text)), 1);
}

// Takes the vertical direction through the inverse of frame 4, multiplies it by the zone scale and
// then applies the axis permutation, giving the tool axis in the axes of the output.
std::array<float, 3> header_tool_axis() {
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float axis[3] = {0.0f, 0.0f, 1.0f};
    int32_t iret = 0;
    reperef_vector_inverse_f(4, up, axis, iret);
    const float scale = pprun().zone_scale;
    std::array<float, 3> t{axis[0] * scale, axis[1] * scale, axis[2] * scale};
    map_axes(t[0], t[1], t[2]);
    return t;
}

// S is the sine of the tilt away from Z, and A takes the opposite sign to Y. C is the angle whose
// sine is |X|/S, its sign then set from those of A and X. For X 0.3 and Y 0.4, S is 0.5, so A is
// -30; |X|/S is 0.6, so C is 36.87, turned to -36.87 because A is negative and X positive.
void axis_to_ac_angles(float x, float y, float& a, float& c) {
    constexpr float kDegrees = static_cast<float>(180.0 / 3.14159265358979323846);
    a = c = 0.0f;
    float s = std::sqrt(x * x + y * y);
    // Rounding or a scaled axis can push S just past 1, where asin would give NaN.
    if (s > 1.0f) s = 1.0f;
    // Too close to vertical for a direction in the plane: both angles stay 0 and the division by S
    // is avoided. Written as a negation, the test also catches NaN.
    if (!(s > 0.0001f)) return;
    a = std::asin(s) * kDegrees;
    if (y > 0.0f) a = -a;
    float e = std::fabs(x) / s;
    if (e < 0.0f) e = 0.0f;
    if (e > 1.0f) e = 1.0f;
    c = std::asin(e) * kDegrees;
    if ((a > 0.0f && !(x > 0.0f)) || (!(a > 0.0f) && x > 0.0f)) c = -c;
}

// Leaves the angles in pprun().head_angles. A file $TMP/angle.cal takes precedence and gives all
// three values; otherwise they come from the tool axis, fitted to the limits and steps of the
// head, and element 1 keeps its former value.
void head_angles() {
    PpRun& run = pprun();
    const PpAdd& ad = ppadd();
    fchar<kNameRoom> resolved;
    int32_t status = 0;
    forfile_resolve_f(ctext("$TMP/angle.cal"), resolved, status);
    if (status == 0) {
        const std::string path = resolved.str();
        C2Channel ch = -1;
        c2open(ch, ctext(path), 1, status);
        // A file that is found but cannot be opened leaves the previous angles in place, while one
        // whose first line does not hold three numbers stops the run.
        if (status != 0) return;
        fchar<kC2ReadLimit> line;
        c2read(ch, line, status);
        int32_t ignored = 0;
        c2close(ch, ignored);
        float a = 0, b = 0, c = 0;
        if ((status != 0 && status != kReadError && status != kTooLong) ||
            fio::read_list_internal(line.str(), a, b, c) != fio::kOk)
            read_error_stop(path, "line", 1);
        run.head_angles = {a, b, c};
        return;
    }
    const std::array<float, 3> axis = header_tool_axis();
    ppstats().tool_axis = axis;
    float a = 0, c = 0;
    axis_to_ac_angles(axis[0], axis[1], a, c);
    // A vertical axis needs no fitting to the head, and the special head type asks for none.
    if ((a == 0.0f && c == 0.0f) || static_cast<float>(ad.head_type) == kNoHeadType) {
        run.head_angles[0] = a;
        run.head_angles[2] = c;
        return;
    }
    // Rounds to two decimals, halves away from zero, since the cast only truncates: -36.8699
    // becomes -3686.99, then -3687.49, cut to -3687, giving -36.87.
    auto hundredth = [](float v) {
        const float h = v * 100.0f;
        return static_cast<float>(static_cast<int32_t>(h < 0.0f ? h - 0.5f : h + 0.5f)) / 100.0f;
    };
    a = hundredth(a);
    c = hundredth(c);
    int32_t solved = 0;
    solve_head_angles_f(ad.head_type, ad.c_min, ad.c_max, ad.c_step, ad.a_min, ad.a_max, ad.a_step, axis[2], a, c,
                        solved);
    run.head_angles[0] = a;
    run.head_angles[2] = c;
}

void print_tool_axis() {
    const std::array<float, 3> axis = header_tool_axis();
    ppstats().tool_axis = axis;
    console_line(tool_axis_text("  TOOL AXIS :  DX= ", "  DY= ", "  DZ= ", axis));
}

// In APT output the CUTTER record is written even when information lines are off. The lines of
// pos.inf come last and have their variables replaced, unlike those of the .nom file.
void write_header(int32_t file_number, int32_t& block) {
    const PpMach& m = ppmach();
    const bool info = info_on();
    if (m.apt && info) {
        raw_line("PPRINT     NC SET = " + ppfich().file_name);
        const std::array<float, 3> axis = header_tool_axis();
        raw_line(tool_axis_text("PPRINT  TOOL AXIS =  XAX= ", "  YAX= ", "  ZAX= ", axis));
        if (m.head_angle_switch == 1 && axis[2] != 1.0f) {
            head_angles();
            raw_line(angles_text("PPRINT A "));
        }
    }
    if (m.apt) write_cutter_record();
    if (info) write_info_lines(file_number, block);
    if (m.info_comments != 0 || ppadd().has(59)) header_file_lines(expanded("$TMP/pos.inf"), -1, block, true);
}

void ovfich(int32_t& block, float x, float y) {
    const PpMach& m = ppmach();
    const PpAdd& a = ppadd();
    NumBloc& nb = numbloc();
    PpStats& st = ppstats();

    // Block numbering and the per-file counters start afresh before anything is written, because
    // the header lines below already draw on them. The two accumulated lengths are cleared only in
    // the modes tested here.
    block = m.first_number;
    nb.char_count = 0;
    nb.frequency_counter = 0;
    nb.partial_counter = 1;
    if (m.lt_split_mode == 1) st.split_accumulator = 0;
    if (m.insertion_mode == 2) st.insertion_length = 0;

    // The file number is passed by reference and raised inside, so the tests of file_number below
    // see the file just opened.
    open_nc_file(pptec().tool_path, nb.file_number);

    if (!m.apt && m.start_switch != 0) {
        write_nc_line(substituted(m.start_text), 0);
        write_line_group(a.program_start_lines, block, true, false);
    }
    write_header(nb.file_number, block);
    header_template(block);
    if (nb.file_number == 1) write_line_group(m.first_file_lines, block, false, false);
    write_line_group(m.start_lines, block, false, false);
    write_tool_line(block);
    if (a.tool_lines_switch == 1) write_line_group(a.tool_lines, block, true, false);
    // Placed after the header and before the first move, so the figures of the new file do not
    // carry on from the previous one.
    reset_statistics();

    write_numbered_text(block, a.before_first_text);
    write_line_group(a.before_first_lines, block, true, false);
    const float safety = pptec().safety_height;
    // Mode 1 moves only in Z to the safety height, mode 2 only in X and Y, any other mode in all
    // three; kNoValue marks an axis that is not to be moved.
    switch (m.first_point_mode) {
    case 1:
        debug_marker("ovfich-1er pt Z");
        write_block(block, kNoValue, kNoValue, safety, pptec().feed25);
        break;
    case 2:
        debug_marker("ovfich-1er pt X et Y");
        write_block(block, x, y, kNoValue, pptec().feed25);
        break;
    default:
        debug_marker("ovfich-1er pt X et Y");
        write_block(block, x, y, safety, pptec().feed25);
        break;
    }
    write_numbered_text(block, a.after_first_text);
    write_line_group(a.after_first_lines, block, true, false);
}

void fmfich(int32_t& block, int32_t end) {
    const PpMach& m = ppmach();
    const PpAdd& a = ppadd();
    PpFich& f = ppfich();

    debug_marker("fmfich-degage");
    // The retraction to the safety height above the last input point is left out only when option
    // 0 is set and END is not zero.
    if (infoption().option[0] == 0 || end == 0) {
        float x = 0, y = 0, z = 0;
        last_input_point(x, y, z);
        write_block(block, x, y, pptec().safety_height, pptec().feed25);
    }
    if (!m.apt) {
        write_line_group(a.close_lines, block, true, true);
        if (m.end_line_switch != 0)
            write_nc_line(without_blanks(block_number(block).view()) + substituted(m.end_line_text), 1);
    }
    report_statistics(block);
    trailer_template(block);
    for (int32_t k = 0; k < m.end_count && k < kEndLines; ++k) {
        std::string line = substituted(m.end_lines[static_cast<size_t>(k)]);
        // The line is written with its blanks kept, so the padding of the block number has to be
        // removed here.
        if (a.has(61)) line = without_blanks(block_number(block).view()) + line;
        write_nc_line(line, 0);
    }
    const C2Channel channel = f.channel;
    // The channel is withdrawn from ppfich() before it is closed, so no later NC line can go to a
    // closed channel.
    f.channel = -1;
    finish_beside(channel, f.temp_path, f.file_path);
    // Only a program in place is recorded and listed: after any end of the
    // run the journal and the list name whole programs only. The records
    // come first, so that a list that cannot take the line takes them back
    // with the program.
    if (const int32_t key = write_file_records()) {
        plat::remove_file(f.file_path);
        journal_write_error(key);
    }
    list_nc_file(f.file_path);
}

// Reads the first and last set number from one line. A missing or empty file leaves 0 to 99999,
// and a single word sets only the first. The counter starts at the first value and open_nc_file
// raises it before use, so a line holding 12 makes the next set 13.
void read_counter_range() {
    NumBloc& nb = numbloc();
    nb.set_first = 0;
    nb.set_last = 99999;
    nb.set_counter = 0;
    const std::string name = "posoutil.res";
    if (!plat::exists(name)) return;
    C2Channel ch = -1;
    int32_t status = 0;
    c2open(ch, ctext(name), 1, status);
    if (status != 0) read_error_stop(name, "line", 1);
    fchar<88> line;
    c2read(ch, line, status);
    int32_t ignored = 0;
    c2close(ch, ignored);
    if (status == kEndOfFile) return;  // an empty file says nothing
    fchar<88> words[2];
    int32_t count = 0;
    splitw(line, 2, words, count);
    if (count == 0) return;
    int32_t values[2] = {0, 99999};
    // A word that is not an integer stops the run rather than letting the numbering start from a
    // wrong value.
    for (int32_t k = 0; k < count; ++k)
        if (fio::read_internal(words[k].str(), "(i88)", values[k]) != fio::kOk) read_error_stop(name, "line", 1);
    nb.set_first = values[0];
    nb.set_last = values[1];
    nb.set_counter = nb.set_first;
}

// Saves the last set number used, through a temporary file so that a failed write leaves the
// former record whole, then prints the last position as reals and as integers.
void write_counter() {
    PpFich& f = ppfich();
    const NumBloc& nb = numbloc();
    const std::string path = expanded("$MVXZONE/posoutil.res");
    register_cleanup();
    C2Channel ch = -1;
    const int32_t status = open_beside(path, ch, f.counter_temp);
    if (status != 0) {
        f.counter_temp.clear();
        report_open_error(path, status);
    }
    std::string record;
    fio::write_list_internal(record, nb.set_counter);
    write_line(ch, record, path);
    finish_beside(ch, f.counter_temp, path);

    const PpStats& st = ppstats();
    fio::write_list(fio::kConsoleOutput, st.last[0], st.last[1], st.last[2]);
    // The positions are 64-bit and are held to the 32-bit limits instead of wrapping: 3000000000
    // prints as 2147483647.
    auto int_position = [](int64_t v) {
        return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
    };
    fio::write_list(fio::kConsoleOutput, int_position(st.last_int[0]), int_position(st.last_int[1]),
                    int_position(st.last_int[2]));
}

}  // namespace mvx::ncpost
