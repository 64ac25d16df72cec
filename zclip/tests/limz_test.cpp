// The clipped file under failures of the platform: a run that cannot
// finish its output leaves the old $TMP/outil.res and no fresh file.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/os.hpp"
#include "testutil/testutil.hpp"
#include "workzone/tests/wzfixture.hpp"
#include "zclip/limz.hpp"

namespace {

class LimzFaults : public mvx::testing::WorkZoneFixture {
protected:
    void SetUp() override {
        WorkZoneFixture::SetUp();
        const std::string example = std::string(MVX_EXAMPLES_DIR) + "/zclip";
        for (const std::string& f : mvx::testing::list_names(example + "/zone"))
            mvx::testing::write_file(zone + "/" + f, mvx::testing::read_file(example + "/zone/" + f));
        mvx::testing::write_file(tmpdir + "/outil.par", mvx::testing::read_file(example + "/tmp/outil.par"));
        mvx::testing::write_file(tmpdir + "/outil.res", "old\r\n");
        env.set("MVXUNITS", "mm");
    }
};

// Whichever write of the run fails (a lock, the header, a point line) or
// the final rename: either the run ends normally with the new file, or it
// stops with the old file and no fresh one beside it.
TEST_F(LimzFaults, AFailedWriteOrRenameKeepsTheOldFile) {
    int stopped = 0;
    auto check = [&](mvx::plat::FileOp op, int nth) {
        mvx::testing::write_file(tmpdir + "/outil.res", "old\r\n");
        const mvx::testing::ChildResult r = mvx::testing::run_in_child([op, nth] {
            mvx::plat::inject_file_fault(op, nth, EIO);
            mvx::limz_main();
        });
        const std::string res = mvx::testing::read_file(tmpdir + "/outil.res");
        EXPECT_EQ(mvx::testing::list_names(tmpdir), (std::vector<std::string>{"outil.par", "outil.res"}))
            << "fault " << nth;
        if (r.exit_code == 0) {
            EXPECT_EQ(res.substr(0, 38), "     12.50         0         0     0\r\n") << "fault " << nth;
            EXPECT_EQ(res.size(), 11u * 38) << "fault " << nth;
            return;
        }
        ++stopped;
        EXPECT_EQ(r.exit_code, 1) << "fault " << nth << r.out << r.err;
        EXPECT_NE(r.out.find("Stop - Program terminated."), std::string::npos) << r.out;
        EXPECT_EQ(res, "old\r\n") << "fault " << nth;
    };
    for (int nth = 1; nth <= 20; ++nth) check(mvx::plat::FileOp::Write, nth);
    EXPECT_GE(stopped, 11);  // the header and the ten point lines at least
    stopped = 0;
    check(mvx::plat::FileOp::Rename, 1);
    EXPECT_EQ(stopped, 1);
}

}  // namespace
