/*
 * Checks the text of the surface data file byte by byte, and the way it is replaced as a whole.
 * Records go to a fresh file beside the target, and only the commit puts it in the target's place,
 * so each test starts the output, writes, and commits before reading back. The writers share one
 * state: the current unit, the pending comment, the record counter and the refusal flag. Between
 * the mark at an entity's start and restop that state can be taken back together with the records.
 * Expected lines come from literals or from the general formatted write.
 */
#include "iges/igsurf.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "iges/igfield.hpp"

#include "igfixture.hpp"
#include "platform/os.hpp"
#include "support/errfuns.hpp"

using namespace igtest;
using mvx::igout;
using mvx::testing::read_file;
using mvx::testing::run_in_child;

namespace {

class IgSurf : public IgesFixture {
protected:
    // Opens the surface data file "out.mvx" on unit 4 for the writers.
    void start(const std::string& name = "out.mvx") {
        int32_t status = -1;
        mvx::ig_open_whole(4, dir / name, status);
        ASSERT_EQ(status, 0);
        // Starting the output also sets the record counter back to zero, so a test can write the
        // file several times and count anew.
        mvx::ig_start_output(4);
    }
    std::string finish(const std::string& name = "out.mvx") {
        // Until the commit the target still has its old content or does not exist, so reading has
        // to come after it.
        mvx::ig_commit_whole(4);
        return read_file(dir / name);
    }
};

// A comment belongs to the next record only and is then used up. With its parentheses it may take
// 30 characters: 28 letters fit exactly, while 29 push the closing parenthesis out. An empty or
// all-blank comment adds nothing.
TEST_F(IgSurf, LinesByteForByte) {
    start();
    mvx::wrtsep(2, 2, 100, 0.0f);
    // Fourteen digits show the nearest float to 25.4, hence 0.25399999618530E+02 in the file.
    mvx::wrtr1(25.4f);
    mvx::ig_set_comment("plane vector");
    mvx::wrtr3(-1.5f, 0.0f, std::numeric_limits<float>::max());
    mvx::wrti2(1, -99999);
    mvx::ig_set_comment(std::string(28, 'c'));
    mvx::wrti1(7);
    mvx::ig_set_comment(std::string(29, 'd'));
    // Fills the columns of widths 5, 6 and 4 completely, so the three numbers run together as
    // fifteen nines. A reader must go by column here, not by blanks.
    mvx::wrtsep(99999, 999999, 9999, 0.0f);
    mvx::ig_set_comment("");
    mvx::wrti1(0);
    mvx::ig_set_comment("   ");
    mvx::wrtsep(1, 1, 22, 0.0f);
    EXPECT_EQ(mvx::ig_record_counter(), 8);
    const std::string want =
        "    2     2 100    0.00 * \r\n"
        "  0.25399999618530E+02 \r\n"
        " -0.15000000000000E+01  0.00000000000000E+00  0.34028234663853E+39 (plane vector)\r\n"
        "     1-99999 \r\n"
        "     7 (" + std::string(28, 'c') + ")\r\n"
        "999999999999999    0.00 * (" + std::string(29, 'd') + "\r\n"
        "     0 \r\n"
        "    1     1  22    0.00 * \r\n";
    EXPECT_EQ(finish(), want);
}

// Reals written again, among many others that share the writer's kept
// fields (far more values than it keeps), give the same fields as the
// first time: each line as the fields are made one by one.
TEST_F(IgSurf, RepeatedRealsKeepTheirFields) {
    std::mt19937 rng(22);
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1e-30f, -3e38f};
    for (int i = 0; i < 3000; ++i) {
        // The mask clears the top bit of the exponent, so the exponent can never be all ones,
        // which would mean infinity or NaN. The magnitudes stay below 2.
        values.push_back(std::bit_cast<float>(static_cast<uint32_t>(rng() & 0xBFFFFFFFu)));  // finite
        values.push_back(static_cast<float>(rng() % 200000) / 100.0f);
    }
    start();
    std::string want;
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i + 4 <= values.size(); i += 4) {
            // Each round steps through the values differently, so they return in other company
            // than before. The remainder stays below size - 3, which keeps v[3] inside the vector.
            const size_t at = (i * (round + 1) * 7) % (values.size() - 3);
            const float* v = values.data() + at;
            mvx::wrtr4(v[0], v[1], v[2], v[3]);
            // The expected field is made directly for each value and owes nothing to what the
            // writer has kept.
            for (int k = 0; k < 4; ++k) ASSERT_TRUE(mvx::ig_append_exponent_field(want, v[k], 22, 14));
            want += " \r\n";
        }
    }
    EXPECT_EQ(finish(), want);
}

