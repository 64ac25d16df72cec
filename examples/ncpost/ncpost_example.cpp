// The example work zone of the NC post-processor, made with the
// project's own writers: `ncpost_example make` writes the tool path 1 of
// the work zone $MVXZONE (its parameters, points, journal options and the
// part surface database) and the run's files in $MVXTMPDIR (the current
// tool path's parameters, the machine definition, the text catalogue);
// `ncpost_example journal` prints journal records 30 and 36 of tool path 1.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/fixedtext.hpp"
#include "support/profile.hpp"
#include "workzone/basesurf.hpp"
#include "workzone/journal.hpp"
#include "workzone/outildat.hpp"
#include "workzone/outilres.hpp"
#include "workzone/zoneinfo.hpp"

namespace {

constexpr int32_t kToolPath = 1;
constexpr int32_t kPointUnit = 20;

void write_text_file(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l: lines) text += l + "\r\n";
    auto f = mvx::plat::File::open(path, "wb");
    if (!f || f->write(text.data(), text.size()) != text.size() || !f->close()) {
        mvx::plat::console_err("cannot write " + path + "\n");
        mvx::plat::exit_process(1);
    }
}

// Ball-nose tool 6 of radius 5, feeds 800 (cut), 300 (plunge), 3000
// (approach and retract), parameter 18 of 1, approach distance 2.
void parameters() {
    std::vector<float> p(mvx::kParCount, 0.0f);
    std::string texts(static_cast<size_t>(mvx::kParCount * mvx::kParTextLength), ' ');
    auto set = [&](int k, float v) { p[static_cast<size_t>(k - 1)] = v; };
    set(1, 1), set(2, kToolPath), set(3, 5), set(4, 5), set(9, 0.01f), set(18, 1), set(20, 2);
    set(23, 800), set(24, 300), set(25, 3000), set(26, 6);
    const mvx::ftext_array t{texts.data(), mvx::kParTextLength};
    std::vector<float> copy = p;
    mvx::write_par_named(mvx::ctext(mvx::plat::env_get("MVXTMPDIR").value_or(".") + "/outil.par"), copy.data(), t);
    copy = p;
    mvx::write_par_named(mvx::ctext(mvx::plat::env_get("MVXZONE").value_or(".") + "/outil1.par"), copy.data(), t);
}

// Two passes over a bump along x: cut with feed 800, a pass break between
// them, the first descent with the plunge feed.
void points() {
    const std::string name = mvx::plat::env_get("MVXZONE").value_or(".") + "/outil1.res";
    mvx::crfres(kPointUnit, mvx::ctext(name), 0, 0.0f);
    for (int pass = 0; pass < 2; ++pass) {
        const float y = 10.0f * static_cast<float>(pass);
        for (int i = 0; i <= 20; ++i) {
            const float x = 2.5f * static_cast<float>(i);
            const float z = 10.0f - 0.004f * (x - 25.0f) * (x - 25.0f);
            mvx::ecores(kPointUnit, x, y, z, i == 0 ? -1002: -1003);
        }
        if (pass == 0) mvx::ecores(kPointUnit, 99999.0f, 99999.0f, 99999.0f, 9999);
    }
    mvx::fio::close(kPointUnit);
}

// The start point (key 29) and option 1, start and final moves (key 37).
void journal() {
    for (auto [key, text] : {std::pair<int32_t, std::string_view>{29, "-20. -20. 30."}, {37, "1"}}) {
        int32_t position = 0;
        mvx::journal_write_key_f(kToolPath, position, key, text.data(), static_cast<int32_t>(text.size()));
    }
    int32_t position = 0;
    mvx::zoneinfo_write_proj_f(position, "DEMO", 4);
}

// One counted surface: a display list over the part, whose top is 10.
void part() {
    mvx::set_base_mode(3);
    int32_t iret = 0, n = 0;
    mvx::open_basepart(iret);
    mvx::open_basevisu(iret);
    mvx::add_entity(1, n, iret);
    mvx::set_entity_state(n, 1, iret);
    mvx::start_visu_list(n, iret);
    for (float x: {0.0f, 50.0f})
        for (float y : {0.0f, 10.0f}) mvx::append_visu_point(x, y, x == 0.0f ? 0.0f : 10.0f);
    mvx::append_visu_point(25.0f, 5.0f, 10.0f);
    mvx::append_visu_point(99998.0f, 100000.0f, 100000.0f);
    mvx::save_visu_count();
    mvx::close_bases();
}

void machine_and_texts() {
    const std::string tmp = mvx::plat::env_get("MVXTMPDIR").value_or(".");
    // ISO output, plain G-code: '%' lines, comments in parentheses, N
    // words by 10, a split after block 300, G0 for rapid moves.
    write_text_file(tmp + "/machine.dat",
                    {" 1%                     : program start", " 1M30                   : program end",
                     "1 ()                    : comments", " 1T                     : tool label", "1                       : coordinates",
                     "1                       : modal", "1 300 30                : block-number split",
                     "1 10 N 0                : numbering", "0 10                    : increment", " 1M6                    : tool line",
                     " 1M05                   : end line", "2 G0 9999 0             : rapid", "0 G1                    : feed code",
                     "0                       : Z origin", "0 0                     : start lines", " 0                      : extension",
                     "0                       : block end", "0                       : size split", "0                       : length split",
                     "0 1                     : frequency", " 0                      : first point", "0                       : axes",
                     "0 0                     : first-file lines", " 0                      : event split",
                     "0                       : absolute", "0                       : feed after rapid",
                     "0                       : rapid after feed", "1 1                     : comments", "0                       : axis letters",
                     "0                       : feed format", "0                       : head angles", "0                       : event texts",
                     "0                       : insertion"});
    std::vector<std::string> texts(170, "");
    auto text = [&](int k, const char* t) { texts[static_cast<size_t>(k - 1)] = t; };
    text(48, "NC file:"), text(49, "Cutting"), text(50, "Rapid"), text(52, "min"), text(53, "NC program");
    text(54, "Tolerance"), text(55, "Thickness"), text(56, "MVX NC post-processor"), text(72, "Scallop");
    text(73, "Tool path"), text(74, "Tool"), text(76, "Radius"), text(81, "Corner radius");
    text(82, "Error in the machine definition, line"), text(83, "The run stops."), text(84, "Cannot open");
    text(86, "Cannot replace"), text(102, "mm"), text(103, "inch"), text(107, "First point line ignored:");
    text(108, "the tool axis is tilted."), text(169, "PPRINT Z OF THE TOOL TIP"), text(170, "PPRINT Z OF THE TOOL CENTRE");
    write_text_file(tmp + "/textg.en", texts);
}

void show_journal() {
    for (int32_t key: {30, 36}) {
        int32_t position = 0;
        for (;;) {
            mvx::fchar<240> text;
            mvx::journal_read_key_f(kToolPath, position, key, text);
            if (position <= 0) break;
            mvx::plat::console_out("key " + std::to_string(key) + ": " + text.str() + "\n");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    mvx::set_program_profile(mvx::Program::ncpost);
    const std::string what = argc > 1 ? argv[1]: "";
    if (what == "make") {
        parameters();
        points();
        journal();
        part();
        machine_and_texts();
        return 0;
    }
    if (what == "journal") {
        show_journal();
        return 0;
    }
    mvx::plat::console_err("usage: ncpost_example make|journal\n");
    return 2;
}
