#include "report/wzvars.hpp"

#include <cctype>

#include "platform/os.hpp"
#include "report/wzlists.hpp"
#include "support/mvxerr.hpp"

namespace mvx::report {

namespace {

bool two_digit_name(const std::string& name, const char* prefix, int32_t& key) {
    if (name.size() != 5 || name[0] != prefix[0] || name[1] != prefix[1]) return false;
    if (!std::isdigit(static_cast<unsigned char>(name[3])) || !std::isdigit(static_cast<unsigned char>(name[4])))
        return false;
    key = (name[3] - '0') * 10 + (name[4] - '0');
    return true;
}

}  // namespace

bool reserved_record_key(const std::string& name, char& source, int32_t& key) {
    static const char* const kZoneNames[] = {"WZ_PROJ",    "WZ_PROGRA",  "WZ_COMMENT",  "WZ_SURFACE", "WZ_COURBEON",
                                             "WZ_ECHELLE", "WZ_TYPEBRUT", "WZ_GENERR",  "WZ_CALBRUT", "WZ_REST",
                                             "WZ_DELSURF", "WZ_CHPOS",   "WZ_xx"};
    static const char* const kJournalNames[] = {"JO_INFOPER",  "JO_INFOPOS",    "JO_INFOERR", "JO_CALOUTIL",
                                                "JO_CALSTOCK", "JO_CALRESTMAT", "JO_xx"};
    auto named = [&](const auto& list) {
        for (int32_t i = 0; i < static_cast<int32_t>(std::size(list)); ++i)
            if (name == list[i]) {
                key = 101 + i;
                return true;
            }
        return false;
    };
    if (two_digit_name(name, "WZ", key) || named(kZoneNames)) {
        source = 'W';
        return true;
    }
    if (two_digit_name(name, "JO", key) || named(kJournalNames)) {
        source = 'J';
        return true;
    }
    if (two_digit_name(name, "BA", key)) {
        source = 'B';
        return true;
    }
    return false;
}

bool reserved_record_exists(char, int32_t, const std::string&, int32_t) {
    // The records of zone.inf, the journals and the batches are looked up
    // here once their readers are built in; until then none is found.
    return false;
}

void Get_JZvariable(const std::string& name, const std::string&, int32_t, VariableValue& out) {
    out = VariableValue{};
    char source;
    int32_t key;
    if (name == "WZ_TPLIST") {
        load_toolpath_list(out);
    } else if (name == "WZ_BALIST") {
        load_batch_list(out);
    } else if (reserved_record_key(name, source, key)) {
        // A reserved name: without a record it has no value, and no other
        // layer is asked. The record readers fill the value once built in.
        out.count = -1;
    }
    if (gen().debug_mode >= 2 && out.count != 0)
        plat::console_out(sformat("Get_JZvariable (%s) : %s [%d valeurs]\n", name.c_str(),
                                  tpvars::value_type_name(out.type), out.count));
}

}  // namespace mvx::report
