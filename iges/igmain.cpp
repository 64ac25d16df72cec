#include "iges/igmain.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "iges/igconv.hpp"
#include "iges/igdialog.hpp"
#include "iges/igfile.hpp"
#include "iges/igglobal.hpp"
#include "iges/igjob.hpp"
#include "iges/igpass.hpp"
#include "iges/igrun.hpp"
#include "iges/igstats.hpp"
#include "iges/igsurf.hpp"
#include "platform/os.hpp"
#include "support/charfuns.hpp"
#include "support/environ.hpp"
#include "support/errfuns.hpp"
#include "support/fichfuns.hpp"
#include "support/forfile.hpp"

namespace mvx {

namespace {

// The translator's version, as its banner and `--version` give it.
constexpr std::string_view kVersion = "V2.114";

std::string text_of(int32_t n) {
    fchar<80> t;
    return std::string(ig_text(n, t));
}

void blank_line() { ig_print_line(ctext("")); }

void run(const std::function<void()>& pass) {
    if (pass) pass();
}

// The name an output is written to, resolved as the sequential opener
// resolves it (a file that is not there yet keeps its expanded name).
std::string output_path(const std::string& name) {
    std::string buf(4096, ' ');
    int32_t status = 0;
    forfile_resolve_f(ctext(name), ftext(buf), status);
    if (status != 0 && status != -21) return std::string();
    return std::string(ctext(buf).trimmed());
}

// Opens an output file of the dialogue on a free unit, asking for its name
// until it opens. NAME holds the default and gets the name taken.
int32_t open_output(int32_t question_text, const std::string& question, std::string& name, ctext routine) {
    const int32_t unit = freeunit();
    const std::string def = name;
    for (;;) {
        name = def;
        blank_line();
        bool forced = false;
        ig_ask_file_name(question_text > 0 ? ctext(text_of(question_text)) : ctext(question), false, name, forced);
        const std::string path = output_path(name);
        int32_t status = 1;
        if (!path.empty()) ig_open_whole(unit, path, status);
        if (status == 0) return unit;
        int32_t warning = 0;
        switch (status) {
        case 1: warning = 84; break;
        case 2: warning = 86; break;
        case 3: warning = 85; break;
        default: fatalerr1(routine, "code erreur % inconnu", status);
        }
        int32_t probe_status = 0;
        std::string probe(8, ' ');
        intread_answer("SURFOUT", ftext(probe), probe_status);
        if (probe_status == 0 || igrun().console_ended) ig_refused_answer(name, warning);
        ig_print_text(-warning);
    }
}

// The option letters: the last six upper-case letters of text 90.
void find_option_letters(const std::string& menu) {
    auto& letters = igrun().letters;
    letters.fill(' ');
    int k = 5;
    for (size_t i = menu.size(); i-- > 0 && k >= 0;) {
        if (menu[i] >= 'A' && menu[i] <= 'Z') letters[static_cast<size_t>(k--)] = menu[i];
    }
}

bool is_letter(char choice, int n) {
    const char l = igrun().letters[static_cast<size_t>(n - 1)];
    return l != ' ' && choice == l;
}

// The option question; false on quit.
bool ask_option() {
    IgRunState& rs = igrun();
    const std::string menu = text_of(90);
    find_option_letters(menu);
    const char def = rs.option1_before ? rs.letters[5] : rs.letters[0];
    ig_print_line(std::string(48, '='));
    for (;;) {
        std::string a(40, ' ');
        int32_t status = 0;
        intread_answer("TYPE", ftext(a), status);
        const bool from_file = status == 0;
        if (from_file) {
            if (a[0] == 'S') a[0] = '1';
            else if (a[0] == 'C') a[0] = '2';
        } else {
            blank_line();
            ig_print_prompt(menu + " [" + std::string(1, def) + "]");
            a = ig_read_answer(40);
            a.resize(40, ' ');
        }
        rs.extended = a.find('*') != std::string::npos;
        rs.trace = a.find('?') != std::string::npos;
        const bool blank = a.find_first_not_of(' ') == std::string::npos;
        const char choice = (blank || a[0] == '*' || a[0] == '?') ? def : upchar(a[0]);
        int32_t option = 0;
        if (is_letter(choice, 4) || choice == '4') option = 4;
        else if (is_letter(choice, 1) || choice == '1') option = 1;
        else if (is_letter(choice, 2) || choice == '2') option = 2;
        else if (is_letter(choice, 3) || choice == '3') option = 3;
        else if (is_letter(choice, 5) || choice == '5') option = 5;
        else if (is_letter(choice, 6) || choice == '0') return false;
        if (option == 0) {
            const std::string t(ctext(a).trimmed());
            if (from_file || rs.console_ended) ig_refused_answer(t, 92);
            ig_print_text(-92);
            continue;
        }
        rs.option = option;
        if (option == 1) {
            if (a[1] == '!') rs.orphan = true;
            fchar<20> v;
            int32_t st = 0;
            fgetenv("MVX_IGES_ORPHANS", v, st);
            if (st == 0 && (v.str() == "yes" || v.str() == "YES")) {
                rs.orphan = true;
                ig_console_line("env ok");
            }
            rs.option1_before = true;
        }
        return true;
    }
}

void ask_levels() {
    IgRunState& rs = igrun();
    rs.levels.fill(-1);
    blank_line();
    for (size_t k = 0; k < 19; ++k) {
        int32_t level = -1;
        ig_ask_integer(ctext(text_of(k == 0 ? 167 : 168)), -1, level);
        if (level == -1) break;
        rs.levels[k] = level;
    }
}

// A list of numbers asked until an answer 0 or the list is full.
void ask_list(const char* question, std::vector<int32_t>& list, size_t max) {
    while (list.size() < max) {
        int32_t v = 0;
        ig_ask_integer(ctext(std::string_view(question)), 0, v);
        if (v == 0) break;
        list.push_back(v);
    }
}

void extended_questions() {
    IgRunState& rs = igrun();
    blank_line();
    ig_print_underlined(ctext("** Extended Mode **"));
    blank_line();
    ask_list("Number of entity to convert   [end]", rs.numbers, 100);
    if (rs.numbers.empty()) ask_list("Type of entity to convert     [end]", rs.types, 20);
    if (rs.option != 1) return;
    ig_ask_yes_no("Output trimmed surfaces       [yes]", true, rs.trimmed);
    ig_ask_yes_no("Output non-trimmed surfaces   [yes]", true, rs.untrimmed);
    if (rs.trimmed) {
        ig_ask_yes_no("Output the 2D trimming curves [yes]", true, rs.curves2d);
        ig_ask_yes_no("Output the 3D trimming curves  [no]", false, rs.curves3d);
    }
    if (rs.curves3d) {
        std::string name = "domaine.dat";
        rs.trim3d_unit = open_output(0, "3D trimming curve file name", name, "iges.f 472 finit");
    }
    if (rs.curves2d) ig_ask_yes_no("Double the base surfaces       [no]", false, rs.doubled);
}

// The files of a conversion are kept whole at its end (and a stop before
// leaves the old ones).
void commit_conversion_files() {
    IgRunState& rs = igrun();
    for (int32_t* u : {&rs.output_unit, &rs.trim3d_unit, &rs.report_unit}) {
        if (*u != 0) ig_commit_whole(*u);
        *u = 0;
    }
}

}  // namespace

IgPasses& igpasses() {
    static IgPasses passes;
    return passes;
}

std::string ig_default_output_name(const std::string& input, const std::string& ext) {
    const size_t slash = input.find_last_of("/\\");
    const size_t dot = input.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return input + ext;
    return input.substr(0, dot) + ext;
}

void ig_print_global_header() {
    const IgGlobalValues& st = igglobal();
    const int32_t order[] = {110, 109, 111, 112, 113, 114, 115};
    const IgGlobal values[] = {kGFileName, kGProduct, kGSystem, kGVersion, kGReceiver, kGAuthor, kGOrganisation};
    size_t width = 0;
    for (int32_t n = 109; n <= 115; ++n) width = std::max(width, text_of(n).size());
    blank_line();
    for (size_t i = 0; i < 7; ++i) {
        std::string label = text_of(order[i]);
        label.resize(width, ' ');
        ig_print_line(label + ": " + st.global[static_cast<size_t>(values[i])].str());
    }
    blank_line();
}

void pass1(bool& ok) {
    blank_line();
    ig_print_line(text_of(87) + "   (" + std::string(kVersion) + ")");
    ig_print_line(ctext(text_of(88)));
    blank_line();
    blank_line();
    ig_open_iges_input(ok);
    if (!ok) return;
    ig_print_global_header();
    const int32_t code = igglobal().sending_code;
    igrun().orphan = code == kSendVisi || code == kSendDuct;
    igrun().e110 = ig_flag_file("e110.dat") ? 1 : 0;
}

void finit(bool& quit) {
    IgRunState& rs = igrun();
    const int32_t code = igglobal().sending_code;
    rs.offset_fix = 0;
    if (code == kSendSolution && ig_flag_file("iges140.dat")) {
        bool fix = false;
        ig_ask_yes_no("Solutions-3000 Offset Surface fix [no]", false, fix);
        rs.offset_fix = fix ? 1 : 0;
    }
    if (code == kSendCimatron || code == kSendUnigraphics) rs.offset_fix = 1;
    {
        fchar<20> v;
        int32_t st = 0;
        fgetenv("MVX_IGES_OFFSET", v, st);
        if (st == 0) {
            ig_console_line("$MVX_IGES_OFFSET set to \"" + v.str() + "\"");
            if (v.str() == "111") {
                rs.offset_fix = 1;
            } else if (v.str() == "110") {
                rs.offset_fix = 0;
            } else {
                ig_console_line("  invalid value - 110 assumed");
                rs.offset_fix = 0;
            }
        }
    }
    rs.e128p1 = (code == 8 && ig_flag_file("e128p1.dat")) ? 1 : 0;
    if (!ask_option()) {
        quit = true;
        return;
    }
    quit = false;
    ask_levels();
    if (rs.option >= 1 && rs.option <= 3) {
        static const char* kExt[] = {".mvx", ".crv", ".pnt"};
        rs.output_name = ig_default_output_name(rs.input_name, kExt[rs.option - 1]);
        rs.output_unit = open_output(91, "", rs.output_name, "iges.f 374 finit");
        ig_start_output(rs.output_unit);
    } else {
        rs.output_unit = 0;
        ig_start_output(0);
    }
    igfile().record = 0;
    igfile().column = 0;
    igpass().errors = 0;
    ig_clear_statistics();
    {
        const std::string report = output_path("mvxigspt.dat");
        rs.report_unit = 0;
        if (!report.empty()) {
            // The older report is replaced when this conversion's is put in
            // place at its end: a run that stops before keeps the report
            // that goes with the outputs it keeps.
            const int32_t unit = freeunit();
            int32_t status = 1;
            ig_open_whole(unit, report, status);
            if (status == 0)
                rs.report_unit = unit;
            else
                plat::remove_file(report);  // nothing reported: no older list stays either
        }
    }
    rs.curves2d = true;
    rs.doubled = false;
    rs.untrimmed = true;
    rs.trimmed = true;
    rs.curves3d = false;
    rs.numbers.clear();
    rs.types.clear();
    if (rs.extended) extended_questions();
    blank_line();
    ig_print_line(ctext("          -------------------------------"));
    blank_line();
}

void pass2() {
    IgRunState& rs = igrun();
    IgPasses& p = igpasses();
    ig_reset_for_conversion();
    ig_reset_conversion_state();
    run(p.reset);
    if (rs.option == 1 || rs.option == 2) ig_write_unit_record();
    switch (rs.option) {
    case 1:
        if (rs.trimmed) trtfcs();
        if (rs.untrimmed) trtsrf();
        break;
    case 2: trtcrv(); break;
    case 3: trtpnt(); break;
    case 5:
        trtfcs();
        trtsrf();
        trtcrv();
        trtpnt();
        lstats();
        ig_print_statistics();
        break;
    case 4:
        lstats();
        ig_print_statistics();
        break;
    default: fatalerr1("pass2", "Unknown option %", rs.option);
    }
}

void ig_print_summary() {
    IgRunState& rs = igrun();
    if (rs.option >= 1 && rs.option <= 3) {
        blank_line();
        ig_print_title(129);
        ig_print_line("   " + rs.input_name + " --> " + rs.output_name);
        blank_line();
        ig_suspend_output(1);
    }
    const bool report_open = rs.report_unit != 0;
    commit_conversion_files();
    ig_print_counts(report_open);
}

plat::ProgramUsage iges_usage() {
    static constexpr std::string_view kText =
        "Usage: igesin\n"
        "Converts the surfaces, curves or points of an IGES file into a surface data\n"
        "file (.mvx, .crv, .pnt), or prints statistics of the file, asking its\n"
        "questions on the console. Takes no arguments.\n"
        "Batch: when $TMP/int.tmp is there it is removed, and the first pending\n"
        "        surface job of $MVXZONE/zone.inf is converted with its answers\n"
        "        written to $TMP/intread.tmp; the job is then marked done.\n"
        "Reads:  the IGES file, $MVXZONE/zone.inf (batch), the text catalogue\n"
        "        ?TXT/textg.$MVXLANG, the flag files e110.dat, iges140.dat and\n"
        "        e128p1.dat along ?CFG.\n"
        "Writes: the surface data file, the trimming-curve file (domaine.dat) and\n"
        "        mvxigspt.dat (the entities not converted) in the working directory;\n"
        "        in batch $TMP/intread.tmp and the job's record of zone.inf.\n"
        "Environment: MVXZONE (the work zone, . when unset); MVXTMPDIR ($TMP;\n"
        "        without it $TMP is derived from MVXTMP and the zone's number);\n"
        "        MVXHOME and ENVPATH (the environ.cfg files); CFGPATH; TXTPATH and\n"
        "        MVXLANG (the text catalogue); MVX_IGES_OFFSET, MVX_IGES_ORPHANS and\n"
        "        MVX_ALIAS_120 when wanted.\n"
        "More: README.md of the source tree, section \"igesin\".\n";
    return {"igesin", kText, "igesin " + std::string(kVersion)};
}

int iges_main() {
    set_tmp_derivation_hint(true);
    IgRunState& rs = igrun();
    int32_t job = 0;
    intread_job(2, job);
    if (job < 0) return 0;
    rs.job = job;
    rs.run_mode = job == 0 ? kIgInteractive : kIgBatch;
    int status = 0;
    bool ok = false;
    pass1(ok);
    if (ok) {
        for (;;) {
            bool quit = false;
            finit(quit);
            if (quit) break;
            pass2();
            ig_print_summary();
            if (rs.run_mode == kIgBatch) {
                // A job that cannot be marked done would run again.
                if (!intread_done(job, 2)) status = 1;
                break;
            }
        }
        ig_close_iges_input();
    }
    return status;
}

}  // namespace mvx
