// A file that the tracker writes whole (decoupe.dat, the curve file,
// residu.tmp): written under a fresh name beside its target on a free unit
// and renamed over it once complete, so that a failed run leaves the old
// file or none. A failed open, write, close or rename removes the fresh
// file and stops the run naming the target.
#pragma once

#include <cstdint>
#include <string>

#include "curvetrack/points.hpp"
#include "platform/fortran.hpp"

namespace mvx::ct {

class WholeFile {
public:
    WholeFile(std::string path, fio::Form form);
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    int32_t unit() const { return unit_; }
    // Stops the run when IOS is not 0.
    void check(int ios);
    // Unformatted records of reals.
    void write(float x, float y, float z) { check(fio::write_unformatted(unit_, x, y, z)); }
    void write(float a, float b) { check(fio::write_unformatted(unit_, a, b)); }
    void write(const Point& p) { write(p.x, p.y, p.z); }
    void close();

private:
    [[noreturn]] void fail(int ios);
    std::string path_;
    std::string temp_;
    int32_t unit_ = 0;
};

}  // namespace mvx::ct
