/*
 * Fills a zone directory and a temporary directory with the input of one NC post-processor run,
 * and prints journal records of that run afterwards. make_ncpost_zone sets the two environment
 * variables and the matching globals first, because some writers get their directory from the
 * globals and others are given none here. The steps then run one after another without stopping,
 * and g_failed gathers the failures that the text-file and parameter steps detect.
 */
#include "examples/ncpostzone.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/fixedtext.hpp"
#include "workzone/basesurf.hpp"
#include "workzone/journal.hpp"
#include "workzone/outildat.hpp"
#include "workzone/outilres.hpp"
#include "workzone/zoneinfo.hpp"

namespace mvx {

namespace {

// The same directories as MVXZONE and MVXTMPDIR, kept for the paths put together here;
// make_ncpost_zone sets them before any step reads them.
std::string g_zone, g_tmp;
// Once true it stays true until the next make_ncpost_zone, so a later success cannot hide an
// earlier failure.
bool g_failed = false;

constexpr int32_t kToolPath = 1;
constexpr int32_t kPointUnit = 20;

// Every line, the last included, ends in CR LF. A failed write is only noted, so the remaining
// files are still attempted.
void write_text_file(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l: lines) text += l + "\r\n";
    if (!plat::replace_file_whole(path, text)) g_failed = true;
}

// Ball-nose tool 6 of radius 5, feeds 800 (cut), 300 (plunge), 3000
// (approach and retract), parameter 18 of 1, approach distance 2.
void parameters() {
    std::vector<float> p(kParCount, 0.0f);
    std::string texts(static_cast<size_t>(kParCount * kParTextLength), ' ');
    // Parameter numbers count from 1 and the vector from 0, so set(23, 800) fills p[22].
    // Parameters not set stay 0.
    auto set = [&](int k, float v) { p[static_cast<size_t>(k - 1)] = v; };
    set(1, 1), set(2, kToolPath), set(3, 5), set(4, 5), set(9, 0.01f), set(18, 1), set(20, 2);
    set(23, 800), set(24, 300), set(25, 3000), set(26, 6);
    const ftext_array t{texts.data(), kParTextLength};
    // write_par gets a working copy because its first element is read back as the result:
    // parameter 1 is set to 1 above, so a 0 there after the call means failure. The copy is
    // renewed before the second write so that both start from the same values.
    std::vector<float> copy = p;
    write_par(0, copy.data(), t);
    if (copy[0] == 0.0f) g_failed = true;
    copy = p;
    write_par(kToolPath, copy.data(), t);
    if (copy[0] == 0.0f) g_failed = true;
}

// Two passes over a bump along x: cut with feed 800, a pass break between
// them, the first descent with the plunge feed.
void points() {
    const std::string name = g_zone + "/outil1.res";
    // The unit stays open from here to the close below, and every ecores call in between writes to
    // it.
    crfres(kPointUnit, ctext(name), 0, 0.0f);
    for (int pass = 0; pass < 2; ++pass) {
        const float y = 10.0f * static_cast<float>(pass);
        for (int i = 0; i <= 20; ++i) {
            // 21 points at a step of 2.5 run from x = 0 to 50. The height is 10 at x = 25 and
            // falls to 10 - 0.004 * 625 = 7.5 at both ends.
            const float x = 2.5f * static_cast<float>(i);
            const float z = 10.0f - 0.004f * (x - 25.0f) * (x - 25.0f);
            // The first point of each pass carries a different code from the 20 that follow it.
            ecores(kPointUnit, x, y, z, i == 0 ? -1002: -1003);
        }
        // The break is written after the first pass only, so the file does not end with one.
        if (pass == 0) ecores(kPointUnit, 99999.0f, 99999.0f, 99999.0f, 9999);
    }
    fio::close(kPointUnit);
}

// The start point (key 29) and option 1, start and final moves (key 37).
void journal() {
    for (auto [key, text] : {std::pair<int32_t, std::string_view>{29, "-20. -20. 30."}, {37, "1"}}) {
        // The position starts again from 0 for each key, so nothing carries over from the previous
        // record.
        int32_t position = 0;
        journal_write_key_f(kToolPath, position, key, text.data(), static_cast<int32_t>(text.size()));
    }
    int32_t position = 0;
    zoneinfo_write_proj_f(position, "DEMO", 4);
}

// One counted surface: a display list over the part, whose top is 10.
void part() {
    set_base_mode(3);
    int32_t iret = 0, n = 0;
    open_basepart(iret);
    open_basevisu(iret);
    // The number n returned here ties the state and the display list below to this entity, so the
    // entity must be added first.
    add_entity(1, n, iret);
    set_entity_state(n, 1, iret);
    start_visu_list(n, iret);
    // The four corners rise from z = 0 at x = 0 to z = 10 at x = 50; one more point at the middle
    // in x and y also lies at 10.
    for (float x: {0.0f, 50.0f})
        for (float y : {0.0f, 10.0f}) append_visu_point(x, y, x == 0.0f ? 0.0f : 10.0f);
    append_visu_point(25.0f, 5.0f, 10.0f);
    // A record with values far outside the part follows the five real points, and comes before the
    // count is saved.
    append_visu_point(99998.0f, 100000.0f, 100000.0f);
    save_visu_count();
    close_bases();
}

void machine_and_texts() {
    const std::string tmp = g_tmp;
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
                     "0                       : insertion", "#83 header.tpl 0 0      : header template",
                     "#84 1                   : template parameters", "NCFILE ~F"});
    // The header template, run in the work zone: the tool-path number and
    // the NC file's name as comment lines of each program.
    write_text_file(g_zone + "/header.tpl", {"Tool path $NUMERO", "NC program $NCFILE"});
    // The zone's list of tool paths, which the template runs look for.
    write_text_file(g_zone + "/workzone.dat", {"2:1"});
    // Text k has to stand on line k of the catalogue, so all 170 lines are written and the unused
    // ones stay empty. The lambda does not check its number: one above 170 needs a larger vector.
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
        // Each key is read from position 0 and the position is handed back to the reader until it
        // comes out as 0 or less. All records of key 30 are therefore printed before those of key
        // 36.
        int32_t position = 0;
        for (;;) {
            fchar<240> text;
            journal_read_key_f(kToolPath, position, key, text);
            if (position <= 0) break;
            plat::console_out("key " + std::to_string(key) + ": " + text.str() + "\n");
        }
    }
}


}  // namespace

bool make_ncpost_zone(const std::string& zone, const std::string& tmp) {
    // When either variable cannot be set, the function returns before any file is written.
    if (!plat::env_set("MVXZONE", zone) || !plat::env_set("MVXTMPDIR", tmp)) return false;
    g_zone = zone;
    g_tmp = tmp;
    // Cleared here so that a failure in an earlier call does not count against this one.
    g_failed = false;
    parameters();
    points();
    journal();
    part();
    machine_and_texts();
    return !g_failed;
}

// Uses neither g_zone nor g_tmp, so it can run in a process that has not made the zone, once
// MVXZONE is set.
void print_ncpost_records() { show_journal(); }

}  // namespace mvx
