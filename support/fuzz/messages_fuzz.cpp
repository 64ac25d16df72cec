// Loads whatever bytes it is given as a sectioned text table, in the build
// of one program or another (the first byte chooses), looks up every key,
// stores the table and loads the stored file again: the reloaded table must
// hold the same sections and entries, entry for entry. Then loads the bytes
// over the reloaded table, the way a second file of a path list loads, and
// stores what belongs to that file. Faults of the file end in the loader's
// errors, never in a read outside a pool or a table that changes on its way
// through a file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/malloc.hpp"
#include "support/messages.hpp"
#include "support/mvxerr.hpp"
#include "support/profile.hpp"
#include "testutil/fuzzscratch.hpp"

namespace {

using namespace mvx;

void quiet(const char*) {}

// Conditions see one defined variable and no environment table.
const char* fixed_lookup(const char* name) { return std::strcmp(name, "DEF") == 0 ? "v" : nullptr; }

std::vector<std::string> contents(MsgTable t) {
    std::vector<std::string> out;
    for (int i = 0; sectionname(t, i); ++i) {
        out.push_back(std::string("[") + sectionname(t, i) + "]");
        for (int j = 0; getentry(t, i, j); ++j) out.push_back(getentry(t, i, j));
    }
    return out;
}

// Every value of the table, looked up by the key of each entry.
std::vector<std::string> values(MsgTable t) {
    std::vector<std::string> out;
    for (int i = 0; sectionname(t, i); ++i) {
        for (int j = 0; getentry(t, i, j); ++j) {
            std::string entry = getentry(t, i, j);
            size_t eq = entry.find('=');
            if (eq == std::string::npos) continue;
            std::string key = entry.substr(0, eq);
            while (!key.empty() && static_cast<unsigned char>(key.back()) <= 32) key.pop_back();
            size_t b = 0;
            while (b < key.size() && static_cast<unsigned char>(key[b]) <= 32) ++b;
            const char* v = getvalue(t, i, key.c_str() + b);
            out.push_back(v ? v : "<none>");
            std::string origin;
            if (v) entryorigin(origin, t, v);
        }
    }
    return out;
}

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const fuzzing::Scratch& scratch = fuzzing::Scratch::get();
    reset_messages();
    reset_mvxerr();
    errorhandler.error = quiet;
    errorhandler.fatal = quiet;
    set_condition_lookup(fixed_lookup);
    const Program programs[] = {Program::ncpost, Program::igesin, Program::curvetrack};
    set_program_profile(programs[data[0] % 3]);

    std::string in = scratch.put("in.cfg", data + 1, size - 1);
    std::string stored = scratch.path("stored.cfg");
    MsgTable t = load_messages(nullptr, in.c_str());
    if (t) {
        std::vector<std::string> before = values(t);
        // Every table that a file gives can be stored, and reads back the same.
        check(storemessages(t, stored.c_str()) == 0);
        MsgTable back = load_messages(nullptr, stored.c_str());
        check(back != nullptr);
        check(contents(back) == contents(t));
        check(values(back) == before);
        freetable(t);
        // The second file of a list loads over the first; this one may
        // refuse a line without '=' and take the table with it.
        MsgTable over = load_messages(back, in.c_str());
        if (over) {
            values(over);
            storeparameters(over, in.c_str());
            freetable(over);
        }
    }
    reset_messages();
    reset_profile();
    reset_mvxerr();
    reset_malloc();
    scratch.clear();
    return 0;
}
