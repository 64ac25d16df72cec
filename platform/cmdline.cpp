#include "platform/cmdline.hpp"

#include <utility>

namespace mvx::plat {

namespace {

std::vector<std::string>& words() {
    static std::vector<std::string> w;
    return w;
}

}  // namespace

void set_command_line(int argc, const char* const* argv) {
    std::vector<std::string> w;
    for (int i = 1; i < argc; ++i) w.emplace_back(argv[i] ? argv[i] : "");
    words() = std::move(w);
}

void set_command_words(std::vector<std::string> w) { words() = std::move(w); }

const std::vector<std::string>& command_words() { return words(); }

}  // namespace mvx::plat
