#include "zclip/limz.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/charfuns.hpp"
#include "support/environ.hpp"
#include "support/errfuns.hpp"
#include "support/fichfuns.hpp"
#include "support/fixedtext.hpp"
#include "support/tpfname.hpp"
#include "support/trterror.hpp"
#include "workzone/basesurf.hpp"
#include "workzone/liunite.hpp"
#include "workzone/outildat.hpp"
#include "workzone/outilres.hpp"
#include "workzone/partbox.hpp"
#include "workzone/reperef.hpp"
#include "workzone/zonefiles.hpp"

namespace mvx {

namespace {

constexpr char kIdentification[] = "@(#)limz\t1.3 01/10/00 MOLVEX VERSION";
constexpr int32_t kBadInput = 10;
constexpr int32_t kMachineFrameKind = 1022;
constexpr char kDatabase[] = "$MVXZONE/basepart.bas";
// The running box of a database without a counted point keeps this top.
constexpr float kEmptyBoxTop = -9999999.0f;
constexpr int32_t kComputation = 3;
// What a point's values hold until they are read.
constexpr float kUnread = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t kUnreadCode = std::numeric_limits<int32_t>::min();

// The clipped file while it is written: a fresh name beside
// $TMP/outil.res, renamed over it at the normal end; on any stop the
// platform removes it at exit, so that the old file stays until then.
struct LimzState {
    std::string pending;  // the fresh file not yet renamed, or empty
    int32_t unit = 0;
};

LimzState g;

using Name = fchar<1024>;

[[noreturn]] void bad_input(const std::string& text) { trterr(kBadInput, ctext(text)); }
// The report's number and name are the same whatever is wrong with the
// file; REASON tells the user which it is.
[[noreturn]] void bad_input(const std::string& text, const std::string& reason) {
    plat::console_err("\"" + text + "\": " + reason + ".\n");
    bad_input(text);
}

void print(std::string_view text) { fio::write_list(fio::kConsoleOutput, text); }

// Frame K := NAME with the zone's scale. A frame file that exists but
// does not read would leave the frame unloaded, and every point clipped
// untransformed: the run stops naming it. A missing file leaves the frame
// as it was.
void define_frame(int32_t k, const float& scale, const std::string& name, const std::string& file) {
    int32_t st = 0;
    reperef_define_scaled_f(k, scale, ctext(name), st);
    if (st == 0) return;
    int32_t there = 0;
    fexist(ctext(file), there);
    if (there) bad_input(file);
}

std::string machine_frame_file() {
    std::vector<char> buf(4096);
    if (zonefilename(buf.data(), kMachineFrameKind, "", static_cast<int>(buf.size())) != 0) return "transfo.dat";
    return std::string(buf.data());
}

// The top of the part in the current computation frame. A zone without a
// database measures the limit from z = 0; a database that does not read,
// or one without a counted point, would give a meaningless limit.
float part_top() {
    int32_t there = 0;
    fexist(ctext(kDatabase), there);
    if (!there) {
        print("basepart.bas not found: the limit is measured from z = 0");
        return 0.0f;
    }
    int32_t st = 0;
    open_basepart(st);
    if (st != 0) bad_input("basepart.bas");
    float box[6] = {0, 0, 0, 0, 0, 0};
    part_box(1, box);
    if (!(box[5] > kEmptyBoxTop)) bad_input("basepart.bas");
    return box[5];
}

[[noreturn]] void unwritable(const std::string& target) {
    const std::string message = "Unable to write to file " + target;
    fatalerr(ctext("limz"), ctext(message), {});
}

// The input: the header, then the point lines. Only the end of the file
// ends the path; a line that does not read stops the run naming it.
class PointReader {
public:
    explicit PointReader(const std::string& name) : name_(name), unit_(freeunit()) {
        int32_t err = 0;
        opensqx(unit_, ctext(name_), 1, err);
        if (err != 0) {
            int32_t there = 0;
            fexist(ctext(name_), there);
            bad_input(name_, there ? "the file cannot be opened" : "the file does not exist");
        }
        float flag = 0.0f;
        if (!next_line()) bad_input(name_, "the file is empty");
        if (fio::read_list_internal(line_, h_, flag) != fio::kOk || !std::isfinite(flag) ||
            std::fabs(flag) >= 2147483647.0f)
            bad_input(name_, "not a point file: line 1 does not read as a header of two numbers");
        // The nearest integer: halves away from zero, then truncated.
        swapped_ = static_cast<int32_t>(flag < 0.0f ? flag - 0.5f : flag + 0.5f) != 0;
    }

    float header() const { return h_; }

