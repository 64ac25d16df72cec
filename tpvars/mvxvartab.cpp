/*
 * Keeps the table of variables and builds, stores and prints their values. The table starts with
 * the built-in variables, then a marker, then a terminator; user variables are inserted just
 * before the terminator, and the searches stop there. New entries are made by DefineUserVariable
 * and filled by SetVariableValue, with the typed helpers and AssignUserVariable built on both. The
 * number of slots is fixed when the state is constructed, so adding a variable does not move
 * existing entries, and pointers to them hold until the state is replaced.
 */
#include "tpvars/mvxvartab.hpp"

#include <cstdio>

#include "platform/os.hpp"
#include "tpvars/builtinvars.hpp"
#include "tpvars/layerstate.hpp"
#include "tpvars/textnum.hpp"

namespace mvx::tpvars {

namespace {

// Longest value text that ValueToText returns; longer ones are cut.
constexpr size_t kValueTextRoom = 79;

std::vector<VariableDef>& table() { return layer_state().table; }

// Index of the terminator.
size_t terminator_index() {
    // Without a terminator the result is the table size, which DefineUserVariable then treats as a
    // full table.
    auto& t = table();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].type == kTerminatorType) return i;
    return t.size();
}

}  // namespace

LayerState::LayerState() {
    // All slots are created here, and the table does not grow later. It must have room for the
    // built-ins, the marker and the terminator; what remains is the space for user variables.
    table.resize(kTableEntries);
    size_t i = 0;
    for (const BuiltinVariable& b : kBuiltinVariables) {
        VariableDef& d = table[i++];
        d.name = std::string(b.name);
        d.id = b.id;
        d.source = kSourceToolpath;
        d.type = b.type;
        // Makes AssignUserVariable refuse the built-ins. Writing them through a tool path does not
        // look at this mark.
        d.readOnly = 1;
    }
    VariableDef& start = table[i++];
    start.name = "<user-start>";
    // The first user variable takes its id from this entry, as the next number up.
    start.id = kUserStartId;
    start.source = kSourceUser;
    start.type = kTypeChar;
    VariableDef& end = table[i];
    end.id = kTerminatorId;
    end.source = kSourceEnd;
    end.type = kTerminatorType;
}

LayerState& layer_state() {
    // Built on the first call, so use from another static initialiser does not depend on the order
    // of initialisation.
    static LayerState s;
    return s;
}

VariableDef* FindVariable(const std::string& name) {
    for (VariableDef& d : table()) {
        if (d.id == kTerminatorId) break;
        // The match is exact and case-sensitive. Entries without a name are passed over, but the
        // marker can be found by its name.
        if (d.name && *d.name == name) return &d;
    }
    return nullptr;
}

VariableDef* FindVariableById(int32_t id) {
    for (VariableDef& d : table()) {
        // Tested before the comparison, so asking for the terminator's own id finds nothing.
        if (d.id == kTerminatorId) break;
        if (d.id == id) return &d;
    }
    return nullptr;
}

std::optional<std::string> VariableNameOfId(int32_t id) {
    VariableDef* d = FindVariableById(id);
    return d ? d->name : std::nullopt;
}

std::optional<std::string> VariableNameAt(int32_t index) {
    // Indexes past the terminator are allowed, since the slots exist; those that were not filled
    // have no name.
    if (index < 0 || index >= kTableEntries) return std::nullopt;
    return table()[static_cast<size_t>(index)].name;
}

int32_t VariableId(const std::string& name) {
    VariableDef* d = FindVariable(name);
    return d ? d->id : 0;
}

int32_t VariableSource(const std::string& name) {
    VariableDef* d = FindVariable(name);
    return d ? d->source : 0;
}

int32_t VariableType(const std::string& name) {
    VariableDef* d = FindVariable(name);
    // SetToolpathVariableText relies on this 0 to recognise an unknown name.
    return d ? d->type : 0;
}

VariableDef* DefineUserVariable(const std::string& name, const TypedValue& value) {
    // An existing entry, built-in or user, is returned unchanged and the new value is ignored. Use
    // AssignUserVariable to replace a value.
    if (VariableDef* d = FindVariable(name)) return d;
    auto& t = table();
    size_t end = terminator_index();
    // Two slots are needed: the terminator's own for the new entry, and the next for the
    // terminator. A full table gives null and stays as it was.
    if (end + 1 >= t.size()) return nullptr;
    // The terminator is copied up before its old slot is overwritten; in the other order the end
    // of the table would be lost.
    t[end + 1] = t[end];
    VariableDef& d = t[end];
    d = VariableDef{};
    d.name = name;
    // The entry before is either the marker or the last user variable, so ids rise by one: the
    // first is kUserStartId + 1, the second kUserStartId + 2.
    d.id = t[end - 1].id + 1;
    d.source = kSourceUser;
    d.readOnly = 0;
    SetVariableValue(d, value);
    return &d;
}

