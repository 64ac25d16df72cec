#include "support/trterror.hpp"

#include <string>

#include "platform/fortran.hpp"
#include "support/errfuns.hpp"
#include "support/wfbdel.hpp"
#include "support/fichfuns.hpp"
#include "support/osfuncs.hpp"

namespace mvx {

namespace {

struct TrtState {
    fchar<80> mvxsccs;
    bool taken = false;
};

TrtState& state() {
    static TrtState s;
    return s;
}

constexpr char kMarker[] = "$TMP/erreur.tmp";
constexpr char kJournal[] = "$TMP/journal";
constexpr char kReport[] = "$TMP/mvxerror.prg";

// A console record written as laid out; its first character is the
// carriage control and is not shown.
void console_record(std::string_view record) {
    static const fio::Format kA("(A)");
    fio::write(fio::kConsoleOutput, kA, record);
}

// The three lines of one error report, as they are written to the file.
struct Report {
    std::string stamp, number, program;
};

Report make_report(int32_t n, ctext text) {
    static const fio::Format kStamp("(I2,'/',I2,'/',I4,' - ',I2,':',I2,':',I2)");
    static const fio::Format kNumber("(A,I4,A,A)");
    static const fio::Format kProgram("(A,A)");
    int32_t t[3], d[3];
    ostime(t);
    osdate(d);
    Report r;
    r.stamp = fio::format(kStamp, d[0], d[1], d[2], t[0], t[1], t[2]);
    r.number = fio::format(kNumber, std::string_view(" Error number "), n, std::string_view(" : "), text.trimmed());
    r.program = fio::format(kProgram, std::string_view(" in program : "), state().mvxsccs.text().trimmed());
    return r;
}

// Opens the error report for appending on a free unit; the unit, or -1
// after the console message when it cannot be opened.
int32_t open_report() {
    int32_t unit = freeunit();
    int32_t err = 0;
    opensqx(unit, ctext(kReport), 3, err);
    if (err != 0) {
        fio::write_list(fio::kConsoleOutput, std::string_view(" Error opening mvxerror.prg. "), err, unit);
        return -1;
    }
    return unit;
}

// Takes the marker once per process. A marker that cannot be made stops
// the program, except on the way to an error report: the report must
// still reach the console, so there the two lines are shown and the
// report goes on.
void take_marker(int32_t mode, bool reporting) {
    TrtState& s = state();
    if (s.taken) return;
    s.taken = true;

    int32_t there = 0;
    if (mode != 1) fexist(ctext(kMarker), there);
    if (there) {
        console_line(" A previous error has been detected. Previous program was:");
        fchar<150> previous;
        int32_t unit = freeunit();
        int32_t err = 0;
        opensq(unit, ctext(kMarker), 1, err);
        if (err == 0) {
            static const fio::Format kA("(A)");
            if (fio::read(unit, kA, previous) != fio::kOk) previous = fchar<150>();
            fio::close(unit);
        }
        std::string name = previous.str();
        if (name.empty()) name = "<unknown>";
        fio::write_list(fio::kConsoleOutput, std::string_view(" - "), std::string_view(name));
        stop_after_error();
    }

    // The journal goes only once this run takes the marker: a run refused
    // because of a previous error leaves that run's journal alone.
    int32_t st = 0;
    wfbdel(ctext(kJournal), st);  // there may be none

    int32_t unit = freeunit();
    int32_t err = 0;
    opensq(unit, ctext(kMarker), 2, err);
    if (err != 0) {
        console_line(s.mvxsccs.view());
        console_line("Cannot open erreur.tmp");
        if (reporting) return;
        stop_after_error();
    }
    fio::write_list(unit, s.mvxsccs.text().trimmed());  // a failed write changes nothing here
    fio::close(unit);
}

}  // namespace

fchar<80>& mvxsccs() { return state().mvxsccs; }

void reset_trterror() { state() = TrtState{}; }

void trtini(const int32_t& mode) { take_marker(mode, false); }

void trtend(const int32_t&) {
    int32_t st = 0;
    wfbdel(ctext(kMarker), st);
}

void trtfin(const int32_t& mode) { trtend(mode); }

void trterr(const int32_t& n, ctext text) {
    take_marker(1, true);
    Report r = make_report(n, text);
    console_line(" *** The following error(s) occurred ***");
    // The date line shows whole; the other two lose their leading blank
    // to the carriage control.
    console_record(" " + r.stamp);
    console_record(r.number);
    console_record(r.program);

    int32_t unit = open_report();
    if (unit >= 0) {
        static const fio::Format kA("(A)");
        fio::write(unit, kA, r.stamp);
        fio::write(unit, kA, r.number);
        fio::write(unit, kA, r.program);
        fio::close(unit);
    }
    stop_after_error();
}

void trtmsg(ctext text) {
    console_line(text.trimmed());
    int32_t unit = open_report();
    if (unit >= 0) {
        fio::write_list(unit, text.trimmed());
        fio::close(unit);
    }
}

void trtprg(const int32_t& mode, ctext name) {
    state().mvxsccs.text().assign(name.trimmed());
    trtini(mode);
}

}  // namespace mvx
