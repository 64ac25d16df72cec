// Text-file helpers of the work-zone modules: whole files read as lines
// and the guard that keeps an exhausted memory from leaving a service as
// an exception. Files written whole go through the platform's fresh-file
// routines. Not for use outside workzone/.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace mvx::wzfile {

// Runs `body`; `on_failure` when memory runs out, so that no exception
// leaves a service.
template <class R, class Body>
R guarded(R on_failure, Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return on_failure;
    }
}

// The first `most` lines of a text file, without their line ends (CR LF or
// LF); a line is read whole, whatever its length. false when the file
// cannot be opened; a read that fails part way keeps the complete lines
// before it.
bool read_lines(const std::string& path, size_t most, std::vector<std::string>& lines);

}  // namespace mvx::wzfile
