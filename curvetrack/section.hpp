// Section files: sequential unformatted files of 3-D polylines. After a
// header record of two 4-byte values, each section is a run of point
// records (x, y, z) ended by a separator record (99999, 99999, v); any
// record whose x exceeds 99998 is a separator. Also the point-array helpers
// shared by the tracker's stages, the move of a file over another, and the
// command-line words.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "curvetrack/points.hpp"
#include "support/fixedtext.hpp"

namespace mvx::ct {

inline constexpr float kSeparator = 99999.0f;

// What a section read met.
enum class SectionRead : int32_t {
    section = 0,  // a section ended by its separator
    end = 1,      // the end of the file (a last section may have been read)
    error = 2,    // the file is damaged (cut, or ended without its end byte) or cannot be read
    full = 3,     // the section does not fit in the array: n is its capacity
};

// Reads the next section of the open section file UNIT into P(1..n). The
// end flag is set to 1 at the end of the file or on a read error and never
// cleared; the result tells which one it was. Leading separators are
// skipped. Stores the module's identification each time.
SectionRead lire_section(int32_t unit, PointArray p, int32_t& n, int32_t& end_flag);
// As lire_section, keeping a point only when its squared distance to the
// last kept point exceeds 0.0001.
SectionRead lire_section_filtre(int32_t unit, PointArray p, int32_t& n, int32_t& end_flag);
// lire_section_filtre that also gives trunc(v) of the record that ended the
// section (the separator, or the last record read).
SectionRead lire_section_attr(int32_t unit, PointArray p, int32_t& n, int32_t& end_flag, int32_t& attribute);
// lire_section_filtre storing the points from P(k) on and advancing k.
SectionRead lire_section_rang(int32_t unit, PointArray p, int32_t& n, int32_t& k, int32_t& end_flag);
// lire_section_filtre on a formatted file of free-form lines "x y z".
SectionRead lire_section_texte(int32_t unit, PointArray p, int32_t& n, int32_t& end_flag);

// Reads a whole section file (on unit 10) into P from index 1: S(k) is the
// first index of section k and S(m+1) the index after the last; m the count
// of sections. 0, the name's resolution status (-21 missing), -25 a damaged
// file, kOutsideArray when P or S is too small.
int32_t lire_fichier_sections(ctext name, PointArray p, std::span<int32_t> s, int32_t& m);
// The same for a file without a header record.
int32_t lire_fichier_sans_entete(ctext name, PointArray p, std::span<int32_t> s, int32_t& m);

// Writes P(a), ..., P(b) (backwards when b < a) as point records. 0, the
// record layer's error, or kOutsideArray (nothing written).
int32_t ecrire_section(int32_t unit, ConstPointArray p, int32_t a, int32_t b);
// ecrire_section followed by a separator 99999, 99999, 99999.
int32_t ecrire_section_sep(int32_t unit, ConstPointArray p, int32_t a, int32_t b);
// The same points as records q, q+1, ... of a direct file of 12-byte records.
int32_t ecrire_section_direct(int32_t unit, ConstPointArray p, int32_t a, int32_t b, int32_t& q);

// -1 when b < a, else +1.
void sens_parcours(int32_t a, int32_t b, int32_t& s);
// Key 1 (x) for groups 1 and 2, key 2 (y) for groups 3 and 4.
void type_groupe(int32_t g, int32_t& key);
// Copies source(a..b), in walking order, to target(m), target(m+1), ...,
// advancing m. False, nothing copied, when it does not fit.
bool copier_section(ConstPointArray source, int32_t a, int32_t b, PointArray target, int32_t& m);
// directory/prefix<n><suffix>, the suffix at its declared length unless it
// is blank. Never cut.
std::string nom_fichier_courbe(ctext directory, ctext prefix, int32_t n, ctext suffix);
// Opens NAME (not expanded) on UNIT: mode 2 a new file for writing (an old
// one removed), else an existing file for reading, rewound; -21 and nothing
// opened when it does not exist. Other failures stop the program with an
// input/output error report.
void ouvrir_binaire(int32_t unit, ctext name, int32_t mode, int32_t& status);

// Sum of the 3-D lengths of P(1..n).
bool longueur_section(ConstPointArray p, int32_t n, float& length);
// L(1) = 0 and L(k+1) = L(k) + the plane length of P(a+k-1)P(a+k), for the
// b - a segments of the range: b - a + 1 entries.
bool longueurs_cumulees(ConstPointArray p, int32_t a, int32_t b, std::span<float> l);
// D(k) = plane distance from Q to P(a+k-1), k = 1 .. b-a+1.
bool distances_point(const Point& q, ConstPointArray p, int32_t a, int32_t b, std::span<float> d);
bool plage_z(ConstPointArray p, int32_t a, int32_t b, float& zmin, float& zmax);
bool fixer_z(PointArray p, int32_t n, float z);
// Drops every point within 0.01 (|dx| + |dy| + |dz|) of the last one kept.
bool dedoubler(PointArray p, int32_t& n);
// Moves the file SOURCE onto TARGET (both resolved first). 0, the
// resolution's status, or -21 when the move fails.
void deplacer_fichier(ctext source, ctext target, int32_t& status);

// Renames SOURCE over TARGET in one step (trailing blanks removed): 0, or
// -21 when it fails (both files then stay as they were).
int32_t mrmove(ctext source, ctext target);

// The command-line words (the program name not counted).
int32_t iargc();
// Word n into TEXT, blank-padded or cut; TEXT unchanged when there is none.
void getarg(int32_t n, ftext text);

}  // namespace mvx::ct
