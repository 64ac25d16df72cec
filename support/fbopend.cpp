// Opening a direct record file: the type list, the stored descriptor and
// the default record.
#include "support/fbcommon.hpp"

namespace mvx {

using namespace fbio;

int32_t fbparse_types(ctext types, std::string& descriptor, int32_t& record_size) {
    const bool high = high_chars_are_blanks();
    auto separator = [high](unsigned char c) { return c <= 32 || c == ',' || (high && c >= 128); };
    const int32_t n = trimmed_name_length(types, high);
    descriptor.clear();
    int64_t size = 0;
    char run_letter = 0;
    int32_t run_count = 0;
    int32_t runs_closed = 0;
    int32_t i = 0;
    for (;;) {
        while (i < n && separator(static_cast<unsigned char>(types[i]))) ++i;
        if (i >= n) break;
        int32_t digits = 0, count = 0;
        while (i < n && types[i] >= '0' && types[i] <= '9') {
            if (++digits > 3) return kSyntax;
            count = count * 10 + (types[i] - '0');
            ++i;
        }
        if (digits == 0) count = 1;
        if (i >= n) return kSyntax;
        char letter = types[i++];
        int32_t width = letter_width(letter);
        if (width == 0) return kSyntax;  // S has no fixed width: never in a direct file
        size += static_cast<int64_t>(count) * width;
        if (letter == run_letter) {
            // A run holds three digits; a longer merged run is refused
            // rather than split, since no layout of the system needs one.
            run_count += count;
            if (run_count > 999) return kSyntax;
        } else {
            if (run_letter) {
                char run[5];
                write_run(run, run_count, run_letter);
                descriptor.append(run, 5);
                ++runs_closed;
            }
            run_letter = letter;
            run_count = count;
        }
        if (runs_closed + 1 > kFbMaxRuns) return kSyntax;
    }
    if (run_letter) {
        char run[5];
        write_run(run, run_count, run_letter);
        descriptor.append(run, 5);
    }
    // An empty list (or one of zero counts) describes no record at all.
    if (size == 0) return kSyntax;
    record_size = static_cast<int32_t>(size);
    return kOk;
}

namespace {

void install_descriptor(FbUnit& u, const std::string& d) {
    u.descriptor.fill('\0');
    std::memcpy(u.descriptor.data(), d.data(), d.size());
    u.descriptor_length = static_cast<int32_t>(d.size());
}

// The header, the kind and, in a typed file, the stored descriptor, which
// must be the caller's exactly: a layout that only begins like the stored
// one would read records of another size.
int32_t check_existing(FbUnit& u, const std::string& d) {
    int32_t rc = read_header(u);
    if (rc != kOk) return rc;
    if (u.header.kind != 0) return kBadOperation;
    // The user block follows the data offset: a direct file has room for
    // it, or is none.
    if (static_cast<int64_t>(u.header.data_offset) + kFbUserBlockSize > kFbMaxOffset) return kNotRecordFile;
    if (u.typed()) {
        char stored[kFbDescriptorSize];
        if (!read_exact(u, stored, kFbDescriptorSize)) return kReadError;
        size_t len = 0;
        while (len < sizeof stored && stored[len] != '\0') ++len;
        if (len == sizeof stored || std::string_view(stored, len) != d) return kBadType;
    }
    return kOk;
}

int32_t create_new(FbUnit& u, const std::string& d) {
    int32_t data = kFbHeaderSize + static_cast<int32_t>(d.size()) + 1;
    u.header = new_header(false, data, data + kFbUserBlockSize);
    u.flags &= ~kFbOtherOrder;
    auto bytes = fbheader_encode(u.header, false);
    if (!write_exact(u, bytes.data(), kFbHeaderSize)) return kWriteError;
    if (!write_exact(u, d.c_str(), static_cast<int32_t>(d.size()) + 1)) return kWriteError;
    uint8_t user[kFbUserBlockSize] = {};
    if (!write_exact(u, user, kFbUserBlockSize)) return kWriteError;
    return kOk;
}

int32_t open_direct(FbUnit& u, int32_t mode, const std::string& d, int32_t rs) {
    int32_t rc = kOk;
    switch (mode) {
        case 1: {
            u.stream = plat::File::open(u.name, "rb");
            if (!u.stream) return kBadFileName;
            rc = check_existing(u, d);
            if (rc != kOk) return abandon_open(u, rc);
            u.offset = u.header.data_offset + kFbUserBlockSize;
            u.record_number = 0;
            if (!seek(u, u.offset)) return abandon_open(u, kReadError);
            u.position_state = 2;
            break;
        }
        case 2:
        case 3: {
            if (mode == 2) {
                // A new file must never show the old records: remove it,
                // and where that is refused truncate it (or fail).
                if (plat::exists(u.name)) plat::remove_file(u.name);
            } else {
                u.stream = plat::File::open(u.name, "r+b");
            }
            if (u.stream) {
                rc = check_existing(u, d);
                if (rc != kOk) return abandon_open(u, rc);
                int64_t end = static_cast<int64_t>(u.header.data_offset) + kFbUserBlockSize +
                              static_cast<int64_t>(u.header.record_count) * rs;
                // Records that would end past the last offset are no file's.
                if (end > kFbMaxOffset) return abandon_open(u, kNotRecordFile);
                if (u.header.record_count < 0 || !seek(u, end)) return abandon_open(u, kReadError);
                u.offset = static_cast<int32_t>(end);
                u.record_number = u.header.record_count;
                u.position_state = 2;
            } else {
                u.stream = plat::File::open(u.name, "w+b");
                if (!u.stream) return kBadFileName;
                rc = create_new(u, d);
                if (rc != kOk) return abandon_open(u, rc);
                u.offset = u.header.data_offset + kFbUserBlockSize;
                u.record_number = 0;
                u.position_state = 1;
            }
            break;
        }
        default: return kBadOperation;
    }
    install_descriptor(u, d);
    if (!new_buffer(u, std::max(rs, kFbUserBlockSize), std::max(rs, kFbUserBlockSize)))
        return abandon_open(u, kNoMemory);
    u.cursor = 0;
    u.run_cursor = 0;
    u.record_size = rs;
    u.run_letter = 'X';
    u.run_count = 0;
    // Every record the program starts, and every record made to fill a
    // gap, begins as this record of default values (in the file's order).
    encode_defaults(d, u.other_order(), u.default_record);
    std::memcpy(u.buffer.data(), u.default_record.data(), u.default_record.size());
    return kOk;
}

}  // namespace

void fbopend(int32_t& iunit, ctext name, const int32_t& mode, ctext types, int32_t& iret) {
    const bool high = high_chars_are_blanks();
    int32_t len = trimmed_name_length(name, high);
    if (len > kFbMaxName) {
        iret = kBadOperation;
        return;
    }
    std::string descriptor;
    int32_t rs = 0;
    int32_t rc = kOk;
    try {
        rc = fbparse_types(types, descriptor, rs);
    } catch (const std::bad_alloc&) {
        rc = kNoMemory;
    }
    if (rc != kOk) {
        iret = rc;
        return;
    }
    FbUnit* u = unit_for_open(iunit, iret);
    if (!u) return;
    run_open(*u, name, len, mode, [&](FbUnit& unit) -> int32_t { return open_direct(unit, mode, descriptor, rs); });
}

}  // namespace mvx
