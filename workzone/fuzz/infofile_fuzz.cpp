// Takes whatever bytes it is given as the work zone's information files:
// the pieces between the lines "--file--" are, in order, the journal of
// tool path 1 (outil1.inf), zone.inf and batch1.inf (a file with no piece
// is not there). Each goes through its module the way the programs use
// it: every record read by key from the file, then through the in-memory
// image, with writes that append, rewrite and reuse records, deletions,
// the free-record search, the record sizes, and the images written back.
// Damaged files must end in status codes, never in a read outside a
// buffer or a walk that does not end.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fortran.hpp"
#include "support/fbunit.hpp"
#include "support/lock.hpp"
#include "testutil/fuzzenv.hpp"
#include "workzone/fileinfo.hpp"
#include "workzone/journal.hpp"
#include "workzone/journalmem.hpp"
#include "workzone/zonedir.hpp"
#include "workzone/zoneinfo.hpp"

namespace {

// The order is that of the pieces in the input, so it is part of the input format: moving a name
// hands existing inputs to another module. The last name has to stay what kPrefix and kBatch make
// together, "batch" and 1 giving batch1.inf.
constexpr const char* kFiles[] = {"outil1.inf", "zone.inf", "batch1.inf"};
constexpr std::string_view kSeparator = "--file--\n";
// A walk of the target stops here, whatever the file holds.
constexpr int kWalk = 200;
constexpr int32_t kTool = 1;
constexpr int32_t kBatch = 1;
const char* const kPrefix = "batch";

void put_files(const uint8_t* data, size_t size) {
    mvx::fuzzing::Scratch::get().put_pieces(data, size, kFiles, kSeparator);
}

// Reads every record of KEY after position 0 with READ(position, key,
// buffer, size); the position of the last record read (0 for none).
template <class Read>
int32_t walk(int32_t key, Read&& read) {
    // A text padded to the longest length, 240 characters, and its NUL take 241 bytes, so regular
    // records fit whole.
    char buffer[300];
    int32_t position = 0, last = 0;
    for (int n = 0; n < kWalk; ++n) {
        // The read itself moves the position on; nothing is added here. Reads that leave 3, 7 and
        // then -23 make the walk return 7.
        read(position, key, buffer, static_cast<int32_t>(sizeof buffer));
        if (position <= 0) break;
        last = position;
    }
    return last;
}

// 17 characters, which a record file pads to 80, the smallest text size.
const std::string kText = "a text of the run";

void journal() {
    auto read = [](int32_t& p, int32_t k, char* b, int32_t s) { mvx::journal_read_key(kTool, p, k, b, s); };
    int32_t last = 0;
    // Each key overwrites last, so what stays is the result for 1099; when that is 0, the size
    // loop and the rewrite below are skipped.
    for (int32_t key : {101, 102, 103, 104, 105, 106, 107, 0, 29, 31, 37, 1099}) last = walk(key, read);
    for (int32_t p = 1; p <= last && p < kWalk; ++p) {
        // A copy, because the call can put a status code in its position argument, which would
        // upset the loop count.
        int32_t position = p, size = 0;
        mvx::journal_entry_size(kTool, position, size);
    }
    int32_t position = 0;
    float x = 0, y = 0, zmax = 0, zmin = 0;
    int32_t type = 0, first = 0, second = 0;
    mvx::journal_read_infoper(kTool, position, x, y, zmax, zmin, type);
    position = 0;
    mvx::journal_read_caloutil(kTool, position, first, second);
    position = 0;
    mvx::journal_write_key_f(kTool, position, 30, kText.data(), static_cast<int32_t>(kText.size()));
    // The position is set again before each call, since the one before left a record number or a
    // status there. In InfoFile, -1 starts the search for a deleted record after record 0, that is
    // from the first one.
    position = -1;
    mvx::journal_write_key_f(kTool, position, 36, kText.data(), static_cast<int32_t>(kText.size()));
    position = 0;
    mvx::journal_write_infoper(kTool, position, 1.0f, 2.0f, 3.0f, 0.5f, 4);
    position = last;
    // Without the test, a last of 0 would ask for an append instead of a rewrite.
    if (position > 0) mvx::journal_write_key_f(kTool, position, 31, "SET", 3);
    int32_t size = 100;
    position = 1;
    mvx::journal_find_free_record(kTool, 30, size, position, 0);
    position = 0;
    mvx::journal_delete_key(kTool, position, 30);
    position = 0;
    mvx::journal_find_key(kTool, position, 36);
    // Only the record just found is to go: position 0 would mean every record of the key, and a
    // negative one is the status of a failed find.
    if (position > 0) mvx::journal_delete_key(kTool, position, 36);

    int32_t status = 0;
    // The status is not looked at, here or below, so the image calls also run after a failed load.
    mvx::journal_mem_edit(kTool, status);
    auto mem_read = [](int32_t& p, int32_t k, char* b, int32_t s) { mvx::journal_mem_read(p, k, b, s); };
    for (int32_t key : {101, 106, 0, 30, 31, 37}) walk(key, mem_read);
    position = 0;
    mvx::journal_mem_write(kTool, position, 33, kText.data(), static_cast<int32_t>(kText.size()));
    position = -1;
    mvx::journal_mem_write(kTool, position, 34, kText.data(), static_cast<int32_t>(kText.size()));
    position = 2;
    mvx::journal_mem_delete(kTool, position, 31);
    mvx::journal_mem_end(status);
    // Loaded again from the file after the image has ended, so the walk of key 33 goes through
    // what was written back.
    mvx::journal_mem_load(kTool, status);
    walk(33, mem_read);
    mvx::journal_mem_free(status);
    position = 0;
    mvx::journal_delete_key(kTool, position, -1);
}

void zone() {
    auto read = [](int32_t& p, int32_t k, char* b, int32_t s) { mvx::zoneinfo_read_key(p, k, b, s); };
    int32_t last = 0;
    for (int32_t key = 101; key <= 113; ++key) last = walk(key, read);
    for (int32_t key : {0, 31, 32, 131}) walk(key, read);
    for (int32_t p = 1; p <= last && p < kWalk; ++p) {
        int32_t position = p, size = 0;
        mvx::zoneinfo_entry_size(position, size);
    }
    int32_t position = 0;
    float scale = 0;
    mvx::zoneinfo_read_echelle(position, scale);
    position = 0;
    // The lengths beside the literals are counted by hand, 26 here; a changed text needs its count
    // changed too, or characters past its end could be read.
    mvx::zoneinfo_write_key_f(position, 104, "1 out.mvx 0 0 2 0 in.igs 1", 26);
    position = -1;
    mvx::zoneinfo_write_key_f(position, 31, "0.5", 3);
    position = 0;
    const float two = 2.0f;
    mvx::zoneinfo_write_real(mvx::kZoneEchelle, position, two);
    // The size is both the room asked for and the capacity returned, hence a variable. The last
    // argument, 0, leaves the record found open to reuse.
    int32_t size = 80;
    position = 1;
    mvx::zoneinfo_find_free_record(mvx::kZoneSurface, size, position, 0);
    position = 0;
    mvx::zoneinfo_delete_key(position, 104);

    int32_t status = 0;
    mvx::memzone_edit(status);
    auto mem_read = [](int32_t& p, int32_t k, char* b, int32_t s) { mvx::memzone_read(p, k, b, s); };
    for (int32_t key : {101, 104, 106, 113, 31, 32}) walk(key, mem_read);
    position = 0;
    mvx::memzone_write(position, 103, kText.data(), static_cast<int32_t>(kText.size()));
    position = -1;
    mvx::memzone_write(position, 32, "0 0 200 3000 100", 16);
    position = 1;
    mvx::memzone_delete(position, 101);
    mvx::memzone_end(status);
    mvx::memzone_load(status);
    walk(103, mem_read);
    mvx::memzone_free(status);
    position = 0;
    mvx::zoneinfo_delete_key(position, -1);
}

void batch() {
    auto read = [](int32_t& p, int32_t k, char* b, int32_t s) { mvx::fileinfo_read_key(kPrefix, kBatch, p, k, b, s); };
    int32_t last = 0;
    // Keys 7 and 107 share the code "07", as do 1 and 101 with "01" in reads by key. The walk of
    // 107 comes last and decides what last holds.
    for (int32_t key : {1, 7, 12, 99, 101, 107}) last = walk(key, read);
    for (int32_t p = 1; p <= last && p < kWalk; ++p) {
        int32_t position = p, size = 0;
        mvx::fileinfo_entry_size(kPrefix, kBatch, position, size);
    }
    int32_t position = 0;
    mvx::fileinfo_write_key(kPrefix, kBatch, position, 12, kText.c_str());
    position = -1;
    mvx::fileinfo_write_key(kPrefix, kBatch, position, 7, kText.c_str());
    if (last > 0) {
        position = last;
        // Rewrites under key 1 a record that was found with key 107, so its code changes along
        // with its text.
        mvx::fileinfo_write_key(kPrefix, kBatch, position, 1, "x");
    }
    int32_t size = 100;
    position = 1;
    mvx::fileinfo_find_free_record(kPrefix, kBatch, 7, size, position, 0);
    position = 0;
    mvx::fileinfo_delete_key(kPrefix, kBatch, position, 12);

    int32_t status = 0;
    mvx::fileinfo_mem_edit(kPrefix, kBatch, status);
    // No prefix or number is passed: the image belongs to the module, one at a time.
    auto mem_read = [](int32_t& p, int32_t k, char* b, int32_t s) { mvx::fileinfo_mem_read(p, k, b, s); };
    for (int32_t key : {1, 7, 12, 101}) walk(key, mem_read);
    position = 0;
    mvx::fileinfo_mem_write(kPrefix, kBatch, position, 5, kText.data(), static_cast<int32_t>(kText.size()));
    // -1 takes the first free entry with room, and appends when there is none.
    position = -1;
    mvx::fileinfo_mem_write(kPrefix, kBatch, position, 6, kText.data(), static_cast<int32_t>(kText.size()));
    position = 1;
    // Names entry 1 whatever its key is; an entry of another key gives -33 and one past the end
    // -25.
    mvx::fileinfo_mem_delete(kPrefix, kBatch, position, 1);
    // The end writes the changed image back while the file is still locked; the load after it
    // therefore finds the text of key 5 on file.
    mvx::fileinfo_mem_end(status);
    mvx::fileinfo_mem_load(kPrefix, kBatch, status);
    walk(5, mem_read);
    mvx::fileinfo_mem_free(status);
    position = 0;
    // Key -1 removes the file and its lock.
    mvx::fileinfo_delete_key(kPrefix, kBatch, position, -1);
}

// InfoFile::reset forgets its unit, locks and index without closing or unlocking anything, so the
// unit and lock layers beneath are reset in the same pass.
void reset_modules() {
    mvx::reset_journal_mem();
    mvx::reset_journal();
    mvx::reset_zoneinfo();
    mvx::reset_fileinfo();
    mvx::reset_zonedir();
    mvx::reset_fbfile();
    mvx::reset_lock();
    mvx::fio::reset_fortran_units();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Initialised on the first call only, so the environment is set up once per process.
    static const bool ready = (mvx::fuzzing::use_scratch_environment(), true);
    (void)ready;
    // Comes before the new files are put in place, so that a file without a piece in this input is
    // not found as the previous run left it.
    mvx::fuzzing::clear_inputs();
    put_files(data, size);
    // State kept from earlier calls, such as an index remembered for the same path, must not be
    // applied to the new files.
    reset_modules();
    journal();
    zone();
    batch();
    reset_modules();
    return 0;
}
