// Directory scans with wildcard patterns, wildcard matching, directory
// tests, separator normalisation and the making of directories and paths.
#include "support/dirfuns.hpp"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/os.hpp"
#include "support/malloc.hpp"
#include "support/nametext.hpp"

namespace mvx {

namespace {

// A directory list lives in temporary memory blocks.
void* take_block(size_t size) {
    if (size > UINT32_MAX) return nullptr;
    return Wmalloc(static_cast<uint32_t>(size));
}
void give_block(void* block) {
    if (block) Wfree(block);
}

constexpr int32_t kListStep = 50;

using nametext::is_separator;

inline char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

DirList* new_list() {
    auto* list = static_cast<DirList*>(take_block(sizeof(DirList)));
    if (!list) return nullptr;
    list->capacity = 0;
    list->count = 0;
    list->position = 0;
    list->names = nullptr;
    return list;
}

bool add_name(DirList* list, const std::string& name) {
    if (list->count == list->capacity) {
        int32_t capacity = list->capacity + kListStep;
        auto** names = static_cast<char**>(take_block(sizeof(char*) * static_cast<size_t>(capacity)));
        if (!names) return false;
        for (int32_t i = 0; i < capacity; ++i) names[i] = i < list->count ? list->names[i] : nullptr;
        give_block(list->names);
        list->names = names;
        list->capacity = capacity;
    }
    auto* copy = static_cast<char*>(take_block(name.size() + 1));
    if (!copy) return false;
    std::memcpy(copy, name.c_str(), name.size() + 1);
    list->names[list->count++] = copy;
    return true;
}

bool has_wildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

}  // namespace

int matchname(const char* pattern, const char* name, int exact) {
    if (!pattern || !name) return 1;
    // A '*' takes any run, the empty one included; on a mismatch the last
    // '*' takes one character more. This finds a match whenever trying the
    // rest of the pattern at every position would.
    const char* p = pattern;
    const char* s = name;
    const char* star = nullptr;
    const char* star_s = nullptr;
    while (*s) {
        if (*p == '*') {
            star = p++;
            star_s = s;
            continue;
        }
        if (*p && (*p == '?' || (exact ? *p == *s : fold(*p) == fold(*s)))) {
            ++p;
            ++s;
            continue;
        }
        if (star) {
            p = star + 1;
            s = ++star_s;
            continue;
        }
        return 0;
    }
    while (*p == '*') ++p;
    return *p == '\0' ? 1 : 0;
}

DirList* listdir(const char* pattern) {
    DirList* list = new_list();
    if (!list || !pattern) return list;
    while (*pattern && static_cast<unsigned char>(*pattern) <= 32) ++pattern;
    if (!*pattern) return list;
    try {
        std::string text(pattern);
        size_t cut = text.find_last_of("/\\");
        std::string dir, name_pattern, prefix;
        if (cut == std::string::npos) {
            dir = ".";
            name_pattern = text;
        } else {
            dir = text.substr(0, cut);
            name_pattern = text.substr(cut + 1);
            if (dir != ".") prefix = dir + '/';
        }
        const std::string scan = dir.empty() ? std::string("/") : dir;
        for (const std::string& entry : plat::list_directory(scan)) {
            if (!matchname(name_pattern.c_str(), entry.c_str(), 0)) continue;
            if (!add_name(list, prefix + entry)) break;
        }
    } catch (const std::bad_alloc&) {
    }
    return list;
}

int listcount(DirList* list) { return list ? list->count : -1; }

const char* listnext(DirList* list) {
    if (!list || list->position >= list->count) return nullptr;
    return list->names[list->position++];
}

int listfree(DirList* list) {
    if (!list) return -1;
    for (int32_t i = 0; i < list->count; ++i) give_block(list->names[i]);
    give_block(list->names);
    give_block(list);
    return 0;
}

int fileexists(const char* name) {
    if (!name) return 0;
    std::string_view text(name);
    size_t cut = text.find_last_of("/\\");
    std::string_view last = cut == std::string_view::npos ? text : text.substr(cut + 1);
    // A plain name is a file name, tested as it is written (names are
    // case-sensitive here); only a pattern goes through the scan, whose
    // matching folds case.
    // A name that ends with a separator names no entry of its directory.
    if (last.empty()) return 0;
    if (!has_wildcard(last)) {
        size_t start = 0;
        while (start < text.size() && static_cast<unsigned char>(text[start]) <= 32) ++start;
        if (start == text.size()) return 0;
        return plat::exists(std::string(text.substr(start))) ? 1 : 0;
    }
    DirList* list = listdir(name);
    int found = listcount(list) > 0 ? 1 : 0;
    listfree(list);
    return found;
}

const char* curdirname(std::string& out) {
    out = plat::current_directory();
    size_t cut = out.find_last_of('/');
    if (cut == std::string::npos) return nullptr;
    return out.c_str() + cut + 1;
}

const char* curdirname(char* buffer, int32_t size) {
    if (!buffer || size <= 0) return nullptr;
    std::string dir;
    curdirname(dir);
    if (dir.size() + 1 > static_cast<size_t>(size)) {
        buffer[0] = '\0';
        return nullptr;
    }
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    char* last = std::strrchr(buffer, '/');
    return last ? last + 1 : nullptr;
}

std::string normsep(std::string_view path) { return nametext::fold_separators(path); }

bool is_path_separator(char c) { return nametext::is_separator(c); }

std::string path_in_directory(std::string dir, const std::string& name) {
    return nametext::in_directory(std::move(dir), name);
}

char* normsep(const char* path, char* out) {
    if (!out) return out;
    if (!path) {
        out[0] = '\0';
        return out;
    }
    // The fold never lengthens the text: it fits where the caller made
    // room for the path.
    const std::string folded = nametext::fold_separators(path);
    std::memcpy(out, folded.c_str(), folded.size() + 1);
    return out;
}

int isdirraw(const char* path) { return path && plat::is_directory(path) ? 1 : 0; }

int isdir(const char* path) {
    if (!path) return 0;
    try {
        return plat::is_directory(normsep(std::string_view(path))) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int makedir1(const char* path) {
    if (!path) return -1;
    switch (plat::make_directory(path)) {
        case plat::MkdirResult::Made:
        case plat::MkdirResult::Denied:  // as for the root of a volume
            return 0;
        default:
            return -1;
    }
}

int makedir(const char* path) {
    if (!path) return -1;
    try {
        return makedir1(normsep(std::string_view(path)).c_str());
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int makepath(const char* path) {
    if (!path || !*path) return -1;
    try {
        const std::string whole = normsep(std::string_view(path));
        // Every directory along the path is tested and made when missing;
        // the root of an absolute path is taken as it is.
        std::string prefix;
        size_t i = 0;
        if (whole[0] == '/') {
            prefix = "/";
            i = 1;
        }
        while (i < whole.size()) {
            size_t end = whole.find('/', i);
            if (end == std::string::npos) end = whole.size();
            if (end > i) {
                if (!prefix.empty() && prefix.back() != '/') prefix.push_back('/');
                prefix.append(whole, i, end - i);
                // Another process may make the same directory between the
                // test and the creation: what counts is that it is there.
                if (!plat::is_directory(prefix) && makedir1(prefix.c_str()) != 0 && !plat::is_directory(prefix))
                    return -1;
            }
            i = end + 1;
        }
        return plat::is_directory(whole) ? 0 : -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

}  // namespace mvx
