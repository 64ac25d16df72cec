/*
 * Builds the list of tool paths or batches by scanning workzone.dat for lines of the form
 * kind:number, in file order and with duplicates kept. Both loaders go through load_list, which
 * stores a list it found in the variable table and raises a flag in the run's state, so that later
 * calls take it from there without opening the file. An empty list raises no flag, so the next
 * call reads the file again.
 */
#include "report/wzlists.hpp"

#include <memory>
#include <string>

#include "platform/os.hpp"
#include "report/generror.hpp"
#include "report/genvars.hpp"
#include "support/status.hpp"

namespace mvx::report {

namespace {

constexpr int kMaxListEntries = 1000;

enum class List { Toolpaths, Batches };

bool wanted_kind(List list, int32_t kind) {
    return list == List::Toolpaths ? kind == 2 || kind == 10 : kind == 8;
}

void load_list(List list, VariableValue& result) {
    GeninfoState& g = gen();
    const char* name = list == List::Toolpaths ? "WZ_TPLIST" : "WZ_BALIST";
    bool& loaded = list == List::Toolpaths ? g.tplist_loaded : g.balist_loaded;
    result = VariableValue{};
    if (loaded) {
        GetUserVariable(name, g.current_tool, result);
        return;
    }
    // The run has set MVXZONE to its zone with the separator at its end.
    const std::string path = plat::env_get("MVXZONE").value_or("") + "workzone.dat";
    auto in = plat::File::open(path, "rb");
    if (!in) {
        g.extra_text = path;
        geninfo_error(kNotOpen, 55);
    }
    VariableValue v;
    v.type = tpvars::kTypeInt;
    std::string line;
    auto take = [&] {
        std::erase(line, '\r');
        size_t colon = line.find(':');
        if (colon != std::string::npos && wanted_kind(list, leading_int(line))) {
            const int32_t number = leading_int(line.substr(colon + 1));
            if (static_cast<int>(v.elements.size()) == kMaxListEntries) geninfo_error(kOverflow, 36);
            v.elements.emplace_back().i[0] = number;
        }
        line.clear();
    };
    for (int c; (c = in->getc()) >= 0;) {
        if (c == '\n')
            take();
        else
            line.push_back(static_cast<char>(c));
    }
    // A last line without a newline still counts.
    if (!line.empty()) take();
    in->close();
    if (v.elements.empty()) return;
    v.count = static_cast<int32_t>(v.elements.size());
    // Stored before the flag is raised, since a raised flag sends later calls to the table.
    SetUserVariable(name, v, kClassList);
    loaded = true;
    result = std::move(v);
}

}  // namespace

void load_toolpath_list(VariableValue& result) { load_list(List::Toolpaths, result); }

void load_batch_list(VariableValue& result) { load_list(List::Batches, result); }

void load_workzone_lists(VariableValue* toolpaths, VariableValue* batches) {
    if (toolpaths) load_toolpath_list(*toolpaths);
    if (batches) load_batch_list(*batches);
}

}  // namespace mvx::report
