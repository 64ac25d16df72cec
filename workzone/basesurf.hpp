// The part surface database of the work zone: $MVXZONE/basepart.bas, a
// direct record file of 12 reals per record (record 1 the header, record
// 2 the part settings, entities from record 10), and its side files, known
// by their numbers:
//    8 basevisu.bas  display point lists (x, y, z)
//    9 baseusib.bas  a second family of point lists
//   10 baseusis.bas  a third family of point lists
//   11 baseface.bas  face grids and point runs
//   12 basedim.bas   record n: the stored box of entity n (6 reals)
// The numbers 8 to 11 are also the entity and header fields that point
// into those files or count their records. Every value is a 32-bit real;
// integers are stored as reals and read back as the nearest integer. A
// number of 5000000 or more does not keep its units digits in a real, so
// fields 10 and 12 hold it packed: -(n div 1000) and n mod 1000.
//
// A first coordinate of 99998 ends a point list; every list is followed by
// such a record. Coordinates of 90000 or more carry no position.
//
// Numerical form: every argument by reference, the status last: 0 done, 1
// nothing done (a record beyond the last, a file missing in read-only
// mode), or a status code of the record files (-32 for a stored number
// that does not fit a 32-bit integer). The access mode is 1 (read-only) at
// process start, so a program that only reads never creates a file; files
// stay open between calls until they are closed.
#pragma once

#include <cstdint>

