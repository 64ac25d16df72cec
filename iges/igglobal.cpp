// The Global section read, and the sending system and preprocessor
// version told from its texts.
#include "iges/igglobal.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "iges/igfile.hpp"
#include "iges/igparam.hpp"
#include "iges/igrun.hpp"
#include "platform/fortran.hpp"
#include "support/charfuns.hpp"

namespace mvx {

namespace {

// A whole text read as an integer with blanks ignored; false when it does
// not read (or does not fit 32 bits).
bool read_integer_bn(std::string_view text, int32_t& value) {
    static const fio::Format kInt("(BN,I80)");
    if (text.size() > 80) return false;
    int32_t v = 0;
    if (fio::read_internal(text, kInt, v) != 0) return false;
    value = v;
    return true;
}

// The n-th blank-separated word of the text (1-based); blank when missing.
std::string word_of(std::string_view text, int32_t n) {
    int32_t k = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        if (++k == n) return std::string(text.substr(i, j - i));
        i = j;
    }
    return std::string();
}

int32_t word_count(std::string_view text) {
    int32_t k = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != ' ' && (i == 0 || text[i - 1] == ' ')) ++k;
    return k;
}

std::string last_word(std::string_view text) {
    int32_t k = word_count(text);
    return k == 0 ? std::string() : word_of(text, k);
}

// The text cut or blank-padded to n characters.
std::string fixed(std::string_view text, size_t n) {
    std::string s(text.substr(0, std::min(n, text.size())));
    s.resize(n, ' ');
    return s;
}

void replace_all(std::string& s, char from, char to) { std::replace(s.begin(), s.end(), from, to); }

std::string without_blanks(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

std::string left_justified(std::string s) {
    size_t p = s.find_first_not_of(' ');
    return p == std::string::npos ? std::string() : s.substr(p);
}

}  // namespace

IgGlobalValues& igglobal() {
    static IgGlobalValues values;
    return values;
}

void reset_igglobal() { igglobal() = IgGlobalValues{}; }

void ig_read_string_param(ftext text) {
    prchs(text);
    if (igfile().state != 0) {
        fchar<80> t;
        text.assign(ig_text(116, t));
    }
}

void ig_read_global_section() {
    IgesFile& st = igfile();
    IgGlobalValues& gv = igglobal();
    readst(kSectG, 1);
    st.column = 0;
    // The declared parameter delimiter follows its own string (1H/ then
    // '/'), so it ends parameter 1 and separates every parameter after it;
    // the record delimiter takes effect after its parameter.
    fchar<80> s;
    ig_read_delimiter_param(s, true);
    st.param_delim = (st.state == 0 && !s.text().blank()) ? s.c[0] : ',';
    s = fchar<80>();
    ig_read_delimiter_param(s, false);
    const char rd = (st.state == 0 && !s.text().blank()) ? s.c[0] : ';';
    st.record_delim = rd;
    ig_read_string_param(gv.global[kGProduct]);
    ig_read_string_param(gv.global[kGFileName]);
    ig_read_string_param(gv.global[kGSystem]);
    ig_read_string_param(gv.global[kGVersion]);
    ig_skip_integers(5);
    ig_read_string_param(gv.global[kGReceiver]);
    gv.scale = prchr_single();
    gv.unit_flag = prchi();
    ig_skip_strings(1);
    ig_skip_integers(1);
    ig_skip_reals(1);
    ig_skip_strings(1);
    ig_skip_reals(2);
    ig_read_string_param(gv.global[kGAuthor]);
    ig_read_string_param(gv.global[kGOrganisation]);

    ig_detect_sending_system(gv.global[kGProduct], gv.global[kGSystem], gv.sending_code);
    ig_read_ppver(gv.global[kGVersion], gv.sending_code, gv.ppver);
    if (!ig_unit_factor(gv.unit_flag, gv.unit_factor)) {
        std::string line = "** Unit flag ";
        line += std::string(itoch(gv.unit_flag).view());
        line += " unknown - millimetres used **";
        ig_print_line(line);
    }
}

