#include "support/errfuns.hpp"

#include <string>
#include <utility>

#include "platform/fortran.hpp"
#include "platform/os.hpp"

namespace mvx {

namespace {

// A value as an integer edit of the width it needs, in a field of at most
// nine characters: one that needs more shows as nine asterisks.
std::string integer_item(int32_t v) {
    std::string s = std::to_string(v);
    if (s.size() > 9) return std::string(9, '*');
    return s;
}

// The message with its values put in: the second console line.
std::string fatalerr_text(ctext message, std::span<const int32_t> values) {
    // The parentheses keep the message's own trailing blanks inside the
    // trimmed length of the work text.
    std::string work = "(";
    work.append(message.view());
    work.push_back(')');
    size_t next = 0;
    for (;;) {
        size_t len = static_cast<size_t>(fixed_trimmed_length(work.data(), static_cast<int32_t>(work.size())));
        work.resize(len);
        size_t p = work.find('%');
        if (p == std::string::npos || next >= values.size()) break;
        std::string item = integer_item(values[next++]);
        work = work.substr(0, p) + item + work.substr(p + 1);
    }
    // Drop the two parentheses.
    if (work.size() < 2) return std::string();
    return work.substr(1, work.size() - 2);
}

std::function<void()>& stop_seam() {
    static std::function<void()> seam;
    return seam;
}

}  // namespace

void set_stop_seam(std::function<void()> seam) { stop_seam() = std::move(seam); }

// The record's leading blank, which free-form output supplies, is the
// carriage control: the text shows from the first column.
void console_line(std::string_view text) { fio::write_list(fio::kConsoleOutput, text); }

void stop_after_error() {
    console_line("Stop - Program terminated.");
    plat::console_flush();
    if (stop_seam()) stop_seam()();
    plat::exit_process(1);
}

void fatalerr(ctext routine, ctext message, std::span<const int32_t> values) {
    std::string text = fatalerr_text(message, values);
    if (!routine.blank()) {
        std::string head = "Fatal error in ";
        head.append(routine.view());
        head.append(" : ");
        console_line(head);
    }
    console_line(text);
    console_line("Program terminated.");
    stop_after_error();
}

void fatalerr1(ctext routine, ctext message, const int32_t& value) {
    const int32_t values[1] = {value};
    fatalerr(routine, message, values);
}

void tabcheck(ctext routine, ctext table, const int32_t& max, const int32_t& index) {
    if (index <= max) return;
    fchar<80> message;
    std::string m = "Table ";
    m.append(table.view());
    m.append(" overflow, index=% > max=%");
    message.text().assign(m);
    const int32_t values[2] = {index, max};
    fatalerr(routine, message, values);
}

}  // namespace mvx
