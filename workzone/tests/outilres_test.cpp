/*
 * Writes point files through create_res, crfres and ecores, compares their bytes, and reads them
 * back through open_res_read, open_res_file and read_res_point. All of these work on one
 * Fortran-style unit, so a test closes it before looking at the finished file or opening another
 * on it. A header line gives the flag and a real value; point lines follow, one for each read.
 * Failed writes end the process, so those cases run in a child whose exit code and output are
 * compared.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fortran.hpp"
#include "platform/os.hpp"
#include "support/fixedtext.hpp"
#include "support/status.hpp"
#include "workzone/outilres.hpp"
#include "wzfixture.hpp"

namespace {

using mvx::ctext;
using mvx::plat::FileOp;
using mvx::testing::read_file;
using mvx::testing::run_in_child;
using mvx::testing::write_file;
namespace fio = mvx::fio;

// The message of the failed point write below ends in "on unit 11", so that text changes with this
// number.
constexpr int32_t kUnit = 11;

class PointFile : public mvx::testing::WorkZoneFixture {
protected:
    std::string current() const { return tmpdir + "/outil.res"; }
    mvx::testing::ScopedFileFaults faults;
};

TEST_F(PointFile, HeaderAndPointLinesHaveTheirColumns) {
    mvx::create_res(kUnit, 0, 0, 12.5f);
    struct Case {
        float x, y, z;
        int32_t code;
        const char* line;
    };
    // Three fields of ten columns and one of six. The whole line drops from three decimals to two
    // when z is 99999 or a coordinate is -10000, which with three decimals would fill its field
    // and leave no blank; -9999.5 still leaves one. A value too wide becomes asterisks: 1234567
    // needs seven columns of six, while -12345 just fits.
    const Case cases[] = {
        {1.5f, 2.25f, 10.0f, 0, "     1.500     2.250    10.000     0"},
        {1.5f, 2.25f, 99999.0f, 0, "      1.50      2.25  99999.00     0"},  // z is a mark
        {1.5f, 2.25f, 89999.0f, 7, "     1.500     2.250 89999.000     7"},
        {-10000.0f, 0.0f, 0.0f, 1, " -10000.00      0.00      0.00     1"},
        {-9999.5f, 0.0f, 0.0f, 1, " -9999.500     0.000     0.000     1"},
        {0.0f, -10000.0f, 5.0f, 2, "      0.00 -10000.00      5.00     2"},
        {0.0f, 0.0f, -10000.0f, 2, "      0.00      0.00 -10000.00     2"},
        {123456789.0f, 0.0f, 0.0f, -12345, "**********     0.000     0.000-12345"},
        {0.0f, 0.0f, 0.0f, 1234567, "     0.000     0.000     0.000******"},
    };
    std::string expected = "     12.50         0         0     0\r\n";
    for (const Case& c : cases) {
        mvx::ecores(kUnit, c.x, c.y, c.z, c.code);
        expected += std::string(c.line) + "\r\n";
    }
    ASSERT_EQ(fio::close(kUnit), fio::kOk);
    EXPECT_EQ(read_file(current()), expected);

    // The flag is written as the caller gives it, and a file there is
    // replaced.
    mvx::create_res(kUnit, 0, 1, -1.0f);
    fio::close(kUnit);
    EXPECT_EQ(read_file(current()), "     -1.00         1         0     0\r\n");
}

TEST_F(PointFile, ToolPathFilesAreNamedByTheirNumber) {
    // 20003 splits into 3 and 2: the remainder by 10000 stands before the dot and the quotient
    // after it.
    mvx::create_res(kUnit, 20003, 0, 0.0f);
    mvx::ecores(kUnit, 1.0f, 2.0f, 3.0f, 4);
    fio::close(kUnit);
    EXPECT_TRUE(mvx::testing::file_exists(zone + "/outil3.2.res"));

    int32_t f = 9;
    float h = 9.0f;
    mvx::open_res_read(kUnit, 20003, f, h);
    EXPECT_EQ(f, 0);
    EXPECT_EQ(h, 0.0f);
    float x = 0, y = 0, z = 0;
    int32_t code = 0;
    bool ended = true;
    mvx::read_res_point(kUnit, x, y, z, code, ended);
    EXPECT_FALSE(ended);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(z, 3.0f);
    EXPECT_EQ(code, 4);
}

TEST_F(PointFile, ReadsBackWhatWasWrittenAndTellsTheEndFromADamagedLine) {
    // The second line ends in a bare newline and has text past its last column, yet reads
    // normally. The asterisks in the fourth are what the writer leaves for a value too wide, and
    // no number can be had from them.
    write_file(current(),
               "     12.50         1         0     0\r\n"
               "     2.000     1.000    10.000     3 anything after column 36\n"
               "      1.50      2.25  99999.00    -1\r\n"
               "     1.000 ***********   5.000     0\r\n"
               "     4.000     5.000     6.000     0\r\n");
    int32_t f = 0;
    float h = 0.0f;
    mvx::open_res_file(kUnit, ctext(current()), f, h);
    EXPECT_EQ(f, 1);
    EXPECT_EQ(h, 12.5f);

    float x = 0, y = 0, z = 0;
    int32_t code = 0, status = 1;
    bool ended = true;
    mvx::read_res_point(kUnit, x, y, z, code, ended, status);
    EXPECT_FALSE(ended);
    EXPECT_EQ(status, mvx::kOk);
    EXPECT_EQ(x, 2.0f);  // as written: the caller swaps by the flag
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(z, 10.0f);
    EXPECT_EQ(code, 3);
    mvx::read_res_point(kUnit, x, y, z, code, ended, status);
    EXPECT_FALSE(ended);
    EXPECT_EQ(z, 99999.0f);
    EXPECT_EQ(code, -1);

    // The damaged line ends the points as the end of the file would, but
    // says that it was no end, and leaves the values alone.
    mvx::read_res_point(kUnit, x, y, z, code, ended, status);
    EXPECT_TRUE(ended);
    EXPECT_EQ(status, mvx::kReadError);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(code, -1);

    // The damaged line has been consumed, so a caller may go on: this call gives the line after
    // it, and the true end comes one call later with its own status.
    mvx::read_res_point(kUnit, x, y, z, code, ended, status);
    EXPECT_FALSE(ended);
    EXPECT_EQ(x, 4.0f);
    mvx::read_res_point(kUnit, x, y, z, code, ended, status);
    EXPECT_TRUE(ended);
    EXPECT_EQ(status, mvx::kEndOfFile);
    fio::close(kUnit);

    mvx::read_res_point(kUnit, x, y, z, code, ended, status);
    EXPECT_TRUE(ended);
    EXPECT_EQ(status, mvx::kNotOpen);
}

// Every form a point line may take reads as the free-form reader reads
// it; blank lines are passed over and counted.
TEST_F(PointFile, PointLinesOfEveryFormReadAsFreeFormValues) {
    const std::vector<std::string> lines{"  1.  .5  -0.000  +3",        "12345.678 -9999.999 0.1 -1003",
                                         "1e2 2.5D0 3 4",                "1,2,3,4",
                                         "0.30000001 1.17549435e-38 7 0", "  99999.00  99999.00  99999.00  9999"};
    std::string text = "     12.50         0         0     0\r\n";
    for (const std::string& l : lines) text += l + "\r\n\r\n";
    write_file(current(), text);
    int32_t f = 0;
    float h = 0.0f;
    mvx::open_res_file(kUnit, ctext(current()), f, h);
    for (const std::string& l : lines) {
        SCOPED_TRACE(l);
        // The two sets start from different values, so the comparison fails if both readers leave
        // a value unset.
        float x = 0, y = 0, z = 0, ex = 1, ey = 1, ez = 1;
        int32_t code = 0, status = 1, ecode = 1;
        int64_t count = 0;
        bool ended = true;
        mvx::read_res_point(kUnit, x, y, z, code, ended, status, count);
        ASSERT_EQ(status, mvx::kOk);
        ASSERT_EQ(mvx::fio::read_list_internal(l, ex, ey, ez, ecode), mvx::fio::kOk);
        // Compared as bits because == takes -0.0 and 0.0 as equal, and the sign read from -0.000
        // has to match too.
        EXPECT_EQ(std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(ex));
        EXPECT_EQ(std::bit_cast<uint32_t>(y), std::bit_cast<uint32_t>(ey));
        EXPECT_EQ(std::bit_cast<uint32_t>(z), std::bit_cast<uint32_t>(ez));
        EXPECT_EQ(code, ecode);
        EXPECT_EQ(count, l == lines.front() ? 1 : 2);  // the blank line before it
    }
    mvx::fio::close(kUnit);
}

TEST_F(PointFile, AMissingFileOrAnUnreadableHeaderGivesMinusOne) {
    // The null entry has to come first: each later turn writes the file and leaves it there, so it
    // would no longer be missing.
    for (const char* content : {(const char*)nullptr, "", "  header\r\n", "     12.50\r\n"}) {
        if (content) write_file(current(), content);
        int32_t f = 5;
        float h = 5.0f;
        mvx::open_res_read(kUnit, 0, f, h);
        EXPECT_EQ(f, -1) << (content ? content : "missing");
        EXPECT_EQ(h, -1.0f);
        EXPECT_FALSE(fio::is_connected(kUnit));
    }
}

TEST_F(PointFile, FailedWritesStopTheProgram) {
    const std::string name = current();
    // The fault is armed in the child before crfres, so the header is the write that fails.
    auto header = run_in_child([&] {
        faults.fail(FileOp::Write, 1, ENOSPC);
        mvx::crfres(kUnit, ctext(name), 0, 1.0f);
    });
    EXPECT_EQ(header.exit_code, 1);
    EXPECT_EQ(header.out, "Fatal error in crfres : \nUnable to write to file " + name +
                              "\nProgram terminated.\nStop - Program terminated.\n");

    auto point = run_in_child([&] {
        // Here the header is written before the fault is armed, so the failure falls on the point
        // line and is reported under ecores, with the unit number instead of the file name.
        mvx::crfres(kUnit, ctext(name), 0, 1.0f);
        faults.fail(FileOp::Write, 1, ENOSPC);
        mvx::ecores(kUnit, 1.0f, 2.0f, 3.0f, 0);
    });
    EXPECT_EQ(point.exit_code, 1);
    EXPECT_EQ(point.out, "Fatal error in ecores : \nError writing to file on unit 11\nProgram terminated.\n"
                         "Stop - Program terminated.\n");

    // The directory does not exist, so the open itself fails and the message names opensq, not
    // crfres.
    const std::string nowhere = tmpdir + "/missing/outil.res";
    auto create = run_in_child([&] { mvx::crfres(kUnit, ctext(nowhere), 0, 1.0f); });
    EXPECT_EQ(create.exit_code, 1);
    EXPECT_NE(create.out.find("Fatal error in opensq : \nFichier " + nowhere), std::string::npos) << create.out;
}

}  // namespace
