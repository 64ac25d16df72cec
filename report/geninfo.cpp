// The entries of the report generator: the start of a run, the delivery of
// its result and the clean-up at its end, normal or after an error.
#include "report/geninfo.hpp"

#include <cstring>
#include <memory>
#include <new>

#include "platform/os.hpp"
#include "report/generror.hpp"
#include "report/genexpand.hpp"
#include "report/genoutput.hpp"
#include "report/genrun.hpp"
#include "report/genstate.hpp"
#include "report/genvars.hpp"
#include "report/psout.hpp"
#include "report/wzvars.hpp"
#include "support/mvxerr.hpp"
#include "support/status.hpp"

namespace mvx::report {

namespace {

constexpr const char* kHostName = "WINDOWS";

void out(const std::string& s) { console_text(s); }

// A whole file under a fresh name beside the target, renamed over it once
// complete: a failed run leaves the old file or none, never a cut one.
void write_output_file(const std::string& path, const std::string& content) {
    std::string fresh;
    std::unique_ptr<plat::File> file = plat::create_fresh_beside(path, fresh);
    if (!file) geninfo_error(kCreateFailed, 18);
    bool ok = file->write(content);
    ok = file->close() && ok;
    if (ok && plat::rename_file(fresh, path)) return;
    plat::remove_file(fresh);
    gen().extra_text = path;
    geninfo_error(kWriteError, 18);
}

// The end of a run, normal or after an error: what the run took is given
// back, each step once. After an error a failing step is not reported.
void end_run(bool after_error) {
    GeninfoState& g = gen();
    g.line_number = 0;
    // Printed with its error already; a later one must not show it.
    g.extra_text.reset();
    if (g.template_file) {
        g.template_file->close();
        g.template_file.reset();
    }
    if (g.temp_file) {
        g.temp_file->close();
        g.temp_file.reset();
    }
    release_run_lock();
    // Complete after a normal end; after an error the old file stays.
    close_file_output(!after_error);
    // A report still open is finished as ENDPS would; after an error it is
    // dropped and the old one stays.
    if (after_error)
        discard_postscript();
    else if (ps_state().file)
        close_postscript();
    // The images the reads of the run hold are given back, held zone or not.
    end_workzone_readers();
    if (!g.held_zone) {
        ClearUserVariables();
        const bool restored = restore_workzone();
        g.zone_text.clear();
        // After an error the entry is ending anyway: no second report.
        if (!restored && !after_error) geninfo_error(kUndefined, 37);
    }
}

struct EntryArgs {
    bool text_source = false;
    const char* source = nullptr;  // the template path or text
    const char* zone = nullptr;
    const char* output = nullptr;
    char* buffer = nullptr;
    int32_t length = 0;
    bool to_buffer = false;
};

EntryArgs output_entry(bool text_source, const char* source, const char* zone, const char* output) {
    EntryArgs a;
    a.text_source = text_source;
    a.source = source;
    a.zone = zone;
    a.output = output;
    return a;
}

EntryArgs buffer_entry(bool text_source, const char* source, const char* zone, char* buffer, int32_t length) {
    EntryArgs a = output_entry(text_source, source, zone, nullptr);
    a.to_buffer = true;
    a.buffer = buffer;
    a.length = length;
    return a;
}

// The states that belong to one work zone start afresh: current tool path
// and batch 1, built-ins to create, lists and reference mark unloaded (the
// images of the readers end with every run).
void start_zone_states() {
    GeninfoState& g = gen();
    g.current_tool = 1;
    g.current_batch = 1;
    g.builtins_initialised = false;
    g.tplist_loaded = g.balist_loaded = false;
    g.refmark_tool = 0;
}

void start_entry(const EntryArgs& a) {
    GeninfoState& g = gen();
    g.source_kind = a.text_source ? kSourceText : kSourceFile;
    if (a.text_source) {
        g.template_text = a.source ? a.source : "";
        g.text_position = 0;
    }
    g.error_seen = false;
    g.depth = 0;
    g.total_written = 0;
    g.escape_restore = true;
    // Lines of the template are no evaluated text, whatever an earlier run
    // was in the middle of when it ended.
    g.evaluated_text = false;
    // The top level keeps its whole result; the work of nested evaluations
    // is counted afresh.
    g.result_limit = std::string::npos;
    g.result_settled = false;
    g.line_feed_appended = false;
    start_expansion_count();
    if (!g.held_zone) start_zone_states();
    g.extra_text.reset();
    g.temp_name.clear();
    g.in_entry = true;
}

void trace_start(const EntryArgs& a) {
    GeninfoState& g = gen();
    if (g.debug_mode == 0) return;
    const bool has_output = !a.to_buffer && a.output;
    if (a.text_source) {
        if (has_output)
            out(sformat("\ngeninfo -> %s [%s]\n", a.output, kHostName));
        else
            out(sformat("\ngeninfo [%s]\n", kHostName));
    } else {
        const char* t = a.source ? a.source : "";
        if (has_output)
            out(sformat("\ngeninfo %s -> %s [%s]\n", t, a.output, kHostName));
        else
            out(sformat("\ngeninfo %s [%s]\n", t, kHostName));
    }
}

void deliver(const EntryArgs& a, std::string& result) {
    GeninfoState& g = gen();
    const std::string& zone_text = g.zone_text;
    if (!a.to_buffer) {
        if (a.output && g.postscript_mode == 0) {
            if (result.find('\n') != std::string::npos) add_crlf(result);
            write_output_file(a.output, result);
        }
        if (g.debug_mode != 0 && g.silent_mode == 0) {
            if (a.text_source)
                out(sformat("\nOutput Buffer : (WorkZone -> '%s')\n%s\n", zone_text.c_str(), result.c_str()));
            else
                out(sformat("\nOutput Buffer of %s : (WorkZone -> '%s')\n%s\n", a.source ? a.source : "",
                            zone_text.c_str(), result.c_str()));
        }
        return;
    }
    if (a.buffer) {
        if (static_cast<int64_t>(result.size()) >= a.length) geninfo_error(kOverflow, 22);
        std::memcpy(a.buffer, result.c_str(), result.size() + 1);
    }
    if (g.debug_mode != 0 && g.silent_mode == 0)
        out(sformat("\nOutput Buffer : (WorkZone -> '%s')\n%s\n", zone_text.c_str(), result.c_str()));
}

// The entry returns with no result; the message and geneval.tmp stay.
void end_after_error(const EntryArgs& a) {
    gen().result.clear();
    if (a.to_buffer && a.buffer && a.length > 0) a.buffer[0] = '\0';
    end_run(true);
}

void run_entry(const EntryArgs& a) {
    GeninfoState& g = gen();
    start_entry(a);
    try {
        trace_start(a);
        // The work zone of the run, for every evaluation in it: a held
        // zone's text as the entry is given it.
        if (!g.held_zone)
            g.zone_text = set_workzone(a.zone);
        else
            g.zone_text = a.zone ? a.zone : "";
        std::string result = evaluate_template(a.text_source ? nullptr : a.source);
        g.line_number = 0;
        close_file_output();
        deliver(a, result);
        end_run(false);
    } catch (const GeninfoAbort&) {
        end_after_error(a);
    } catch (const std::bad_alloc&) {
        try {
            geninfo_error(kNoMemory, 2);
        } catch (const GeninfoAbort&) {
        }
        end_after_error(a);
    }
    g.in_entry = false;
}

// The fixed-length forms: texts converted, the main entry called, a buffer
// copied back blank-padded.
void run_fixed_entry(bool text_source, ctext source, ctext zone, ctext output) {
    auto s = fixed_to_text(source);
    auto z = fixed_to_text(zone);
    auto o = fixed_to_text(output);
    run_entry(output_entry(text_source, s ? s->c_str() : nullptr, z ? z->c_str() : nullptr, o ? o->c_str() : nullptr));
}

void run_fixed_buffer_entry(bool text_source, ctext source, ctext zone, ftext buffer) {
    auto s = fixed_to_text(source);
    auto z = fixed_to_text(zone);
    auto b = fixed_to_text(buffer);
    if (b) b->resize(static_cast<size_t>(buffer.len()) + 1, '\0');
    run_entry(buffer_entry(text_source, s ? s->c_str() : nullptr, z ? z->c_str() : nullptr, b ? b->data() : nullptr,
                           b ? buffer.len() : 0));
    if (b) text_to_fixed(std::string(b->c_str()), buffer);
}

}  // namespace

// ---------------------------------------------------------------- entries

void geninfo_file(const char* template_path, const char* zone, const char* output_path) {
    run_entry(output_entry(false, template_path, zone, output_path));
}

void geninfo_file_to_buffer(const char* template_path, const char* zone, char* buffer, int32_t length) {
    run_entry(buffer_entry(false, template_path, zone, buffer, length));
}

void geninfo_text(const char* template_text, const char* zone, const char* output_path) {
    run_entry(output_entry(true, template_text, zone, output_path));
}

void geninfo_text_to_buffer(const char* template_text, const char* zone, char* buffer, int32_t length) {
    run_entry(buffer_entry(true, template_text, zone, buffer, length));
}

void geninfo_file_f(ctext template_path, ctext zone, ctext output_path) {
    run_fixed_entry(false, template_path, zone, output_path);
}

void geninfo_file_to_buffer_f(ctext template_path, ctext zone, ftext buffer) {
    run_fixed_buffer_entry(false, template_path, zone, buffer);
}

void geninfo_text_f(ctext template_text, ctext zone, ctext output_path) {
    run_fixed_entry(true, template_text, zone, output_path);
}

void geninfo_text_to_buffer_f(ctext template_text, ctext zone, ftext buffer) {
    run_fixed_buffer_entry(true, template_text, zone, buffer);
}

std::optional<std::string> fixed_to_text(ctext text) {
    if (text.len() < 1) return std::nullopt;
    const char* p = text.data();
    size_t n = strnlen(p, static_cast<size_t>(text.len()));
    while (n > 1 && p[n - 1] == ' ') --n;
    return std::string(p, n);
}

void text_to_fixed(const std::string& text, ftext out) {
    size_t n = std::min(text.size(), static_cast<size_t>(out.len()));
    std::memcpy(out.data(), text.data(), n);
    std::memset(out.data() + n, ' ', static_cast<size_t>(out.len()) - n);
}

std::string geninfo_open_zone(const char* zone) {
    GeninfoState& g = gen();
    std::string text = set_workzone(zone);
    g.held_zone = true;
    start_zone_states();
    return text;
}

void geninfo_close_zone(const std::string&) {
    GeninfoState& g = gen();
    g.held_zone = false;
    ClearUserVariables();
    end_workzone_readers();
    if (!restore_workzone()) geninfo_error(kUndefined, 37);
}

void geninfo_set_silent(const int32_t& on) { gen().silent_mode = on != 0 ? 1 : 0; }

void geninfo_set_outside_commands(const int32_t& on) { gen().outside_commands = on != 0; }

}  // namespace mvx::report
