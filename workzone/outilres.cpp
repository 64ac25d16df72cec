#include "workzone/outilres.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fortran.hpp"
#include "support/errfuns.hpp"
#include "support/fichfuns.hpp"
#include "support/status.hpp"
#include "support/tpfname.hpp"
#include "workzone/wzfile.hpp"

namespace mvx {

namespace {

// Readers look at these columns only.
constexpr size_t kLineWidth = 36;
// A z from here on is a mark, not a height.
constexpr float kMarkZ = 90000.0f;
// A coordinate at or below this needs the room of two decimals.
constexpr float kLowCoordinate = -10000.0f;

// Opening for reading and writing, by the sequential-file open's modes.
constexpr int32_t kReadOld = 1;
constexpr int32_t kNewOrStop = -2;

// The first 36 columns of the next record read as free-form values: 0,
// -23 at the end of the file, -25 when the line does not read, -12 when
// the unit is not open. With SKIP_BLANK, lines blank in those columns are
// passed over, as a free-form read of the file runs on over them; LINES
// counts the lines taken.
template <class... T>
int32_t read_line_values(int32_t unit, bool skip_blank, int64_t& lines, T&... values) {
    static const fio::Format kWhole("(A)");
    // No record number, made once: one built on the stack for each call is
    // written a byte at a time just before the call reads it whole, and the
    // read waits for the write.
    static const std::optional<int64_t> kSequential;
    // One line buffer for every read: a point file has a line per point.
    static std::string line = std::string(256, ' ');
    const std::array<fio::In, 1> whole_line{fio::In(line)};
    std::string_view used;
    lines = 0;
    for (;;) {
        int ios = fio::read_items(unit, kWhole, whole_line, kSequential);
        if (ios == fio::kEnd) return kEndOfFile;
        if (ios == fio::kNotConnected || ios == fio::kBadUnit) return kNotOpen;
        ++lines;
        if (ios != fio::kOk) return kReadError;
        used = line;
        if (used.size() > kLineWidth) used = used.substr(0, kLineWidth);
        if (!skip_blank || std::any_of(used.begin(), used.end(), [](char c) { return c != ' ' && c != '\t' && c != '\r'; }))
            break;
    }
    return fio::read_list_internal(used, values...) == fio::kOk ? kOk : kReadError;
}

}  // namespace

void create_res(const int32_t& unit, const int32_t& n, const int32_t& f, const float& h) {
    // Without memory for the name, the open fails as for a blank name.
    const std::string name = wzfile::guarded(std::string(), [&] { return toolpath_file_name(n, ".res"); });
    crfres(unit, ctext(name), f, h);
}

void crfres(const int32_t& unit, ctext name, const int32_t& f, const float& h) {
    static const fio::Format kHeader("(F10.2,I10,I10,I6)");
    int32_t err = 0;
    opensq(unit, name, kNewOrStop, err);
    if (fio::write(unit, kHeader, h, f, int32_t{0}, int32_t{0}) != fio::kOk) {
        const std::string message = "Unable to write to file " + name.str();
        fatalerr(ctext("crfres"), ctext(message), {});
    }
}

void ecores(const int32_t& unit, const float& x, const float& y, const float& z, const int32_t& icode) {
    static const fio::Format kThreeDecimals("(3F10.3,I6)");
    static const fio::Format kTwoDecimals("(3F10.2,I6)");
    const bool fine = z < kMarkZ && x > kLowCoordinate && y > kLowCoordinate && z > kLowCoordinate;
    if (fio::write(unit, fine ? kThreeDecimals : kTwoDecimals, x, y, z, icode) != fio::kOk)
        fatalerr1(ctext("ecores"), ctext("Error writing to file on unit %"), unit);
}

void open_res_read(const int32_t& unit, const int32_t& n, int32_t& f, float& h) {
    // Without memory for the name, the open fails as for a blank name.
    const std::string name = wzfile::guarded(std::string(), [&] { return toolpath_file_name(n, ".res"); });
    open_res_file(unit, ctext(name), f, h);
}

void open_res_file(const int32_t& unit, ctext name, int32_t& f, float& h) {
    ResOpenFault fault = ResOpenFault::none;
    open_res_file(unit, name, f, h, fault);
}

void open_res_file(const int32_t& unit, ctext name, int32_t& f, float& h, ResOpenFault& fault) {
    int32_t err = 0;
    opensq(unit, name, kReadOld, err);
    fault = ResOpenFault::not_opened;
    if (err == kSqOk) {
        float value = 0.0f;
        int32_t flag = 0;
        int64_t lines = 0;
        const int32_t st = read_line_values(unit, false, lines, value, flag);
        if (st == kOk) {
            h = value;
            f = flag;
            fault = ResOpenFault::none;
            return;
        }
        fault = st == kEndOfFile ? ResOpenFault::empty : ResOpenFault::bad_header;
        fio::close(unit);
    }
    f = -1;
    h = -1.0f;
}

const char* res_open_fault_text(ResOpenFault fault) {
    switch (fault) {
    case ResOpenFault::none: return "";
    case ResOpenFault::not_opened: return "the file cannot be opened";
    case ResOpenFault::empty: return "the file is empty";
    case ResOpenFault::bad_header: return "not a point file: line 1 does not read as a header of two numbers";
    }
    return "";
}

void read_res_point(const int32_t& unit, float& x, float& y, float& z, int32_t& icode, bool& ended,
                    int32_t& status) {
    int64_t lines = 0;
    read_res_point(unit, x, y, z, icode, ended, status, lines);
}

void read_res_point(const int32_t& unit, float& x, float& y, float& z, int32_t& icode, bool& ended,
                    int32_t& status, int64_t& lines) {
    float xr = 0.0f, yr = 0.0f, zr = 0.0f;
    int32_t code = 0;
    status = read_line_values(unit, true, lines, xr, yr, zr, code);
    ended = status != kOk;
    if (ended) return;
    x = xr;
    y = yr;
    z = zr;
    icode = code;
}

void read_res_point(const int32_t& unit, float& x, float& y, float& z, int32_t& icode, bool& ended) {
    int32_t status = 0;
    read_res_point(unit, x, y, z, icode, ended, status);
}

}  // namespace mvx
