/*
 * Holds the translator's single run state and the console routines that depend on it. Catalogue
 * texts are fetched by number into a caller's buffer, trimmed, and passed through ig_print_line or
 * ig_print_warning, which drop them outside interactive mode. Prompts and answers do not test the
 * mode.
 */
#include "iges/igrun.hpp"

#include <algorithm>
#include <string>

#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/chtexg.hpp"
#include "support/errfuns.hpp"

namespace mvx {

IgRunState& igrun() {
    static IgRunState state;
    return state;
}

void reset_igrun() { igrun() = IgRunState{}; }

// Through the console unit of the numerical modules, as the stop messages
// go, so that every line keeps its order.
void ig_console_line(std::string_view text) { console_line(text); }

void ig_print_prompt(ctext question) {
    std::string q(question.view().substr(0, std::min<size_t>(80, static_cast<size_t>(question.len()))));
    fio::prompt(" " + q + " : ");
}

std::string ig_read_answer(size_t len) {
    static const fio::Format kA("(A)");
    std::string line;
    // Once a read has failed, the flag stops further reads, so each later question gets an empty
    // answer at once.
    if (igrun().console_ended || fio::read(fio::kConsoleInput, kA, line) != 0) {
        igrun().console_ended = true;
        return std::string();
    }
    if (line.size() > len) line.resize(len);
    return line;
}

void ig_print_line(ctext text) {
    if (!ig_interactive()) return;
    ig_console_line(text.trimmed());
}

std::string_view ig_text(int32_t n, fchar<80>& buffer) {
    int32_t len = 0;
    chtext_textg(n, buffer, len);
    // The view points into the caller's buffer: it is valid only while that buffer lives and is
    // not refilled.
    return std::string_view(buffer.c.data(), static_cast<size_t>(buffer.text().trimmed_length()));
}

void ig_print_text(const int32_t& n) {
    fchar<80> t;
    // The sign selects the form: -97 prints text 97 as a warning with the bell, 97 as a plain
    // line.
    if (n < 0) {
        ig_print_warning(ig_text(-n, t));
    } else {
        ig_print_line(ig_text(n, t));
    }
}

void ig_print_warning(ctext text) {
    if (!ig_interactive()) return;
    std::string_view v = text.view().substr(0, std::min<size_t>(80, static_cast<size_t>(text.len())));
    std::string line(ctext(v).trimmed());
    // Added after trimming, so the bell directly follows the last visible character.
    line.push_back('\a');
    ig_console_line(line);
}

void ig_print_underlined(ctext text) {
    ig_print_line(text);
    size_t n = std::min<size_t>(80, static_cast<size_t>(text.trimmed_length()));
    ig_print_line(std::string(n, '-'));
}

void ig_print_title(const int32_t& n) {
    fchar<80> t;
    ig_print_underlined(ig_text(n, t));
}

}  // namespace mvx
