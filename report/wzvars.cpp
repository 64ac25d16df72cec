#include "report/wzvars.hpp"

#include <cctype>
#include <cstring>
#include <vector>

#include "platform/decimal.hpp"
#include "platform/os.hpp"
#include "report/genvars.hpp"
#include "report/wzlists.hpp"
#include "support/status.hpp"
#include "workzone/zoneinfo.hpp"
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

// Records are read into a buffer of this size.
constexpr int32_t kRecordRoom = 256;

int32_t zone_key_type(int32_t key) {
    switch (key) {
        case 104: return tpvars::kTypeSurface;
        case 105:
        case 107:
        case 111:
        case 112: return tpvars::kTypeInt;
        case 106: return tpvars::kTypeReal;
        case 109:
        case 110: return tpvars::kTypeTwoInt;
        default: return tpvars::kTypeChar;
    }
}

// zone.inf for the reads of the run: its image, loaded once per run; else
// the file kept open for this read alone (true: release it after).
bool open_zone_for_reads() {
    GeninfoState& g = gen();
    if (g.zone_open) return false;
    int32_t status = kOk;
    memzone_edit(status);
    if (status == kOk) {
        g.zone_open = true;
        return false;
    }
    zoneinfo_keep_open(status);
    return true;
}

void release_direct(bool direct) {
    if (!direct) return;
    int32_t status = kOk;
    zoneinfo_release(status);
}

// Skips blanks, then a word; the position after it.
size_t skip_word(const std::string& t, size_t p) {
    while (p < t.size() && t[p] == ' ') ++p;
    while (p < t.size() && t[p] != ' ') ++p;
    return p;
}

// "type name allowance status format colour"; missing words give 0 or an
// empty name.
tpvars::ValueElement surface_of(const std::string& t) {
    tpvars::ValueElement e;
    size_t p = 0;
    while (p < t.size() && t[p] == ' ') ++p;
    e.i[0] = leading_int(t.substr(p));
    p = skip_word(t, p);
    while (p < t.size() && t[p] == ' ') ++p;
    const size_t name_end = std::min(t.find(' ', p), t.size());
    e.text = t.substr(p, name_end - p);
    p = name_end;
    while (p < t.size() && t[p] == ' ') ++p;
    e.r[0] = static_cast<float>(leading_real(t.substr(p)));
    for (size_t k = 1; k <= 3; ++k) {
        p = skip_word(t, p);
        while (p < t.size() && t[p] == ' ') ++p;
        e.i[k] = p < t.size() ? leading_int(t.substr(p)) : 0;
    }
    return e;
}

}  // namespace

void GetZoneVariable(int32_t key, VariableValue& out) {
    GeninfoState& g = gen();
    const bool direct = open_zone_for_reads();
    int32_t count = 0;
    for (int32_t position = 0;;) {
        zoneinfo_find_key(position, key);
        if (position <= 0) break;
        ++count;
    }
    if (count == 0) {
        release_direct(direct);
        return;
    }
    out.type = zone_key_type(key);
    out.count = 0;
    out.elements.clear();
    out.elements.reserve(static_cast<size_t>(count));
    std::vector<char> buffer(kRecordRoom);
    for (int32_t position = 0;;) {
        const int32_t n = zoneinfo_read_key(position, key, buffer.data(), kRecordRoom);
        if (position <= 0) break;
        tpvars::ValueElement e;
        switch (out.type) {
            case tpvars::kTypeInt: std::memcpy(&e.i[0], buffer.data(), 4); break;
            case tpvars::kTypeReal: std::memcpy(&e.r[0], buffer.data(), 4); break;
            case tpvars::kTypeTwoInt: std::memcpy(e.i.data(), buffer.data(), 8); break;
            case tpvars::kTypeSurface:
                e = surface_of(std::string(buffer.data(), static_cast<size_t>(std::max(n, 0))));
                if (g.debug_mode >= 2)
                    plat::console_out(sformat("GetZone rec %d (Surface) : %d %s %s %d %d %d\n", position, e.i[0],
                                              e.text.c_str(), plat::format_fixed(e.r[0], 6).c_str(), e.i[1],
                                              e.i[2], e.i[3]));
                break;
            default: e.text.assign(buffer.data(), static_cast<size_t>(std::max(n, 0))); break;
        }
        out.elements.push_back(std::move(e));
        ++out.count;
    }
    release_direct(direct);
}

void end_workzone_readers() {
    GeninfoState& g = gen();
    if (g.zone_open) {
        g.zone_open = false;
        int32_t status = kOk;
        memzone_end(status);
    }
}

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

bool reserved_record_exists(char source, int32_t key, const std::string&, int32_t) {
    // The records of the journals and the batches are looked up here once
    // their readers are built in; until then none is found.
    if (source != 'W') return false;
    const bool direct = open_zone_for_reads();
    int32_t position = 0;
    zoneinfo_find_key(position, key);
    release_direct(direct);
    return position > 0;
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
        // layer is asked. The readers of the journals and the batches fill
        // their values once built in.
        out.count = -1;
        if (source == 'W') GetZoneVariable(key, out);
    }
    if (gen().debug_mode >= 2 && out.count != 0)
        plat::console_out(sformat("Get_JZvariable (%s) : %s [%d valeurs]\n", name.c_str(),
                                  tpvars::value_type_name(out.type), out.count));
}

}  // namespace mvx::report
