// Batch jobs: surface jobs of a zone.inf made with the work zone's own
// writers, the trigger, the answers file and the job marked done.
#include "iges/igjob.hpp"

#include <gtest/gtest.h>

#include <utility>

#include "igfixture.hpp"
#include "platform/os.hpp"
#include "workzone/zoneinfo.hpp"

using namespace igtest;
using mvx::testing::file_exists;
using mvx::testing::read_file;
using mvx::testing::run_in_child;
using mvx::testing::write_file;

namespace {

class IgJob : public IgesFixture {
protected:
    void SetUp() override {
        IgesFixture::SetUp();
        mvx::plat::make_directory(dir / "zone");
        env.set("MVXZONE", dir / "zone");
    }
    void TearDown() override {
        mvx::plat::clear_file_faults();
        IgesFixture::TearDown();
    }
    // Appends job records; their numbers in order.
    std::vector<int32_t> jobs(std::initializer_list<std::string> texts) {
        std::vector<int32_t> n;
        for (const auto& t : texts) {
            int32_t p = 0;
            mvx::zoneinfo_write_surface_f(p, t.data(), static_cast<int32_t>(t.size()));
            EXPECT_GT(p, 0) << t;
            n.push_back(p);
        }
        mvx::reset_zoneinfo();
        return n;
    }
    // The live job records: number and text.
    std::vector<std::pair<int32_t, std::string>> records() {
        mvx::reset_zoneinfo();
        std::vector<std::pair<int32_t, std::string>> out;
        int32_t p = 0;
        for (;;) {
            std::string t(512, ' ');
            mvx::zoneinfo_read_surface_f(p, mvx::ftext(t));
            if (p <= 0) break;
            out.emplace_back(p, std::string(mvx::ctext(t).trimmed()));
        }
        return out;
    }
    void trigger() { write_file(dir / "int.tmp", ""); }
    // Takes a job in a fresh process; its number is printed as "job=N".
    mvx::testing::ChildResult take(bool done = false) {
        return run_in_child([&] {
            int32_t job = 0;
            mvx::intread_job(2, job);
            mvx::ig_console_line("job=" + std::to_string(job));
            if (done && job > 0) mvx::ig_console_line(mvx::intread_done(job, 2) ? "done" : "not done");
        });
    }
};

TEST_F(IgJob, TheFirstPendingJobOfTheKindIsTakenItsAnswersWrittenAndItIsMarkedDone) {
    const auto n = jobs({"1 s.mvx 0.5 3 2 0 s.igs 2",        // done
                         "1 s.mvx 0.5 3 2 0 s.igs",          // seven words
                         "1 z.mvx 0.5 3 7 0 z.igs 1",        // another program's
                         "1 out/a.mvx 0.5 3 2 0 in/a.igs 1",  // taken
                         "2 b.crv 0.0 0 2 0 b.igs 1"});
    trigger();
    auto r = take(true);
    EXPECT_EQ(r.out, "job=" + std::to_string(n[3]) + "\ndone\n");
    EXPECT_FALSE(file_exists(dir / "int.tmp"));
    EXPECT_EQ(read_file(dir / "intread.tmp"), "SURFIN  in/a.igs\r\nSURFOUT out/a.mvx\r\nTYPE S\r\nSELECT\r\n");
    auto recs = records();
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(recs[3], std::make_pair(n[3], std::string("1 out/a.mvx 0.5 3 2 0 in/a.igs 2")));
    EXPECT_EQ(recs[4].second, "2 b.crv 0.0 0 2 0 b.igs 1");
    // The next run takes the second job, a job of curves.
    trigger();
    r = take();
    EXPECT_EQ(r.out, "job=" + std::to_string(n[4]) + "\n");
    EXPECT_EQ(read_file(dir / "intread.tmp"), "SURFIN  b.igs\r\nSURFOUT b.crv\r\nTYPE C\r\nSELECT\r\n");
}

TEST_F(IgJob, TheDataKindGivesTheTypeLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"1", "TYPE S"}, {"3", "TYPE S"}, {"+3", "TYPE S"}, {"2", "TYPE C"}, {"0", "TYPE C"}, {"-1", "TYPE C"}, {"13", "TYPE C"}};
    for (const auto& [kind, line] : cases) {
        mvx::plat::remove_file(dir / "zone/zone.inf");
        jobs({std::string(kind) + " o.mvx 0 0 2 0 i.igs 1"});
        trigger();
        ASSERT_EQ(take().out, "job=1\n") << kind;
        EXPECT_NE(read_file(dir / "intread.tmp").find(std::string("\r\n") + line + "\r\n"), std::string::npos) << kind;
    }
}

TEST_F(IgJob, AJobWhoseDataKindIsNoIntegerIsLeftAsItIs) {
    jobs({"S o.mvx 0 0 2 0 i.igs 1", "1 p.mvx 0 0 2 0 p.igs 1"});
    trigger();
    auto r = take(true);
    EXPECT_EQ(r.out, "Surface job 1 skipped - data kind \"S\" is not an integer\njob=2\ndone\n");
    auto recs = records();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].second, "S o.mvx 0 0 2 0 i.igs 1");
    EXPECT_EQ(recs[1].second, "1 p.mvx 0 0 2 0 p.igs 2");
}

