// Environment variables and configuration tables: the process environment
// first, then the environment table loaded from environ.cfg files; path
// lists; the temporary directory behind TMP; the configuration and text
// tables.
#pragma once

#include <string>

#include "support/messages.hpp"

namespace mvx {

// Wgetenv and Wgetpath answer from module storage: an answer stays valid
// until the same name answers with another value. The table lookups
// (getcfg, gettxt, gettxtentry) answer addresses into the tables, valid
// until the table changes. nullptr when undefined.
const char* Wgetenv(const char* name);
const char* Wgetpath(const char* name);
void loadenviron();
int loadcfg(const char* filename, const char* pathlist);
int loadtxt(const char* filename, const char* pathlist);
const char* getcfg(const char* section, const char* key);
const char* gettxtentry(const char* section, int entry);
const char* gettxt(const char* section, const char* key);
int getenvorigin(std::string& out, const char* name, const char* value);
int getpathorigin(std::string& out, const char* name, const char* value);
int freeenv();
int freecfg();
int freetxt();
char* trimblanks(char* text);
int splitassign(char* text, char** name, char** value);
int foreachvar(int (*callback)(const char* name, const char* value, void* user), void* user);

// Sections and entries of the process-wide text and configuration tables
// by number (-1, nullptr or "" when the table or the entry is missing).
int findtxtsection(const char* name);
int findcfgsection(const char* name);
const char* txtsectionname(int i);
const char* txtentry(int i, int j);
const char* cfgentry(int i, int j);
const char* txtvalue(int i, const char* key);
const char* cfgvalue(int i, const char* key);

// The process-wide tables (nullptr when not loaded).
MsgTable environment_table();
MsgTable configuration_table();
MsgTable text_table();

// With ON, a derivation of TMP that fails (MVXTMPDIR not set) is followed
// on standard error by the line that names MVXTMPDIR as the setting that
// avoids it; the programs turn it on for their users, the library's own
// callers get its messages alone. Off at first.
void set_tmp_derivation_hint(bool on);

// Frees the tables and forgets the derived temporary directory and every
// remembered answer (tests).
void reset_environ();

}  // namespace mvx
