/*
 * Builds a small IGES file in memory, writes it with two surface jobs into a work zone, and reads
 * such jobs back. iges_demo_file turns the entity table into directory and parameter records that
 * refer to each other, so both grow in one pass and are joined at the end. make_iges_zone sets
 * MVXZONE before the job writers run, while iges_zone_jobs relies on its caller for that.
 */
#include "examples/igeszone.hpp"

#include <cstdint>
#include <cstdio>

#include "platform/os.hpp"
#include "support/fixedtext.hpp"
#include "workzone/zonedir.hpp"
#include "workzone/zoneinfo.hpp"

namespace mvx {

namespace {

// One record of the fixed 80-column form with its line end: the text in
// columns 1-72, the section letter in 73, the number in 74-80.
std::string rec(std::string text, char section, int seq) {
    // resize also cuts text beyond 72 columns, so longer text has to be split before it comes
    // here.
    text.resize(72, ' ');
    char n[16];
    std::snprintf(n, sizeof n, "%c%7d\r\n", section, seq);
    return text + n;
}

std::string field8(long v) {
    char b[16];
    std::snprintf(b, sizeof b, "%8ld", v);
    return b;
}

struct Entity {
    int type;
    int level;
    std::string params;
};

const Entity kEntities[] = {
    // A bilinear patch 100 x 50 whose corners rise from 0 to 10.
    {128, 1, "128,1,1,1,1,0,0,1,0,0,0.,0.,1.,1.,0.,0.,1.,1.,1.,1.,1.,1.,0.,0.,0.,100.,0.,5.,0.,50.,5.,"
             "100.,50.,10.,0.,1.,0.,1.;"},
    // A straight B-spline curve across the patch at z = 20.
    {126, 2, "126,1,1,0,0,1,0,0.,0.,1.,1.,1.,1.,0.,0.,20.,100.,50.,20.,0.,1.,0.,0.,1.;"},
    {110, 2, "110,0.,0.,0.,100.,0.,0.;"},
    {116, 3, "116,50.,25.,10.;"},
};

const std::string kJobs[] = {
    "2 old.crv 0.0 0 2 0 part.igs 2",
    "1 part.mvx 0.0 0 2 0 part.igs 1",
};

bool write_iges(const std::string& path) { return plat::replace_file_whole(path, iges_demo_file()); }

}  // namespace

std::string iges_demo_file() {
    const std::string g = "1H,,1H;,4HDEMO,8Hpart.igs,10HHAND-BUILT,3H1.0,32,38,6,308,15,4HDEMO,1.0,2,2HMM,1,0.01,"
                          "15H20261226.120000,0.001,100.0,4HDEMO,4HDEMO,9,0;";
    std::string s = rec("Demonstration part for igesin, built by hand", 'S', 1);
    int ng = 0;
    for (size_t i = 0; i < g.size(); i += 72) s += rec(g.substr(i, 72), 'G', ++ng);
    std::string d, p;
    int np = 0;
    int k = 0;
    for (const Entity& e : kEntities) {
        // A directory entry takes two records, so the four entities get numbers 1, 3, 5 and 7. The
        // patch's 113 characters fill two parameter records, so the curve's data starts at record
        // 3.
        const int de = 2 * k + 1;
        const int first = np + 1;
        int lines = 0;
        for (size_t i = 0; i < e.params.size(); i += 64, ++lines) {
            std::string c = e.params.substr(i, 64);
            c.resize(64, ' ');
            // 64 data columns, a blank and a seven-column entry number make exactly 72; the number
            // leads back to the directory entry.
            p += rec(c + " " + field8(de).substr(1), 'P', ++np);
        }
        d += rec(field8(e.type) + field8(first) + field8(0) + field8(0) + field8(e.level) + field8(0) + field8(0) +
                     field8(0) + "00000000", 'D', de);
        d += rec(field8(e.type) + field8(0) + field8(0) + field8(lines) + field8(0) + std::string(24, ' ') + field8(0),
                 'D', de + 1);
        ++k;
    }
    char t[80];
    std::snprintf(t, sizeof t, "S%7dG%7dD%7dP%7d", 1, ng, 2 * k, np);
    return s + d + p + rec(t, 'T', 1);
}

bool make_iges_zone(const std::string& zone) {
    if (!plat::env_set("MVXZONE", zone)) return false;
    reset_zoneinfo();
    reset_zonedir();
    plat::remove_file(zone + "/zone.inf");
    bool ok = true;
    for (const std::string& job : kJobs) {
        int32_t p = 0;
        // Each job starts from p = 0, and a positive p afterwards counts as written.
        zoneinfo_write_surface_f(p, job.data(), static_cast<int32_t>(job.size()));
        ok = ok && p > 0;
    }
    reset_zoneinfo();
    return ok && write_iges(zone + "/part.igs");
}

std::vector<std::pair<int, std::string>> iges_zone_jobs() {
    std::vector<std::pair<int, std::string>> jobs;
    int32_t p = 0;
    for (;;) {
        // p carries the position from one read to the next, and a value of 0 or less ends the
        // list.
        std::string t(512, ' ');
        zoneinfo_read_surface_f(p, ftext(t));
        if (p <= 0) break;
        jobs.emplace_back(p, std::string(ctext(t).trimmed()));
    }
    return jobs;
}

}  // namespace mvx
