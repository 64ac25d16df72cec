#include "workzone/wzfile.hpp"

#include <memory>

#include "platform/os.hpp"
#include "support/fixedtext.hpp"
#include "support/tpfname.hpp"

namespace mvx::wzfile {

std::string toolpath_file(int32_t n, const char* ext) {
    std::string name(static_cast<size_t>(kWholeNameRoom), ' ');
    tpfname(n, ftext(name), ctext(std::string_view(ext)));
    return std::string(ctext(name).trimmed());
}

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

std::string temp_name_beside(const std::string& path) {
    static uint64_t counter = 0;
    return path + ".tmp." + std::to_string(plat::process_id()) + "." + std::to_string(counter++);
}

namespace {

// A fresh file beside `path`, open; `temp` receives its name.
std::unique_ptr<plat::File> open_temp_beside(const std::string& path, std::string& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = temp_name_beside(path);
        bool existed = false;
        if (auto out = plat::File::create_exclusive(temp, &existed)) return out;
        if (!existed) break;
    }
    temp.clear();
    return nullptr;
}

}  // namespace

std::string create_temp_beside(const std::string& path) {
    std::string temp;
    auto out = open_temp_beside(path, temp);
    if (!out) return std::string();
    if (!out->close()) {
        plat::remove_file(temp);
        return std::string();
    }
    return temp;
}

bool write_whole_file(const std::string& path, std::string_view content) {
    std::string temp;
    std::unique_ptr<plat::File> out = open_temp_beside(path, temp);
    if (!out) return false;
    bool ok = out->write(content);
    ok = out->close() && ok;
    if (ok && plat::rename_file(temp, path)) return true;
    plat::remove_file(temp);
    return false;
}

}  // namespace mvx::wzfile
