// Reads whatever bytes it is given as an unformatted sequential file in its
// block framing: record by record to the end or the first damage, going
// back over each record and reading it again (the same record must come
// back), then with typed items, then writes a record after the last good
// one and reads the file again: the good records, the new one, the end.
// Damaged framing must end in an iostat, never in a read outside a buffer
// or a walk that does not end.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fortran.hpp"
#include "testutil/fuzzscratch.hpp"

namespace {

using namespace mvx::fio;

constexpr int kUnit = 11;

void check(bool ok) {
    if (!ok) std::abort();
}

// The records up to the first that does not read, and that last iostat.
std::vector<std::string> read_records(int& last) {
    std::vector<std::string> records;
    for (int k = 0; k < 64; ++k) {
        std::string rec;
        last = read_unformatted(kUnit, rec);
        if (last != kOk) break;
        records.push_back(rec);
        if (k % 2 == 0) {
            check(backspace(kUnit) == kOk);
            std::string again;
            check(read_unformatted(kUnit, again) == kOk && again == rec);
        }
    }
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const mvx::fuzzing::Scratch& scratch = mvx::fuzzing::Scratch::get();
    OpenSpec spec;
    spec.file = scratch.put("framed.dat", data, size);
    spec.status = Status::Old;
    spec.form = Form::Unformatted;
    check(open(kUnit, spec) == kOk);

    int last = kOk;
    std::vector<std::string> records = read_records(last);
    check(last == kEnd || last == kDamagedFile || records.size() == 64);
    // Going back over the end and over each record in turn.
    for (size_t k = 0; k <= records.size() + 1; ++k) backspace(kUnit);

    // Typed items on the same records: too many is an overflow, never more.
    check(rewind(kUnit) == kOk);
    for (size_t k = 0; k < records.size() && k < 8; ++k) {
        int32_t i = 0;
        int16_t h = 0;
        float r[3] = {};
        double d = 0;
        bool l = false;
        char c[5];
        int rc = k % 2 ? read_unformatted(kUnit, i, h, r, d) : read_unformatted(kUnit, l, c);
        check(rc == kOk || rc == kRecordOverflow);
    }

    // A record written after the last good one ends the file.
    check(rewind(kUnit) == kOk);
    for (size_t k = 0; k < records.size(); ++k) {
        std::string skip;
        check(read_unformatted(kUnit, skip) == kOk);
    }
    std::string added(reinterpret_cast<const char*>(data), size % 300);
    check(write_unformatted(kUnit, added) == kOk);
    check(rewind(kUnit) == kOk);
    for (const std::string& rec : records) {
        std::string back;
        check(read_unformatted(kUnit, back) == kOk && back == rec);
    }
    std::string back;
    check(read_unformatted(kUnit, back) == kOk && back == added);
    check(read_unformatted(kUnit, back) == kEnd);
    check(mvx::fio::close(kUnit) == kOk);

    reset_fortran_units();
    scratch.clear();
    return 0;
}
