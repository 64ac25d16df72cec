// Variable texts: the description of each tool-path variable and the texts
// of its enumerated values, from the text table ?TXT/tpvarinfo.$MVXLANG of
// the user's language (one section per variable, "desc" and keys such as
// "2" or "2.S"). Without the file every text takes its constructed form.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mvx::tpvars {

// Loads the table once; a missing file, or any failure to find it, gives
// an empty table. Returns 0.
int LoadVarInfo();
void FreeVarInfo();
// The "desc" text; "No-name-for-VarId-<id>" for an id without a variable;
// none without a section or a "desc".
std::optional<std::string> VariableDescription(int32_t id);
// The text of an enumerated value: "VarId-<id>-<value>" for an id without
// a variable; the value in decimal for the sub-key ".int" (any case);
// otherwise the keys "<value>.<subkey>" then "<value>", and at last
// "<name>-<value>" (none with `no_fallback`).
std::optional<std::string> EnumText(int32_t id, int32_t value, const char* subkey, bool no_fallback);
// The value whose text is `text` exactly, or -1.
int32_t EnumValueOf(int32_t id, std::string_view text);
// Calls `fn` (key, value) for each "key = value" entry of the variable's
// section, as the table stands (it is not loaded here); each entry is cut
// to 127 characters. A nonzero answer stops the walk and is returned; -1
// without a name or a section.
int ForEachVarInfoEntry(int32_t id, const std::function<int(const std::string& key, const std::string& value)>& fn);

// Tests: the table freed (as FreeVarInfo).
void reset_varinfo();

}  // namespace mvx::tpvars
