// Opens whatever bytes it is given as a sequential record file and as a
// direct one, and walks them every way the layer knows: record by record
// with the get family, by number through the typed records, to the end,
// and with an append. Damaged files must end in status codes, never in a
// read outside a buffer or a walk that does not end.
#include <cstdint>
#include <cstring>
#include <string>

#include "support/fbfile.hpp"
#include "support/fbunit.hpp"
#include "support/rwseq.hpp"
#include "testutil/fuzzscratch.hpp"

namespace {

std::string put_file(const uint8_t* data, size_t size) {
    return mvx::fuzzing::Scratch::get().put("record.dat", data, size);
}

// Takes every value of the record in hand by its descriptor.
void get_all(const mvx::FbUnit& u) {
    std::string d(u.descriptor.data());
    for (size_t r = 0; r + 5 <= d.size(); r += 5) {
        int32_t count = (d[r] - '0') * 100 + (d[r + 1] - '0') * 10 + (d[r + 2] - '0');
        if (count < 0 || count > 999) count = 1;
        for (int32_t k = 0; k < count; ++k) {
            int32_t i;
            int16_t w;
            float f;
            double x;
            char t[300];
            switch (d[r + 3]) {
                case 'L': mvx::fbgetl(i); break;
                case 'I': mvx::fbgeti(i); break;
                case 'W': mvx::fbgetw(w); break;
                case 'R': mvx::fbgetr(f); break;
                case 'D': mvx::fbgetd(x); break;
                case 'C': mvx::fbgetc(t); break;
                case 'S': mvx::fbgets(t); break;
                default: mvx::fbgeti(i); break;
            }
        }
    }
}

void walk_sequential(const std::string& name) {
    int32_t u = 0, iret = 0;
    mvx::fbopens(u, mvx::ctext(name), 1, iret);
    if (iret == 0) {
        for (int n = 0; n < 64 && iret == 0; ++n) {
            mvx::fbread(u, iret);
            if (iret == 0) get_all(*mvx::fbstate().fbcur);
        }
        mvx::fbclose(u, iret);
    }
    iret = 0;
    mvx::fbopens(u, mvx::ctext(name), 3, iret);
    if (iret != 0) return;
    for (int32_t rec = 0; rec <= 8; ++rec) {
        int32_t size = 0, status = 0;
        mvx::rwseq_record_size(u, rec, size);
        char c[3];
        char text[256];
        int32_t i;
        float f[4];
        mvx::rwseq_read(u, rec, "003C 001I 004R ", status, c[0], c[1], c[2], i, f[0], f[1], f[2], f[3]);
        mvx::rwseq_read(u, rec, "001C 002C 001S ", status, c[0], c[1], c[2], text);
    }
    int32_t status = 0, recno = 2;
    const float f[4] = {1, 2, 3, 4};
    mvx::rwseq_write(u, recno, "003C 001I 004R ", status, ' ', 'A', 'B', 3, f[0], f[1], f[2], f[3]);
    mvx::rwseq_seek_end(u, status);
    recno = 0;
    mvx::rwseq_write(u, recno, "001C 002C 001S ", status, ' ', '0', '1', "text\x01\x01");
    mvx::fbwrite(u, status);
    mvx::fbputi(recno);
    mvx::fbclose(u, iret);
}

void walk_direct(const std::string& name, const char* types) {
    int32_t u = 0, iret = 0;
    mvx::fbopend(u, mvx::ctext(name), 3, mvx::ctext(std::string_view(types)), iret);
    if (iret != 0) return;
    const int32_t count = mvx::fbstate().fbcur->header.record_count;
    for (int32_t rec = 0; rec <= 8 && rec <= count; ++rec) {
        mvx::fbreadd(u, rec, iret);
        get_all(*mvx::fbstate().fbcur);
    }
    if (count >= 0 && count < 64) {
        mvx::fbwrited(u, count + 2, iret);
        const float f = 1;
        mvx::fbputr(f);
    }
    mvx::fbclose(u, iret);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mvx::reset_fbfile();
    walk_sequential(put_file(data, size));
    walk_direct(put_file(data, size), "3R");
    walk_direct(put_file(data, size), "2I,1W,1D");
    mvx::reset_fbfile();
    mvx::fuzzing::Scratch::get().clear();
    return 0;
}