// The writers of one to four reals and of one or two integers write what
// the writers of a counted list write, and both what the formatted
// write's nE22.14 and nI6 edits give, each record with the pending
// comment cut as it is: random records, values often repeated.
TEST_F(IgSurf, FixedCountWritersAsTheCountedListAndTheEdits) {
    // One record to write: exactly one of the two lists is filled, and which one it is chooses the
    // writer.
    struct Record {
        std::vector<float> reals;
        std::vector<int32_t> ints;
        std::string comment;  // empty: none set
    };
    std::mt19937 rng(128);
    std::vector<float> pool;
    // A small pool drawn from again and again makes repeated values frequent.
    for (int i = 0; i < 300; ++i) pool.push_back(std::bit_cast<float>(static_cast<uint32_t>(rng() & 0xBFFFFFFFu)));
    std::vector<Record> records(6000);
    for (Record& r : records) {
        if (rng() % 3 == 0) {
            r.ints.resize(rng() % 2 + 1);
            for (int32_t& v : r.ints) v = static_cast<int32_t>(rng() % 1100000) - 99999;  // -99999 to 999999, I6
        } else {
            r.reals.resize(rng() % 4 + 1);
            // Dividing by 64 is exact in binary, so these values have no rounding of their own.
            // The cast to int comes before the subtraction because the generator's numbers are
            // unsigned.
            for (float& v : r.reals)
                v = rng() % 2 ? pool[rng() % pool.size()] : static_cast<float>(static_cast<int>(rng() % 20001) - 10000) / 64.0f;
        }
        if (rng() % 3 == 0) {
            // Comments run from 1 to 40 characters with the final z, so both whole and cut ones
            // occur.
            r.comment.resize(rng() % 40);
            for (char& c : r.comment) c = rng() % 5 ? static_cast<char>('a' + rng() % 26) : ' ';
            r.comment += 'z';  // no trailing blank: the text is the comment
        }
    }
    // Writes all the records to a new file, either through the writers named for their count or
    // through those of a counted list, and returns its bytes.
    auto write_all = [&](bool fixed) {
        start();
        for (const Record& r : records) {
            if (!r.comment.empty()) mvx::ig_set_comment(r.comment);
            const float* f = r.reals.data();
            const int32_t* n = r.ints.data();
            if (!fixed) {
                if (r.ints.empty()) mvx::wrtnr(r.reals); else mvx::wrtni(r.ints);
                continue;
            }
            // Both lists share one switch: 1 to 4 stand for that many reals, 11 and 12 for one and
            // two integers.
            switch (r.ints.empty() ? r.reals.size() : 10 + r.ints.size()) {
            case 1: mvx::wrtr1(f[0]); break;
            case 2: mvx::wrtr2(f[0], f[1]); break;
            case 3: mvx::wrtr3(f[0], f[1], f[2]); break;
            case 4: mvx::wrtr4(f[0], f[1], f[2], f[3]); break;
            case 11: mvx::wrti1(n[0]); break;
            case 12: mvx::wrti2(n[0], n[1]); break;
            }
        }
        EXPECT_EQ(mvx::ig_record_counter(), static_cast<int64_t>(records.size()));
        return finish();
    };
    std::string want;
    for (const Record& r : records) {
        std::string line;
        if (r.ints.empty()) {
            const mvx::fio::Format format("(" + std::to_string(r.reals.size()) + "E22.14)");
            ASSERT_EQ(mvx::fio::write_internal(line, format, std::span<const float>(r.reals)), 0);
        } else {
            const mvx::fio::Format format("(" + std::to_string(r.ints.size()) + "I6)");
            ASSERT_EQ(mvx::fio::write_internal(line, format, std::span<const int32_t>(r.ints)), 0);
        }
        // The comment is cut after its parentheses are added, as the writer does it. Without a
        // comment nothing follows the single blank that ends the values.
        want += line + " " + ("(" + r.comment + ")").substr(0, r.comment.empty() ? 0 : 30) + "\r\n";
    }
    EXPECT_EQ(write_all(true), want);
    EXPECT_EQ(write_all(false), want);
}