TEST_F(IgJob, WithoutATriggerOrWithoutAJobNothingIsWritten) {
    jobs({"1 s.mvx 0.5 3 2 0 s.igs 2"});
    const std::string before = read_file(dir / "zone/zone.inf");
    // No trigger: the answers file of an earlier run goes, job 0.
    write_file(dir / "intread.tmp", "SURFIN  old.igs\r\n");
    EXPECT_EQ(take().out, "job=0\n");
    EXPECT_FALSE(file_exists(dir / "intread.tmp"));
    // A trigger and no pending job: the trigger goes, nothing is written.
    trigger();
    auto r = take();
    EXPECT_EQ(r.out, "job=-23\n");
    EXPECT_FALSE(file_exists(dir / "int.tmp"));
    EXPECT_FALSE(file_exists(dir / "intread.tmp"));
    EXPECT_EQ(read_file(dir / "zone/zone.inf"), before);
    // The trigger is looked at once per process: found and gone, the
    // second look of the same run still finds a batch run.
    jobs({"1 t.mvx 0 0 2 0 t.igs 1", "1 u.mvx 0 0 2 0 u.igs 1"});
    trigger();
    r = run_in_child([&] {
        int32_t a = 0, b = 0;
        mvx::intread_job(2, a);
        mvx::intread_job(2, b);
        mvx::ig_console_line(std::to_string(a) + " " + std::to_string(b));
    });
    EXPECT_EQ(r.out, "2 2\n");
}

// Every word is kept, however long the record: runs of blanks become one.
TEST_F(IgJob, ALongRecordKeepsEveryWord) {
    const std::string out = "/a/very/long/directory/of/the/caller/" + std::string(60, 'o') + ".mvx";
    const std::string in = "/another/long/directory/" + std::string(70, 'i') + ".igs";
    const std::string record = "3   " + out + "  0.5 3   2 0 " + in + "    1 w9 w10   w11 w12";
    ASSERT_GT(record.size(), 200u);
    const auto n = jobs({record});
    trigger();
    EXPECT_EQ(take(true).out, "job=1\ndone\n");
    EXPECT_EQ(read_file(dir / "intread.tmp"), "SURFIN  " + in + "\r\nSURFOUT " + out + "\r\nTYPE S\r\nSELECT\r\n");
    auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].second, "3 " + out + " 0.5 3 2 0 " + in + " 2 w9 w10 w11 w12");
    (void)n;
}

TEST_F(IgJob, AJobRemovedMeanwhileMarksNoOtherJobDone) {
    const auto n = jobs({"1 a.mvx 0 0 2 0 a.igs 1", "1 b.mvx 0 0 2 0 b.igs 1"});
    trigger();
    auto r = run_in_child([&] {
        int32_t job = 0;
        mvx::intread_job(2, job);
        int32_t p = job;
        mvx::zoneinfo_delete_surface(p);
        mvx::ig_console_line(mvx::intread_done(job, 2) ? "done" : "not done");
    });
    EXPECT_EQ(r.out, "Surface job 1 not found - not marked done\nnot done\n");
    auto recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0], std::make_pair(n[1], std::string("1 b.mvx 0 0 2 0 b.igs 1")));
}

// A rewrite in place that fails (a write of the record refused) is
// replaced by a new record, the old one removed after it; when the new
// one cannot be written either, the old one stays pending. The counts of
// the faults are those of zone.inf's opening, lock and record writes.
TEST_F(IgJob, ARewriteThatFailsKeepsTheJob) {
    const std::string record = "1 a.mvx 0 0 2 0 a.igs 1";
    for (bool append_fails : {false, true}) {
        mvx::plat::remove_file(dir / "zone/zone.inf");
        jobs({record});
        trigger();
        auto r = run_in_child([&] {
            int32_t job = 0;
            mvx::intread_job(2, job);
            mvx::plat::inject_file_fault(mvx::plat::FileOp::Write, 4, 28);
            if (append_fails) mvx::plat::inject_file_fault(mvx::plat::FileOp::Close, 11, 28);
            mvx::ig_console_line(mvx::intread_done(job, 2) ? "done" : "not done");
        });
        auto recs = records();
        ASSERT_FALSE(recs.empty());
        if (append_fails) {
            EXPECT_EQ(r.out, "Surface job 1 cannot be marked done\nnot done\n");
            EXPECT_EQ(recs[0], std::make_pair(1, record));
        } else {
            EXPECT_EQ(r.out, "done\n");
            ASSERT_EQ(recs.size(), 1u);
            EXPECT_EQ(recs[0], std::make_pair(2, std::string("1 a.mvx 0 0 2 0 a.igs 2")));
        }
    }
}

TEST_F(IgJob, AnAnswersFileThatCannotBeWrittenStopsTheRunWithTheJobPending) {
    jobs({"1 a.mvx 0 0 2 0 a.igs 1"});
    trigger();
    mvx::plat::make_directory(dir / "intread.tmp");
    auto r = take();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Error writing file \"" + (dir / "intread.tmp") + "\"\nStop - Program terminated.\n");
    EXPECT_EQ(records()[0].second, "1 a.mvx 0 0 2 0 a.igs 1");
}

}  // namespace
