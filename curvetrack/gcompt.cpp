/*
 * Draws a progress bar by rewriting one console line, printing stars only when the number due
 * exceeds the one kept in a static shared by the calls; a call with done 0 resets that number for
 * the next bar.
 */
#include "curvetrack/gcompt.hpp"

#include <cstdlib>
#include <string>

#include "platform/os.hpp"
#include "platform/terminal.hpp"

namespace mvx::ct {

namespace {

constexpr int32_t kWidth = 30;

struct GcomptState {
    int32_t shown = 0;  // stars on the current bar
};

GcomptState& state() {
    static GcomptState s;
    return s;
}

}  // namespace

int32_t gcompt_afficher(const int32_t& total, const int32_t& done) {
    GcomptState& s = state();
    int64_t t = total < 1 ? 1 : total;
    // In 64 bits: done x 30 passes the 32-bit range beyond 71 million.
    int64_t q = std::llabs(static_cast<int64_t>(done) * kWidth / t);
    // With total 200, done 50 gives 1500 / 200 = 7 stars; a done beyond the total is held at 30.
    int32_t n = q > kWidth ? kWidth : static_cast<int32_t>(q);
    if (done == 0) {
        plat::console_out("\r 10-20-30-40-50-60-70-80-90-100%\n\n");
        s.shown = 0;
    }
    if (n > s.shown) {
        plat::console_out("\r " + std::string(static_cast<size_t>(n), '*') + "\r");
        if (n == kWidth) {
            plat::console_out("\n\n");
        } else {
            plat::console_flush();
        }
    }
    // A smaller count is stored too, so a bar that falls back is redrawn as it grows.
    s.shown = n;
    return n;
}

void gcompt_retour() {
    plat::console_out("\r");
    plat::console_flush();
}

void gcompt_effacer() { plat::console_clear(); }

void reset_gcompt() { state() = GcomptState{}; }

}  // namespace mvx::ct
