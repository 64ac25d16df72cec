// The statistics of an NC file at its close: on the console, as comments
// of the file, and as the tool path's journal records 30, 36, 33 and 34,
// which other programs of the product read.
#include <algorithm>
#include <string>

#include "ncpost/ncblock.hpp"
#include "ncpost/ncfiles.hpp"
#include "ncpost/ppmsg.hpp"
#include "ncpost/ppstate.hpp"
#include "ncpost/statistics.hpp"
#include "ncpost/substitute.hpp"
#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/dirfuns.hpp"
#include "support/errfuns.hpp"
#include "support/status.hpp"
#include "workzone/journal.hpp"

namespace mvx::ncpost {

namespace {

constexpr int32_t kAngleRecordLength = 40;

std::string padded(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

std::string trimmed(std::string_view text) {
    const size_t b = text.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return std::string(text.substr(b, text.find_last_not_of(' ') - b + 1));
}

// Records 30 and 36 are stored without trailing blanks: a blank output
// directory (files in the working directory) must not leave one behind
// the statistics.
std::string without_trailing_blanks(std::string text) {
    const size_t n = text.find_last_not_of(' ');
    text.erase(n == std::string::npos ? 0 : n + 1);
    return text;
}

// The fields of record 30, each ended by '#', then blanks removed and the
// '#' made blanks: one blank between fields and after the last.
std::string statistics_text() {
    const PpStats& st = ppstats();
    std::string fields = fio::format("(i1)", ppmach().z_origin) + "#";
    for (float v : st.tool_axis) fields += fio::format("(f10.6)", v) + "#";
    for (float v : st.minimum) fields += fio::format("(f10.3)", v) + "#";
    for (float v : st.maximum) fields += fio::format("(f10.3)", v) + "#";
    fields += fio::format("(f10.1)", static_cast<float>(st.feed_length)) + "#";
    fields += fio::format("(f10.3)", static_cast<float>(st.feed_time)) + "#";
    fields += fio::format("(f10.1)", static_cast<float>(st.rapid_length)) + "#";
    fields += fio::format("(f10.3)", static_cast<float>(st.rapid_time)) + "#";
    std::string text;
    for (char c : fields)
        if (c != ' ') text.push_back(c == '#' ? ' ' : c);
    return text;
}

}  // namespace

void statistics_line(int32_t k, double length, double time, int32_t& block) {
    const int32_t widest = std::max(static_cast<int32_t>(pp_text(49).size()), static_cast<int32_t>(pp_text(50).size()));
    const size_t w = static_cast<size_t>(std::min(widest, 30) + 1);
    const std::string unit = padded(pp_text(101 + pprun().unit_code), 8);
    // The label right-justified in its w columns (A editing), as the
    // header's catalogue texts are; only text 52 is left-justified.
    const std::string label = fio::format("(a" + std::to_string(w) + ")", pp_text(k));
    const std::string line1 = label + fio::format("(f10.1)", static_cast<float>(length)) + " " + unit;
    const std::string line2 = fio::format("(f10.1)", static_cast<float>(time)) + " " + padded(pp_text(52), 8);
    std::string first = line1;
    first.erase(first.find_last_not_of(' ') + 1);
    console_line(first + " / " + line2);
    if (ppmach().statistics_comments != 0) {
        write_comment(line1, block);
        write_comment(std::string(w, ' ') + line2, block);
    }
}

void report_statistics(int32_t& block) {
    const PpStats& st = ppstats();
    PpFich& f = ppfich();
    if (ppmach().counter_echo) console_line(substituted(ctext("   ~~u=~u,~~c=~c")));
    statistics_line(49, st.feed_length, st.feed_time, block);
    statistics_line(50, st.rapid_length, st.rapid_time, block);
    const char* labels[3][2] = {{"xmini =", "xmaxi ="}, {"ymini =", "ymaxi ="}, {"zmini =", "zmaxi ="}};
    for (size_t k = 0; k < 3; ++k)
        console_line(fio::format("(a9,f10.3,a10,f10.3)", std::string(labels[k][0]), st.minimum[k],
                                 std::string(labels[k][1]), st.maximum[k]));

    const std::string name = trimmed(f.file_name);
    const std::string directory = trimmed(f.output_directory);
    const auto& a = pprun().head_angles;
    f.file_records = {
        {30, without_trailing_blanks(name + " " + trimmed(statistics_text()) + " " + directory)},
        {36, without_trailing_blanks(directory + name)},
        {33, padded(fio::format("(3f10.2)", a[0], a[1], a[2]), kAngleRecordLength)},
        {34, padded(substituted(ctext("~0  ~1  ~2 ")), kAngleRecordLength)},
    };
}

int32_t write_file_records() {
    PpFich& f = ppfich();
    const int32_t n = pptec().tool_path;
    f.written_records.clear();
    int32_t failed = 0;
    for (const auto& [key, value] : f.file_records) {
        int32_t position = -1;
        journal_write_key_f(n, position, key, value.data(), static_cast<int32_t>(value.size()));
        if (position < 0) {
            failed = key;
            withdraw_file_records();
            break;
        }
        f.written_records.emplace_back(key, position);
    }
    f.file_records.clear();
    return failed;
}

void withdraw_file_records() {
    PpFich& f = ppfich();
    const int32_t n = pptec().tool_path;
    // The run stops after this: a record that cannot be deleted either
    // adds nothing to say.
    for (const auto& [key, record] : f.written_records) {
        int32_t position = record;
        journal_delete_key(n, position, key);
    }
    f.written_records.clear();
}

void journal_write_error(int32_t key) {
    fatal_message("Error writing \"" + infoption().journal_name + "\" key " + std::to_string(key), 1);
    stop_after_error();  // not reached
}

void write_statistics(int32_t& block) {
    report_statistics(block);
    // A record that is not written would be lost while the run reported
    // success.
    if (const int32_t key = write_file_records()) journal_write_error(key);
}

void delete_run_records(int32_t n) {
    // A tool path without a journal has no records to delete.
    if (fileexists(infoption().journal_name.c_str()) == 0) return;
    for (int32_t key : {30, 36, 33, 34}) {
        int32_t position = 0;
        journal_delete_key(n, position, key);
        // No such record is what a first run finds.
        if (position < 0 && position != kEndOfFile) journal_write_error(key);
    }
}

}  // namespace mvx::ncpost
