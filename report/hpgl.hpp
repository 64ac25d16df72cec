// HP-GL plots in a PostScript report: the reader of HP-GL instructions and
// the conversion of a plot's pen moves into path operators on the unit
// square, which the prologue's plot frame places on the page. Also a small
// window and transform layer with a fuller instruction executor.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/os.hpp"

namespace mvx::report {

enum HpglCode : int {
    kHpglUnknown = 0,
    kHpglPU = 1, kHpglPD, kHpglPA, kHpglIN, kHpglSP, kHpglVS, kHpglIP, kHpglLT, kHpglIW, kHpglAF, kHpglNR,
    kHpglFT, kHpglPM, kHpglFP,
};

inline constexpr int kHpglMaxArgs = 5;
inline constexpr int kHpglPlotLineLimit = 128;

struct HpglBox {
    float xmin, ymin, xmax, ymax;
};

// One instruction: 0 when read, 1 at the end of the file before one
// starts, -1 after an error (printed on standard error).
int hpgl_read_instruction(plat::File& file, int& code, int& count, std::array<float, kHpglMaxArgs>& args);
// Skips to the next significant character and pushes it back; true at the
// end of the file.
bool hpgl_skip_blanks(plat::File& file);
// The pushed-back character, else the next significant one; NUL (after
// the message) at the end of the file.
char hpgl_next_char(plat::File& file);

// Draws the plot into the report: the extent from its IP and IW
// instructions, then its pen moves.
void ps_plot_hpgl(plat::File& file, float width, float height);
int hpgl_to_ps(int code, int count, const std::array<float, kHpglMaxArgs>& args);

void wgps_set_box(const HpglBox& box);
void wgps_moveto(float x, float y);
void wgps_lineto(float x, float y);
void wgps_put(const std::string& token);

// ---------------------------------------------- window and transform layer

// 3x3 matrices applied to row vectors (x, y, 1).
using Matrix3 = std::array<std::array<float, 3>, 3>;
Matrix3 matrix3_identity();
void matrix3_transpose(const Matrix3& a, Matrix3& t);
// P = B A.
void matrix3_multiply(const Matrix3& a, const Matrix3& b, Matrix3& p);
// -1 when the determinant m00 m11 - m01 m10 is not positive.
int matrix3_inverse(const Matrix3& a, Matrix3& inverse);

struct WgpsWindow {
    HpglBox box{};
    Matrix3 local{};
    Matrix3 composite{};
    Matrix3 inverse{};
    uint32_t line_type = 0xFFFFFFFFu;
    WgpsWindow* parent = nullptr;
};

struct WgpsPage {
    plat::File* file = nullptr;
    int width = 0;
    int height = 0;
    Matrix3 matrix{};
    Matrix3 inverse{};
    std::unique_ptr<WgpsWindow> root;
};

// The page of the executor; the root window becomes current.
WgpsPage* wgps_open_page(plat::File* file, int width, int height);
WgpsWindow* wgps_push_window(const HpglBox& box, WgpsWindow* parent);
int wgps_pop_window(WgpsWindow* window);
int wgps_fit_window(const HpglBox& box, WgpsWindow* window);
int wgps_move(float x, float y);
int wgps_draw(float x, float y);
int wgps_set_line_type(uint32_t mask);
void wgps_page_moveto(float x, float y);
void wgps_page_lineto(float x, float y);
void wgps_page_put(const std::string& token);
int hpgl_execute(int code, int count, const std::array<float, kHpglMaxArgs>& args);

// Pen, reader, mapping, plot line and executor back to a new process.
void reset_hpgl();

}  // namespace mvx::report
