// File search: existence of an expanded name, resolution of "?LIST\name"
// references to the first directory of the list that holds the file, and
// the directory-scan services of the numerical modules.
#include "support/forfile.hpp"

#include <cstring>
#include <new>
#include <vector>

#include "support/dirfuns.hpp"
#include "support/expand.hpp"
#include "support/mvxerr.hpp"
#include "support/nametext.hpp"
#include "support/status.hpp"

namespace mvx {

namespace {

constexpr size_t kExistsLimit = 128;      // names tested by forfile_exists_f
constexpr size_t kResolveLimit = 384;     // names resolved by forfile_resolve_f
constexpr size_t kResolveStrLimit = 381;  // names resolved by forfile_resolve
constexpr size_t kListLimit = 384;        // path lists searched
constexpr int32_t kListRoom = 768;        // a searched list once expanded
constexpr int32_t kScanRoom = 128;        // names scanned by forfile_list_open_f


enum class RefForm { Plain, ListAndFile, ListOnly };

// A reference is a path-list reference when one of its components holds a
// '?'. The last such component ends the list part; what follows the
// separator after it is the file name.
RefForm split_reference(const std::string& ref, std::string& list, std::string& file) {
    size_t end = ref.size();
    for (;;) {
        size_t begin = end;
        while (begin > 0 && !nametext::is_separator(ref[begin - 1])) --begin;
        if (ref.find('?', begin) < end) {
            if (end == ref.size()) return RefForm::ListOnly;
            list = ref.substr(0, end);
            file = ref.substr(end + 1);
            return RefForm::ListAndFile;
        }
        if (begin == 0) return RefForm::Plain;
        end = begin - 1;
    }
}

using nametext::in_directory;

struct Search {
    int32_t status = kOk;
    bool write = false;  // the name buffer receives `text`
    std::string text;
};

// The search of a name along a path list. The name is expanded as in a
// buffer of `len` characters; a result takes at most `limit` characters.
Search search_list(std::string list, std::string name, int32_t len, size_t limit) {
    Search r;
    nametext::cut_name_blanks(list);
    if (list.size() > kListLimit) {
        r.status = kTooLong;
        return r;
    }
    int32_t st = expfic_string(name, len);
    if (st != kOk) {
        r.status = st;
        r.write = st == kUndefined;
        r.text = name;
        return r;
    }
    r.write = true;
    r.text = name;
    st = expfic_string(list, kListRoom);
    if (st != kOk) {
        r.status = st;
        return r;
    }
    report_trace("SEARCHING for '" + name + "' in '" + list + (list.size() > 80 ? "...'" : "'"));
    std::vector<std::string> words = nametext::split_path_list(list);
    for (const std::string& word : words) {
        // Measured before its trailing separator is dropped.
        if (word.size() + 1 + name.size() > limit) {
            r.status = kOverflow;
            return r;
        }
        std::string candidate = in_directory(word, name);
        if (fileexists(candidate.c_str())) {
            report_trace("  -'" + candidate + "' -> Exists");
            r.text = candidate;
            r.status = kOk;
            return r;
        }
        report_trace("  -'" + candidate + "' -> Not found");
    }
    r.status = kBadFileName;
    if (!words.empty()) {
        // Where a caller may create the file: the first word as written.
        std::string candidate = words.front() + '/' + name;
        if (candidate.size() > limit)
            r.status = kOverflow;
        else
            r.text = candidate;
    }
    return r;
}

// A name given as fixed text, its trailing blanks (control characters
// included) cut.
std::string fixed_name(ctext name) {
    std::string s = name.str();
    nametext::cut_name_blanks(s);
    return s;
}

bool failed_expansion(int32_t st) { return st != kOk && st != kUndefined; }

}  // namespace

void forfile_exists_f(ctext name, int32_t& status) {
    try {
        std::string text = fixed_name(name);
        if (text.size() >= kExistsLimit) {
            status = kOverflow;
            return;
        }
        int32_t st = expfic_string(text, static_cast<int32_t>(kExistsLimit));
        if (st != kOk) {
            status = st;
            return;
        }
        status = fileexists(text.c_str()) ? kOk : kBadFileName;
    } catch (const std::bad_alloc&) {
        status = kNoMemory;
    }
}

void forfile_resolve_f(ctext name, ftext result, int32_t& status) {
    status = kOk;
    try {
        std::string ref = fixed_name(name);
        if (ref.size() >= kResolveLimit) {
            status = kTooLong;
            return;
        }
        std::string list, file;
        if (split_reference(ref, list, file) == RefForm::ListAndFile) {
            if (file.size() >= static_cast<size_t>(result.len())) {
                status = kOverflow;
                return;
            }
            result.assign(file);
            Search r = search_list(list, file, result.len(), static_cast<size_t>(result.len()));
            if (r.write) result.assign(r.text);
            status = r.status;
            return;
        }
        int32_t st;
        wexpfic(ctext(ref), result, st);
        // A name that did not expand is never looked for: it is not the
        // name the caller meant.
        if (failed_expansion(st)) {
            status = st;
            return;
        }
        std::string expanded = result.str();
        status = fileexists(expanded.c_str()) ? st : kBadFileName;
    } catch (const std::bad_alloc&) {
        status = kNoMemory;
    }
}

int32_t forfile_resolve(char* buffer, int32_t len) {
    if (!buffer || len <= 0) return kTooLong;
    try {
        std::string ref(buffer, strnlen(buffer, static_cast<size_t>(len)));
        nametext::cut_name_blanks(ref);
        if (ref.size() > kResolveStrLimit) return kTooLong;
        std::string list, file;
        switch (split_reference(ref, list, file)) {
            case RefForm::ListOnly:
                return kUnresolvedPath;
            case RefForm::ListAndFile: {
                if (file.size() >= static_cast<size_t>(len)) return kOverflow;
                Search r = search_list(list, file, len, static_cast<size_t>(len) - 1);
                if (r.write) {
                    std::memcpy(buffer, r.text.c_str(), r.text.size() + 1);
                } else {
                    std::memcpy(buffer, file.c_str(), file.size() + 1);
                }
                return r.status;
            }
            case RefForm::Plain:
                break;
        }
        int32_t st = expfic_str(buffer, len);
        if (st != kOk) return st;
        return fileexists(buffer) ? kOk : kBadFileName;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
}

void forfile_search_list(const char* pathlist, char* name, int32_t& status, int32_t pathlist_len, int32_t name_len) {
    status = kOk;
    if (!name || name_len <= 0) {
        status = kOverflow;
        return;
    }
    try {
        std::string list = pathlist ? std::string(pathlist, strnlen(pathlist, static_cast<size_t>(pathlist_len > 0 ? pathlist_len : 0))) : std::string();
        std::string text(name, static_cast<size_t>(name_len));
        Search r = search_list(list, text, name_len, static_cast<size_t>(name_len));
        if (r.write) ftext(name, name_len).assign(r.text);
        status = r.status;
    } catch (const std::bad_alloc&) {
        status = kNoMemory;
    }
}

void forfile_list_open_f(DirList*& list, ctext name, int32_t& status) {
    list = nullptr;
    try {
        std::string text = fixed_name(name);
        int32_t st = expfic_string(text, kScanRoom);
        status = st;
        if (failed_expansion(st)) return;
        list = listdir(text.c_str());
        if (!list) status = kNoMemory;
    } catch (const std::bad_alloc&) {
        status = kNoMemory;
    }
}

void forfile_list_count_f(DirList*& list, int32_t& n, int32_t& status) {
    if (!list) {
        n = 0;
        status = kNotOpen;
        return;
    }
    n = listcount(list);
    status = kOk;
}

void forfile_list_next_f(DirList*& list, ftext buf, int32_t& status) {
    buf.fill(' ');
    if (!list) {
        status = kNotOpen;
        return;
    }
    const char* name = listnext(list);
    if (!name) {
        listfree(list);
        list = nullptr;
        status = kNotOpen;
        return;
    }
    if (std::strlen(name) > static_cast<size_t>(buf.len())) {
        status = kOverflow;
        return;
    }
    buf.assign(name);
    status = kOk;
}

void forfile_list_close_f(DirList*& list, int32_t& status) {
    if (!list) {
        status = kNotOpen;
        return;
    }
    listfree(list);
    list = nullptr;
    status = kOk;
}

}  // namespace mvx
