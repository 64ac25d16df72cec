#include "support/chtexg.hpp"

#include <string>
#include <vector>

#include "platform/fortran.hpp"
#include "support/errfuns.hpp"
#include "support/fichfuns.hpp"
#include "support/forfile.hpp"
#include "support/openc2.hpp"

namespace mvx {

namespace {

using Line = fchar<kChtextWidth>;
using Name = fchar<200>;

struct CatalogueCache {
    // Names in use, plus the spare slot that ends the search.
    std::array<Name, kChtextFiles + 1> names;
    int32_t count = 0;
    // For file p (1-based): the index in the line table just before its
    // first line, and the number of lines loaded.
    std::array<int32_t, kChtextFiles + 2> first{};
    std::array<int32_t, kChtextFiles + 2> lines{};
    // Whether file p could not be found or opened.
    std::array<bool, kChtextFiles + 2> missing{};
    // Line 0 receives the message for a line that is not there.
    std::vector<Line> table = std::vector<Line>(kChtextLines + 1);
};

struct LitextState {
    LitextTable texte, textg;
    bool texte_loaded = false, textg_loaded = false;
};

struct CatalogueNames {
    Name texte, textg;
    bool texte_known = false, textg_known = false;
};

struct ChtexgState {
    CatalogueCache cache;
    LitextState litext;
    CatalogueNames names;
};

ChtexgState& state() {
    static ChtexgState s;
    return s;
}

constexpr char kTexte[] = "?TXT/texte.$MVXLANG";
constexpr char kTextg[] = "?TXT/textg.$MVXLANG";
constexpr char kRoutine[] = "chtext (chtexg.f)";

// The catalogue's name, resolved on first use (a catalogue that is not
// found keeps the name the resolution left, and reads as missing).
ctext catalogue_name(Name& name, bool& known, const char* ref) {
    if (!known) {
        int32_t st = 0;
        forfile_resolve_f(ctext(ref, static_cast<int32_t>(std::char_traits<char>::length(ref))), name, st);
        known = true;
    }
    return name;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

void load_text_file(ctext file, ftext_array lines, const int32_t& max, int32_t& count, int32_t& status) {
    count = 0;
    status = 1;
    Name r;
    int32_t rst = 0;
    forfile_resolve_f(file, r, rst);
    if (rst == -21) return;
    int32_t unit = freeunit();
    opensq(unit, r, 1, status);
    if (status != 0) return;
    static const fio::Format kA("(A)");
    std::string rec;
    while (fio::read(unit, kA, rec) == fio::kOk) {
        ++count;
        if (count > max) {
            status = -1;
            break;
        }
        // Lines are read up to 128 characters and kept up to the element's
        // length; what lies beyond is dropped, never stored past it.
        std::string_view line(rec);
        if (line.size() > 128) line = line.substr(0, 128);
        lines[count - 1].assign(line);
    }
    fio::close(unit);
}

void chtext_cfg(ctext name, ftext_array lines, const int32_t& max, int32_t& count, int32_t& status) {
    std::string file = "CFG?" + std::string(name.trimmed());
    load_text_file(ctext(file), lines, max, count, status);
}

void chtext(ctext file, const int32_t& k, ftext text, int32_t& len) {
    CatalogueCache& c = state().cache;
    // Names are kept in 200 characters; a longer one is known by them.
    Name key;
    key.text().assign(file.trimmed());
    std::string_view fname = key.text().trimmed();

    c.names[static_cast<size_t>(c.count)] = key;  // the spare slot
    int32_t p = 1;
    while (c.names[static_cast<size_t>(p - 1)].text().trimmed() != fname) ++p;

    if (p > kChtextFiles) {
        std::string message = "Cannot load " + quoted(fname) + " - maximum of % files only.";
        fatalerr1(ctext(kRoutine), ctext(message), kChtextFiles);
    }

    bool not_found = false;
    if (p == c.count + 1) {
        c.count = p;
        int32_t used = c.first[static_cast<size_t>(p)];
        int32_t room = kChtextLines - used;
        int32_t n = 0, status = 0;
        static_assert(sizeof(Line) == kChtextWidth, "catalogue lines must lie one after another");
        ftext_array dest{c.table.data()->c.data() + static_cast<size_t>(used + 1) * kChtextWidth, kChtextWidth};
        load_text_file(key, dest, room, n, status);
        if (status == -1) {
            std::string message = "Internal array " + quoted("texte") + " too small (%) to load file " + quoted(fname) + ".";
            fatalerr1(ctext(kRoutine), ctext(message), kChtextLines);
        }
        not_found = status > 0;
        c.missing[static_cast<size_t>(p)] = not_found;
        c.lines[static_cast<size_t>(p)] = n;
        c.first[static_cast<size_t>(p + 1)] = used + n;
    }

    const Line* answer;
    if (k >= 1 && k <= c.lines[static_cast<size_t>(p)]) {
        answer = &c.table[static_cast<size_t>(c.first[static_cast<size_t>(p)] + k)];
    } else {
        fchar<30> number;
        std::string n10(itoch(k).view());
        if (not_found) n10 += "(file not found)";
        number.text().assign(n10);
        std::string message = "No text in file " + quoted(fname) + " at line " + std::string(number.view());
        c.table[0].text().assign(message);
        answer = &c.table[0];
    }
    len = answer->text().trimmed_length();
    text.assign(answer->view());
}

void chtext_textg(const int32_t& k, ftext text, int32_t& len) {
    CatalogueNames& n = state().names;
    chtext(catalogue_name(n.textg, n.textg_known, kTextg), k, text, len);
}

bool chtext_textg_missing(std::string& name) {
    CatalogueNames& n = state().names;
    const CatalogueCache& c = state().cache;
    const std::string_view key = catalogue_name(n.textg, n.textg_known, kTextg).trimmed();
    name.assign(key);
    for (int32_t p = 1; p <= c.count; ++p)
        if (c.names[static_cast<size_t>(p - 1)].text().trimmed() == key) return c.missing[static_cast<size_t>(p)];
    return false;
}

void chtext_texte(const int32_t& k, ftext text, int32_t& len) {
    CatalogueNames& n = state().names;
    chtext(catalogue_name(n.texte, n.texte_known, kTexte), k, text, len);
}

namespace {

void load_table(LitextTable& table, bool& loaded, ctext name) {
    if (loaded) return;
    loaded = true;  // also when the catalogue cannot be read: it is not tried again
    C2Channel ch = -1;
    int32_t status = 0;
    c2open(ch, name, 1, status);
    if (status != 0) return;
    static const fio::Format kLine("(A70,I2)");
    fchar<200> line;
    for (int32_t i = 0; i < kLitextEntries; ++i) {
        c2read(ch, line, status);
        // A last line without its line end still counts; any other
        // failure, or the end of the file, ends the loading.
        bool last = status == -25;
        if (status != 0 && !(last && !line.text().blank())) break;
        fchar<70> text;
        int32_t len = 0;
        if (fio::read_internal(line.view(), kLine, text, len) != fio::kOk) break;
        table[static_cast<size_t>(i)].text = text;
        table[static_cast<size_t>(i)].len = len == 0 ? text.text().trimmed_length() : len;
        if (last) break;
    }
    c2close(ch, status);
}

}  // namespace

void load_texte() {
    ChtexgState& s = state();
    load_table(s.litext.texte, s.litext.texte_loaded, catalogue_name(s.names.texte, s.names.texte_known, kTexte));
}

void load_textg() {
    ChtexgState& s = state();
    load_table(s.litext.textg, s.litext.textg_loaded, catalogue_name(s.names.textg, s.names.textg_known, kTextg));
}

const LitextTable& texte_table() { return state().litext.texte; }
const LitextTable& textg_table() { return state().litext.textg; }

void reset_chtexg() {
    ChtexgState& s = state();
    s = ChtexgState();
}

}  // namespace mvx
