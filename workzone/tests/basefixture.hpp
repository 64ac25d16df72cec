// Set-up of the part-database and part-box tests: the work-zone fixture
// (which puts the database modules back at their process-start state too)
// and a small builder of databases through the database's own services.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "workzone/basesurf.hpp"
#include "wzfixture.hpp"

namespace mvx::testing {

using Point = std::array<float, 3>;
using Rec12 = std::array<float, 12>;

class BaseFixture : public WorkZoneFixture {
public:
    std::string base_path(const std::string& file) const { return zone + "/" + file; }

    // One entity of a database to build: its record fields and the raw
    // records of its display list and face data (each list is written
    // after the separator that starts it).
    struct Entity {
        int32_t type = 1;
        int32_t state = 1;
        int32_t field6 = 0;
        int32_t group = 0;
        float value = 0.0f;
        std::vector<Point> visu;   // display points; none: no list
        std::vector<Point> face;   // face records; none: no face data
        std::vector<float> box;    // stored box (6 values); none: not written

        Entity& with_state(int32_t v) { state = v; return *this; }
        Entity& with_field6(int32_t v) { field6 = v; return *this; }
        Entity& with_group(int32_t v) { group = v; return *this; }
        Entity& with_value(float v) { value = v; return *this; }
        Entity& with_visu(std::vector<Point> v) { visu = std::move(v); return *this; }
        Entity& with_face(std::vector<Point> v) { face = std::move(v); return *this; }
        Entity& with_box(std::vector<float> v) { box = std::move(v); return *this; }
    };

    // Builds a new database in update mode (in place of any earlier one),
    // closes it and puts the access mode back to read-only. The side files
    // end with the end record.
    void build(const std::vector<Entity>& entities) {
        close_bases();
        for (const char* f : {"basepart.bas", "basevisu.bas", "baseusib.bas", "baseusis.bas", "baseface.bas",
                              "basedim.bas"})
            plat::remove_file(base_path(f));
        set_base_mode(3);
        int32_t iret = 0;
        open_basepart(iret);
        ASSERT_EQ(iret, 0);
        open_basevisu(iret);
        ASSERT_EQ(iret, 0);
        open_baseface(iret);
        ASSERT_EQ(iret, 0);
        for (const Entity& e : entities) {
            int32_t n = 0;
            add_entity(e.type, n, iret);
            ASSERT_EQ(iret, 0);
            set_entity_state(n, e.state, iret);
            set_entity_field6(n, e.field6, iret);
            set_entity_group(n, e.group, iret);
            set_entity_value(n, e.value, iret);
            ASSERT_EQ(iret, 0);
            if (!e.visu.empty()) {
                start_visu_list(n, iret);
                ASSERT_EQ(iret, 0);
                for (const Point& p : e.visu) append_visu_point(p[0], p[1], p[2]);
            }
            if (!e.face.empty()) {
                start_face_list(n, iret);
                ASSERT_EQ(iret, 0);
                for (const Point& p : e.face) append_face_point(p[0], p[1], p[2]);
            }
            if (!e.box.empty()) {
                write_entity_box(n, e.box.data(), iret);
                ASSERT_EQ(iret, 0);
            }
        }
        append_visu_point(99998, 100000, 100000);
        append_face_point(99998, 100000, 100000);
        save_visu_count();
        save_face_count();
        close_bases();
        set_base_mode(1);
    }

    static Rec12 record(int32_t n) {
        Rec12 r{};
        int32_t iret = 0;
        read_record(n, r.data(), iret);
        EXPECT_EQ(iret, 0) << "record " << n;
        return r;
    }
    static Point point(int32_t k, int32_t n) {
        Point p{};
        int32_t iret = 0;
        side_read(k, n, p[0], p[1], p[2], iret);
        EXPECT_EQ(iret, 0) << "side file " << k << " record " << n;
        return p;
    }
};

inline std::vector<float> box6(const float* b) { return std::vector<float>(b, b + 6); }

}  // namespace mvx::testing
