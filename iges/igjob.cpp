#include "iges/igjob.hpp"

#include <charconv>

#include "iges/igrun.hpp"
#include "platform/os.hpp"
#include "support/dirfuns.hpp"
#include "support/errfuns.hpp"
#include "support/fichfuns.hpp"
#include "support/fixedtext.hpp"
#include "support/forfile.hpp"
#include "support/openc2.hpp"
#include "support/wfbdel.hpp"
#include "workzone/zonedir.hpp"
#include "workzone/zoneinfo.hpp"

namespace mvx {

namespace {

constexpr std::string_view kTrigger = "$TMP/int.tmp";
constexpr std::string_view kAnswersFile = "$TMP/intread.tmp";

// Room for the longest job record zone.inf can hold, and more: a record
// is always read whole.
constexpr size_t kRecordRoom = 512;

// A word read as an integer: its first 10 characters, blanks ignored.
bool word_integer(const std::string& word, int32_t& value) {
    std::string digits;
    for (char c : word.substr(0, 10))
        if (c != ' ') digits += c;
    const char* b = digits.data();
    const char* e = b + digits.size();
    if (b != e && *b == '+') ++b;
    if (b == e) return false;
    const auto [ptr, ec] = std::from_chars(b, e, value);
    return ec == std::errc() && ptr == e;
}

// The next live job record after number N (n is the record's number, or
// negative when there is none or zone.inf cannot be read).
std::string next_record(int32_t& n) {
    std::string text(kRecordRoom, ' ');
    zoneinfo_read_surface_f(n, ftext(text));
    return std::string(ctext(text).trimmed());
}

std::string join(const std::vector<std::string>& words) {
    std::string s;
    for (const auto& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

// Writes the four answers of a job; false when the file cannot be made.
bool write_answers(const std::string& in, const std::string& out, bool surfaces, std::string& path) {
    int32_t status = 0;
    std::string buf(4096, ' ');
    forfile_resolve_f(ctext(kAnswersFile), ftext(buf), status);
    path = std::string(ctext(buf).trimmed());
    if (status != 0 && status != -21) return false;
    if (status == 0) plat::remove_file(path);
    C2Channel ch = -1;
    c2open(ch, ctext(path), 2, status);
    if (status != 0) return false;
    const std::string lines[] = {"SURFIN  " + in, "SURFOUT " + out, surfaces ? "TYPE S" : "TYPE C", "SELECT "};
    bool ok = true;
    for (const auto& l : lines) {
        c2write(ch, ctext(l), status);
        ok = ok && status == 0;
    }
    c2close(ch, status);
    return ok && status == 0;
}

}  // namespace

IgJobState& igjob() {
    static IgJobState state;
    return state;
}

void reset_igjob() { igjob() = IgJobState{}; }

std::vector<std::string> ig_job_words(const std::string& record) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < record.size()) {
        const size_t b = record.find_first_not_of(' ', i);
        if (b == std::string::npos) break;
        size_t e = record.find(' ', b);
        if (e == std::string::npos) e = record.size();
        words.push_back(record.substr(b, e - b));
        i = e;
    }
    return words;
}

void intread_job(const int32_t& kind, int32_t& job) {
    IgJobState& js = igjob();
    if (!js.trigger_looked) {
        js.trigger_looked = true;
        int32_t flag = 0;
        fexist(ctext(kTrigger), flag);
        js.trigger = flag == 1;
        if (js.trigger) {
            int32_t del = 0;
            wfbdel(ctext(kTrigger), del);
        }
    }
    if (!js.trigger) {
        int32_t del = 0;
        wfbdel(ctext(kAnswersFile), del);
        job = 0;
        return;
    }
    // Without the zone no job can be read, and a quiet end would look like
    // a zone with nothing to do.
    const std::string zone = zone_dir_get();
    if (!isdir(zone.c_str())) {
        plat::console_err("The work zone \"" + zone + "\" named by MVXZONE is not an existing directory.\n");
        stop_after_error();
    }
    int32_t n = 0;
    for (;;) {
        const std::string record = next_record(n);
        if (n <= 0) {
            job = n < 0 ? n : -23;
            return;
        }
        const std::vector<std::string> w = ig_job_words(record);
        if (w.size() < 8) continue;
        int32_t job_kind = 0, state = 0, data = 0;
        if (!word_integer(w[4], job_kind) || job_kind != kind) continue;
        if (!word_integer(w[7], state) || state != 1) continue;
        // Typed at a guess, a job would write the wrong data under the
        // caller's name: it is left as it is.
        if (!word_integer(w[0], data)) {
            ig_console_line("Surface job " + std::to_string(n) + " skipped - data kind \"" + w[0] +
                            "\" is not an integer");
            continue;
        }
        std::string path;
        if (!write_answers(w[6], w[1], data == 1 || data == 3, path)) {
            ig_console_line("Error writing file \"" + path + "\"");
            stop_after_error();
        }
        job = n;
        return;
    }
}

bool intread_done(const int32_t& job, const int32_t& state) {
    if (job <= 0) return true;
    int32_t n = job - 1;
    const std::string record = next_record(n);
    std::vector<std::string> w = ig_job_words(record);
    // The caller may have removed the job meanwhile: the record found is
    // then another job's, which is left alone.
    if (n != job || w.size() < 8) {
        ig_console_line("Surface job " + std::to_string(job) + " not found - not marked done");
        return false;
    }
    w[7] = std::to_string(state);
    const std::string text = join(w);
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t p = job;
    zoneinfo_write_surface_f(p, text.data(), length);
    if (p > 0) return true;
    // The record has no room for the text: the new one is written first,
    // so that a failure leaves the old one.
    p = 0;
    zoneinfo_write_surface_f(p, text.data(), length);
    if (p <= 0) {
        ig_console_line("Surface job " + std::to_string(job) + " cannot be marked done");
        return false;
    }
    int32_t old = job;
    zoneinfo_delete_surface(old);
    if (old < 0) {
        ig_console_line("Surface job " + std::to_string(job) + " marked done as job " + std::to_string(p) +
                        " - the old record cannot be removed");
        return false;
    }
    return true;
}

void intread_test() { igjob().test_line = "1 /tmp/test.mvx 0.0 0 2 0 /tmp/test.igs 1"; }

}  // namespace mvx
