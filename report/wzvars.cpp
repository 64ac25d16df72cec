/*
 * Turns the reserved WZ, JO and BA names of a report text into values read from zone.inf, a tool
 * path's journal and the current batch's file. Get_JZvariable maps a name to a source and a key,
 * and the reader of that source gathers the records of the key into one value. Readers prefer an
 * image tracked in the run's state and fall back on a file kept open for one lookup. Drilling
 * points also pass through the frame named by GEOM_REPERE. Images outlive a lookup, so a run has
 * to finish with end_workzone_readers.
 */
#include "report/wzvars.hpp"

#include <cctype>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/decimal.hpp"
#include "platform/os.hpp"
#include "report/generror.hpp"
#include "report/genexpand.hpp"
#include "report/genoutput.hpp"
#include "report/genvars.hpp"
#include "report/wzlists.hpp"
#include "support/forfile.hpp"
#include "support/mvxerr.hpp"
#include "support/status.hpp"
#include "workzone/crenom.hpp"
#include "workzone/fileinfo.hpp"
#include "workzone/journal.hpp"
#include "workzone/journalmem.hpp"
#include "workzone/liunite.hpp"
#include "workzone/partbox.hpp"
#include "workzone/reperes.hpp"
#include "workzone/zonefiles.hpp"
#include "workzone/zoneinfo.hpp"