void SetVariableValue(VariableDef& entry, const TypedValue& value) {
    entry.type = value.type;
    // The old value goes first, so a type without a case below leaves an entry that has the new
    // type but no value.
    entry.data = std::monostate{};
    switch (value.type) {
        case kTypeDist:
        case kTypeReal: entry.data = value.real; break;
        case kTypeInt: entry.data = value.integer; break;
        case kTypeChar: entry.data = value.text; break;
        default:
            plat::console_err("Internal error setting [" + entry.name.value_or("") + "] to type " +
                              std::to_string(value.type) + "\n");
            break;
    }
}

VariableDef* DefineUserString(const std::string& name, const std::string& text) {
    // The first definition wins here too: defining "UNIT" as "mm" and then as another text returns
    // the entry still holding "mm".
    TypedValue v;
    v.type = kTypeChar;
    v.text = text;
    return DefineUserVariable(name, v);
}

VariableDef* DefineUserReal(const std::string& name, float value) {
    TypedValue v;
    v.type = kTypeReal;
    v.real = value;
    return DefineUserVariable(name, v);
}

VariableDef* DefineUserInt(const std::string& name, int32_t value) {
    TypedValue v;
    v.type = kTypeInt;
    v.integer = value;
    return DefineUserVariable(name, v);
}

int AssignUserVariable(const std::string& name, const TypedValue& value) {
    // Creates the entry if the name is new. Null means the table is full, and a built-in found
    // under that name is refused by its readOnly mark on the next lines.
    VariableDef* d = DefineUserVariable(name, value);
    if (!d) return 4;
    if (d->readOnly) return 2;
    SetVariableValue(*d, value);
    return 0;
}

// ------------------------------------------------------------ values

void ClearVariableValue(VariableValue& value) {
    value.type = kTypeNone;
    value.count = 0;
    value.elements.clear();
}

void FreeVariableValue(VariableValue& value) { ClearVariableValue(value); }

namespace {

// The value becomes one zero-filled element of `type`; that element.
ValueElement& single(VariableValue& value, int32_t type) {
    // Replaces all earlier elements and zeroes the new one, so the builders fill in just one
    // member. The returned reference holds until the elements change again.
    value.elements.assign(1, ValueElement{});
    value.count = 1;
    value.type = type;
    return value.elements[0];
}

}  // namespace

int MakeStringValue(VariableValue& value, const std::string& text) {
    single(value, kTypeChar).text = text;
    return 0;
}

int MakeRealValue(VariableValue& value, float r, int32_t type) {
    // The type is only a label chosen by the caller; the number is not converted.
    single(value, type).r[0] = r;
    return 0;
}

int MakeIntValue(VariableValue& value, int32_t i, int32_t type) {
    single(value, type).i[0] = i;
    return 0;
}

// ---------------------------------------------------------- printing

std::string ValueToText(int32_t type, const VariableData& data) {
    std::string text;
    if (std::holds_alternative<std::monostate>(data)) {
        text = "<null>";
    } else if ((type == kTypeDist || type == kTypeReal) && std::holds_alternative<float>(data)) {
        text = format_f(std::get<float>(data));
    } else if (type == kTypeInt && std::holds_alternative<int32_t>(data)) {
        text = std::to_string(std::get<int32_t>(data));
    } else if ((type == kTypeChar || type == kTypeEnum) && std::holds_alternative<std::string>(data)) {
        text = std::get<std::string>(data);
    } else {
        text = "??";
    }
    if (text.size() > kValueTextRoom) text.resize(kValueTextRoom);
    return text;
}

void DumpVariable(const VariableDef& entry) {
    // Shows where the value is stored, cut to its low 32 bits; it stays 0 when there is none.
    uint32_t address = 0;
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (!std::is_same_v<V, std::monostate>)
                address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&v));
        },
        entry.data);
    char head[64];
    // The size limit makes an overlong head come out shortened instead of running past the buffer.
    std::snprintf(head, sizeof head, "]=%4d type=%-5s, src=%d, ro=%d, data=%x [", static_cast<int>(entry.id),
                  value_type_name(entry.type), static_cast<int>(entry.source), static_cast<int>(entry.readOnly),
                  static_cast<unsigned>(address));
    std::string name = entry.name.value_or("(null)");
    // Short names are padded so the columns line up; longer ones are printed whole.
    if (name.size() < 14) name.resize(14, ' ');
    plat::console_out("[" + name + head + ValueToText(entry.type, entry.data) + "]\n");
}

void DumpVariables(int32_t first) {
    auto& t = table();
    // A negative start means the beginning, and one past the table prints nothing.
    for (size_t i = static_cast<size_t>(first < 0 ? 0 : first); i < t.size(); ++i) {
        if (t[i].type == kTerminatorType) break;
        DumpVariable(t[i]);
    }
}

void DumpVariableTable() { DumpVariables(0); }

}  // namespace mvx::tpvars
