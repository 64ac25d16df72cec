/*
 * Reads pen-plotter instructions from a file and writes them as PostScript moveto and lineto
 * tokens. One path, ps_plot_hpgl, reads the file twice, first for the extent and then to draw on
 * the unit square through hpgl_to_ps. The other, hpgl_execute, draws through a page and a chain of
 * windows with clipping and matrices, and needs wgps_open_page to have set the page and the
 * current window. Both share the single state returned by hs(), which holds the pushed-back
 * character, the pen and the output line length, so two plots must not be interleaved.
 */
#include "report/hpgl.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "report/psout.hpp"
#include "support/messages.hpp"
#include "support/mvxerr.hpp"

namespace mvx::report {

namespace {

// The entry with the null name closes the table; its code is the one hpgl_read_instruction treats
// as an unknown mnemonic.
const KeywordEntry kMnemonics[] = {
    {kHpglPU, "PU"}, {kHpglPD, "PD"}, {kHpglPA, "PA"}, {kHpglIN, "IN"}, {kHpglSP, "SP"},
    {kHpglVS, "VS"}, {kHpglIP, "IP"}, {kHpglLT, "LT"}, {kHpglIW, "IW"}, {kHpglAF, "AF"},
    {kHpglNR, "NR"}, {kHpglFT, "FT"}, {kHpglPM, "PM"}, {kHpglFP, "FP"}, {kHpglUnknown, nullptr},
};

// An argument is refused on reaching this length, so the longest one accepted has 78 characters.
constexpr size_t kArgumentLimit = 79;

struct HpglState {
    int pushed = -1;  // the pushed-back character, -1 for none
    // Limits the end-of-file message to one for each instruction read.
    bool end_reported = false;
    float x0 = 0, y0 = 0, sx = 0, sy = 0;
    int pen = 0;
    // Characters already on the current output line, carried from token to token by ps_join_token.
    int plot_line_length = 0;
    // The executor's page and its current window.
    std::unique_ptr<WgpsPage> page;
    // A plain pointer, either to the root window owned by `page` or to one owned by `windows`; it
    // must be moved before its target is destroyed.
    WgpsWindow* current = nullptr;
    std::vector<std::unique_ptr<WgpsWindow>> windows;
    // The last position asked for, in window coordinates and before clipping.
    float cx = 0, cy = 0;
};

HpglState& hs() {
    static HpglState state;
    return state;
}

// Blanks, control characters and codes from 128 up are skipped wherever they stand, even inside a
// number: "1 2;" reads as 12.
bool significant(int c) { return c > 32 && c < 128; }

// One coordinate on the unit square; an axis without extent maps to 0
// (a non-finite operand would stop the interpreter).
float unit_coordinate(float v, float origin, float extent) {
    // Written as a negated test so that a NaN extent is caught together with zero and negative
    // ones.
    if (!(extent > 0.0f) || !std::isfinite(extent)) return 0.0f;
    const float u = (v - origin) / extent;
    return std::isfinite(u) ? u : 0.0f;
}

std::string path_token(float x, float y, const char* op) {
    return ps_real(x) + " " + ps_real(y) + " " + op;
}

void err(const std::string& s) { plat::console_err(s); }

void trace(int, int, const std::array<float, kHpglMaxArgs>&) {}

}  // namespace

// --------------------------------------------------------------- reader

bool hpgl_skip_blanks(plat::File& file) {
    HpglState& h = hs();
    if (h.pushed >= 0 && significant(h.pushed)) return false;
    int c;
    do c = file.getc();
    while (c >= 0 && !significant(c));
    if (c < 0) {
        h.pushed = -1;
        return true;
    }
    h.pushed = c;
    return false;
}

// Hands out the pushed-back character first, then reads on. At the end of the file each call gives
// '\0'.
char hpgl_next_char(plat::File& file) {
    HpglState& h = hs();
    if (h.pushed >= 0) {
        const char c = static_cast<char>(h.pushed);
        h.pushed = -1;
        return c;
    }
    int c;
    do c = file.getc();
    while (c >= 0 && !significant(c));
    if (c < 0) {
        if (!h.end_reported) err("Unexpected end-of-file, aborting...\n");
        h.end_reported = true;
        return '\0';
    }
    return static_cast<char>(c);
}

// Returns 0 for an instruction, 1 when the file ends before one starts and -1 on an error.
// "PA100,200;" gives the code of PA, count 2 and the arguments 100 and 200.
int hpgl_read_instruction(plat::File& file, int& code, int& count, std::array<float, kHpglMaxArgs>& args) {
    HpglState& h = hs();
    if (hpgl_skip_blanks(file)) return 1;
    h.end_reported = false;
    // Braced initialisers are evaluated from left to right, so the two letters are read in file
    // order.
    char mnemonic[3] = {hpgl_next_char(file), hpgl_next_char(file), '\0'};
    code = keywordcode(kMnemonics, mnemonic);
    count = 0;
    if (code == kHpglUnknown) {
        err(sformat("Unknown command: %s; aborting...", mnemonic));
        return -1;
    }
    std::string buffer;
    for (;;) {
        const char c = hpgl_next_char(file);
        if (c == ',' || c == ';') {
            // A ';' with nothing before it adds no argument: "PU;" has count 0. An empty field
            // before a ',' does count and reads as 0, so "PA,5;" gives 0 and 5.
            if (c == ';' && buffer.empty()) return 0;
            args[static_cast<size_t>(count++)] = static_cast<float>(std::strtod(buffer.c_str(), nullptr));
            buffer.clear();
            if (c == ';') return 0;
            // Tested after each ',', so the next write stays inside `args`; an instruction with
            // exactly kHpglMaxArgs arguments still passes when it ends in ';'.
            if (count == kHpglMaxArgs) {
                err(sformat("too many arguments (%d)\n", count));
                return -1;
            }
            continue;
        }
        // Letters are refused, so each instruction needs its own ';' and exponents are not read.
        // '\0' is let through: after the end of the file it fills the buffer up to kArgumentLimit,
        // which ends the loop with -1.
        if (!(c == '\0' || (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-')) {
            err(sformat("illegal character value: %c (%d), aborting...", c, c));
            return -1;
        }
        buffer.push_back(c);
        if (buffer.size() >= kArgumentLimit) {
            err(sformat("argument value too long :%s\n", buffer.c_str()));
            return -1;
        }
    }
}

// ------------------------------------------------------------- plotting

void ps_plot_hpgl(plat::File& file, float, float) {
    // The first pass joins the boxes of the IP and IW instructions, the second draws. Either pass
    // stops at the first error, so what precedes a bad instruction is still plotted. The two
    // unnamed floats are not used.
    HpglState& h = hs();
    // The box starts inside out, so the first corner read replaces each limit. If none is read,
    // the extents stay negative and unit_coordinate maps each point to 0.
    HpglBox box{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    int code = 0, count = 0;
    std::array<float, kHpglMaxArgs> args{};
    h.pushed = -1;
    while (hpgl_read_instruction(file, code, count, args) == 0) {
        if ((code == kHpglIP || code == kHpglIW) && count == 4) {
            // Both corners go into minimum and maximum, so they may be given in either order.
            box.xmin = std::min({box.xmin, args[0], args[2]});
            box.xmax = std::max({box.xmax, args[0], args[2]});
            box.ymin = std::min({box.ymin, args[1], args[3]});
            box.ymax = std::max({box.ymax, args[1], args[3]});
        }
    }
    // The first pass usually runs to the end of the file; its state is cleared and the position
    // set back so that the second pass can read again.
    file.clear_error();
    file.seek(0);
    h.pushed = -1;
    wgps_set_box(box);
    while (hpgl_read_instruction(file, code, count, args) == 0) hpgl_to_ps(code, count, args);
    h.pushed = -1;
    ps_write_bytes("\r\n");
    // A line break has just been written, so the shared PostScript line count starts again.
    ps_state().line_length = 0;
}

// The pen instructions just record the pen, and the next PA acts on it: "PD;PA10,20;" writes a
// lineto, "PU;PA10,20;" a moveto.
int hpgl_to_ps(int code, int count, const std::array<float, kHpglMaxArgs>& args) {
    HpglState& h = hs();
    switch (code) {
        case kHpglPU: h.pen = 0; break;
        case kHpglPD: h.pen = 1; break;
        case kHpglPA:
            // Without coordinates PA only selects absolute plotting.
            if (count < 2) break;
            if (h.pen) wgps_lineto(args[0], args[1]);
            else wgps_moveto(args[0], args[1]);
            break;
        default: break;
    }
    return 0;
}

// Keeps the origin and the extents, which is what unit_coordinate needs: with x from 0 to 200, a
// coordinate of 50 becomes 0.25.
void wgps_set_box(const HpglBox& box) {
    HpglState& h = hs();
    h.sx = box.xmax - box.xmin;
    h.x0 = box.xmin;
    h.sy = box.ymax - box.ymin;
    h.y0 = box.ymin;
}

void wgps_moveto(float x, float y) {
    const HpglState& h = hs();
    wgps_put(path_token(unit_coordinate(x, h.x0, h.sx), unit_coordinate(y, h.y0, h.sy), "moveto"));
}

void wgps_lineto(float x, float y) {
    const HpglState& h = hs();
    wgps_put(path_token(unit_coordinate(x, h.x0, h.sx), unit_coordinate(y, h.y0, h.sy), "lineto"));
}

void wgps_put(const std::string& token) {
    ps_write_bytes(ps_join_token(hs().plot_line_length, kHpglPlotLineLimit, token));
}

// ----------------------------------------------------------- matrices

Matrix3 matrix3_identity() { return Matrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

void matrix3_transpose(const Matrix3& a, Matrix3& t) {
    // Built in a local matrix, so `a` and `t` may be the same object.
    Matrix3 r;
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) r[i][j] = a[j][i];
    t = r;
}

// Points are row vectors, so `b` acts first and `a` second; swapping the arguments changes the
// result. The local result lets `p` be one of the operands.
void matrix3_multiply(const Matrix3& a, const Matrix3& b, Matrix3& p) {
    Matrix3 r{};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            for (size_t k = 0; k < 3; ++k) r[i][j] += b[i][k] * a[k][j];
    p = r;
}

int matrix3_inverse(const Matrix3& m, Matrix3& inverse) {
    const float det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    // A determinant that is zero, negative or NaN returns -1 and leaves `inverse` untouched.
    if (!(det > 0.0f)) return -1;
    // Affine: the last column is (0, 0, 1).
    Matrix3 r{};
    r[0][0] = m[1][1] / det;
    r[0][1] = -m[0][1] / det;
    r[1][0] = -m[1][0] / det;
    r[1][1] = m[0][0] / det;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = 1.0f;
    inverse = r;
    return 0;
}

// ------------------------------------------------------------- windows

namespace {

// The translation sits in the third row, as matrix3_inverse and wgps_fit_window expect.
void transform(const Matrix3& m, float x, float y, float& ox, float& oy) {
    ox = m[0][0] * x + m[1][0] * y + m[2][0];
    oy = m[0][1] * x + m[1][1] * y + m[2][1];
}

}  // namespace

// The state owns the page, and the returned pointer is valid until the next open or reset_hpgl.
WgpsPage* wgps_open_page(plat::File* file, int width, int height) {
    HpglState& h = hs();
    auto page = std::make_unique<WgpsPage>();
    page->file = file;
    page->width = width + 1;
    page->height = height + 1;
    const float r = width != 0 ? static_cast<float>(height) / static_cast<float>(width) : 0.0f;
    page->matrix = matrix3_identity();
    HpglBox root_box{};
    // The root box gives the shorter side the length 1: 800 by 400 has r = 0.5 and a box 2 wide
    // and 1 high, while 400 by 800 gives a box 1 wide and 2 high.
    if (std::fabs(r) < 1.0f) {
        root_box = {0, 0, r != 0.0f ? 1.0f / r : 0.0f, 1};
        page->matrix[0][0] = static_cast<float>(height);
        page->matrix[1][1] = -static_cast<float>(height);
        page->matrix[2][1] = static_cast<float>(height) - 1.0f;
    } else {
        root_box = {0, 0, 1, r};
        page->matrix[0][0] = static_cast<float>(width);
        page->matrix[1][1] = -static_cast<float>(width);
        page->matrix[2][0] = 1.0f - static_cast<float>(width);
    }
    matrix3_inverse(page->matrix, page->inverse);
    page->root = std::make_unique<WgpsWindow>();
    page->root->box = root_box;
    page->root->local = matrix3_identity();
    page->root->composite = page->matrix;
    page->root->inverse = page->inverse;
    // Old windows go before the old page, whose root they may point to, and the current window is
    // redirected before that page is destroyed. The page must be in place before the line break,
    // because wgps_page_put finds the file through it.
    h.windows.clear();
    h.current = page->root.get();
    h.page = std::move(page);
    wgps_page_put("\r\n");
    h.plot_line_length = 0;
    return h.page.get();
}

// The new window becomes the current one and takes over its parent's mapping, so its box serves as
// a clipping area until wgps_fit_window changes that. It holds a plain pointer to its parent,
// which must therefore outlive it.
WgpsWindow* wgps_push_window(const HpglBox& box, WgpsWindow* parent) {
    HpglState& h = hs();
    if (!parent) parent = h.current;
    auto w = std::make_unique<WgpsWindow>();
    w->box = box;
    w->local = matrix3_identity();
    w->parent = parent;
    if (parent) {
        w->composite = parent->composite;
        w->inverse = parent->inverse;
    } else {
        w->composite = w->inverse = matrix3_identity();
    }
    h.current = w.get();
    h.windows.push_back(std::move(w));
    return h.current;
}

int wgps_pop_window(WgpsWindow* window) {
    HpglState& h = hs();
    if (!window) window = h.current;
    if (!window) return -1;
    // The current window moves up to its parent before the erase below destroys the object. A
    // current window without a parent, such as the root, cannot be popped.
    if (window == h.current) {
        if (!window->parent) return -1;
        h.current = window->parent;
    }
    for (auto it = h.windows.begin(); it != h.windows.end(); ++it)
        if (it->get() == window) {
            h.windows.erase(it);
            break;
        }
    return 0;
}

// Maps `box` into the window's present box with one scale for both axes, centred. A window 2 by 1
// fitted to 100 by 100 gets scales 0.02 and 0.01, uses 0.01, and shifts x by (2 - 1) / 2 = 0.5, so
// x from 0 to 100 lands on 0.5 to 1.5.
int wgps_fit_window(const HpglBox& box, WgpsWindow* window) {
    HpglState& h = hs();
    if (!window) window = h.current;
    if (!window) return -1;
    const float bw = box.xmax - box.xmin, bh = box.ymax - box.ymin;
    if (bw == 0.0f || bh == 0.0f) return -1;
    const float sx = (window->box.xmax - window->box.xmin) / bw;
    const float sy = (window->box.ymax - window->box.ymin) / bh;
    const float s = std::min(std::fabs(sx), std::fabs(sy));
    // Each axis keeps its own sign, so a mirrored box stays mirrored under the common scale.
    const float kx = sx < 0 ? -s : s, ky = sy < 0 ? -s : s;
    window->local = matrix3_identity();
    window->local[0][0] = kx;
    window->local[1][1] = ky;
    window->local[2][0] = ((window->box.xmin + window->box.xmax) - (box.xmin + box.xmax) * kx) / 2.0f;
    window->local[2][1] = ((window->box.ymin + window->box.ymax) - (box.ymin + box.ymax) * ky) / 2.0f;
    // A window without a parent hangs on the page matrix. The mixed conditional yields a
    // temporary, whose life the reference extends.
    const Matrix3& parent = window->parent ? window->parent->composite : (h.page ? h.page->matrix : matrix3_identity());
    // The local matrix acts first, then the parent's.
    matrix3_multiply(parent, window->local, window->composite);
    matrix3_inverse(window->composite, window->inverse);
    // Replaced last, since the scales and shifts above read the old box. From here on coordinates
    // and clipping use the new one.
    window->box = box;
    return 0;
}

int wgps_move(float x, float y) {
    HpglState& h = hs();
    if (!h.current) return -1;
    h.cx = x;
    h.cy = y;
    float px, py;
    transform(h.current->composite, x, y, px, py);
    wgps_page_moveto(px, py);
    return 0;
}

int wgps_draw(float x, float y) {
    HpglState& h = hs();
    if (!h.current) return -1;
    const HpglBox& bx = h.current->box;
    float x1 = h.cx, y1 = h.cy, x2 = x, y2 = y;
    bool start_moved = false;
    // Each step moves one end (a, b) along the segment towards (oa, ob)
    // onto the edge it lies beyond, on the axis of a.
    auto clip = [](float& a, float& b, float oa, float ob, float lo, float hi) {
        if (a >= lo && a <= hi) return 0;
        // A segment that does not vary on this axis cannot reach the edge; leaving here also
        // avoids a division by zero.
        if (oa == a) return -1;
        const float edge = a < lo ? lo : hi;
        b = b + (ob - b) * (edge - a) / (oa - a);
        a = edge;
        return 1;
    };
    int r;
    if ((r = clip(x1, y1, x2, y2, bx.xmin, bx.xmax)) < 0) return -1;
    start_moved |= r > 0;
    if ((r = clip(y1, x1, y2, x2, bx.ymin, bx.ymax)) < 0) return -1;
    start_moved |= r > 0;
    if (clip(x2, y2, x1, y1, bx.xmin, bx.xmax) < 0 || clip(y2, x2, y1, x1, bx.ymin, bx.ymax) < 0) return -1;
    float px, py;
    // A moved start is not where the last token left the pen, so it needs its own moveto.
    if (start_moved) {
        transform(h.current->composite, x1, y1, px, py);
        wgps_page_moveto(px, py);
    }
    transform(h.current->composite, x2, y2, px, py);
    wgps_page_lineto(px, py);
    // The unclipped end is kept, so that the next segment is clipped along its true line.
    h.cx = x;
    h.cy = y;
    return 0;
}

int wgps_set_line_type(uint32_t mask) {
    HpglState& h = hs();
    if (!h.current) return -1;
    h.current->line_type = mask;
    return 0;
}

// The landscape page matrix makes y grow downwards, and the minus sign turns it back: at height
// 400, y = 0 gives 399 and is written as -399, y = 0.5 gives 199 and is written as -199.
void wgps_page_moveto(float x, float y) { wgps_page_put(path_token(x, -y, "moveto")); }
void wgps_page_lineto(float x, float y) { wgps_page_put(path_token(x, -y, "lineto")); }

void wgps_page_put(const std::string& token) {
    HpglState& h = hs();
    plat::File* f = h.page ? h.page->file : nullptr;
    // Without a page or a file the token is dropped silently.
    if (!f) return;
    // A line break is written as it is and not counted as a token; the caller resets the line
    // length.
    if (token == "\r\n") {
        f->write(token);
        return;
    }
    f->write(ps_join_token(h.plot_line_length, kHpglPlotLineLimit, token));
}

int hpgl_execute(int code, int count, const std::array<float, kHpglMaxArgs>& args) {
    static const uint32_t kLineTypes[9] = {0xFFFFFFFFu, 0x11111111u, 0x0000FFFFu, 0x00FFFFFFu, 0x27FFFFFFu,
                                           0x1C7FFFFFu, 0x1C38FFFFu, 0x111FFFFFu, 0x11C47FFFu};
    HpglState& h = hs();
    trace(code, count, args);
    // An odd trailing coordinate is dropped: 5 arguments make 2 points.
    const size_t pairs = static_cast<size_t>(count) / 2;
    switch (code) {
        case kHpglPU:
        case kHpglPD:
        case kHpglPA:
            // PA keeps the pen as the last PU or PD left it, while those two set it before their
            // own points are handled.
            if (code != kHpglPA) h.pen = code == kHpglPD ? 1 : 0;
            for (size_t k = 0; k < pairs; ++k) {
                if (h.pen) wgps_draw(args[2 * k], args[2 * k + 1]);
                else wgps_move(args[2 * k], args[2 * k + 1]);
            }
            return 0;
        case kHpglIP: return count == 0 || count == 2 || count == 4 ? 0 : -1;
        case kHpglLT: {
            if (count > 3) return -1;
            size_t type = 0;
            if (count > 0) {
                const float a = std::fabs(args[0]);
                // The sign and the fraction are dropped, so -2.7 selects type 2. Values of 9 or
                // more and NaN fall back to type 0, which keeps the index inside the table.
                type = a < 9.0f ? static_cast<size_t>(a) : 0;
            }
            wgps_set_line_type(kLineTypes[type]);
            return 0;
        }
        case kHpglIW:
            if (count != 0 && count != 4) return -1;
            if (count == 4) {
                // The new window replaces the current one instead of nesting in it. On the root
                // the pop is refused and the new window is pushed below the root.
                wgps_pop_window(nullptr);
                wgps_push_window({args[0], args[1], args[2], args[3]}, nullptr);
            }
            return 0;
        case kHpglNR:
        case kHpglPM: return count <= 1 ? 0 : -1;
        case kHpglFT: return count <= 3 ? 0 : -1;
        case kHpglIN:
        case kHpglSP:
        case kHpglVS:
        case kHpglAF:
        case kHpglFP: return 0;
        default:
            err("Unknown command, aborting...\n");
            return -1;
    }
}

// Destroys the page and its windows, so pointers obtained from wgps_open_page or wgps_push_window
// must not be used afterwards.
void reset_hpgl() { hs() = HpglState{}; }

}  // namespace mvx::report
