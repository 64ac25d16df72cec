#include "ncpost/pptempl.hpp"

#include <optional>
#include <string>

#include "ncpost/ncblock.hpp"
#include "ncpost/numfmt.hpp"
#include "ncpost/ppmsg.hpp"
#include "ncpost/ppstate.hpp"
#include "ncpost/substitute.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "report/geninfo.hpp"
#include "support/charfuns.hpp"
#include "support/environ.hpp"
#include "support/expand.hpp"
#include "support/fichfuns.hpp"
#include "support/setpar.hpp"
#include "workzone/reperes.hpp"

namespace mvx::ncpost {

namespace {

constexpr int32_t kResultUnit = 10;
constexpr int32_t kPathWidth = 200;
constexpr int32_t kWordWidth = 60;

// Sets NAME in the environment table. The table is loaded first, as the
// first lookup it cannot answer would do: a run whose lookups the process
// environment all answered has none yet, and the template would then see
// none of the values meant for it.
void set_parameter(ctext name, ctext value) {
    if (!environment_table()) loadenviron();
    int32_t status = 0;
    setpar(name, value, status);
    if (status != 0) fatal_message("Error setting \"" + name.str() + "\"", 1);
}

// What a template run may change of the post-processor's own state: the
// frame table (a template that sets the part's frame, changes the
// reference mark or loads a tool path moves frames 3 and 4) and the
// process value of MVXZONE (the report generator sets it for its run).
struct HeldState {
    RepereTable frames = repere_table();
    std::optional<std::string> zone = plat::env_get("MVXZONE");

    void put_back() const {
        repere_table() = frames;
        if (zone)
            plat::env_set("MVXZONE", *zone);
        else
            plat::env_unset("MVXZONE");
    }
};

void copy_result(const std::string& path, int32_t& block, int32_t mode, int32_t blank_removal) {
    int32_t err = 0;
    opensq(kResultUnit, ctext(path), 1, err);
    // No result file: the report generator stopped before making one.
    if (err != 0) return;
    const int32_t removal = blank_removal == 1 ? 1 : 0;
    for (int64_t k = 1;; ++k) {
        fchar<kPathWidth> line;
        const int ios = fio::read(kResultUnit, "(a200)", fio::Text(line.c.data(), kPathWidth));
        if (ios == fio::kEnd) break;
        if (ios != fio::kOk) {
            fio::close(kResultUnit, fio::Disposition::Delete);
            read_error_stop(path, "line", k);
        }
        const std::string text = substituted(line);
        if (mode == 0)
            write_comment(text, block);
        else if (mode == 2)
            write_nc_line(without_blanks(block_number(block).view()) + text, removal);
        else
            write_nc_line(text, removal);
    }
    fio::close(kResultUnit, fio::Disposition::Delete);
}

}  // namespace

void set_template_parameters() {
    std::string number;
    fio::write_list_internal(number, pptec().tool_path);
    set_parameter(ctext("NUMERO"), fchar<20>(number));

    const int32_t on = 1;
    report::geninfo_set_silent(on);

    const LineGroup& group = ppadd().template_parameters;
    for (int32_t i = 0; i < group.count; ++i) {
        const int32_t k = group.first + i;
        if (k < 1 || k > kMachineLines) break;
        fchar<kWordWidth> words[2];
        int32_t count = 0;
        splitw(ppmach().lines[static_cast<size_t>(k - 1)], 2, words, count);
        // A line without a name has nothing to set.
        if (count == 0) continue;
        upcase(words[0]);
        set_parameter(words[0], ctext(substituted(words[1])));
    }
}

void run_template(ctext name, int32_t& block, int32_t mode, int32_t blank_removal) {
    if (name.blank()) return;
    set_template_parameters();

    int32_t exists = 0;
    fexist(name, exists);
    if (exists == 0) {
        fchar<kWordWidth> field(name.view());
        console_line("file " + std::string(field.view()) + "missing");
        return;
    }

    fchar<kPathWidth> output;
    fchar<kPathWidth> path;
    int32_t status = 0;
    wexpfic(ctext("$TMP/f1234.tmp"), output, status);
    wexpfic(name, path, status);
    const std::string output_path = output.text().str();
    // A result left by an earlier run that stopped half-way must not pass
    // for this template's when this one makes none.
    plat::remove_file(output_path);

    const HeldState held;
    report::geninfo_file_f(path, ctext("."), output);
    held.put_back();

    copy_result(output_path, block, mode, blank_removal);
}

void header_template(int32_t& block) {
    const PpAdd& a = ppadd();
    run_template(a.header_template_name, block, a.header_mode, a.header_blank_removal);
}

void trailer_template(int32_t& block) {
    const PpAdd& a = ppadd();
    run_template(a.trailer_template_name, block, a.trailer_mode, a.trailer_blank_removal);
}

}  // namespace mvx::ncpost