namespace mvx::report {

namespace {

// The third character is left unchecked, so WZ_05 and WZA05 both give key 5. The key is written
// only on success, which lets the caller try one prefix after another.
bool two_digit_name(const std::string& name, const char* prefix, int32_t& key) {
    if (name.size() != 5 || name[0] != prefix[0] || name[1] != prefix[1]) return false;
    if (!std::isdigit(static_cast<unsigned char>(name[3])) || !std::isdigit(static_cast<unsigned char>(name[4])))
        return false;
    key = (name[3] - '0') * 10 + (name[4] - '0');
    return true;
}

// Records are read into a buffer of this size.
constexpr int32_t kRecordRoom = 256;

// Keys from 101 up follow the order of kZoneNames in reserved_record_key: 104 is WZ_SURFACE, 106
// WZ_ECHELLE, 109 WZ_CALBRUT. The type chosen here decides how GetZoneVariable decodes the bytes,
// so the two must change together. Two-digit keys fall to the default and read as text.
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
    // The text "1 top 0.5 2 3 4" gives i[0] = 1, text top, r[0] = 0.5 and i[1] to i[3] = 2, 3, 4.
    // With only "2 side" the position stays at the end of the text, where substr is still valid
    // and yields an empty string.
    tpvars::ValueElement e;
    size_t p = 0;
    while (p < t.size() && t[p] == ' ') ++p;
    e.i[0] = leading_int(t.substr(p));
    p = skip_word(t, p);
    while (p < t.size() && t[p] == ' ') ++p;
    // find gives npos when the name is the last word; min turns that into the end of the text.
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

constexpr const char* kBatchPrefix = "batch";
// The file kind of a tool path's frame file.
constexpr int kFrameFileKind = 1016;

int32_t journal_key_type(int32_t key) {
    switch (key) {
        case 101: return tpvars::kTypePpercage;
        case 104:
        case 105:
        case 106: return tpvars::kTypeTwoInt;
        default: return tpvars::kTypeChar;
    }
}

// The index counts 4-byte words. memcpy reads them without the alignment and aliasing rules that a
// cast pointer would have to meet.
int32_t int_at(const char* data, int index) {
    int32_t n;
    std::memcpy(&n, data + 4 * index, sizeof n);
    return n;
}

float real_at(const char* data, int index) {
    float x;
    std::memcpy(&x, data + 4 * index, sizeof x);
    return x;
}

// The text of a record read into the buffer: up to its length or its NUL.
std::string record_text(const char* data, int32_t length) {
    // The length is held between 0 and 255, one less than the buffer, so a negative length gives
    // an empty text and a longer one is cut.
    const size_t room = static_cast<size_t>(std::clamp<int32_t>(length, 0, kRecordRoom - 1));
    return std::string(data, strnlen(data, room));
}

// The records of a journal or a batch file: the image held for its number
// when it could be loaded, else the file kept open for one lookup.
struct NumberedReads {
    // Three outcomes: both false means nothing to read, usable alone means a file to release after
    // the lookup, and both true means an image that stays for later lookups.
    bool image = false;
    bool usable = false;
};

// The services of one kind of numbered file, and the number of the image
// that the run's reads hold (0: none).
struct NumberedFile {
    int32_t GeninfoState::*held;
    void (*edit)(int32_t number, int32_t& status);
    void (*end)(int32_t& status);
    void (*keep_open)(int32_t number, int32_t& status);
    void (*release)(int32_t& status);
};

const NumberedFile kJournals{
    &GeninfoState::journal_image,
    [](int32_t number, int32_t& status) { journal_mem_edit(number, status); },
    [](int32_t& status) { journal_mem_end(status); },
    [](int32_t number, int32_t& status) { journal_keep_open(number, status); },
    [](int32_t& status) { journal_release(status); },
};

const NumberedFile kBatches{
    &GeninfoState::batch_image,
    [](int32_t number, int32_t& status) { fileinfo_mem_edit(kBatchPrefix, number, status); },
    [](int32_t& status) { fileinfo_mem_end(status); },
    [](int32_t number, int32_t& status) { fileinfo_keep_open(kBatchPrefix, number, status); },
    [](int32_t& status) { fileinfo_release(status); },
};

void end_image(const NumberedFile& kind) {
    int32_t& held = gen().*kind.held;
    if (held == 0) return;
    held = 0;
    int32_t status = kOk;
    kind.end(status);
}

// Number 0 names no file: nothing is opened.
NumberedReads open_for_reads(const NumberedFile& kind, int32_t number) {
    int32_t& held = gen().*kind.held;
    NumberedReads r;
    if (number == 0) return r;
    // One image is held per kind: going from journal 7 to 20003 ends the image of 7 first, and
    // coming back loads it again. A failed load leaves the held number at 0, which leads to the
    // direct open below.
    if (held != number) {
        end_image(kind);
        int32_t status = kOk;
        kind.edit(number, status);
        if (status == kOk) held = number;
    }
    if (held == number) {
        r.image = r.usable = true;
        return r;
    }
    int32_t status = kOk;
    kind.keep_open(number, status);
    r.usable = status == kOk;
    return r;
}

// A file opened for one lookup is released when the lookup ends, also
// when an error returns from it to the run's entry.
struct ReleaseAfterReads {
    const NumberedFile& kind;
    const NumberedReads& reads;
    ~ReleaseAfterReads() {
        if (!reads.usable || reads.image) return;
        int32_t status = kOk;
        kind.release(status);
    }
};

// Every record of the key through `read` (the next one after the
// position, its length returned), each decoded into an element; the value
// is left as it was when there is none.
template <class Read, class Decode>
void collect_records(int32_t type, VariableValue& out, Read read, Decode decode) {
    // Gathered apart from the result, so an error raised while decoding does not leave it half
    // filled.
    std::vector<tpvars::ValueElement> elements;
    std::vector<char> buffer(kRecordRoom);
    for (int32_t position = 0;;) {
        // Cleared for each record, so that bytes of a longer earlier record cannot show up in a
        // shorter one.
        std::fill(buffer.begin(), buffer.end(), '\0');
        const int32_t n = read(position, buffer.data());
        if (position <= 0) break;
        decode(position, buffer.data(), n, elements.emplace_back());
    }
    if (elements.empty()) return;
    out.type = type;
    out.count = static_cast<int32_t>(elements.size());
    out.elements = std::move(elements);
}

// The text of GEOM_REPERE, evaluated against the zone when it holds a
// reference (an empty evaluation leaves the text); empty without a text.
// `evaluated_empty` is set when the evaluation gave an empty text.
std::string frame_name_text(bool* evaluated_empty = nullptr) {
    tpvars::VariableValue v;
    GetUserVariable("GEOM_REPERE", gen().current_tool, v);
    if (v.type != tpvars::kTypeChar || v.elements.empty()) return {};
    std::string name = v.elements[0].text;
    // Only a text with $ or & is expanded. The expansion can itself look up journal names, and so
    // switch the held image while a caller is in the middle of its records.
    if (name.find_first_of("$&") != std::string::npos) {
        const std::string text = expand_text(name);
        if (!text.empty())
            name = text;
        else if (evaluated_empty)
            *evaluated_empty = true;
    }
    return name;
}

// The name has to be in extra_text before the call, as geninfo_error does not return; it is shown
// under the message.
[[noreturn]] void frame_error(int status, int message, const std::string& shown) {
    gen().extra_text = shown;
    geninfo_error(status, message);
}

}  // namespace

void GetZoneVariable(int32_t key, VariableValue& out) {
    GeninfoState& g = gen();
    const bool direct = open_zone_for_reads();
    int32_t count = 0;
    // A first pass only counts, so that a key without a record leaves the result untouched, with
    // the count the caller gave it.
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
                    console_text(sformat("GetZone rec %d (Surface) : %d %s %s %d %d %d\n", position, e.i[0],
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

void GetJournalVariable(int32_t key, int32_t tool, VariableValue& out) {
    const NumberedReads r = open_for_reads(kJournals, tool);
    if (!r.usable) return;
    const ReleaseAfterReads release{kJournals, r};
    const int32_t type = journal_key_type(key);
    // The reads by number go to the image while one is loaded, which a
    // read of another journal may have switched: they bring it back.
    auto read = [&](int32_t& position, char* buffer) {
        return journal_read_key(tool, position, key, buffer, kRecordRoom);
    };
    collect_records(type, out, read, [&](int32_t position, const char* data, int32_t n, tpvars::ValueElement& e) {
        switch (type) {
            case tpvars::kTypeTwoInt:
                e.i[0] = int_at(data, 0);
                e.i[1] = int_at(data, 1);
                break;
            case tpvars::kTypePpercage: {
                // Stored: X, Y, Zmax, Zmin, type.
                float low[3] = {real_at(data, 0), real_at(data, 1), real_at(data, 3)};
                float high[3] = {real_at(data, 0), real_at(data, 1), real_at(data, 2)};
                // A result of 0 means that GEOM_REPERE gives no frame name: the points stay as
                // stored.
                if (change_reference_mark(tool) != 0) {
                    // reppoint changes the array in place. A record of X 1, Y 2, Zmax 10 and Zmin
                    // -5, in a zone of scale 2 whose frame file translates by 100, 200, 300, gives
                    // low 100.5, 201, 297.5 and high 100.5, 201, 305.
                    int status = reppoint(4, low);
                    if (status == 0) status = reppoint(4, high);
                    if (status != 0) geninfo_error(status, 45);
                }
                e.r = {low[0], high[0], low[1], high[1], low[2], high[2]};
                e.i[0] = int_at(data, 4);
                if (gen().debug_mode >= 2)
                    console_text(sformat("GetJournal rec %d (PPercage) : %d %s %s %s %s %s %s\n", position,
                                         e.i[0], plat::format_fixed(e.r[0], 6).c_str(),
                                         plat::format_fixed(e.r[2], 6).c_str(),
                                         plat::format_fixed(e.r[4], 6).c_str(),
                                         plat::format_fixed(e.r[1], 6).c_str(),
                                         plat::format_fixed(e.r[3], 6).c_str(),
                                         plat::format_fixed(e.r[5], 6).c_str()));
                break;
            }
            default: e.text = record_text(data, n); break;
        }
    });
}

void GetBatchVariable(int32_t key, int32_t batch, VariableValue& out) {
    const NumberedReads r = open_for_reads(kBatches, batch);
    if (!r.usable) return;
    const ReleaseAfterReads release{kBatches, r};
    auto read = [&](int32_t& position, char* buffer) {
        return fileinfo_read_key(kBatchPrefix, batch, position, key, buffer, kRecordRoom);
    };
    collect_records(tpvars::kTypeChar, out, read,
                    [&](int32_t, const char* data, int32_t n, tpvars::ValueElement& e) { e.text = record_text(data, n); });
}

int change_reference_mark(int32_t tool) {
    GeninfoState& g = gen();
    // Cached by tool path alone: a second call for tool path 7 returns at once, without comparing
    // GEOM_REPERE. Code that changes GEOM_REPERE therefore has to reset refmark_tool. Tool path 0
    // is set up again at every call.
    if (tool == g.refmark_tool && tool != 0) return g.refmark_result;
    g.refmark_result = 1;
    const std::string name = frame_name_text();
    if (name.empty()) {
        g.refmark_result = 0;
        return 0;
    }
    float scale = 1.0f;
    zone_scale(scale);
    // Frame 3 is the one named by GEOM_REPERE, frame 4 the tool path's own, which the journal
    // reader passes to reppoint. Both must be in place before a point is converted.
    int status = setrepere(3, name.c_str());
    if (status != 0) frame_error(status, 43, name);
    // The frame file goes by the tool path's file base (outil3.2 for sub
    // path 2 of tool path 3), as every other file of a tool path does.
    const std::string base = toolfilebase(tool, nullptr);
    std::vector<char> file(kRecordRoom, '\0');
    status = zonefilename(file.data(), kFrameFileKind, base.c_str(), kRecordRoom);
    if (status != 0) frame_error(status, 44, base);
    status = setreperescale(4, scale, file.data());
    if (status != 0) frame_error(status, 43, file.data());
    if (g.debug_mode >= 2)
        console_text(sformat("Changement repere [%s] : %s (Outil %d -> %d) , echelle = %s\n", name.c_str(),
                             file.data(), g.refmark_tool, tool, plat::format_fixed(scale, 6).c_str()));
    // Recorded only once both frames are set: an error above leaves the old number, so a failed
    // tool path is not taken as done.
    g.refmark_tool = tool;
    return g.refmark_result;
}

void set_part_dimensions() {
    // Without basepart.bas the zeros stay and are still stored, so the six names get a value in
    // either case.
    float box[6] = {0, 0, 0, 0, 0, 0};
    int32_t exists = 0;
    forfile_exists_f(ctext("$MVXZONE/basepart.bas"), exists);
    // The value is 0 when the file was found, so this branch computes the box and a missing file
    // skips it.
    if (exists == 0) {
        bool evaluated_empty = false;
        std::string name = frame_name_text(&evaluated_empty);
        // An evaluation that came out empty leaves the raw text, reference included, in the name,
        // which is no use as a frame name. The base frame MACHINE is taken then, as it is without
        // a text.
        if (name.empty() || evaluated_empty) name = "MACHINE";
        const int status = setrepere(3, name.c_str());
        if (status != 0) frame_error(status, 43, name);
        const int32_t selection = 1;
        surfaces_box(selection, box);
    }
    // Same order as the box, minimum then maximum for each axis: changing one without the other
    // would store values under the wrong names.
    static const char* const kNames[] = {"WZ_PMINX", "WZ_PMAXX", "WZ_PMINY", "WZ_PMAXY", "WZ_PMINZ", "WZ_PMAXZ"};
    for (int i = 0; i < 6; ++i) {
        tpvars::VariableValue v = single_value(tpvars::kTypeDist);
        v.elements[0].r[0] = box[i];
        SetUserVariable(kNames[i], v, kClassSystemUnchecked);
    }
    if (gen().debug_mode >= 2) {
        auto f = [&](int i) { return plat::format_fixed(box[i], 6); };
        console_text(sformat("Set DimPiece (%d) : X[%s , %s] Y[%s , %s] Z[%s , %s], echelle = %s\n", exists,
                             f(0).c_str(), f(1).c_str(), f(2).c_str(), f(3).c_str(), f(4).c_str(),
                             f(5).c_str(), plat::format_fixed(0.0, 6).c_str()));
    }
}

// Can be called with nothing open: end_image returns at number 0, and the zone image is ended only
// when zone_open is set. Files opened for one lookup are released by that lookup and do not depend
// on this call.
void end_workzone_readers() {
    GeninfoState& g = gen();
    end_image(kJournals);
    end_image(kBatches);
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
                // The place in the list is the key: WZ_PROJ is 101, WZ_SURFACE 104, WZ_xx 113. A
                // name added in the middle would shift the later keys away from the records in the
                // files and from the type tables above.
                key = 101 + i;
                return true;
            }
        return false;
    };
    // Two digits give 0 to 99 and the lists start at 101, so the key ranges do not meet. WZ_xx has
    // no digits and goes on to the list.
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

bool reserved_record_exists(char source, int32_t key, int32_t number) {
    if (source != 'W') {
        // Tool path 0 and batch 0 have no file to look into.
        if (number == 0) return false;
        // The search starts at 0 and leaves the position above 0 only when it finds a record.
        // Nothing is decoded, so testing a drilling record sets up no frame.
        int32_t position = 0;
        if (source == 'J')
            journal_find_key(number, position, key);
        else
            fileinfo_find_key(kBatchPrefix, number, position, key);
        return position > 0;
    }
    const bool direct = open_zone_for_reads();
    int32_t position = 0;
    zoneinfo_find_key(position, key);
    release_direct(direct);
    return position > 0;
}

void Get_JZvariable(const std::string& name, int32_t tool, VariableValue& out) {
    out = VariableValue{};
    char source;
    int32_t key;
    if (name == "WZ_TPLIST") {
        load_toolpath_list(out);
    } else if (name == "WZ_BALIST") {
        load_batch_list(out);
    } else if (reserved_record_key(name, source, key)) {
        // A reserved name: without a record it has no value, and no other
        // layer is asked.
        out.count = -1;
        // A reader that finds no record leaves the -1 in place; one that does replaces it with the
        // number of records. Journals go by the tool argument, batches by current_batch, which a
        // DO over the batches moves.
        if (source == 'W')
            GetZoneVariable(key, out);
        else if (source == 'J')
            GetJournalVariable(key, tool, out);
        else
            GetBatchVariable(key, gen().current_batch, out);
    }
    if (gen().debug_mode >= 2 && out.count != 0)
        console_text(sformat("Get_JZvariable (%s) : %s [%d valeurs]\n", name.c_str(),
                             tpvars::value_type_name(out.type), out.count));
}

}  // namespace mvx::report
