/*
 * Opens, closes, reads and writes direct-access files with fixed record layouts, on top of the fb
 * routines. An open call obtains a unit and passes on the layout text; each read or write then
 * positions on record n and moves the values one after another. The transfer calls take no unit,
 * so they depend on the positioning just before them, and no other fb call may come between. The
 * status handed back is that of the positioning, not of the transfer. The calls must follow the
 * layout the file was opened with, in number, type and order.
 */
#include "curvetrack/fordir.hpp"

#include <initializer_list>

#include "support/fbfile.hpp"

namespace mvx::ct {

namespace {

// The positioning's status is the routine's: a get or put that fails
// afterwards also stores its code at the status address, so the status is
// put back when the values have moved.
class Positioned {
public:
    // Positions at once, so that declaring the object is the first step of each read and write. A
    // failure does not stop the transfer calls that follow; the caller has to test status before
    // using the values.
    Positioned(int32_t& status, bool reading, int32_t unit, int32_t n) : status_(status) {
        status = 0;
        if (reading) {
            fbreadd(unit, n, status);
        } else {
            fbwrited(unit, n, status);
        }
        position_status_ = status;
    }
    // Runs when the routine's scope ends, after its last transfer. The object must therefore be a
    // named local: an unnamed temporary would end at its own semicolon and restore the status too
    // early.
    ~Positioned() { status_ = position_status_; }
    // A copy would write the status a second time from its own destructor.
    Positioned(const Positioned&) = delete;
    Positioned& operator=(const Positioned&) = delete;

private:
    int32_t& status_;
    int32_t position_status_ = 0;
};

// Ints and reals go in layout order.
void put_ints(std::initializer_list<int32_t> v) {
    // The list is walked in the order written at the call, which thereby fixes the order of the
    // fields in the record.
    for (int32_t i : v) fbputi(i);
}
// Pointers, because an initializer list cannot hold references; the values go straight into the
// caller's variables.
void get_ints(std::initializer_list<int32_t*> v) {
    for (int32_t* i : v) fbgeti(*i);
}

}  // namespace

std::string_view fordir_version() { return "@(#)fordir\t1.5 5/6/98 MOLVEX \""; }

std::string layout_nr(int32_t n) {
    std::string count = std::to_string(n);
    // Pads the count to at least two characters: 3 gives " 3R " and 12 gives "12R ".
    if (count.size() < 2) count.insert(0, 2 - count.size(), ' ');
    return count + "R ";
}

void ouvrir_direct(int32_t& unit, ctext name, int32_t mode, int32_t& status, ctext layout) {
    status = 0;
    fbunit(unit, status);
    // Without a unit nothing is opened, and the caller sees the code from fbunit.
    if (status != 0) return;
    wfbopend(unit, name, mode, layout, status);
}

void ouvrir_1r(int32_t& unit, ctext name, int32_t mode, int32_t& status) {
    ouvrir_direct(unit, name, mode, status, "1R");
}
void ouvrir_3r(int32_t& unit, ctext name, int32_t mode, int32_t& status) {
    ouvrir_direct(unit, name, mode, status, "3R");
}
void ouvrir_nr(int32_t n, int32_t& unit, ctext name, int32_t mode, int32_t& status) {
    // The temporary layout string lives until the call returns, which covers the open.
    ouvrir_direct(unit, name, mode, status, layout_nr(n));
}
void ouvrir_2i7r(int32_t& unit, ctext name, int32_t mode, int32_t& status) {
    // Two integers come first, then seven reals; lire_2i7r and ecrire_2i7r move them in that
    // order.
    ouvrir_direct(unit, name, mode, status, "2I,7R");
}
void ouvrir_1i(int32_t& unit, ctext name, int32_t mode, int32_t& status) {
    ouvrir_direct(unit, name, mode, status, "1I");
}
void ouvrir_2i(int32_t& unit, ctext name, int32_t mode, int32_t& status) {
    ouvrir_direct(unit, name, mode, status, "2I");
}
void ouvrir_3i(int32_t& unit, ctext name, int32_t mode, int32_t& status) {
    ouvrir_direct(unit, name, mode, status, "3I");
}
void ouvrir_4i(int32_t& unit, ctext name, int32_t mode, int32_t& status) {
    ouvrir_direct(unit, name, mode, status, "4I");
}
void ouvrir_5i(int32_t& unit, ctext name, int32_t mode, int32_t& status) {
    ouvrir_direct(unit, name, mode, status, "5I");
}

void fermer_direct(int32_t unit, int32_t& status) {
    // Clears any code left from an earlier call, so that it is not taken for a failed close.
    status = 0;
    fbclose(unit, status);
}

void lire_1r(int32_t unit, int32_t n, float& r, int32_t& status) {
    Positioned pos(status, true, unit, n);
    fbgetr(r);
}
void lire_3r(int32_t unit, int32_t n, float v[3], int32_t& status) {
    // The 3 in the parameter is not enforced by the language; the caller must supply room for
    // three reals.
    Positioned pos(status, true, unit, n);
    fbgetrv(3, v);
}
void lire_3r_xyz(int32_t unit, int32_t n, float& x, float& y, float& z, int32_t& status) {
    Positioned pos(status, true, unit, n);
    fbgetr(x);
    fbgetr(y);
    fbgetr(z);
}
void lire_nr(int32_t k, int32_t unit, int32_t n, float* v, int32_t& status) {
    // k is the number of reals moved and n the record number. v needs room for k values, and k
    // should match the count given to ouvrir_nr.
    Positioned pos(status, true, unit, n);
    fbgetrv(k, v);
}
void lire_2i7r(int32_t unit, int32_t n, int32_t& i1, int32_t& i2, float& r1, float& r2, float& r3, float& r4,
               float& r5, float& r6, float& r7, int32_t& status) {
    Positioned pos(status, true, unit, n);
    get_ints({&i1, &i2});
    for (float* r : {&r1, &r2, &r3, &r4, &r5, &r6, &r7}) fbgetr(*r);
}
void lire_1i(int32_t unit, int32_t n, int32_t& i1, int32_t& status) {
    Positioned pos(status, true, unit, n);
    get_ints({&i1});
}
void lire_2i(int32_t unit, int32_t n, int32_t& i1, int32_t& i2, int32_t& status) {
    Positioned pos(status, true, unit, n);
    get_ints({&i1, &i2});
}
void lire_3i(int32_t unit, int32_t n, int32_t& i1, int32_t& i2, int32_t& i3, int32_t& status) {
    Positioned pos(status, true, unit, n);
    get_ints({&i1, &i2, &i3});
}
void lire_4i(int32_t unit, int32_t n, int32_t& i1, int32_t& i2, int32_t& i3, int32_t& i4, int32_t& status) {
    Positioned pos(status, true, unit, n);
    get_ints({&i1, &i2, &i3, &i4});
}
void lire_5i(int32_t unit, int32_t n, int32_t& i1, int32_t& i2, int32_t& i3, int32_t& i4, int32_t& i5,
             int32_t& status) {
    Positioned pos(status, true, unit, n);
    // The five values pass through a zeroed local array, so all five outputs are assigned whatever
    // the transfer does. A caller cannot count on its old values surviving a failed read.
    int32_t v[5] = {0, 0, 0, 0, 0};
    fbgetiv(5, v);
    i1 = v[0];
    i2 = v[1];
    i3 = v[2];
    i4 = v[3];
    i5 = v[4];
}

void ecrire_1r(int32_t unit, int32_t n, float r, int32_t& status) {
    Positioned pos(status, false, unit, n);
    fbputr(r);
}
void ecrire_3r(int32_t unit, int32_t n, const float v[3], int32_t& status) {
    Positioned pos(status, false, unit, n);
    fbputrv(3, v);
}
void ecrire_3r_xyz(int32_t unit, int32_t n, float x, float y, float z, int32_t& status) {
    Positioned pos(status, false, unit, n);
    fbputr(x);
    fbputr(y);
    fbputr(z);
}
void ecrire_nr(int32_t k, int32_t unit, int32_t n, const float* v, int32_t& status) {
    Positioned pos(status, false, unit, n);
    fbputrv(k, v);
}
void ecrire_2i7r(int32_t unit, int32_t n, int32_t i1, int32_t i2, float r1, float r2, float r3, float r4, float r5,
                 float r6, float r7, int32_t& status) {
    Positioned pos(status, false, unit, n);
    // The integers must go before the reals, because each put fills the next place in the record.
    put_ints({i1, i2});
    for (float r : {r1, r2, r3, r4, r5, r6, r7}) fbputr(r);
}
void ecrire_1i(int32_t unit, int32_t n, int32_t i1, int32_t& status) {
    Positioned pos(status, false, unit, n);
    put_ints({i1});
}
void ecrire_2i(int32_t unit, int32_t n, int32_t i1, int32_t i2, int32_t& status) {
    Positioned pos(status, false, unit, n);
    put_ints({i1, i2});
}
void ecrire_3i(int32_t unit, int32_t n, int32_t i1, int32_t i2, int32_t i3, int32_t& status) {
    Positioned pos(status, false, unit, n);
    put_ints({i1, i2, i3});
}
void ecrire_4i(int32_t unit, int32_t n, int32_t i1, int32_t i2, int32_t i3, int32_t i4, int32_t& status) {
    Positioned pos(status, false, unit, n);
    put_ints({i1, i2, i3, i4});
}
void ecrire_5i(int32_t unit, int32_t n, int32_t i1, int32_t i2, int32_t i3, int32_t i4, int32_t i5,
               int32_t& status) {
    Positioned pos(status, false, unit, n);
    // Gathers the values so that the record goes out in one call, the counterpart of the single
    // read in lire_5i.
    const int32_t v[5] = {i1, i2, i3, i4, i5};
    fbputiv(5, v);
}

}  // namespace mvx::ct
