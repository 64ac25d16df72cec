// Typed direct files: buffered direct record files whose records all have
// one layout ("3R", "5I", ...). The unit is a buffered-file unit kept by
// the caller. The status of a record routine is that of the positioning
// alone (the values are moved even when it failed).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/fixedtext.hpp"

namespace mvx::ct {

// The module's version line (kept to itself: the run's identification is
// not changed by this module).
std::string_view fordir_version();

// The layout text of n reals: a two-character right-aligned count, "R" and
// a blank (" 7R " for 7).
std::string layout_nr(int32_t n);

// A free buffered-file unit, then the file opened with LAYOUT (mode 1 read
// an existing file, 2 a new file, 3 update).
void ouvrir_direct(int32_t& unit, ctext name, int32_t mode, int32_t& status, ctext layout);
void ouvrir_1r(int32_t& unit, ctext name, int32_t mode, int32_t& status);
void ouvrir_3r(int32_t& unit, ctext name, int32_t mode, int32_t& status);
void ouvrir_nr(int32_t n, int32_t& unit, ctext name, int32_t mode, int32_t& status);
void ouvrir_2i7r(int32_t& unit, ctext name, int32_t mode, int32_t& status);
void ouvrir_1i(int32_t& unit, ctext name, int32_t mode, int32_t& status);
void ouvrir_2i(int32_t& unit, ctext name, int32_t mode, int32_t& status);
void ouvrir_3i(int32_t& unit, ctext name, int32_t mode, int32_t& status);
void ouvrir_4i(int32_t& unit, ctext name, int32_t mode, int32_t& status);
void ouvrir_5i(int32_t& unit, ctext name, int32_t mode, int32_t& status);
void fermer_direct(int32_t unit, int32_t& status);

void lire_1r(int32_t unit, int32_t n, float& r, int32_t& status);
void lire_3r(int32_t unit, int32_t n, float v[3], int32_t& status);
void lire_3r_xyz(int32_t unit, int32_t n, float& x, float& y, float& z, int32_t& status);
void lire_nr(int32_t k, int32_t unit, int32_t n, float* v, int32_t& status);
void lire_2i7r(int32_t unit, int32_t n, int32_t& i1, int32_t& i2, float& r1, float& r2, float& r3, float& r4,
               float& r5, float& r6, float& r7, int32_t& status);
void lire_1i(int32_t unit, int32_t n, int32_t& i1, int32_t& status);
void lire_2i(int32_t unit, int32_t n, int32_t& i1, int32_t& i2, int32_t& status);
void lire_3i(int32_t unit, int32_t n, int32_t& i1, int32_t& i2, int32_t& i3, int32_t& status);
void lire_4i(int32_t unit, int32_t n, int32_t& i1, int32_t& i2, int32_t& i3, int32_t& i4, int32_t& status);
void lire_5i(int32_t unit, int32_t n, int32_t& i1, int32_t& i2, int32_t& i3, int32_t& i4, int32_t& i5,
             int32_t& status);

void ecrire_1r(int32_t unit, int32_t n, float r, int32_t& status);
void ecrire_3r(int32_t unit, int32_t n, const float v[3], int32_t& status);
void ecrire_3r_xyz(int32_t unit, int32_t n, float x, float y, float z, int32_t& status);
void ecrire_nr(int32_t k, int32_t unit, int32_t n, const float* v, int32_t& status);
void ecrire_2i7r(int32_t unit, int32_t n, int32_t i1, int32_t i2, float r1, float r2, float r3, float r4, float r5,
                 float r6, float r7, int32_t& status);
void ecrire_1i(int32_t unit, int32_t n, int32_t i1, int32_t& status);
void ecrire_2i(int32_t unit, int32_t n, int32_t i1, int32_t i2, int32_t& status);
void ecrire_3i(int32_t unit, int32_t n, int32_t i1, int32_t i2, int32_t i3, int32_t& status);
void ecrire_4i(int32_t unit, int32_t n, int32_t i1, int32_t i2, int32_t i3, int32_t i4, int32_t& status);
void ecrire_5i(int32_t unit, int32_t n, int32_t i1, int32_t i2, int32_t i3, int32_t i4, int32_t i5,
               int32_t& status);

}  // namespace mvx::ct
