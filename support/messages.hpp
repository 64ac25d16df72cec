// Sectioned text tables: named sections of text entries, most of them
// "KEY = VALUE", loaded from files with [section] headers, # comments and
// /if /else /endif selections, kept in storage pools addressed by offsets.
#pragma once

#include <cstdint>
#include <string>

#include "support/dynamic.hpp"

namespace mvx {

// A table is handed around by the handle of its table pool.
using MsgTable = DynPool*;

// Header stored in the string pool right in front of each entry version.
struct EntryHeader {
    int32_t origin;    // string-pool offset of the origin file's name; -1 set by the program
    int32_t previous;  // string-pool offset of the text of the version it replaced; -1 none
    int16_t line;      // line in the origin file (from 1); 0 when set by the program
    uint8_t flags;     // bit 0: set-by-program switch was on; bit 1: deleted
    uint8_t zero;      // always 0
};

inline constexpr uint8_t kEntryByProgram = 1;
inline constexpr uint8_t kEntryDeleted = 2;

// Texts returned by the table operations point into the table's string
// pool (valid until the table next grows) or, for a resolved value, into
// module storage (valid until the next lookup).
// The variables of /if conditions are looked up through one function: a
// defined variable's value (valid until the next lookup) or nullptr.
using ConditionLookup = const char* (*)(const char* name);

MsgTable newtable();
// Loads a file into `table` (a new table when nullptr). Its /if conditions
// read their variables through `lookup`; without one, through the lookup
// of set_condition_lookup (by default the process environment alone).
MsgTable load_messages(MsgTable table, const char* filename, ConditionLookup lookup = nullptr);
int findsection(MsgTable table, const char* name);
const char* sectionname(MsgTable table, int i);
const char* getentry(MsgTable table, int i, int j);
const char* getvalue(MsgTable table, int i, const char* key);
// As getvalue; also copies the header of the entry last examined into
// `header` (left alone when the section has no entry).
const char* getvalueh(MsgTable table, int i, const char* key, EntryHeader* header);
int addsection(MsgTable table, const char* name);
int findaddsection(MsgTable table, const char* name);
int newsection(MsgTable table, const char* name);
int addentry(MsgTable table, int i, const char* text, int32_t origin, int line);
int set_parameter(MsgTable table, int i, const char* text, int32_t origin, int line);
int setentry(MsgTable table, int i, const char* text);
int setentryat(MsgTable table, int i, int j, const char* text);
int deleteentry(MsgTable table, int i, const char* key);
// `entrytext` must be a text of the table (as getentry or getvalue give it).
int entryorigin(std::string& out, MsgTable table, const char* entrytext);
// Whether an entry text of the table holds a reference to the version it
// replaced (a single '+' followed by "(" 8 hexadecimal digits ")", as
// replacing an entry makes them), so that its value is put together from
// older versions. "++" is an escaped '+' and a bare '+' a literal one.
bool holds_reference(MsgTable table, const char* entrytext);
int setbyprogram(int on);
int storeparameters(MsgTable table, const char* filename);
int storemessages(MsgTable table, const char* filename);
int freetable(MsgTable table);
void unescapetable(MsgTable table);
void unescapenl(char* text);

struct KeywordEntry {
    int16_t code;
    const char* name;  // nullptr ends the table
};
int16_t keywordcode(const KeywordEntry* table, const char* word);

// The messages of the message table (set_message_table), with the named
// formats of its section "formats" in the chosen column.
int setmsgcolumn(int column);
int getmsgcolumn();
// Entry j of section i of the text table with its named formats put in;
// 0, or -1 with "message not found\n" when there is no such entry.
int getmessage(std::string& out, int i, int j);

// ------------------------------------------------------------ hooks

// The owner of the process-wide text table tells which table getmessage
// reads, whenever it loads or frees one (nullptr: none). A new table drops
// the named formats built from the old one.
void set_message_table(MsgTable txt);

// The lookup of the loads that name none; nullptr puts the default (the
// process environment) back. Returns the lookup it replaces.
ConditionLookup set_condition_lookup(ConditionLookup lookup);

// The program profile (support/profile.hpp) selects the variants of the
// table code: igesin and curvetrack read a '+' without a valid reference as
// "$(MVXNULL)"; curvetrack also counts characters 128 to 255 as blanks at
// the ends of a line and words its load errors its own way.

// Tests: the switches, the named formats, the hooks and the profile back
// to their starting values (tables are not freed). Call it before
// reset_malloc, which takes every block back.
void reset_messages();

}  // namespace mvx
