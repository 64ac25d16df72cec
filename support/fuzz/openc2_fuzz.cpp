// Reads whatever bytes it is given as a text file through a line channel,
// into lines of several lengths, to its end; then opens it for reading and
// writing and mixes reads with writes; then writes pieces of the bytes as
// lines to a new file and reads them back: a line written must come back
// as the same trimmed text. No read may run past a buffer or fail to end.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/openc2.hpp"
#include "testutil/fuzzscratch.hpp"

namespace {

using namespace mvx;

void check(bool ok) {
    if (!ok) std::abort();
}

// What c2write puts on the line for `text`: trailing blanks dropped, the
// first character always kept.
std::string trimmed(const std::string& text) {
    size_t n = text.size();
    while (n > 1 && text[n - 1] == ' ') --n;
    return text.substr(0, n);
}

void read_to_end(const std::string& name, const uint8_t* data, size_t size) {
    C2Channel ch = -1;
    int32_t status = 0;
    c2open(ch, ctext(name), 1, status);
    check(status == 0 && ch >= 0);
    // The file's own bytes choose the line lengths; every read moves on, so
    // there are at most as many reads as bytes, plus the end.
    for (size_t n = 0; n <= size + 1; ++n) {
        size_t len = size ? 1 + data[n % size] * 5 : 80;  // 1 to 1276 characters
        std::string line(len, '#');
        c2read(ch, ftext(line), status);
        check(status == 0 || status == -25 || status == -42 || status == -23);
        if (status == -23) break;
        check(n <= size);
    }
    c2read(ch, ftext(std::string(8, ' ').data(), 8), status);
    check(status == -23);
    c2close(ch, status);
    check(status == 0);
}

void read_and_write(const std::string& name, const uint8_t* data, size_t size) {
    C2Channel ch = -1;
    int32_t status = 0;
    c2open(ch, ctext(name), 0, status);
    if (status != 0) return;
    char line[100];
    for (size_t n = 0; n < 16 && n < size; ++n) {
        if (data[n] & 1) {
            c2read(ch, ftext(line), status);
        } else {
            size_t len = std::min<size_t>(size - n, data[n] % 64);
            c2write(ch, ctext(reinterpret_cast<const char*>(data + n), static_cast<int32_t>(len)), status);
            check(status == 0);
        }
    }
    c2close(ch, status);
    check(status == 0);
}

// Pieces of the bytes, with no line end or NUL inside and none of the CRs
// that a read drops at the end of a line, make lines that come back whole.
void written_lines_read_back(const std::string& name, const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t k = 0; k < size; ++k) {
        char c = static_cast<char>(data[k]);
        if (c == '\n' || c == '\r' || c == '\0') c = 'x';
        cur.push_back(c);
        if (data[k] == '\n' || cur.size() == 700) {
            lines.push_back(cur);
            cur.clear();
        }
    }
    lines.push_back(cur);
    C2Channel ch = -1;
    int32_t status = 0;
    c2open(ch, ctext(name), 2, status);
    check(status == 0);
    for (const std::string& l : lines) {
        c2write(ch, ctext(l), status);
        check(status == 0);
    }
    c2close(ch, status);
    c2open(ch, ctext(name), 1, status);
    check(status == 0);
    for (const std::string& l : lines) {
        std::string back(1023, '#');
        c2read(ch, ftext(back), status);
        check(status == 0);
        // An empty line is written as one blank; the text comes back
        // blank-padded to the length of the line given to the read.
        std::string want = l.empty() ? " " : trimmed(l);
        check(back.compare(0, want.size(), want) == 0);
        check(back.find_first_not_of(' ', want.size()) == std::string::npos);
    }
    std::string end(4, '#');
    c2read(ch, ftext(end), status);
    check(status == -23);
    c2close(ch, status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzing::Scratch& scratch = fuzzing::Scratch::get();
    reset_openc2();
    read_to_end(scratch.put("lines.txt", data, size), data, size);
    read_and_write(scratch.put("lines.txt", data, size), data, size);
    written_lines_read_back(scratch.path("written.txt"), data, size);
    reset_openc2();
    scratch.clear();
    return 0;
}
