#include "workzone/wzfile.hpp"

#include <memory>

#include "platform/os.hpp"

namespace mvx::wzfile {

bool read_lines(const std::string& path, size_t most, std::vector<std::string>& lines) {
    lines.clear();
    auto in = plat::File::open(path, "rb");
    if (!in) return false;
    std::string line;
    while (lines.size() < most) {
        const int c = in->getc();
        if (c < 0) {
            // A last line without its line end is a line, unless the read
            // stopped in the middle of it.
            if (!line.empty() && !in->error()) lines.push_back(line);
            break;
        }
        if (c != '\n') {
            line.push_back(static_cast<char>(c));
            continue;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        line.clear();
    }
    in->close();
    return true;
}

}  // namespace mvx::wzfile