namespace mvx {

inline constexpr int32_t kBaseRecordValues = 12;
inline constexpr int32_t kBaseFirstEntity = 10;
inline constexpr int32_t kSideVisu = 8;
inline constexpr int32_t kSideUsib = 9;
inline constexpr int32_t kSideUsis = 10;
inline constexpr int32_t kSideFace = 11;
inline constexpr int32_t kSideDim = 12;
// The first coordinate of the record that ends a point list.
inline constexpr float kListEnd = 99998.0f;
// Coordinates from this value on are marks, not positions.
inline constexpr float kNoValue = 90000.0f;

// ------------------------------------------------------ opening, closing

// Access mode of the next openings: 1 read-only, 3 update.
void set_base_mode(const int32_t& m);
// Opens basepart.bas (nothing when it is open): an existing file in the
// access mode; a missing one is created in update mode (nine records of
// zeros, field 1 of record 1 = 9), and IRET = 1 in read-only mode. The
// entities of types 1 and 2 are counted. Every record access opens it
// when needed.
void open_basepart(int32_t& iret);
void close_basepart();
// Opens side file K (8 to 12; nothing when it is open). A new file starts
// with the end record (99998, 100000, 100000); an existing point file
// opened for update whose last record does not begin with 99998 gets that
// record appended. The counts of 8 to 11 live in header fields 8 to 11.
void open_side_file(const int32_t& k, int32_t& iret);
void open_basevisu(int32_t& iret);
void open_baseusib(int32_t& iret);
void open_baseusis(int32_t& iret);
void open_baseface(int32_t& iret);
void open_basedim(int32_t& iret);
void close_basevisu(int32_t& iret);
void close_baseusib(int32_t& iret);
void close_baseusis(int32_t& iret);
void close_baseface(int32_t& iret);
void close_basedim(int32_t& iret);
// The five side files and basepart.bas.
void close_bases();

// ---------------------------------------------- records of basepart.bas

// BUF: 12 reals. IRET = 1 for N beyond the last record.
void read_record(const int32_t& n, float* buf, int32_t& iret);
void write_record(const int32_t& n, const float* buf, int32_t& iret);
// Q = 10: I = the packed number of fields 10 and 12, V = 0; another Q:
// V = field Q and I its nearest integer.
void get_entity_field(const int32_t& n, const int32_t& q, int32_t& i, float& v, int32_t& iret);
void set_entity_field(const int32_t& n, const int32_t& q, const float& v, int32_t& iret);
// Fields 10 and 12 of record N := A and B.
void put_packed_pair(const int32_t& n, const float& a, const float& b, int32_t& iret);
// I = field Q of record 1 as an integer (Q = 10: the packed count).
void get_header_field(const int32_t& q, int32_t& i, int32_t& iret);
// Appends an entity of type 1 or 2 (12 zeros, field 1 = TYPE) as record
// N and updates the header; any other type: "Unknown entity type" on the
// console and IRET = 1.
void add_entity(const int32_t& type, int32_t& n, int32_t& iret);

// Fields of entity N: 3 state, 4, 5 group code, 6, 7 value (a real);
// the starts of its lists in the side files 8, 9, 10 (packed) and 11.
void get_entity_state(const int32_t& n, int32_t& i, int32_t& iret);
void set_entity_state(const int32_t& n, const int32_t& i, int32_t& iret);
void get_entity_field4(const int32_t& n, int32_t& i, int32_t& iret);
void set_entity_field4(const int32_t& n, const int32_t& i, int32_t& iret);
void get_entity_group(const int32_t& n, int32_t& i, int32_t& iret);
void set_entity_group(const int32_t& n, const int32_t& i, int32_t& iret);
void get_entity_field6(const int32_t& n, int32_t& i, int32_t& iret);
void set_entity_field6(const int32_t& n, const int32_t& i, int32_t& iret);
void get_entity_value(const int32_t& n, float& v, int32_t& iret);
void set_entity_value(const int32_t& n, const float& v, int32_t& iret);
void get_visu_start(const int32_t& n, int32_t& i, int32_t& iret);
void get_usib_start(const int32_t& n, int32_t& i, int32_t& iret);
void get_usis_start(const int32_t& n, int32_t& i, int32_t& iret);
void get_face_start(const int32_t& n, int32_t& i, int32_t& iret);

// ------------------------------------------------------------ side files

// Point record N of side file K (8 to 11), opening the file when needed.
void side_read(const int32_t& k, const int32_t& n, float& x, float& y, float& z, int32_t& iret);
void read_visu_point(const int32_t& n, float& x, float& y, float& z, int32_t& iret);
void read_usib_point(const int32_t& n, float& x, float& y, float& z, int32_t& iret);
void read_usis_point(const int32_t& n, float& x, float& y, float& z, int32_t& iret);
void read_face_point(const int32_t& n, float& x, float& y, float& z, int32_t& iret);
// Appends a point record to side file K and counts it.
void side_append(const int32_t& k, const float& x, const float& y, const float& z);
void append_visu_point(const float& x, const float& y, const float& z);
void append_usib_point(const float& x, const float& y, const float& z);
void append_usis_point(const float& x, const float& y, const float& z);
void append_face_point(const float& x, const float& y, const float& z);
// Starts the list of entity P in side file K: the separator record
// (99998, 99998, 99998) is appended and field K of P points after it.
void start_point_list(const int32_t& p, const int32_t& k, int32_t& iret);
void start_visu_list(const int32_t& p, int32_t& iret);
void start_usib_list(const int32_t& p, int32_t& iret);
void start_usis_list(const int32_t& p, int32_t& iret);
void start_face_list(const int32_t& p, int32_t& iret);
// Stores the count of side file K into header field K.
void save_side_count(const int32_t& k);
void save_visu_count();
void save_usib_count();
void save_usis_count();
void save_face_count();
// The stored box of entity N (6 reals) in basedim.bas. Writing a box whose
// first value exceeds 90000 in magnitude sets the entity's state to 2.
void read_entity_box(const int32_t& n, float* box, int32_t& iret);
void write_entity_box(const int32_t& n, const float* box, int32_t& iret);
// I := the count of side file K; the count plus 1, which becomes the
// count; the record-file unit of K (0 when it is not open).
void side_count(const int32_t& k, int32_t& i);
void side_next(const int32_t& k, int32_t& i);
void side_unit(const int32_t& k, int32_t& i);

// -------------------------------------------------- groups and settings

// For every entity whose group code div 1000 is G: field 7 := V, or field
// 3 := S (exclude_group: 3, include_group: 1). The database is opened for
// update for it and closed afterwards, with basedim.bas.
void set_group_value(const int32_t& g, const float& v);
void set_group_state(const int32_t& g, const int32_t& s);
void exclude_group(const int32_t& g);
void include_group(const int32_t& g);
// The part settings: zone.inf numeric key 32 ("(5i10)" with 100 fifth)
// and record 2 of basepart.bas.
void write_part_settings(const int32_t& s1, const int32_t& s2, const int32_t& s3, const int32_t& s4);
// Reads them back; without a zone record or a database, 0, 0, 200, 3000.
void read_part_settings(int32_t& s1, int32_t& s2, int32_t& s3, int32_t& s4);

// The packing of fields 10 and 12. unpack_number gives 0 for a pair that
// does not make a 32-bit integer.
void pack_number(const int32_t& n, float& a, float& b);
void unpack_number(const float& a, const float& b, int32_t& n);

// --------------------------------------------------------- string form

// The records the open file of basepart.bas (0) or of side file K holds;
// 0 when it is not open.
int32_t base_file_records(int32_t k);
// v as an integer: truncated toward zero, or the nearest one (halves away
// from zero). false when it lies outside the 32-bit range (or is not a
// number).
bool base_truncate(float v, int32_t& out);
bool base_nearest(float v, int32_t& out);

// Back to the state at process start (nothing written; tests).
void reset_basesurf();

}  // namespace mvx
