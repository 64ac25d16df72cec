#include "workzone/zsecu.hpp"

#include <string>
#include <string_view>

#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/fichfuns.hpp"
#include "support/fixedtext.hpp"
#include "support/tpfname.hpp"
#include "workzone/crenom.hpp"
#include "workzone/journal.hpp"
#include "workzone/wzfile.hpp"

namespace mvx {

namespace {

constexpr int32_t kHeightKey = 41;
constexpr int32_t kHeightTextLength = 40;
constexpr std::string_view kFromLegacyFile = "   outil.zma";
constexpr std::string_view kLegacyWarning = " !!! attention vous utilisez outil.zma !!!";

// Modes of the sequential-file open.
constexpr int32_t kReadOld = 1;
constexpr int32_t kWriteNew = 2;

// The first free-form value of a journal text; a text that holds no
// number stops the program, since a wrong height must not reach an NC
// program.
float height_from_text(int32_t n, std::string_view text) {
    float z = 0.0f;
    if (int ios = fio::read_list_internal(text, z); ios != fio::kOk)
        io_error_stop("internal file, " + std::string(toolfilebase(n, ".inf")) + " key 41", ios);
    return z;
}

// The older file rewritten with Z, under a fresh name renamed over it, so
// that a failed write leaves the file that was there.
void write_zma(int32_t n, float z) {
    const std::string name = toolpath_file_name(n, ".zma");
    const std::string temp = wzfile::guarded(std::string(), [&] { return plat::fresh_name_beside(name); });
    if (temp.empty()) return;
    const int32_t unit = freeunit();
    int32_t err = 0;
    if (unit > 0) opensq(unit, ctext(temp), kWriteNew, err);
    bool ok = unit > 0 && err == kSqOk;
    if (ok) {
        ok = fio::write_list(unit, z) == fio::kOk;
        ok = fio::close(unit) == fio::kOk && ok;
        ok = ok && plat::rename_file(temp, name);
    }
    if (!ok) plat::remove_file(temp);
}

void store_height(int32_t n, float z, int32_t& found) {
    int32_t position = 0;
    write_zma(n, z);

    fchar<kHeightTextLength> old;
    journal_read_key_f(n, position, kHeightKey, old);
    std::string value;
    fio::write_list_internal(value, z);
    value.append(kFromLegacyFile);
    const fchar<kHeightTextLength> text(value);
    journal_write_key_f(n, position, kHeightKey, text.c.data(), kHeightTextLength);
    found = position > 0 ? 1 : 0;
}

void read_height(int32_t unit, int32_t n, float& z, int32_t& found) {
    const int32_t m = n > 1000 ? n - (n / 10000) * 10000 : n;
    fchar<kHeightTextLength> text;
    int32_t position = 0;
    journal_read_key_f(m, position, kHeightKey, text);
    if (position > 0) {
        z = height_from_text(m, text.view());
        found = 1;
        return;
    }

    const std::string name = toolpath_file_name(m, ".zma");
    int32_t err = 0;
    opensq(unit, ctext(name), kReadOld, err);
    if (err != kSqOk) return;
    fio::write_list(fio::kConsoleOutput, " ");
    fio::write_list(fio::kConsoleOutput, kLegacyWarning, name);
    fio::write_list(fio::kConsoleOutput, " ");
    float value = 0.0f;
    if (int ios = fio::read_list(unit, value); ios != fio::kOk) io_error_stop(unit, name, ios);
    fio::close(unit);
    z = value;
    // The height was found whether or not the journal takes it.
    int32_t stored = 0;
    store_height(m, z, stored);
    found = 1;
}

}  // namespace

void read_safety_height(const int32_t& unit, const int32_t& n, float& z, int32_t& found) {
    found = 0;
    wzfile::guarded(false, [&] {
        read_height(unit, n, z, found);
        return true;
    });
}

void store_safety_height(const int32_t& n, const float& z, int32_t& found) {
    found = 0;
    wzfile::guarded(false, [&] {
        store_height(n, z, found);
        return true;
    });
}

}  // namespace mvx
