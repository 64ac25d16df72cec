// The run's parameters (`rep_para`): loaded once from the parameter and
// flag files of $TMP before anything else runs, read by every stage.
// Also the stops of the run on bad input, which name the file or word.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/fixedtext.hpp"

namespace mvx::ct {

struct RepPara {
    int32_t nb_c = 1000000;
    int32_t n_pas = 0;
    int32_t n_div = 0;
    int32_t niveau = 1;
    float r = 0.0f;
    float s0 = 0.0f;
    float s2 = 0.0f;
    float s1 = 0.0f;
    std::array<float, 4> fenetre{-99999.0f, -99999.0f, 99999.0f, 99999.0f};  // xmin, ymin, xmax, ymax
    int32_t iflag = 0;
    int32_t dbug = 0;
    int32_t nbc = 0;
    int32_t sec_max = 100;
    float dmax = 0.0f;
    int32_t nmax = 0;
    int32_t bord = 0;
    std::array<std::string, 20> fichiers;  // the work files, in $TMP
    std::string tmpdir;                    // $TMP resolved
    int32_t ltmp = 0;
    int32_t lissage = 0;
    float s1_2 = 0.0f;
    float tolmin = 0.0f;
    float tol3 = 0.0f;
    float segmin2 = 0.0f;
};

RepPara& rep_para();
void reset_rep_para();

// Room of the fixed name buffers that hold $TMP and the work-file names
// made from it: $TMP with its longest work-file name must fit in it.
inline constexpr int32_t kNameArea = 200;

// Loads rep_para from $TMP (niveau is left to the main program). A
// parameter file that cannot be read, a $TMP too long for the work-file
// names, or a missing $TMP/surf while $TMP/nb_c.tmp and $TMP/limpas.tmp
// exist stop the program naming the file.
void init_par();

// A parameter file of $TMP opened for free-form reading on a free unit.
struct ParamFile {
    int32_t unit = -1;
    std::string path;  // as resolved, for messages
};
// False (nothing opened) when the file is missing.
bool ouvrir_parametre(std::string_view name, ParamFile& f);
// The resolved name of a $TMP file, for messages.
std::string nom_tmp(std::string_view name);

// Stops of the run on bad input: the message on standard error, then the
// stop after an error (exit status 1).
[[noreturn]] void arret_fichier(int32_t unit, const std::string& path, int ios);
[[noreturn]] void arret_message(const std::string& text);

}  // namespace mvx::ct
