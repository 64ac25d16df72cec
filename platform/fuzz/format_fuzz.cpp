// Takes the first line of what it is given as a format text and the rest
// as records: parses the format, reads the first record through it and in
// free form as an internal file, reads the records through it and in free
// form from a formatted file, and writes the values read through the
// format again. Numbers read in free form must be the same through the
// fast path and through the general reader alone. A bad format must be refused by every transfer; a good one
// must never read outside a record, run without end or ask for absurd
// amounts of memory.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "platform/fortran.hpp"
#include "platform/fortran_impl.hpp"
#include "testutil/fuzzscratch.hpp"

namespace {

using namespace mvx::fio;

void check(bool ok) {
    if (!ok) std::abort();
}

// Items of every kind, arrays among them.
struct Items {
    int32_t i = 0;
    int16_t h = 0;
    float r = 0;
    double d = 0;
    bool l = false;
    char c[8] = {};
    std::string s;
    float v[3] = {};
    int32_t n[2] = {};

    int read_internal_with(std::string_view record, const Format& f) {
        return read_internal(record, f, i, h, r, d, l, c, s, v, n);
    }
    int read_file_with(int unit, const Format& f) { return read(unit, f, i, h, r, d, l, c, s, v, n); }
    int read_list_internal_with(std::string_view record) {
        return read_list_internal(record, i, h, r, d, l, c, s, v, n);
    }
    int read_list_file_with(int unit) { return read_list(unit, i, h, r, d, l, c, s, v, n); }
    int write_with(std::string& out, const Format& f) const {
        return write_internal(out, f, i, h, r, d, l, std::string_view(c, sizeof c), s, v, n);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    size_t nl = all.find('\n');
    std::string_view text = all.substr(0, nl);
    std::string_view records = nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
    std::string_view first = records.substr(0, records.find('\n'));

    Format f{text};
    Items items;
    std::string out;
    if (!f.ok()) {
        check(f.error() == kBadFormat);
        check(items.read_internal_with(first, f) == kBadFormat);
        check(items.write_with(out, f) == kBadFormat);
    } else {
        items.read_internal_with(first, f);
        items.write_with(out, f);
    }
    Items list;
    list.read_list_internal_with(first);

    // Numbers in free form: the fast path's values and status are the
    // general reader's, bit for bit.
    {
        struct Numbers {
            float r[2] = {-1.5f, -1.5f};
            int32_t i = -7;
            double d = -2.5;
            int16_t h = -3;
        } fast, full;
        const In fast_items[] = {In(fast.r), In(fast.i), In(fast.d), In(fast.h)};
        const In full_items[] = {In(full.r), In(full.i), In(full.d), In(full.h)};
        check(read_list_internal_items(first, fast_items) == detail::read_list_internal_full(first, full_items));
        check(std::memcmp(fast.r, full.r, sizeof fast.r) == 0 && fast.i == full.i &&
              std::memcmp(&fast.d, &full.d, sizeof fast.d) == 0 && fast.h == full.h);
    }

    // The same through a file of several records.
    const mvx::fuzzing::Scratch& scratch = mvx::fuzzing::Scratch::get();
    OpenSpec spec;
    spec.file = scratch.put("records.txt", reinterpret_cast<const uint8_t*>(records.data()), records.size());
    spec.status = Status::Old;
    spec.action = Action::Read;
    check(open(10, spec) == kOk);
    Items from_file;
    for (int k = 0; k < 4 && from_file.read_file_with(10, f) == kOk; ++k) {
    }
    check(rewind(10) == kOk);
    for (int k = 0; k < 4 && from_file.read_list_file_with(10) == kOk; ++k) {
    }
    mvx::fio::close(10);

    // An integer in free form comes back as itself.
    std::string line;
    check(write_list_internal(line, items.i) == kOk);
    int32_t again = ~items.i;
    check(read_list_internal(line, again) == kOk && again == items.i);

    reset_fortran_units();
    scratch.clear();
    return 0;
}
