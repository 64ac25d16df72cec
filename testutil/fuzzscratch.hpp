// The scratch directory of a libFuzzer target: a private directory for the
// files an input is written to and the files the code under test makes,
// emptied after every input and removed when the process ends, so that a
// run leaves nothing behind in the temporary directory. Header-only, so
// that a target needs no test library.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace mvx::fuzzing {

class Scratch {
public:
    // The process's one scratch directory, made on first use.
    static Scratch& get() {
        static Scratch s;
        return s;
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Writes `name` in the directory with exactly these bytes; its path.
    std::string put(const std::string& name, const uint8_t* data, size_t size) const {
        std::string p = path(name);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return p;
    }

    // Cuts the input at each SEPARATOR and writes the pieces, in order, as
    // the files NAMES (one input fuzzes several files that are read
    // together); names past the last piece are not written.
    template <typename Names>
    void put_pieces(const uint8_t* data, size_t size, const Names& names, std::string_view separator) const {
        std::string_view rest(reinterpret_cast<const char*>(data), size);
        for (const char* name : names) {
            const size_t at = rest.find(separator);
            const std::string_view piece = rest.substr(0, at);
            put(name, reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
            if (at == std::string_view::npos) return;
            rest.remove_prefix(at + separator.size());
        }
    }

    // Removes everything the last input left in the directory.
    void clear() const {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir_, ec)) std::filesystem::remove_all(e.path(), ec);
    }

    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

private:
    // Short and free of blanks, like the test directories, whatever the
    // machine's $TMPDIR holds.
    Scratch() {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (const std::string& root : {std::string("/tmp"), fs::temp_directory_path(ec).string()}) {
            std::string tmpl = root + "/mvxfuzz.XXXXXX";
            std::vector<char> buf(tmpl.begin(), tmpl.end());
            buf.push_back('\0');
            if (::mkdtemp(buf.data())) {
                dir_ = buf.data();
                return;
            }
        }
        std::abort();  // nowhere to work: the run cannot mean anything
    }

    std::string dir_;
};

}  // namespace mvx::fuzzing