    // Fills up to N points; false when the file ended.
    bool read(ZclipPoint* points, int32_t n, int32_t& count) {
        count = 0;
        while (count < n) {
            // A stop signal ends the run between two lines.
            plat::stop_if_signalled();
            if (!next_line()) return false;
            if (blank(line_)) continue;
            ZclipPoint& p = points[count];
            // A value that a '/' or an empty field leaves out keeps these,
            // which no value read can give: such a line is as damaged as
            // one that does not read.
            float a = kUnread, b = kUnread, z = kUnread;
            int32_t code = kUnreadCode;
            if (fio::read_list_internal(line_, a, b, z, code) != fio::kOk || std::isnan(a) || std::isnan(b) ||
                std::isnan(z) || code == kUnreadCode)
                bad_input(name_ + " line " + std::to_string(line_number_));
            p.x = swapped_ ? b : a;
            p.y = swapped_ ? a : b;
            p.z = z;
            p.code = code;
            ++count;
        }
        return true;
    }

    void close() { fio::close(unit_); }

private:
    static bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

    bool next_line() {
        static const fio::Format kWhole("(A)");
        const int ios = fio::read(unit_, kWhole, line_);
        if (ios == fio::kEnd) return false;
        ++line_number_;
        if (ios != fio::kOk) bad_input(name_ + " line " + std::to_string(line_number_));
        return true;
    }

    std::string name_;
    int32_t unit_;
    std::string line_;
    int64_t line_number_ = 0;
    float h_ = 0.0f;
    bool swapped_ = false;
};

}  // namespace

plat::ProgramUsage limz_usage() {
    static constexpr std::string_view kText =
        "Usage: zclip\n"
        "Clips the current tool path at its height limit: parameters 18 + 3 + 20 of\n"
        "$TMP/outil.par above the top of the part in the machine frame. Takes no\n"
        "arguments.\n"
        "Reads:  $TMP/outil.par, and in $MVXZONE zone.inf, transfo.dat, basepart.bas\n"
        "        with its side files, the tool path's outil<n>.mul and outil<n>.res\n"
        "        ($TMP/outil.res for tool path 0).\n"
        "Writes: $TMP/outil.res; after an error the report $TMP/mvxerror.prg and\n"
        "        the run marker $TMP/erreur.tmp.\n"
        "Environment: MVXZONE (the work zone); MVXTMPDIR ($TMP; without it $TMP is\n"
        "        derived from MVXTMP and the zone's number); MVXUNITS (\"inch\", else\n"
        "        millimetres); MVXHOME and ENVPATH (the environ.cfg files) for the\n"
        "        settings the environment does not hold.\n"
        "More: README.md of the source tree, section \"zclip\".\n";
    return {"zclip", kText, plat::identification_line(kIdentification)};
}

int limz_main() {
    set_tmp_derivation_hint(true);
    mvxsccs().text().assign(kIdentification);

    std::vector<float> p(kParCount, 0.0f);
    std::vector<char> texts(static_cast<size_t>(kParCount) * kParTextLength, ' ');
    read_current_par(p.data(), ftext_array{texts.data(), kParTextLength});
    if (p[0] == 0.0f || !(std::fabs(p[1]) < 2147483648.0f)) bad_input("outil.par");
    const int32_t n = static_cast<int32_t>(p[1]);
    float zlim = p[17] + p[2] + p[19];
    fio::write_list(fio::kConsoleOutput, zlim);

    Name mul;
    tpfname(n, mul, ctext(".mul"));
    float scale = 1.0f;
    zone_scale(scale);

    const std::string machine = machine_frame_file();
    define_frame(kComputation, scale, "MACHINE", machine);
    zlim = part_top() + zlim;
    fio::write_list(fio::kConsoleOutput, std::string_view("ZMAX"), zlim);

    define_frame(kComputation, scale, mul.str(), mul.str());
    define_frame(kZclipMachineFrame, scale, "MACHINE", machine);

    Name res;
    tpfname(n, res, ctext(".res"));
    PointReader input(res.str());

    Name out;
    tpfname(0, out, ctext(".res"));
    const std::string target = out.str();
    g.unit = freeunit();
    g.pending = plat::fresh_name_beside(target);
    if (g.pending.empty()) unwritable(target);
    crfres(g.unit, ctext(g.pending), 0, input.header());

    // Allocated once: the memory of a run does not grow with the path.
    std::vector<ZclipPoint> batch(kZclipRoom);
    ZclipState state;
    const int32_t unit = g.unit;
    auto write = [unit](float x, float y, float z, int32_t code) { ecores(unit, x, y, z, code); };
    for (bool more = true; more;) {
        print("lecture");
        int32_t count = 0;
        more = input.read(batch.data(), kZclipBatch, count);
        if (!more) fio::write_list(fio::kConsoleOutput, std::string_view("fin de lecture"), count);
        clip_points(state, zlim, batch.data(), count, write);
        plat::stop_if_signalled();
    }
    input.close();

    if (fio::close(g.unit) != fio::kOk || !plat::rename_file(g.pending, target)) unwritable(target);
    g.pending.clear();
    return 0;
}

}  // namespace mvx