void ig_detect_sending_system(ctext product, ctext system, int32_t& code) {
    struct Sender {
        const char* text;
        bool in_product;
        int32_t code;
    };
    static const Sender kSenders[] = {
        {"UNIGRAPHICS", false, kSendUnigraphics}, {"CAMAX", false, kSendCamax},          {"CALMA", false, kSendCalma},
        {"SOLUTION", false, kSendSolution},    {"VISI_PRODUCT", true, kSendVisi},    {"INCAD", false, kSendIncad},
        {"COMPUTERVISION", false, kSendComputervision}, {"I-DEAS", false, kSendIdeas},     {"MASTERCAM", false, kSendMastercam},
        {" DUCT ", false, kSendDuct},     {"CIMATRON", false, kSendCimatron},      {"ALIAS", false, kSendAlias},
        {"PRO/ENGINEER", false, kSendProEngineer},
    };
    auto upper64 = [](ctext t) {
        std::string s = fixed(t.view(), 64);
        upcase(ftext(s));
        return s;
    };
    const std::string p = upper64(product);
    const std::string y = upper64(system);
    code = kSendOther;
    for (const Sender& s : kSenders) {
        if ((s.in_product ? p : y).find(s.text) != std::string::npos) {
            code = s.code;
            return;
        }
    }
}

void ig_read_ppver(ctext version, const int32_t& code, int32_t& number) {
    const std::string v = fixed(version.view(), 80);
    std::string work;
    switch (code) {
    case kSendCalma:
        work = v;
        break;
    case kSendAlias: {
        std::string s = v;
        replace_all(s, '.', ' ');
        work = without_blanks(s);
        break;
    }
    case kSendCamax: {
        std::string w = fixed(word_of(v, 3), 10);
        std::string t(ctext(w).trimmed());
        const bool numeric = !t.empty() && std::all_of(t.begin(), t.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '.';
        });
        if (numeric) {
            replace_all(w, '.', ' ');
            if (word_count(w) < 3) {
                size_t last = static_cast<size_t>(ctext(w).trimmed_length());
                if (last < w.size()) w[last] = '0';
            }
            work = without_blanks(w);
        } else {
            std::string d = last_word(v);
            replace_all(d, '/', ' ');
            const std::string month = word_of(d, 1), day = word_of(d, 2), year = word_of(d, 3);
            work = without_blanks(fixed(year, 4) + fixed(month, 2) + day);
        }
        break;
    }
    case kSendSolution: {
        size_t p = v.find("VERSION");
        if (p == std::string::npos) {
            work = "0";
        } else {
            std::string s = v.substr(p + 7);
            replace_all(s, '.', ' ');
            work = left_justified(s);
        }
        break;
    }
    case kSendUnigraphics: {
        std::string s = last_word(v);
        replace_all(s, '.', ' ');
        work = left_justified(s);
        break;
    }
    case kSendComputervision: {
        std::string s = word_of(v, 3);
        replace_all(s, '.', ' ');
        work = left_justified(s);
        break;
    }
    default:
        work = "0";
        break;
    }
    work = fixed(work, 20).substr(0, 10);
    if (!read_integer_bn(work, number)) number = 0;
}

bool ig_unit_factor(const int32_t& flag, float& factor) {
    switch (flag) {
    case 1: factor = 25.4f; return true;
    case 2: factor = 1.0f; return true;
    case 4: factor = 304.8f; return true;
    case 5: factor = 1609344.0f; return true;
    case 6: factor = 1000.0f; return true;
    case 7: factor = 1000000.0f; return true;
    case 8: factor = 0.0254f; return true;
    case 9: factor = 0.001f; return true;
    case 10: factor = 10.0f; return true;
    case 11: factor = 0.0000254f; return true;
    default: factor = 1.0f; return false;
    }
}

}  // namespace mvx
