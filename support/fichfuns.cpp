#include "support/fichfuns.hpp"

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/errfuns.hpp"
#include "support/wfbdel.hpp"
#include "support/forfile.hpp"

namespace mvx {

namespace {

// Resolved names are held in 200 characters.
using ResolvedName = fchar<200>;

// The first 64 characters of a resolved name, trailing blanks cut: the
// form in which the fatal messages name the file.
std::string name64(const ResolvedName& r) {
    ctext head(r.c.data(), 64);
    return std::string(head.trimmed());
}

// Appending follows the last line of the file. When that line has no line
// end, a record written after it would be glued onto it, so the line is
// ended first. A file that cannot be read is left to the open itself; one
// that cannot be extended cannot be opened for appending.
int32_t end_last_line(const std::string& path) {
    int last = '\n';
    if (auto f = plat::File::open(path, "rb")) {
        int64_t size = f->size();
        if (size > 0 && f->seek(size - 1)) last = f->getc();
    }
    if (last < 0 || last == '\n') return kSqOk;
    auto a = plat::File::open(path, "ab");
    if (!a) return kSqOpenFailed;
    bool ok = a->write(std::string_view(last == '\r' ? "\n" : "\r\n"));
    return a->close() && ok ? kSqOk : kSqOpenFailed;
}

bool is_regular_file(const std::string& path) {
    const auto st = plat::stat(path);
    return st && st->is_regular;
}

// Steps 4 to 6 of the open: the error number reached, 0 when the unit is
// open and positioned.
int32_t open_formatted(int32_t unit, const std::string& path, int32_t m) {
    fio::FileInquiry fi;
    bool existed = fio::inquire(path, fi) == fio::kOk && fi.exists;
    if (m == 1 && !existed) return kSqMissing;

    if (m == 3 && existed) {
        int32_t e = end_last_line(path);
        if (e != kSqOk) return e;
    }

    fio::OpenSpec spec;
    spec.file = path;
    spec.status = fio::Status::Unknown;
    spec.form = fio::Form::Formatted;
    if (fio::open(unit, spec) != fio::kOk) return kSqOpenFailed;
    // A device or a fifo is written in place, from where it stands: only
    // a regular file is replaced.
    const bool in_place = m == 2 && existed && !is_regular_file(path);
    if (m == 2 && existed && !in_place) {
        // The old file goes with its content, even when nothing is written.
        if (fio::close(unit, fio::Disposition::Delete) != fio::kOk) return kSqDeleteFailed;
        spec.status = fio::Status::New;
        if (fio::open(unit, spec) != fio::kOk) return kSqOpenFailed;
    }

    if (m == 3) {
        // Pass every record, then step back over the end of the file so
        // that the next write follows the last line. A read that fails
        // before the end leaves the unit in the middle of the file, where
        // a write would cut off the rest: that is a failure too.
        static const fio::Format kSkip("(A)");
        std::string rec;
        int ios;
        do {
            ios = fio::read(unit, kSkip, rec);
        } while (ios == fio::kOk);
        if (ios != fio::kEnd) return kSqEndFailed;
        if (fio::backspace(unit) != fio::kOk) return kSqEndFailed;
        return kSqOk;
    }
    if (!in_place && fio::rewind(unit) != fio::kOk) return kSqRewindFailed;
    return kSqOk;
}

}  // namespace

void io_error_stop(std::string_view where, int ios) {
    std::string msg = "Input/output error on ";
    msg.append(where);
    msg.append(": ");
    msg.append(fio::iostat_text(ios));
    msg.push_back('\n');
    plat::console_err(msg);
    stop_after_error();
}

void io_error_stop(int32_t unit, const std::string& path, int ios) {
    io_error_stop("unit " + std::to_string(unit) + ", file " + path, ios);
}

void opensq(const int32_t& unit, ctext name, const int32_t& iomode, int32_t& err) {
    // The fresh name of a whole-file writer is resolved as the target its
    // writer named: the name limit is that name's, and a fresh name, longer
    // than its target, must not be refused where the target would not be.
    // The file opened is the fresh one.
    const std::string given(name.trimmed());
    const std::optional<std::string> target = plat::fresh_target(given);
    ResolvedName r;
    int32_t rst = 0;
    forfile_resolve_f(target ? ctext(*target) : name, r, rst);  // a missing file is found out below
    // The file that a stop names: the resolved name, or when that did not
    // come out, the caller's own.
    const std::string& shown_fallback = target ? *target : given;
    auto shown = [&] { return r.text().trimmed_length() > 0 ? name64(r) : shown_fallback; };
    err = kSqOk;
    int64_t m64 = std::llabs(static_cast<long long>(iomode));
    int32_t m = m64 > INT32_MAX ? INT32_MAX : static_cast<int32_t>(m64);
    if (m < 1 || m > 3) {
        std::string routine = "opensq(" + shown() + ")";
        fatalerr1(ctext(routine), ctext("mode=%"), m);
    }

    std::string path = r.str();
    if (target && !path.empty()) path = given;
    int32_t e;
    if (path.empty())
        e = m == 1 ? kSqMissing : kSqOpenFailed;
    else
        e = open_formatted(unit, path, m);

    if (iomode < 0) {
        if (e != kSqOk) {
            std::string message = "Fichier " + shown() + " iomode= %, err= %";
            const int32_t values[2] = {m, e};
            fatalerr(ctext("opensq"), ctext(message), values);
        }
        err = kSqOk;
        return;
    }
    err = e;
    if (e != kSqOk && fio::is_connected(unit)) fio::close(unit, fio::Disposition::Keep);
}

void opensqx(const int32_t& unit, ctext name, const int32_t& iomode, int32_t& err) {
    opensq(unit, name, iomode, err);
}

int32_t freeunit() {
    for (int32_t u = 3; u < INT32_MAX; ++u) {
        if (u == fio::kConsoleInput || u == fio::kConsoleOutput) continue;
        fio::UnitInquiry info;
        if (fio::inquire(u, info) != fio::kOk) return -1;
        if (!info.opened) return u;
    }
    return -1;
}

void fexist(ctext name, int32_t& flag) {
    ResolvedName r;
    int32_t st = 0;
    forfile_resolve_f(name, r, st);
    flag = st == 0 ? 1 : 0;
}

void openuf(const int32_t& unit, ctext name, const int32_t& iomode, int32_t& err) {
    ResolvedName r;
    forfile_resolve_f(name, r, err);
    std::string path = r.str();
    fio::OpenSpec spec;
    spec.file = path;
    spec.form = fio::Form::Unformatted;
    int ios;
    if (iomode == 2) {
        // ERR keeps the resolution's answer: it tells whether the file
        // was there before.
        int32_t st = 0;
        wfbdel(r, st);
        spec.status = fio::Status::New;
        ios = fio::open(unit, spec);
    } else {
        if (err != 0) return;
        spec.status = fio::Status::Old;
        ios = fio::open(unit, spec);
        if (ios == fio::kOk) ios = fio::rewind(unit);
    }
    // A name that did not resolve (too long, say) is named as given.
    if (ios != fio::kOk) io_error_stop(unit, path.empty() ? std::string(name.trimmed()) : path, ios);
}

void fichconst(int32_t& value) { value = 960; }

}  // namespace mvx