// Headers of either layout as their edits write them: the usual ones
// (a zero real, integers that fit) and the others, integers that do not
// fit refused as the edits' asterisks are.
TEST_F(IgSurf, HeadersAsTheirEditsWriteThem) {
    const int32_t ints[] = {0,   1,     -1,   9,     22,     999,    1000,    -999,        9999,       -9999, 99999,
                            2,   3,     4,    5,     6,      7,      100,     128,         126,        1,     12,
                            142, 100000, 999999, 1000000, -100, -1000, -99999, -2147483647 - 1, 2147483647};
    const float reals[] = {0.0f, -0.0f, 1.5f, -2.25f, 12345.678f, 1e30f};
    start();
    std::string want;
    int32_t written = 0;
    for (const bool alt : {false, true}) {
        const mvx::fio::Format format(alt ? "(3I4,F10.2)" : "(I5,I6,I4,F8.2)");
        // The offsets 3 and 7 pair each number with others, so the three fields seldom fail
        // together. With n1 = 99999 the other two are 4 and 100: the first layout holds them, the
        // second has only four columns for n1 and refuses.
        for (size_t i = 0; i < std::size(ints); ++i) {
            for (const float r : reals) {
                const int32_t n1 = ints[i], n2 = ints[(i + 3) % std::size(ints)], kind = ints[(i + 7) % std::size(ints)];
                std::string line;
                ASSERT_EQ(mvx::fio::write_internal(line, format, n1, n2, kind, r), 0);
                // A formatted write fills a field with asterisks when the number does not fit, so
                // one asterisk anywhere means that the header must be refused.
                const bool fits = line.find('*') == std::string::npos;
                // The result is the number of records written: 1, or 0 for a refused header, which
                // leaves no trace in the file.
                const int32_t put = alt ? mvx::sdwsep_alt(4, n1, n2, kind, r) : mvx::sdwsep(4, n1, n2, kind, r);
                EXPECT_EQ(put, fits ? 1 : 0) << line;
                if (fits) {
                    want += line + " * \r\n";
                    ++written;
                }
            }
        }
    }
    // Guards against a test that passes because nearly everything was refused.
    EXPECT_GT(written, 100);
    EXPECT_EQ(finish(), want);
}

// Fourteen digits are more than a float needs, so the reals come back exactly equal. The comment
// behind the header must not disturb the reader.
TEST_F(IgSurf, ReadersTakeBackWhatTheWritersWrote) {
    start();
    mvx::ig_set_comment("head");
    mvx::wrtsep(3, 1, 9, 0.0f);
    mvx::wrti2(4, -5);
    mvx::wrtr4(1.25f, -2.5e-7f, 3.0e12f, 25.4f);
    // The commit is needed before the file can be opened again under its final name.
    finish();
    mvx::fio::OpenSpec spec;
    spec.file = dir / "out.mvx";
    spec.status = mvx::fio::Status::Old;
    ASSERT_EQ(mvx::fio::open(9, spec), 0);
    int32_t n1, n2, kind, eof;
    float r;
    mvx::sdrsep(9, n1, n2, kind, r, eof);
    EXPECT_EQ(eof, 0);
    EXPECT_EQ(n1, 3);
    EXPECT_EQ(n2, 1);
    EXPECT_EQ(kind, 9);
    int32_t iv[2];
    mvx::sdrni(9, iv);
    EXPECT_EQ(iv[0], 4);
    EXPECT_EQ(iv[1], -5);
    float rv[4];
    mvx::sdrnr(9, rv);
    EXPECT_EQ(rv[0], 1.25f);
    EXPECT_EQ(rv[1], -2.5e-7f);
    EXPECT_EQ(rv[2], 3.0e12f);
    EXPECT_EQ(rv[3], 25.4f);
    // Reading past the last record is no error; it is told through eof, which is how a reading
    // loop ends.
    mvx::sdrsep(9, n1, n2, kind, r, eof);
    EXPECT_EQ(eof, 1);
}

