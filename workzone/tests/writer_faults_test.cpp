/*
 * Replaces an existing view file and an existing transform file while the write, the close or the
 * rename is made to fail. After each attempt the old content must still be there and the directory
 * must hold the same two files. A fault is set afresh before each writer is called and cleared
 * after it, so neither writer meets the other's fault.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/os.hpp"
#include "support/fixedtext.hpp"
#include "support/status.hpp"
#include "workzone/defmat.hpp"
#include "workzone/zonefiles.hpp"
#include "wzfixture.hpp"

namespace {

using mvx::plat::FileOp;
using mvx::testing::read_file;
using mvx::testing::write_file;

class WriterFaults : public mvx::testing::WorkZoneFixture {
protected:
    mvx::testing::ScopedFileFaults faults;
};

// Whichever step of the write fails, the old file stays whole and no
// temporary file is left beside it.
TEST_F(WriterFaults, ViewAndTransformFilesKeepTheOldFile) {
    const std::string view = zone + "/v.trn";
    const std::string transform = zone + "/t.dat";
    write_file(view, "old view\r\n");
    write_file(transform, "old transform\r\n");
    std::vector<float> v(mvx::kViewReals, 1.0f);
    std::string word = "Z-";
    for (FileOp op : {FileOp::Write, FileOp::Close, FileOp::Rename}) {
        faults.fail(op, 1, ENOSPC);
        EXPECT_EQ(mvx::writeview(view.c_str(), v.data()), mvx::kWriteError) << static_cast<int>(op);
        EXPECT_EQ(read_file(view), "old view\r\n");
        mvx::plat::clear_file_faults();

        faults.fail(op, 1, ENOSPC);
        mvx::write_transform_file(mvx::ftext(word), 0.0f, 0.0f, 0.0f, mvx::ctext(transform));
        mvx::plat::clear_file_faults();
        EXPECT_EQ(read_file(transform), "old transform\r\n") << static_cast<int>(op);
        ASSERT_FALSE(errors().empty());
        // The result of write_transform_file is not looked at here; its failure shows in the error
        // log.
        EXPECT_EQ(errors().back(), "cannot write " + transform);
        // The two names are v.trn and t.dat. A third would be a temporary file left behind.
        EXPECT_EQ(mvx::testing::list_names(zone).size(), 2u) << static_cast<int>(op);
    }
}

}  // namespace
