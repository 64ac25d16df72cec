// The environment a fuzz target's code runs in: the scratch directory is
// the work zone ($MVXZONE), the temporary directory ($MVXTMPDIR) and the
// catalogue directory (TXTPATH), with catalogues of numbered texts, the
// installation's unit millimetres (MVXUNITS) and an environment table of
// its own, so that a setting the code looks up is simply undefined and
// nothing of the machine's own environment counts.
// A stop after an error throws fuzzing::Stopped, for the target to catch
// at its entry and go on with the next input. Header-only, like the
// scratch directory.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/os.hpp"
#include "support/errfuns.hpp"
#include "testutil/fuzzscratch.hpp"

namespace mvx::fuzzing {

// What a stop of the code under test throws.
struct Stopped {};

// Sets the environment up once: the catalogues textg.<lang> and
// texte.<lang> hold "Text 1" to "Text <texts>".
inline void use_scratch_environment(const std::string& lang = "en", int texts = 400) {
    const Scratch& scratch = Scratch::get();
    std::string cat;
    for (int i = 1; i <= texts; ++i) cat += "Text " + std::to_string(i) + "\r\n";
    plat::replace_file_whole(scratch.path("textg." + lang), cat);
    plat::replace_file_whole(scratch.path("texte." + lang), cat);
    plat::make_directory(scratch.path("home"));
    plat::make_directory(scratch.path("home/config"));
    plat::replace_file_whole(scratch.path("home/config/environ.cfg"), "");
    const std::string dir = scratch.path("");
    plat::env_set("MVXHOME", scratch.path("home"));
    plat::env_set("ENVPATH", scratch.path("home/config"));
    plat::env_set("TXTPATH", dir);
    plat::env_set("MVXLANG", lang);
    plat::env_set("MVXTMPDIR", dir);
    plat::env_set("MVXZONE", dir);
    plat::env_set("MVXUNITS", "mm");
    set_stop_seam([] { throw Stopped{}; });
}

// Removes what the last input left in the scratch directory, keeping the
// files of the environment (and those named in `keep`).
inline void clear_inputs(const std::vector<std::string>& keep = {}) {
    namespace fs = std::filesystem;
    const Scratch& scratch = Scratch::get();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(scratch.path(""), ec)) {
        const std::string name = e.path().filename().string();
        bool kept = name == "home" || name.rfind("textg.", 0) == 0 || name.rfind("texte.", 0) == 0;
        for (const std::string& k : keep) kept = kept || name == k;
        if (!kept) fs::remove_all(e.path(), ec);
    }
}

}  // namespace mvx::fuzzing