TEST_F(IgSurf, NothingIsWrittenOrCountedWithoutAUnitOrWhileSuspended) {
    // No output has been started yet, so this header is dropped without an error.
    mvx::wrtsep(1, 1, 1, 0.0f);
    EXPECT_EQ(mvx::ig_record_counter(), 0);
    start();
    mvx::wrti1(1);
    // The argument tells whether output goes on: 0 suspends it and 1 resumes it.
    mvx::ig_suspend_output(0);
    mvx::wrti1(2);
    mvx::wrtr1(2.0f);
    EXPECT_EQ(mvx::ig_record_counter(), 1);
    mvx::ig_suspend_output(1);
    mvx::wrti1(3);
    EXPECT_EQ(mvx::ig_record_counter(), 2);
    EXPECT_EQ(finish(), "     1 \r\n     3 \r\n");
}

// Both units are open when the entity starts, so the mark covers both, whichever one the
// conversion writes to later. Unit 4 is cut back to its first record and unit 5 to nothing.
TEST_F(IgSurf, RollbackCutsTheFailedEntityFromEveryFile) {
    start();
    int32_t status = -1;
    mvx::ig_open_whole(5, dir / "domaine.dat", status);
    ASSERT_EQ(status, 0);
    mvx::wrti1(1);
    mvx::ig_mark_entity_start();
    mvx::wrti1(2);
    mvx::wrti1(3);
    igout().unit = 5;  // a conversion writing its 3-D trimming curves
    mvx::wrti1(30);
    igout().unit = 4;
    // Four records have been written, but the one on unit 5 is not counted.
    EXPECT_EQ(mvx::ig_record_counter(), 3);
    mvx::ig_suspend_output(0);
    mvx::wrti1(4);
    // Also ends the suspension: the 5 below is written without a call to resume.
    mvx::restop();
    EXPECT_EQ(mvx::ig_record_counter(), 1);
    mvx::wrti1(5);
    // Each unit is committed by itself; this one leaves an empty file, not a missing one.
    mvx::ig_commit_whole(5);
    EXPECT_EQ(finish(), "     1 \r\n     5 \r\n");
    EXPECT_EQ(read_file(dir / "domaine.dat"), "");
}

// A refused value does not stop the run. It sets a flag, and everything up to restop is dropped,
// so the caller can finish the entity and then take it back. Each bad integer is one digit wider
// than its field, as 100000 is for five columns.
TEST_F(IgSurf, ValuesTheFileCannotHoldAreRefused) {
    struct Case {
        const char* what;
        std::function<void()> write;
    } cases[] = {
        {"NaN", [] { mvx::wrtr2(1.0f, std::nanf("")); }},
        {"infinity", [] { mvx::wrtr1(std::numeric_limits<float>::infinity()); }},
        {"100000 in the header's I5", [] { mvx::wrtsep(100000, 1, 1, 0.0f); }},
        {"a count of 1000000", [] { mvx::wrti1(1000000); }},
        {"a kind of 10000", [] { mvx::wrtsep(1, 1, 10000, 0.0f); }},
    };
    for (const Case& c : cases) {
        // The flag and the open units would carry over into the next case, so both are reset
        // first.
        mvx::reset_igout();
        mvx::fio::reset_fortran_units();
        start();
        mvx::ig_mark_entity_start();
        mvx::wrti1(1);
        c.write();
        EXPECT_TRUE(igout().value_refused) << c.what;
        mvx::wrti1(2);  // the rest of the entity is dropped
        // Only the record before the refused one counts; the one after it was dropped.
        EXPECT_EQ(mvx::ig_record_counter(), 1) << c.what;
        mvx::restop();
        EXPECT_EQ(finish(), "") << c.what;
    }
}

// Flag 1 gives the factor 25.4 and flag 9 gives 0.001, each written as the nearest float. For
// flags 2 and 3 the file is still created but stays empty.
TEST_F(IgSurf, UnitRecordOnlyWhenTheFactorIsNotOne) {
    for (int32_t flag : {1, 2, 3, 9}) {
        mvx::reset_igout();
        mvx::fio::reset_fortran_units();
        mvx::igglobal().unit_flag = flag;
        start();
        mvx::ig_write_unit_record();
        const std::string got = finish();
        if (flag == 1) EXPECT_EQ(got, "    2     2 100    0.00 * \r\n  0.25399999618530E+02 \r\n");
        else if (flag == 9) EXPECT_EQ(got, "    2     2 100    0.00 * \r\n  0.10000000474975E-02 \r\n");
        else EXPECT_EQ(got, "") << flag;
    }
}

