// The reserved names of the work zone over a zone.inf written with the
// work-zone writers: records of each kind, numeric keys, the existence
// test of IF, and nothing left locked after a run.
#include <gtest/gtest.h>

#include <string>

#include "platform/os.hpp"
#include "report/tests/genfixture.hpp"
#include "testutil/testutil.hpp"
#include "workzone/zoneinfo.hpp"

namespace mvx::report {
namespace {

using namespace mvx::report::testing;

class ZoneVars : public GenFixture {
public:
    void SetUp() override {
        GenFixture::SetUp();
        env.set("MVXZONE", "./");
        // Written by a child, so that this process keeps no state of zone.inf.
        auto child = run_in_child([] {
            // The position goes in by reference and is set back to 0 before each write, which adds
            // a record: both surface writes start at 0, and the cases below find two surfaces.
            int32_t p = 0;
            zoneinfo_write_proj(p, "PIECE 12");
            p = 0;
            zoneinfo_write_surface(p, "1 top 0.5 2 3 4");
            p = 0;
            // Extra blanks and missing words: this record has to read back as type 2, name side,
            // and zeros for the allowance and the three numbers after it.
            zoneinfo_write_surface(p, "  2   side");
            float scale = 2.5f;
            p = 0;
            zoneinfo_write_echelle(p, scale);
            int32_t a = 7, b = -3;
            p = 0;
            zoneinfo_write_calbrut(p, a, b);
            p = 0;
            zoneinfo_write_key(p, 5, "five");
            p = 0;
            zoneinfo_write_key(p, 113, "double zero");
        });
        ASSERT_EQ(child.exit_code, 0) << child.out << child.err;
        ASSERT_TRUE(file_exists("zone.inf"));
    }
};

std::string run(const std::string& text) {
    return run_in_held_zone(text, "", [] {});
}

TEST_F(ZoneVars, RecordsAsValues) {
    const std::string zone_inf = read_file("zone.inf");
    struct Case {
        const char* in;
        const char* out;
    };
    // WZA05 reads the same record as WZ_05, since the third character is not checked. WZ_COMMENT
    // and WZ_07 have no record and print as nothing, and IF takes WZ_COMMENT as false.
    const Case cases[] = {
        {"&WZ_PROJ", "PIECE 12"},
        {"&WZ_05 &WZA05", "five five"},
        {"&WZ_ECHELLE/3.2/", "  2.50"},
        {"&WZ_CALBRUT", "7 -3"},
        {"&WZ_SURFACE.NAME/[,]/", "top,side"},
        {"&WZ_SURFACE(,1)|&WZ_SURFACE(,2)", "1 top 0.500000 2 3 4|2 side 0.000000 0 0 0"},
        {"&WZ_SURFACE.ALLOW", "0.500000 0.000000"},
        {"[&WZ_COMMENT][&WZ_07]", "[][]"},
        {"IF &WZ_PROJ\ny\nENDIF\nIF &WZ_COMMENT\nn\nENDIF\n", "y\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(run(c.in), std::string("[") + c.out + "]");
        EXPECT_FALSE(file_exists("zone.lck"));
    }
    // The runs only read, so zone.inf must still hold what it held before the first case.
    EXPECT_EQ(read_file("zone.inf"), zone_inf);
}

// The stray ENDIF stops the run after WZ_PROJ has been read, so the lock must go with the end of
// the run, however it ends. A run without an error is then checked for the same.
TEST_F(ZoneVars, NothingLockedAfterAnError) {
    const std::string console = run("&WZ_PROJ\nENDIF\n");
    EXPECT_TRUE(reports_error(console, -31, 10));
    EXPECT_FALSE(file_exists("zone.lck"));
    auto child = run_silently([] { geninfo_text("&WZ_PROJ &WZ_05\n", ".", "out.txt"); });
    EXPECT_EQ(read_file("out.txt"), "PIECE 12 five\r\n");
    EXPECT_FALSE(file_exists("zone.lck"));
}

}  // namespace
}  // namespace mvx::report
