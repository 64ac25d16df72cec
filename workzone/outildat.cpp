#include "workzone/outildat.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/chtexg.hpp"
#include "support/status.hpp"
#include "support/tpfname.hpp"
#include "workzone/liunite.hpp"
#include "workzone/wzfile.hpp"

namespace mvx {

namespace {

enum Kind : uint8_t { kNumber = 0, kLength = 1, kText = 2 };

struct Range {
    int first, last;
    Kind kind;
};

// The kinds of the parameters, by ranges of their numbers.
constexpr Range kKindRanges[] = {
    {1, 2, kNumber},     {3, 7, kLength},     {8, 8, kNumber},     {9, 20, kLength},   {21, 35, kNumber},
    {36, 38, kLength},   {39, 40, kNumber},   {41, 41, kLength},   {42, 42, kNumber},  {43, 43, kLength},
    {44, 47, kNumber},   {48, 49, kLength},   {50, 55, kNumber},   {56, 56, kLength},  {57, 57, kNumber},
    {58, 59, kLength},   {60, 60, kNumber},   {61, 69, kText},     {70, 70, kNumber},  {71, 72, kLength},
    {73, 74, kNumber},   {75, 75, kLength},   {76, 78, kNumber},   {79, 79, kLength},  {80, 80, kNumber},
    {81, 90, kText},     {91, 95, kLength},   {96, 101, kNumber},  {102, 105, kLength}, {106, 107, kNumber},
    {108, 111, kLength}, {112, 130, kNumber}, {131, 140, kText},
};

constexpr std::array<Kind, kParCount> make_kinds() {
    std::array<Kind, kParCount> kinds{};
    for (const Range& r : kKindRanges)
        for (int i = r.first; i <= r.last; ++i) kinds[static_cast<size_t>(i - 1)] = r.kind;
    return kinds;
}
constexpr std::array<Kind, kParCount> kKinds = make_kinds();

// The texte catalogue line of each number parameter's label; 0 for none
// (and for the texts).
constexpr std::array<int16_t, kParCount> kLabels = {
    197, 198, 70,  199, 87,  203, 85,  339, 72,  84,   // 1-10
    153, 126, 63,  64,  65,  66,  68,  181, 102, 108,  // 11-20
    82,  136, 96,  98,  94,  100, 106, 201, 202, 204,  // 21-30
    205, 206, 207, 200, 228, 229, 230, 231, 176, 252,  // 31-40
    253, 254, 255, 258, 266, 307, 308, 311, 312, 321,  // 41-50
    324, 340, 341, 342, 343, 344, 345, 346, 347, 358,  // 51-60
    0,   0,   0,   0,   0,   0,   0,   0,   0,   350,  // 61-70
    351, 352, 353, 354, 355, 356, 357, 359, 360, 0,    // 71-80
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 81-90
    361, 362, 363, 364, 365, 366, 367, 368, 369, 370,  // 91-100
    371, 372, 373, 374, 375, 376, 377, 378, 379, 380,  // 101-110
    381, 382, 383, 0,   0,   0,   0,   0,   0,   0,    // 111-120
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 121-130
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 131-140
};

// A line holds at most this many characters.
constexpr size_t kLineLimit = 100;
// The value of a number line.
constexpr size_t kValueColumns = 14;
// Parameter 1 reports a failure; parameter 44 is set by every write;
// parameter 10 carries the zone's gap.
constexpr int kFailure = 0;
constexpr int kWrittenMark = 43;
constexpr float kWrittenMarkValue = 3.0f;
constexpr int kGapParameter = 9;
// A text parameter written as a number line holding zero.
constexpr std::string_view kZeroNumberLine = "0.00000   :  ";

// Opening modes of the line channels.
constexpr int32_t kChannelRead = 1;
constexpr int32_t kChannelWrite = 2;

// The label of catalogue line L: cut after the first '.' of its first
// ". .", else at its display length.
std::string_view label_text(int l) {
    if (l <= 0 || l > kLitextEntries) return {};
    const LitextEntry& e = texte_table()[static_cast<size_t>(l - 1)];
    std::string_view text = e.text.view();
    const size_t dots = text.find(". .");
    if (dots != std::string_view::npos) return text.substr(0, dots + 1);
    const size_t len = static_cast<size_t>(std::clamp<int32_t>(e.len, 0, kChtextWidth));
    return text.substr(0, len);
}

// The line of parameter i (0-based), at most 100 characters.
std::string par_line(size_t i, const float* p, ftext_array t) {
    static const fio::Format kNumberLine("(F14.5,'   : ',I3,' ')");
    static const fio::Format kTextLine("(I3,' :')");
    const int32_t number = static_cast<int32_t>(i + 1);
    std::string line;
    if (kKinds[i] == kText) {
        fio::write_internal(line, kTextLine, number);
        line.append(t[static_cast<int32_t>(i)].trimmed());
    } else {
        fio::write_internal(line, kNumberLine, p[i], number);
        line.append(label_text(kLabels[i]));
    }
    if (line.size() > kLineLimit) line.resize(kLineLimit);
    return line;
}

// One line into parameter i (0-based); false when its value does not read.
bool take_line(size_t i, std::string_view line, float* p, ftext_array t) {
    if (kKinds[i] == kText) {
        if (line.find(kZeroNumberLine) != std::string_view::npos) return true;
        const size_t colon = line.find(':');
        t[static_cast<int32_t>(i)].assign(colon == std::string_view::npos ? line : line.substr(colon + 1));
        return true;
    }
    static const fio::Format kValue("(F14.0)");
    float v = 0.0f;
    if (fio::read_internal(line.substr(0, std::min(line.size(), kValueColumns)), kValue, v) != fio::kOk)
        return false;
    p[i] = v;
    return true;
}

// Runs `body`; running out of memory is reported as any other failure:
// P(1) := 0.
template <class Body>
void or_failure(float* p, Body&& body) {
    if (!wzfile::guarded(false, [&] {
            body();
            return true;
        }))
        p[kFailure] = 0.0f;
}

void scale_lengths(float* p, float s, bool up) {
    for (size_t i = 0; i < kKinds.size(); ++i)
        if (kKinds[i] == kLength) p[i] = up ? p[i] * s : p[i] / s;
}

}  // namespace

void clear_par(float* p, ftext_array t) {
    for (int32_t i = 0; i < kParCount; ++i) {
        p[i] = 0.0f;
        t[i].fill();
    }
}

void read_par_lines(const C2Channel& channel, float* p, ftext_array t) {
    clear_par(p, t);
    // Room for more than a line may hold, so that a longer one is seen:
    // the channel cuts a line silently at the caller's length.
    fchar<kC2ReadLimit + 1> buffer;
    for (size_t i = 0; i < static_cast<size_t>(kParCount); ++i) {
        int32_t status = 0;
        c2read(channel, buffer, status);
        if (status == kEndOfFile) return;
        // A last line without its line end is still a line; the file ends
        // after it.
        const bool last = status == kReadError;
        if ((status != kOk && !last) || static_cast<size_t>(buffer.text().trimmed_length()) > kLineLimit ||
            !take_line(i, buffer.view().substr(0, kLineLimit), p, t)) {
            p[kFailure] = 0.0f;
            return;
        }
        if (last) return;
    }
}

namespace {

// The 140 lines; false at the first line that cannot be written.
bool write_lines(C2Channel channel, float* p, ftext_array t) {
    load_texte();
    p[kWrittenMark] = kWrittenMarkValue;
    return wzfile::guarded(false, [&] {
        for (size_t i = 0; i < static_cast<size_t>(kParCount); ++i) {
            const std::string line = par_line(i, p, t);
            int32_t status = 0;
            c2write(channel, ctext(line), status);
            if (status != kOk) return false;
        }
        return true;
    });
}

// The file written under a fresh name beside NAME, renamed over it once
// complete; P(1) := 0 when any step fails.
void write_named(ctext name, float* p, ftext_array t) {
    const std::string target(name.trimmed());
    const std::string temp = plat::fresh_name_beside(target);
    C2Channel channel = -1;
    int32_t status = kCreateFailed;
    if (!temp.empty()) c2open(channel, ctext(temp), kChannelWrite, status);
    bool ok = status == kOk;
    if (ok) {
        ok = write_lines(channel, p, t);
        c2close(channel, status);
        ok = ok && status == kOk && plat::rename_file(temp, target);
    }
    if (!ok) {
        if (!temp.empty()) plat::remove_file(temp);
        p[kFailure] = 0.0f;
    }
}

}  // namespace

void write_par_lines(const C2Channel& channel, float* p, ftext_array t) {
    if (!write_lines(channel, p, t)) p[kFailure] = 0.0f;
}

void read_par_named(ctext name, float* p, ftext_array t) {
    C2Channel channel = -1;
    int32_t status = 0;
    c2open(channel, name, kChannelRead, status);
    if (status != kOk) {
        p[kFailure] = 0.0f;
        return;
    }
    read_par_lines(channel, p, t);
    c2close(channel, status);
}

void write_par_named(ctext name, float* p, ftext_array t) {
    or_failure(p, [&] { write_named(name, p, t); });
}

void read_par(const int32_t& n, float* p, ftext_array t) {
    or_failure(p, [&] { read_par_named(ctext(toolpath_file_name(n, ".par")), p, t); });
}

void read_convert_par(const int32_t& n, float* p, ftext_array t) {
    read_par(n, p, t);
    par_from_file_units(p);
}

void read_current_par(float* p, ftext_array t) { read_convert_par(0, p, t); }

void write_par(const int32_t& n, float* p, ftext_array t) {
    or_failure(p, [&] { write_par_named(ctext(toolpath_file_name(n, ".par")), p, t); });
}

void convert_write_par(const int32_t& n, float* p, ftext_array t) {
    par_to_file_units(p);
    write_par(n, p, t);
}

void write_current_par(const float* p, ftext_array t) {
    wzfile::guarded(false, [&] {
        std::array<float, kParCount> copy;
        std::copy(p, p + kParCount, copy.begin());
        std::vector<char> texts(static_cast<size_t>(kParCount * kParTextLength), ' ');
        ftext_array copy_texts{texts.data(), kParTextLength};
        for (int32_t i = 0; i < kParCount; ++i) copy_texts[i].assign(t[i].view());
        convert_write_par(0, copy.data(), copy_texts);
        return true;
    });
}

void par_from_file_units(float* p) {
    float s = 1.0f, g = 0.0f;
    zone_scale(s);
    read_zone_gap(g);
    p[kGapParameter] = p[kGapParameter] + g;
    if (s != 1.0f) scale_lengths(p, s, true);
}

void par_to_file_units(float* p) {
    float s = 1.0f, g = 0.0f;
    zone_scale(s);
    read_zone_gap(g);
    p[kGapParameter] = p[kGapParameter] - g * s;
    if (s != 1.0f) scale_lengths(p, s, false);
}

void par_dimensions(int32_t& npar, int32_t& ntext) {
    npar = kParCount;
    ntext = kParTextLength;
}

}  // namespace mvx
