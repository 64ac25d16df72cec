// Setting variables and path lists in the environment table (and in the
// process environment where the variable lives there too), configuration
// entries, and storing the tables back.
#include <cstring>
#include <new>

#include "platform/os.hpp"
#include "support/environ.hpp"
#include "support/expand.hpp"
#include "support/setpar.hpp"
#include "support/messages.hpp"
#include "support/mvxerr.hpp"
#include "support/status.hpp"

namespace mvx {

namespace {

constexpr int32_t kSetparLimit = 511;

// The references and file names expanded here fit in 512 characters, the
// terminator included: a longer text is refused, a longer result does not
// fit.
constexpr int32_t kExpandRoom = 512;

int32_t expand_name(std::string& text) {
    if (text.size() + 1 >= static_cast<size_t>(kExpandRoom)) return kTooLong;
    return expfic_string(text, kExpandRoom);
}

// Sets "name=value" in a section of the environment table, the section
// made when the table has none of that name yet.
int set_in_environment(const char* section, const char* name, const char* value) {
    MsgTable table = environment_table();
    if (!table) return -1;
    int i = findaddsection(table, section);
    if (i < 0) return -1;
    return setentry(table, i, sformat("%s=%s", name, value).c_str());
}

}  // namespace

int Wputenv(const char* name, const char* value) {
    if (!name || !value) return -1;
    try {
        int r = set_in_environment("var", name, value);
        if (r != 0) return r;
        const std::string process_name = std::strcmp(name, "TMP") == 0 ? "MVXTMPDIR" : name;
        if (!plat::env_get(process_name)) return 0;
        plat::env_set(process_name, value);
        // The process variable receives the value with its references
        // replaced; when that fails it keeps the value as given.
        std::string expanded = sformat("$%s", name);
        if (expand_name(expanded) != kOk) {
            report_error(sformat("Wputenv : error changing the value of %s", process_name.c_str()));
            return 0;
        }
        return plat::env_set(process_name, expanded) ? 0 : -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int Wputpath(const char* name, const char* value) {
    if (!name || !value) return -1;
    try {
        int r = set_in_environment("path", name, value);
        if (r != 0) return r;
        const std::string process_name = sformat("%sPATH", name);
        if (plat::env_get(process_name)) plat::env_unset(process_name);
        std::string expanded = sformat("?%s", name);
        if (expand_name(expanded) != kOk) {
            report_error(sformat("Wputpath : error changing the value of %sPATH", name));
            return 0;
        }
        return plat::env_set(process_name, expanded) ? 0 : -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

void setpar(ctext name, ctext value, int32_t& iret) {
    if (name.len() > kSetparLimit || value.len() > kSetparLimit) {
        iret = kOverflow;
        return;
    }
    try {
        iret = Wputenv(name.str().c_str(), value.str().c_str());
    } catch (const std::bad_alloc&) {
        iret = kNoMemory;
    }
}

int setcfg(const char* section, const char* key, const char* value) {
    MsgTable table = configuration_table();
    if (!table || !section || !key || !value) return -1;
    int i = findsection(table, section);
    if (i < 0) return -1;
    try {
        return setentry(table, i, sformat("%s=%s", key, value).c_str());
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

namespace {

int store(MsgTable table, const char* filename) {
    if (!filename) return -1;
    try {
        std::string name = filename;
        int32_t st = expand_name(name);
        if (st != kOk) return st;
        return storeparameters(table, name.c_str());
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
}

}  // namespace

int savecfg(const char* filename) { return store(configuration_table(), filename); }

int saveenv(const char* filename) { return store(environment_table(), filename); }

}  // namespace mvx
