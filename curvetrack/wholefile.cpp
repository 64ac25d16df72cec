/*
 * Writes to a fresh file and puts it in the target's place only in close, which must therefore be
 * called; failures end in fail, which never returns.
 */
#include "curvetrack/wholefile.hpp"

#include <utility>

#include "curvetrack/params.hpp"
#include "platform/os.hpp"
#include "support/fichfuns.hpp"

namespace mvx::ct {

WholeFile::WholeFile(std::string path, fio::Form form)
    : path_(std::move(path)), temp_(plat::fresh_name_beside(path_)), unit_(freeunit()) {
    if (temp_.empty()) arret_fichier(unit_, path_, fio::kWriteFailed);
    fio::OpenSpec spec;
    spec.file = temp_;
    spec.status = fio::Status::Replace;
    spec.form = form;
    check(fio::open(unit_, spec));
}

void WholeFile::check(int ios) {
    if (ios != fio::kOk) fail(ios);
}

void WholeFile::close() {
    int ios = fio::close(unit_);
    if (ios == fio::kOk && !plat::rename_file(temp_, path_)) ios = fio::kWriteFailed;
    check(ios);
}

void WholeFile::fail(int ios) {
    // Closed first, then removed.
    fio::close(unit_);
    plat::remove_file(temp_);
    arret_fichier(unit_, path_, ios);
}

}  // namespace mvx::ct
