/*
 * Reads and writes tool-path variables that callers name by text. A read finds the name in the
 * variable table, gets the cached tool path for the zone and number, and passes through
 * ToolpathVariableAccess to get_value. A write takes the same route to set_value, but on a tool
 * path the caller supplies. Both try the enumerated variables first, then the finders that turn an
 * id into the address of a field, and last a switch for the ids that need their own handling. The
 * cached tool path, its key, the hook and the UNIT flag live in layer_state(), beside the table
 * itself.
 */
#include "tpvars/getmvxvr.hpp"

#include <cctype>
#include <new>

#include "platform/os.hpp"
#include "support/environ.hpp"
#include "tpvars/builtinvars.hpp"
#include "tpvars/layerstate.hpp"
#include "tpvars/textnum.hpp"
#include "tpvars/varinfo.hpp"

namespace mvx::tpvars {

namespace {

// Kept out of enum_field because its value depends on the tool path's type as well as on mDir, so
// reading and writing go through MachiningDirection and SetMachiningDirection.
constexpr int32_t kIdMachDir = 61;

// Bits of the automatic flags, by variable id.
int32_t auto_bit(int32_t id) {
    // Bit 16 has no variable here. With autoFlags at 34 (2 + 32), ids 25 and 28 read as 1 and ids
    // 24, 26 and 27 as 0. The default also catches an id outside 24 to 28, so callers select the
    // id first.
    switch (id) {
        case 24: return 1;
        case 25: return 2;
        case 26: return 4;
        case 27: return 8;
        default: return 32;  // TP_AUTODRILLZPLANE: the default's bit no other variable names
    }
}

// Tool path types whose direction is 4 whatever mDir holds. SetMachiningDirection refuses a change
// for them, so a type added here also becomes read-only in that respect.
bool fixed_direction_4(int32_t type) {
    switch (type) {
        case 304: case 305: case 505: case 601: case 710: case 720: case 730: case 750: case 760: case 770: return true;
        default: return false;
    }
}

// The same rule for the types whose direction is fixed at 3.
bool fixed_direction_3(int32_t type) { return type == 506 || type == 602; }

// The enumerated field of a variable that stores its value; null for the
// enumerated variables that are computed.
int32_t* enum_field(Toolpath& tp, int32_t id) {
    // Getter and setter share this map, so an id listed here is readable and writable at once. Id
    // 65 shares startPt with id 64: one handles it as an enumerated text, the other as a plain
    // integer.
    switch (id) {
        case 46: return &tp.zBlock;
        case 47: return &tp.stkTrim;
        case 56: return &tp.machZone.zStop;
        case 59: return &tp.machZone.boundaryStop;
        case 60: return &tp.cSide;
        case 62: return &tp.mPat;
        case 63: return &tp.mOrder;
        case 65: return &tp.startPt;
        case 66: return &tp.driveDir;
        case 68: return &tp.zStepType;
        case 73: return &tp.remType;
        case 74: return &tp.liType;
        case 77: return &tp.stepVar;
        case 78: return &tp.stepType;
        case 79: return &tp.stkType;
        default: return nullptr;
    }
}

// Real variables stored in one field.
RealValue* real_field(Toolpath& tp, int32_t id) {
    // Used for reading and for writing alike. The caller picks the reported type, since a
    // RealValue does not tell a length from a rate.
    switch (id) {
        case 5: return &tp.cutter.radius;
        case 6: return &tp.cutter.cornerRadius;
        case 13: return &tp.refCutter.radius;
        case 14: return &tp.refCutter.cornerRadius;
        case 19: return &tp.frRapid;
        case 20: return &tp.frApproach;
        case 21: return &tp.frCut;
        case 22: return &tp.spindle;
        case 29: return &tp.tol;
        case 30: return &tp.stock;
        case 31: return &tp.approach;
        case 32: return &tp.retract;
        case 33: return &tp.link;
        case 34: return &tp.step;
        case 35: return &tp.edge;
        case 36: return &tp.maxCut;
        case 37: return &tp.maxPktW;
        case 38: return &tp.minPktW;
        case 39: return &tp.maxPktD;
        case 40: return &tp.minRampW;
        case 41: return &tp.minStock;
        case 42: return &tp.peckPlunge;
        case 43: return &tp.totalDepth;
        case 44: return &tp.extRad;
        case 45: return &tp.dzBlock;
        case 69: return &tp.dzStep;
        case 75: return &tp.liRad;
        case 80: return &tp.stkThk;
        default: return nullptr;
    }
}

// Separate from real_field because the field type differs; get_value reports these values in
// degrees.
AngleValue* angle_field(Toolpath& tp, int32_t id) {
    switch (id) {
        case 49: return &tp.maxSlope;
        case 50: return &tp.slopeLimit;
        case 76: return &tp.liRamp;
        default: return nullptr;
    }
}

// These limits are bare floats, so they are read and stored directly, without the Value and Assign
// calls of the other two kinds.
float* box_field(Toolpath& tp, int32_t id) {
    switch (id) {
        case 51: return &tp.machZone.xmin;
        case 52: return &tp.machZone.ymin;
        case 53: return &tp.machZone.xmax;
        case 54: return &tp.machZone.ymax;
        case 55: return &tp.machZone.zmin;
        default: return nullptr;
    }
}

// A text variable's field and its capacity (characters).
std::string* text_field(Toolpath& tp, int32_t id, size_t& capacity) {
    // The capacity is written only when a field is found, so callers set it to 0 beforehand. It
    // matters for writing; get_value passes it just to satisfy the signature.
    switch (id) {
        case 3: capacity = kCommentCapacity; return &tp.comment;
        case 10: capacity = kCutterDescCapacity; return &tp.cutterDesc;
        case 57: capacity = kViewNameCapacity; return &tp.machZone.viewName;
        case 58: capacity = kCurvePathCapacity; return &tp.machZone.boundaryCurve.text;
        case 71: capacity = kCurvePathCapacity; return &tp.drvCrv.text;
        case 72: capacity = kCurvePathCapacity; return &tp.mCrv.text;
        default: return nullptr;
    }
}

// The value of an enumerated variable, as its getter computes it.
int32_t enum_value(Toolpath& tp, int32_t id) {
    // Stored fields win; the switch below is reached only by ids without one. An id in neither
    // place yields 0.
    if (int32_t* f = enum_field(tp, id)) return *f;
    switch (id) {
        case 4: return EffectiveToolpathType(tp);
        case 11: return tp.cutter.Shape();
        case 18: return tp.refCutter.Shape();
        case 24: case 25: case 26: case 27: case 28: return (tp.autoFlags & auto_bit(id)) != 0 ? 1 : 0;
        case kIdMachDir: return MachiningDirection(tp);
        default: return 0;
    }
}

int get_value(Toolpath& tp, int32_t number, int32_t id, const char* subkey, VariableValue& value) {
    // Enumerated variables are handled before the field finders because their result is a text,
    // which changes the reported type from kTypeEnum to kTypeChar. A value without a text becomes
    // an empty string that still counts as one element.
    if (IsEnumVariable(id)) {
        return MakeStringValue(value, EnumValueText(id, enum_value(tp, id), subkey, false).value_or(std::string()));
    }
    // Ids 19 to 22 are reported as plain reals, the other ids of this map as distances.
    if (RealValue* r = real_field(tp, id)) return MakeRealValue(value, r->Value(), id >= 19 && id <= 22 ? kTypeReal : kTypeDist);
    if (AngleValue* a = angle_field(tp, id)) return MakeRealValue(value, a->Value(), kTypeDegrees);
    if (float* b = box_field(tp, id)) return MakeRealValue(value, *b, kTypeDist);
    size_t capacity = 0;
    if (std::string* t = text_field(tp, id, capacity)) return MakeStringValue(value, *t);
    switch (id) {
        case 2: return MakeIntValue(value, number, kTypeInt);
        case 7: return CutterDimsValue(tp.cutter, value, false);
        // Id 7 gives the radius in every case, while id 8 gives the diameter if
        // UserRadiusIsDiameter says so. Ids 15 and 16 make the same pair for the reference cutter.
        case 8: return CutterDimsValue(tp.cutter, value, UserRadiusIsDiameter() != 0);
        // Derived from the stored radius: a radius of 5 is answered as 10. set_value halves the
        // number on the way back.
        case 9: return MakeRealValue(value, 2.0f * tp.cutter.radius.Value(), kTypeDist);
        case 12: return MakeIntValue(value, tp.cppNum, kTypeInt);
        case 15: return CutterDimsValue(tp.refCutter, value, false);
        case 16: return CutterDimsValue(tp.refCutter, value, UserRadiusIsDiameter() != 0);
        case 17: return MakeRealValue(value, 2.0f * tp.refCutter.radius.Value(), kTypeDist);
        case 23: return MakeIntValue(value, tp.autoFlags, kTypeInt);
        case 48: return MakeRealValue(value, MachiningAngle(tp), kTypeDegrees);
        case 64: return MakeIntValue(value, tp.startPt, kTypeInt);
        case 67: return EntryPointsValue(tp, value);
        case 70: return LevelStepsValue(tp, value);
        // Nothing is built here, so the value keeps its type and has no elements.
        default: return 0;
    }
}

int set_value(Toolpath& tp, int32_t id, const VariableValue& value) {
    // Needs at least one element of the variable's own type. SetToolpathVariable checks both; a
    // direct caller of ToolpathVariableAccess has to ensure them itself.
    const ValueElement& e = value.elements.front();
    if (IsEnumVariable(id)) {
        int32_t v = EnumValueFromText(id, e.text);
        // Covers a text that matches nothing (-1) and also a negative integer given as text. A
        // non-negative integer is taken as it is, without a check that the variable has a text for
        // it.
        if (v < 0) return 3;
        if (int32_t* f = enum_field(tp, id)) {
            *f = v;
            return 0;
        }
        switch (id) {
            case 24: case 25: case 26: case 27: case 28:
                // Changes one bit and leaves the others alone: clearing id 25 turns autoFlags 34
                // into 32. Any non-zero value sets the bit.
                if (v != 0) tp.autoFlags |= auto_bit(id);
                else tp.autoFlags &= ~auto_bit(id);
                return 0;
            case kIdMachDir: return SetMachiningDirection(tp, v);
            default: return 2;  // computed: TP_TYPE and the shapes
        }
    }
    if (RealValue* r = real_field(tp, id)) {
        r->Assign(e.r[0]);
        return 0;
    }
    if (AngleValue* a = angle_field(tp, id)) {
        a->Assign(e.r[0]);
        return 0;
    }
    if (float* b = box_field(tp, id)) {
        *b = e.r[0];
        return 0;
    }
    size_t capacity = 0;
    if (std::string* t = text_field(tp, id, capacity)) {
        // The capacity goes along so that the text is stored under the limit of this particular
        // field.
        StoreText(*t, e.text, capacity);
        return 0;
    }
    switch (id) {
        // The value given is a diameter and the field holds a radius, so 10 is stored as 5.
        case 9: tp.cutter.radius.Assign(e.r[0] / 2.0f); return 0;
        case 17: tp.refCutter.radius.Assign(e.r[0] / 2.0f); return 0;
        case 12: tp.cppNum = e.i[0]; return 0;
        // Replaces the whole flag word, including bits that ids 24 to 28 do not name.
        case 23: tp.autoFlags = e.i[0]; return 0;
        case 64: tp.startPt = e.i[0]; return 0;
        case 48: return SetMachiningAngle(tp, e.r[0]);
        default: return 2;  // TP_NUM, the cutter lists, entry points, levels
    }
}

bool blank_text(const std::string& t) {
    // An empty text counts as blank. The cast below is needed because isspace is undefined for
    // negative char values.
    for (char c : t)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

// ------------------------------------------------------------ entry points

void GetToolpathVariable(const std::string& name, const std::string& zone, int32_t number, VariableValue& out) {
    size_t dot = name.find('.');
    // The text is kept in a local so that the pointer handed on stays valid for the whole call. A
    // name without a dot passes a null subkey, which differs from an empty one.
    std::string field = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    GetToolpathVariableField(name, dot == std::string::npos ? nullptr : field.c_str(), zone, number, out);
}

void GetToolpathMachDir(const std::string& zone, int32_t number, VariableValue& out) {
    // Clearing first is what leaves type 0 and count 0 when there is no tool path. This route
    // skips the variable table and goes straight to MachiningDirection.
    ClearVariableValue(out);
    if (Toolpath* tp = GetToolpathDetails(zone, number))
        MakeStringValue(out, EnumValueText(kIdMachDir, MachiningDirection(*tp), ".S", false).value_or(std::string()));
}

int GetToolpathVariableField(const std::string& name, const char* subkey, const std::string& zone, int32_t number,
                             VariableValue& out) {
    try {
        LayerState& s = layer_state();
        // UNIT is defined once, on the first request. If the name has been defined by then,
        // DefineUserVariable returns the existing entry and its value stays.
        if (!s.unitDefined) {
            s.unitDefined = true;
            DefineUserString("UNIT", "mm");
        }
        ClearVariableValue(out);
        VariableDef* entry = FindVariable(name);
        // An unknown name also returns 0, so the caller recognises it by the type, which is still
        // 0.
        if (!entry) return 0;
        // Set before anything can fail, so a known variable without a value still reports its
        // type.
        out.type = entry->type;
        // Only entries from the tool-path source trigger a load; asking for a user variable reads
        // no tool path.
        Toolpath* tp = entry->source == kSourceToolpath ? GetToolpathDetails(zone, number) : nullptr;
        return ToolpathVariableAccess(tp, number, name, subkey, *entry, out, false);
    } catch (const std::bad_alloc&) {
        // Drops a half-built value but keeps the type that was already set.
        out.elements.clear();
        out.count = 0;
        return 4;
    }
}

Toolpath* GetToolpathDetails(const std::string& zone, int32_t number) {
    LayerState& s = layer_state();
    // With a hook in place neither the cache key nor the owned object is consulted, so the hook is
    // called on every request.
    if (s.hook) return s.current = s.hook(zone, number);
    try {
        // One object serves every load. A pointer returned for one tool path therefore shows
        // another one's data after a request with a different zone or number; callers must not
        // keep it across requests.
        if (!s.owned) s.owned = std::make_unique<Toolpath>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // A repeated request with the same key reads nothing, even if the previous load failed. Files
    // changed in the meantime are noticed only after another key was asked for or the state was
    // reset.
    if (!s.loaded || number != s.number || zone != s.zone) {
        std::string failing;
        int status = s.owned->Load(number, zone, nullptr, &failing);
        if (Wgetenv("MVXDEBUG"))
            plat::console_out("GetToolpathDetails([" + zone + "]," + std::to_string(number) + ")=" +
                              std::to_string(status) + ",[" + failing + "]\n");
        // Without its parameters the object still holds another tool path:
        // nothing is answered from it.
        const bool no_parameters = status != 0 && failing == ToolpathFileName(number, ".par", &zone);
        // Only a failure on the .par file itself withholds the object. After a failure on another
        // file the tool path is still used with what it holds.
        s.current = no_parameters ? nullptr : s.owned.get();
        s.loaded = true;
        s.zone = zone;
        s.number = number;
    }
    return s.current;
}

void SetToolpathDetailsHook(ToolpathDetailsHook hook) { layer_state().hook = hook; }

int SetToolpathVariable(Toolpath* tp, const std::string& name, const VariableValue& value) {
    VariableDef* entry = FindVariable(name);
    if (!entry) return 1;
    // The type must match exactly, so an integer is not accepted for a real variable. The check
    // for elements protects set_value, which takes the first one unconditionally.
    if (value.type != entry->type || value.elements.empty()) return 3;
    // A copy is made because ToolpathVariableAccess takes a modifiable value, which it fills when
    // reading.
    VariableValue v = value;
    // The number and the subkey play no part in a write. The readOnly mark of the entry is not
    // consulted either: for a built-in, set_value decides by id.
    return ToolpathVariableAccess(tp, 0, name, nullptr, *entry, v, true);
}

int SetToolpathVariableText(Toolpath* tp, const std::string& name, const std::string& text) {
    const int32_t t = VariableType(name);
    if (t == 0) return 1;
    VariableValue v;
    v.type = t;
    v.count = 1;
    v.elements.assign(1, ValueElement{});
    if (t == kTypeDist || t == kTypeReal || t == kTypeDegrees || t == kTypeInt) {
        float r = 0.0f;
        const char* p = text.c_str();
        // A blank text skips the scan and leaves r at 0. What follows the number is not examined,
        // so trailing text does not cause a refusal.
        if (!blank_text(text) && !scan_real(p, r)) return 3;
        if (t == kTypeInt) {
            double d = r;
            // Checked before the cast, because converting an out-of-range float to an integer is
            // undefined. Written as a negated condition so that NaN is refused too. Within the
            // range the fraction is cut off: 3.9 gives 3 and -3.9 gives -3.
            if (!(d > -2147483649.0 && d < 2147483648.0)) return 3;
            v.elements[0].i[0] = static_cast<int32_t>(r);
        } else {
            v.elements[0].r[0] = r;
        }
    } else if (t == kTypeChar || t == kTypeEnum) {
        // The text of an enumerated variable is passed on untouched; set_value turns it into a
        // number.
        v.elements[0].text = text;
    } else {
        // Types with several numbers per element, such as coordinates and level steps, cannot be
        // given as text.
        return 1;
    }
    return SetToolpathVariable(tp, name, v);
}

int ToolpathVariableAccess(Toolpath* tp, int32_t number, const std::string& name, const char* subkey,
                           const VariableDef& entry, VariableValue& value, bool set) {
    // The id alone chooses the branch: the built-in range first, then everything up to the user
    // start marker, then user variables.
    const int32_t id = entry.id;
    if (id == 0) return 4;
    if (id >= kFirstBuiltinId && id <= kLastBuiltinId) {
        if (set) {
            if (!tp) return 4;
            return set_value(*tp, id, value);
        }
        // The number asked for needs no tool path; any other value without
        // one is left without elements.
        if (id == 2) return MakeIntValue(value, number, kTypeInt);
        if (!tp) return 4;
        // The answer of get_value is dropped, so a built-in without a value also returns 0; the
        // caller sees it by the missing elements.
        get_value(*tp, number, id, subkey, value);
        return 0;
    }
    // User variables are not written by this route; AssignUserVariable does that.
    if (set) return 2;
    // Reached, for example, by asking for the marker "<user-start>" by name. The caller gets a
    // visible text instead of an empty value.
    if (id <= kUserStartId) {
        MakeStringValue(value, "??" + name + "(" + value_type_name(value.type) + ")??");
        return 1;
    }
    switch (entry.type) {
        case kTypeReal:
            // Testing the alternative first keeps std::get from throwing bad_variant_access, which
            // the handler in GetToolpathVariableField would not catch. An entry without a matching
            // value reads as 0, and as an empty text further down.
            MakeRealValue(value, std::holds_alternative<float>(entry.data) ? std::get<float>(entry.data) : 0.0f, kTypeReal);
            return 0;
        case kTypeInt:
            MakeIntValue(value, std::holds_alternative<int32_t>(entry.data) ? std::get<int32_t>(entry.data) : 0, kTypeInt);
            return 0;
        case kTypeChar:
            MakeStringValue(value, std::holds_alternative<std::string>(entry.data) ? std::get<std::string>(entry.data)
                                                                                    : std::string());
            return 0;
        default: MakeStringValue(value, "Whoops!!"); return 3;
    }
}

// ------------------------------------------------------------ value builders

int EntryPointsValue(const Toolpath& tp, VariableValue& value) {
    value.type = kTypeCoord;
    int32_t n = tp.entryPts.Count();
    // A negative count is reported as 0.
    value.count = n < 0 ? 0 : n;
    value.elements.clear();
    for (const EntryPoint& p : tp.entryPts.items) {
        ValueElement e;
        e.r[0] = p.x;
        e.r[1] = p.y;
        e.r[2] = p.z;
        value.elements.push_back(e);
    }
    return 0;
}

int LevelStepsValue(const Toolpath& tp, VariableValue& value) {
    value.type = kTypeStep;
    value.count = tp.varZSteps.Count();
    value.elements.clear();
    for (const LevelRange& l : tp.varZSteps.items) {
        ValueElement e;
        // Each level takes one element, in the order top, bottom, step.
        e.r[0] = l.top.Value();
        e.r[1] = l.bottom.Value();
        e.r[2] = l.step.Value();
        value.elements.push_back(e);
    }
    return 0;
}

int CutterDimsValue(const Cutter& cutter, VariableValue& value, bool diameter) {
    value.type = kTypeDist;
    // Shape 2 is described by its radius alone; other shapes add the corner radius. With radius 5
    // and corner radius 1 the elements are 5 and 1, or 10 and 1 when the diameter is wanted: the
    // corner radius is not doubled.
    value.count = cutter.Shape() == 2 ? 1 : 2;
    value.elements.assign(static_cast<size_t>(value.count), ValueElement{});
    value.elements[0].r[0] = diameter ? 2.0f * cutter.radius.Value() : cutter.radius.Value();
    if (value.count == 2) value.elements[1].r[0] = cutter.cornerRadius.Value();
    return 0;
}

// ------------------------------------------------------------ computed values

int32_t EffectiveToolpathType(const Toolpath& tp) {
    // Some stored types are split by a second field and others are merged. Type 204 with stkType 3
    // becomes 30204, and with any stkType other than 2 or 3 it becomes 10204; types 205 and 209
    // both read as 205. The stored type is not changed.
    switch (tp.type) {
        case 204: return tp.stkType == 2 ? 20204 : tp.stkType == 3 ? 30204 : 10204;
        case 205:
        case 209: return 205;
        case 305: return tp.stepVar == 1 ? 10305 : 20305;
        case 502:
        case 503:
        case 504: return 10502;
        default: return tp.type;
    }
}

int32_t MachiningDirection(const Toolpath& tp) {
    // The type is tested before mDir, so a leftover mDir has no effect on the fixed types. For the
    // rest, any mDir other than 1 reads as 2.
    if (fixed_direction_4(tp.type)) return 4;
    if (fixed_direction_3(tp.type)) return 3;
    return tp.mDir == 1 ? 1 : 2;
}

int SetMachiningDirection(Toolpath& tp, int32_t v) {
    // A fixed type refuses every value, even the one it already reports. On a refusal mDir stays
    // as it was.
    if (fixed_direction_4(tp.type) || fixed_direction_3(tp.type)) return 3;
    if (v != 1 && v != 2) return 3;
    tp.mDir = v;
    return 0;
}

// With mDir at 2 the answer is 90 and the stored angle is ignored; SetMachiningAngle keeps to the
// same convention.
float MachiningAngle(const Toolpath& tp) { return tp.mDir == 2 ? 90.0f : tp.mAngle.Value(); }

int SetMachiningAngle(Toolpath& tp, float a) {
    tp.mAngle.Assign(a);
    // Exactly 90 is stored as direction 2 with angle 0, and any other angle as itself with
    // direction 1. So 45 leaves mDir at 1 and mAngle at 45, while 90 leaves 2 and 0 and still
    // reads back as 90. Setting the angle thus changes the direction as well.
    if (a != 90.0f) {
        tp.mDir = 1;
    } else {
        tp.mAngle.Assign(0.0f);
        tp.mDir = 2;
    }
    return 0;
}

int UserRadiusIsDiameter() {
    // Read on every call, so a changed setting takes effect at once. The comparison is
    // case-sensitive, and an unset variable means radius.
    const char* v = Wgetenv("MVXUSERAD");
    return v && std::string(v) == "diameter" ? 1 : 0;
}

// ------------------------------------------------------------ enumerated variables

int IsEnumVariable(int32_t id) {
    // An id that is not built in has no entry and counts as not enumerated.
    const BuiltinVariable* b = BuiltinVariableById(id);
    return b && b->type == kTypeEnum ? 1 : 0;
}

std::optional<std::string> EnumValueText(int32_t id, int32_t value, const char* subkey, bool no_fallback) {
    return EnumText(id, value, subkey, no_fallback);
}

int32_t EnumValueFromText(int32_t id, const std::string& text) {
    // "%d %c": an integer alone (blanks around it allowed) is the value.
    size_t i = 0;
    // The bound is tested before the character is read, so the scan may run up to the end of the
    // text.
    auto space = [&](size_t k) { return k < text.size() && std::isspace(static_cast<unsigned char>(text[k])); };
    while (space(i)) ++i;
    size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = i;
    int64_t v = 0;
    bool fits = true;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        v = v * 10 + (text[i] - '0');
        // The cap keeps v from overflowing however many digits follow. It lies one above INT32_MAX
        // so that "-2147483648" still fits; the same digits without a minus sign fail the range
        // test below and are looked up as text.
        if (v > 2147483648LL) fits = false, v = 2147483648LL;
        ++i;
    }
    // At least one digit is required, so a lone sign is treated as text.
    if (i > digits && fits) {
        if (text[start] == '-') v = -v;
        size_t j = i;
        while (space(j)) ++j;
        // Anything but blanks after the digits makes the whole string a text: " 12 " gives 12,
        // while "12 x" goes to the lookup below.
        if (j == text.size() && v >= INT32_MIN && v <= INT32_MAX) return static_cast<int32_t>(v);
    }
    return EnumValueOf(id, text);
}

int ForEachEnumValue(int32_t id, const std::function<int(int32_t value, const std::string& text)>& fn) {
    return ForEachVarInfoEntry(id, [&](const std::string& key, const std::string& text) {
        const char* p = key.c_str();
        while (*p == ' ' || *p == '\t') ++p;
        int32_t value = 0;
        // A key that is empty or only blanks stands for the value 0.
        if (*p) {
            const char* q = p;
            // The whole key has to be used up by the number. Returning 0 skips the entry and lets
            // the walk go on.
            if (!scan_int(q, value) || *q) return 0;  // a sub-key entry or no number
        }
        return fn(value, text);
    });
}

// Assigning a new state rebuilds the table and destroys the owned tool path, so pointers obtained
// earlier to entries or to that tool path become invalid.
void reset_getmvxvr() { layer_state() = LayerState{}; }

}  // namespace mvx::tpvars
