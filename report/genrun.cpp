// The run around the line-by-line evaluation: the work zone of the run,
// the lock and the temporary file, the read-back of the result.
#include "report/genrun.hpp"

#include <limits>
#include <memory>

#include "platform/os.hpp"
#include "report/generror.hpp"
#include "report/genlines.hpp"
#include "report/genoutput.hpp"
#include "report/gensource.hpp"
#include "report/genstate.hpp"
#include "report/genvars.hpp"
#include "support/expand.hpp"
#include "support/lock.hpp"
#include "support/messages.hpp"
#include "support/mvxerr.hpp"
#include "support/status.hpp"

namespace mvx::report {

namespace {

constexpr const char* kLockName = "geninfo.lck";
// How long the run sleeps at a time while it waits for the next second.
constexpr int kSecondPollMs = 50;

void out(const std::string& s) { console_text(s); }

}  // namespace

void release_run_lock() {
    GeninfoState& g = gen();
    if (!g.lock_held) return;
    int32_t status = 0;
    unlockfile(kLockName, status);
    g.lock_held = false;
}

void close_file_output(bool keep) {
    GeninfoState& g = gen();
    if (!g.file_output) return;
    const bool closed = g.file_output->close();
    g.file_output.reset();
    const std::string fresh = std::move(g.file_output_fresh);
    g.file_output_fresh.clear();
    if (keep && closed && (fresh.empty() || plat::rename_file(fresh, g.file_output_name))) return;
    if (!fresh.empty()) plat::remove_file(fresh);
    if (!keep) return;
    g.extra_text = g.file_output_name;
    geninfo_error(kWriteError, 18);
}

namespace {

// A process that ends in the middle of a run (a stop, a stop signal in the
// wait below) gives back what the run took: the lock, which would hold
// every later run for 10 seconds, and the temporary file still being
// written.
void end_run_at_exit() {
    GeninfoState& g = gen();
    release_run_lock();
    if (g.temp_file) {
        g.temp_file->close();
        g.temp_file.reset();
        if (!g.temp_name.empty()) plat::remove_file(g.temp_name);
    }
}

// "gen" + the second (its low 16 bits) + ".tmp" in the current directory.
// Outside a held zone the name is drawn under geninfo.lck, and the lock is
// kept until the clock has reached the next second, so that no other run
// in this directory draws the same name.
void open_temp_file() {
    static bool exit_registered = false;
    if (!exit_registered) {
        exit_registered = true;
        plat::at_exit(plat::kExitEarly, end_run_at_exit);
    }
    GeninfoState& g = gen();
    const bool lock = !g.held_zone;
    if (lock) {
        int32_t status = 0;
        lockfile(kLockName, status);
        g.lock_held = status == 0 || status == 1;
    }
    const int64_t second = plat::wall_seconds();
    g.temp_name = "gen" + std::to_string(second & 0xFFFF) + ".tmp";
    g.temp_file = plat::File::open(g.temp_name, "wb");
    if (!g.temp_file) {
        g.temp_name.clear();
        // Left behind, the lock would hold every later run for 10 seconds.
        release_run_lock();
        geninfo_error(kCreateFailed, 32);
    }
    if (lock) {
        while (plat::wall_seconds() == second) plat::sleep_ms(kSecondPollMs);
        release_run_lock();
    }
    if (g.debug_mode > 1) out(sformat("Fichier temporaire : %s\n", g.temp_name.c_str()));
}

// The content of the temporary file, which is then removed.
std::string read_back_temp_file() {
    GeninfoState& g = gen();
    bool closed = g.temp_file->close();
    g.temp_file.reset();
    if (!closed) geninfo_error(kWriteError, 33);
    auto in = plat::File::open(g.temp_name, "rb");
    if (!in) geninfo_error(kBadFileName, 35);
    std::string content;
    char chunk[8192];
    size_t n;
    while ((n = in->read(chunk, sizeof chunk)) > 0) content.append(chunk, n);
    if (in->error() || static_cast<int64_t>(content.size()) < g.total_written) geninfo_error(kReadError, 34);
    in->close();
    plat::remove_file(g.temp_name);
    return content;
}

}  // namespace

std::string set_workzone(const char* zone) {
    GeninfoState& g = gen();
    g.saved_setbyprogram = setbyprogram(0);
    g.zone_restore_pending = true;

    // Expanded for what the expansion reports (an undefined variable is
    // named as an error, a trace shows the expansion); the value is not
    // used.
    std::string user = "$MVXUSERAD";
    expfic_string(user, 255);

    g.saved_mvxzone = plat::env_get("MVXZONE");

    // A zone is a path: it is never cut.
    std::string text = zone ? zone : "$MVXZONE";
    int32_t status = expfic_string(text, std::numeric_limits<int32_t>::max());
    if (status != kOk || text.empty())
        text = "./";
    else if (text.back() != '/' && text.back() != '\\')
        text += '/';

    if (!plat::env_set("MVXZONE", text)) geninfo_error(kUndefined, 37);
    if (g.debug_mode > 1) {
        auto v = plat::env_get("MVXZONE");
        out(sformat("%s : getenv = '%s'\n", "MVXZONE", v ? v->c_str() : "NULL"));
    }
    return text;
}

bool restore_workzone() {
    GeninfoState& g = gen();
    if (!g.zone_restore_pending) return true;
    g.zone_restore_pending = false;
    // When the process had no MVXZONE, the run's zone stays set.
    std::optional<std::string> saved = std::move(g.saved_mvxzone);
    g.saved_mvxzone.reset();
    setbyprogram(g.saved_setbyprogram);
    return !saved || plat::env_set("MVXZONE", *saved);
}

std::string evaluate_template(const char* template_path) {
    GeninfoState& g = gen();
    if (template_path) {
        g.extra_text = template_path;
        auto st = plat::stat(template_path);
        if (!st) geninfo_error(kBadFileName, 39);
        if (st->is_dir) geninfo_error(kSyntax, 40);
        g.template_file = plat::File::open(template_path, "rb");
        if (!g.template_file) geninfo_error(kBadFileName, 39);
        detect_html();
        g.extra_text.reset();
    }
    if (g.depth == 0) open_temp_file();

    g.line.clear();
    g.result.clear();
    g.result_capacity = kLineLimit;
    g.line_number = 0;
    if (g.depth == 0) {
        close_file_output();
        g.if_level = 0;
        g.if_state.assign(1, 0);
        g.else_seen.assign(1, false);
        g.do_levels.clear();
        g.switch_levels.clear();
        InitSystemVariables();
    }

    evaluate_lines();

    std::string result = std::move(g.result);
    g.result.clear();
    if (g.template_file) {
        g.template_file->close();
        g.template_file.reset();
    }
    if (g.depth == 0) result = read_back_temp_file();
    g.line.clear();
    if (g.depth == 0 && g.if_level != 0) geninfo_error(kSyntax, 16);
    if (g.depth == 0 && !g.do_levels.empty()) geninfo_error(kSyntax, 15);
    return result;
}

}  // namespace mvx::report