TEST_F(IgSurf, AStopLeavesTheOldFileAndNoFreshOne) {
    mvx::testing::write_file(dir / "out.mvx", "old\r\n");
    // The stop comes between a written record and the commit, so the target must not have been
    // touched.
    auto r = run_in_child([&] {
        start();
        mvx::wrti1(1);
        mvx::fatalerr1("test", "stop", 0);
    });
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(read_file(dir / "out.mvx"), "old\r\n");
    int files = 0;
    // A fresh file's name begins with the whole target name, so this prefix would find one left
    // behind; a count of 1 means that only the old file is there.
    for (const auto& e : mvx::plat::list_directory(dir.path())) files += e.rfind("out.mvx", 0) == 0;
    EXPECT_EQ(files, 1);
    int32_t status = -1;
    mvx::plat::make_directory(dir / "adir");
    // The status tells the two failures apart: 2 when the target is a directory, 1 when its
    // directory does not exist.
    mvx::ig_open_whole(4, dir / "adir", status);
    EXPECT_EQ(status, 2);
    mvx::ig_open_whole(4, dir / "nodir/out.mvx", status);
    EXPECT_EQ(status, 1);
}

}  // namespace

namespace {

// The fresh file is drawn by the platform's one routine and its
// numbering: a file that already holds a fresh name is somebody else's
// and stays as it is; the next name is taken, and gone once the target
// is replaced.
TEST_F(IgSurf, TheFreshFileIsThePlatformsAndSkipsANameInUse) {
    const std::string target = dir / "out.mvx";
    // The name is built from the target, the process number and a running number, in the same way
    // as the platform's routine.
    auto fresh = [&](int n) { return target + ".tmp." + std::to_string(mvx::plat::process_id()) + "." + std::to_string(n); };
    // The running number is shared by the whole process, so it must go back to 0 before a name can
    // be foretold.
    mvx::plat::reset_fresh_names();
    start();
    EXPECT_TRUE(mvx::plat::exists(fresh(0)));
    mvx::wrti1(6);
    EXPECT_EQ(finish(), "     6 \r\n");
    EXPECT_FALSE(mvx::plat::exists(fresh(0)));

    // Numbering starts at 0 again, so that the next name drawn is the one that is already taken.
    mvx::plat::reset_fresh_names();
    mvx::testing::write_file(fresh(0), "not ours\r\n");
    start();
    EXPECT_TRUE(mvx::plat::exists(fresh(1)));
    mvx::wrti1(7);
    EXPECT_EQ(finish(), "     7 \r\n");
    EXPECT_EQ(read_file(fresh(0)), "not ours\r\n");
    EXPECT_FALSE(mvx::plat::exists(fresh(1)));
}

class IgSurfFault : public IgesFixture {};

// A write, close or rename that fails: the run stops naming the file, the
// old file stays as it was and no fresh file is left beside it.
TEST_F(IgSurfFault, AFailedWriteKeepsTheOldFile) {
    struct Case {
        mvx::plat::FileOp op;
        const char* what;
    } cases[] = {
        {mvx::plat::FileOp::Write, "write"},
        {mvx::plat::FileOp::Flush, "flush"},
        {mvx::plat::FileOp::Close, "close"},
        {mvx::plat::FileOp::Rename, "rename"},
    };
    // Each operation is made to fail once in a child of its own, so the fault does not last into
    // the next case.
    for (const Case& c : cases) {
        mvx::testing::write_file(dir / "out.mvx", "old\r\n");
        auto r = run_in_child([&] {
            int32_t status = -1;
            mvx::ig_open_whole(4, dir / "out.mvx", status);
            mvx::ig_start_output(4);
            // Set after the file has been opened and before any record is written, so it strikes
            // either the records or the steps of the commit.
            mvx::plat::inject_file_fault(c.op, 1, 28);
            for (int i = 0; i < 10; ++i) mvx::wrti1(i);
            mvx::ig_commit_whole(4);
        });
        EXPECT_EQ(r.exit_code, 1) << c.what << "\n" << r.out;
        // The message must name the target, which the user knows, and not the fresh file.
        EXPECT_NE(r.out.find("\"" + (dir / "out.mvx") + "\""), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find("Stop - Program terminated.\n"), std::string::npos) << c.what;
        EXPECT_EQ(read_file(dir / "out.mvx"), "old\r\n") << c.what;
        int files = 0;
        for (const auto& e : mvx::plat::list_directory(dir.path())) files += e.rfind("out.mvx", 0) == 0;
        EXPECT_EQ(files, 1) << c.what;
    }
}

}  // namespace
