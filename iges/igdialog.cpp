/*
 * Asks the translator's questions and wraps the environment lookups for callers that pass
 * fixed-length text. Integer and file name questions look first in an answers file through
 * intread_answer; when that fails they prompt at the console. A refused answer is asked again, but
 * ends the run when it came from the file or the console input has ended, as asking again could
 * loop forever. ig_open_iges_input builds on this: it gets a name, opens the file, locates its
 * sections and then reads the global one.
 */
#include "iges/igdialog.hpp"

#include <algorithm>
#include <cstring>

#include "iges/igfile.hpp"
#include "iges/igglobal.hpp"
#include "iges/igrun.hpp"
#include "platform/fortran.hpp"
#include "support/charfuns.hpp"
#include "support/environ.hpp"
#include "support/errfuns.hpp"
#include "support/fichfuns.hpp"
#include "support/forfile.hpp"
#include "support/openc2.hpp"

namespace mvx {

namespace {

constexpr std::string_view kAnswersFile = "$TMP/intread.tmp";

// The text without its trailing characters of code 32 or below.
std::string cut_controls(std::string_view t) {
    // The cast matters: where char is signed, a byte above 127 would compare as negative and be
    // cut like a control character.
    size_t n = t.size();
    while (n > 0 && static_cast<unsigned char>(t[n - 1]) <= 32) --n;
    return std::string(t.substr(0, n));
}

// The resolved form of a name (blank padding removed); status as the
// file search gives it.
std::string resolved(ctext name, int32_t& status) {
    std::string buf(4096, ' ');
    forfile_resolve_f(name, ftext(buf), status);
    return std::string(ctext(buf).trimmed());
}

// Puts a value into a wrapper's buffer: 0, or -32 when it does not fit.
int32_t put_value(ftext value, std::string_view v) {
    if (v.size() > static_cast<size_t>(value.len())) return -32;
    value.assign(v);
    return 0;
}

// The common steps of the lookup wrappers.
template <class Lookup>
void wrapped_lookup(std::string_view name, ftext value, int32_t& status, Lookup lookup) {
    const std::string n = cut_controls(name);
    // A name as long as the buffer is refused: with a buffer of 8, a name of 7 passes and one of 8
    // gives -32 with the buffer untouched.
    if (n.size() >= static_cast<size_t>(value.len())) {
        status = -32;
        return;
    }
    // The name goes in before the lookup, so that the caller still finds it there when the result
    // is -43 or the value is too long.
    value.assign(n);
    const char* v = lookup(n);
    if (v == nullptr) {
        status = -43;
        return;
    }
    status = put_value(value, v);
}

}  // namespace

// Reads line by line until the first word equals KEY exactly; the first such line wins. Each line
// is read into ANSWER itself, so the length of that buffer limits how much of a line is seen.
void intread_answer(ctext key, ftext answer, int32_t& status) {
    answer.fill();
    std::string path = resolved(ctext(kAnswersFile), status);
    if (status != 0) return;
    C2Channel ch = -1;
    c2open(ch, ctext(path), 1, status);
    if (status != 0) return;
    const std::string k(key.trimmed());
    for (;;) {
        int32_t rs = 0;
        c2read(ch, answer, rs);
        // Status -42 does not end the search: the line is examined as after 0. Any other failure
        // does, and the blank fill then removes what the last read left.
        if (rs != 0 && rs != -42) {
            answer.fill();
            c2close(ch, status);
            return;
        }
        std::string line(answer.view());
        size_t b = line.find_first_not_of(' ');
        if (b == std::string::npos) continue;
        size_t e = line.find(' ', b);
        if (line.substr(b, e == std::string::npos ? std::string::npos : e - b) != k) continue;
        // Blank up to the column just after the key, then left-justify.
        const size_t at = line.find(k);
        // With the key SELECT and the line "SELECT 12", at is 0 and upto 7, so seven columns are
        // blanked and "12" moves to the left edge. The minimum covers a key that ends the line.
        const size_t upto = std::min(line.size(), at + k.size() + 1);
        std::fill(answer.data(), answer.data() + upto, ' ');
        ljust(answer);
        c2close(ch, status);
        status = 0;
        return;
    }
}

void fgetenv(ctext name, ftext value, int32_t& status) {
    wrapped_lookup(name.view(), value, status, [](const std::string& n) { return Wgetenv(n.c_str()); });
}

// The buffer is both the name and the result, and the lookup writes into it, so the name is copied
// out first.
void fenv_get_in_place(ftext buffer, int32_t& status) {
    const std::string name(buffer.view());
    fgetenv(ctext(name), buffer, status);
}

void fgetpath(ctext name, ftext value, int32_t& status) {
    wrapped_lookup(name.view(), value, status, [](const std::string& n) { return Wgetpath(n.c_str()); });
}

void fenv_path_in_place(ftext buffer, int32_t& status) {
    const std::string name(buffer.view());
    fgetpath(ctext(name), buffer, status);
}

void fgetenv2(ctext section, ctext key, ftext value, int32_t& status) {
    const std::string s = cut_controls(section.view());
    if (s.size() >= 128) {
        status = -32;
        return;
    }
    wrapped_lookup(key.view(), value, status, [&](const std::string& k) { return getcfg(s.c_str(), k.c_str()); });
}

void fenv_get2_in_place(ctext section, ftext buffer, int32_t& status) {
    const std::string key(buffer.view());
    fgetenv2(section, ctext(key), buffer, status);
}

void fgetenv_indexed(ctext section, const int32_t& i, ftext value, int32_t& status) {
    const std::string s = cut_controls(section.view());
    if (s.size() >= 128) {
        status = -32;
        return;
    }
    // Blanked before the lookup, so an absent entry leaves blanks here, where the lookups by name
    // leave the name.
    value.fill();
    const char* v = gettxtentry(s.c_str(), i);
    if (v == nullptr) {
        status = -43;
        return;
    }
    status = put_value(value, v);
}

void fenv_get_indexed(ctext section, const int32_t& i, ftext buffer, int32_t& status) {
    fgetenv_indexed(section, i, buffer, status);
}

namespace {

template <class Load>
void wrapped_load(ctext name, ctext list, int32_t& status, Load load) {
    const std::string n = cut_controls(name.view());
    const std::string l = cut_controls(list.view());
    if (n.size() >= 128 || l.size() >= 128) {
        status = -32;
        return;
    }
    status = load(n.c_str(), l.c_str()) == 0 ? 0 : -25;
}

}  // namespace

void fenv_set_entry(ctext name, ctext list, int32_t& status) { wrapped_load(name, list, status, loadcfg); }

void fenv_set_file(ctext name, ctext list, int32_t& status) { wrapped_load(name, list, status, loadtxt); }

void ig_refused_answer(const std::string& answer, int32_t warning) {
    fchar<80> t;
    ig_console_line("\"" + answer + "\" - " + std::string(ig_text(warning, t)));
    stop_after_error();
}

namespace {

// The answer under KEY, or from the console after the prompt; from_file
// tells which.
std::string answer_for(ctext key, ctext question, size_t len, bool& from_file) {
    std::string a(len, ' ');
    int32_t status = 0;
    intread_answer(key, ftext(a), status);
    // Status 0 means the file could be read, even if it lacks the key; the blank answer then
    // stands and the console is not asked.
    from_file = status == 0;
    if (from_file) return std::string(ctext(a).trimmed());
    ig_print_prompt(question);
    return ig_read_answer(len);
}

bool blank_text(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// A refused answer is asked again at the console; one from the answers
// file, or after the end of the input, would come back unchanged.
void refuse(const std::string& answer, bool from_file, int32_t warning) {
    if (from_file || igrun().console_ended) ig_refused_answer(answer, warning);
    ig_print_text(-warning);
}

}  // namespace

void ig_ask_integer(ctext question, const int32_t& def, int32_t& result) {
    static const fio::Format kInt("(BN,I10)");
    for (;;) {
        bool from_file = false;
        std::string a = answer_for("SELECT", question, 40, from_file);
        if (blank_text(a)) {
            result = def;
            return;
        }
        // I10 covers ten columns, and BN skips blanks instead of taking them as zeros, so "12"
        // followed by blanks is 12.
        std::string first = a.substr(0, std::min<size_t>(10, a.size()));
        int32_t v = 0;
        if (fio::read_internal(first, kInt, v) == 0) {
            result = v;
            return;
        }
        refuse(std::string(ctext(a).trimmed()), from_file, 92);
    }
}

// Goes straight to the console, without a look in the answers file. An empty reply takes the
// default; a lone Y or y is true and any other text false.
void ig_ask_yes_no(ctext question, const bool& def, bool& result) {
    ig_print_prompt(question);
    std::string a = ig_read_answer(40);
    const std::string t(ctext(a).trimmed());
    if (t.empty()) {
        result = def;
        return;
    }
    result = t == "Y" || t == "y";
}

void ig_ask_file_name(ctext question, const bool& is_input, std::string& name, bool& forced_scan) {
    forced_scan = false;
    const std::string def(ctext(name).trimmed());
    std::string q(question.view().substr(0, std::min<size_t>(80, static_cast<size_t>(question.len()))));
    if (!def.empty()) q += " [" + def + "]";
    for (;;) {
        bool from_file = false;
        std::string a = answer_for(ctext(std::string_view(is_input ? "SURFIN" : "SURFOUT")), q, 4096, from_file);
        std::string n(ctext(a).trimmed());
        if (n.empty()) n = def;
        if (n.empty()) {
            name.clear();
            return;
        }
        // A trailing asterisk is a request, not part of the name: "part.igs*" sets forced_scan and
        // goes on as "part.igs".
        if (n.back() == '*') {
            n.pop_back();
            n = std::string(ctext(n).trimmed());
            forced_scan = true;
        }
        if (!is_input) {
            name = n;
            return;
        }
        int32_t flag = 0;
        fexist(ctext(n), flag);
        if (flag == 1) {
            name = n;
            return;
        }
        // The name as typed comes first; "part" becomes "part.igs" only if "part" itself is not
        // found.
        fexist(ctext(n + ".igs"), flag);
        if (flag == 1) {
            name = n + ".igs";
            return;
        }
        refuse(n, from_file, 85);
    }
}

void ig_open_iges_input(bool& ok) {
    std::string name;
    const int32_t unit = freeunit();
    fchar<80> t;
    const std::string question(ig_text(89, t));
    for (;;) {
        bool forced = false;
        ig_ask_file_name(question, true, name, forced);
        if (name.empty()) {
            ok = false;
            return;
        }
        bool opened = false;
        ig_open_iges_file(unit, name, opened, forced);
        if (!opened) {
            int32_t status = 0;
            std::string probe(8, ' ');
            // Only the status counts here: 0 shows that an answers file is in use, which would
            // supply the same name again. The short buffer is enough for that.
            intread_answer("SURFIN", ftext(probe), status);
            if (status == 0 || igrun().console_ended) ig_refused_answer(name, 95);
            ig_print_text(-95);
            name.clear();
            continue;
        }
        bool located = false;
        ig_locate_sections(forced, located);
        if (!located) {
            // Closed before the next try, because the same unit number serves each turn of the
            // loop.
            ig_close_input_unit();
            int32_t status = 0;
            std::string probe(8, ' ');
            intread_answer("SURFIN", ftext(probe), status);
            if (status == 0 || igrun().console_ended) ig_refused_answer(name, 95);
            name.clear();
            continue;
        }
        igrun().input_name = name;
        ig_read_global_section();
        ok = true;
        return;
    }
}

bool ig_flag_file(const std::string& name) {
    int32_t status = 0;
    // The resolved name is dropped; the status of the search is the answer.
    resolved(ctext("?CFG/" + name), status);
    return status == 0;
}

}  // namespace mvx
