// The four copiers on real files: exact copies over a matrix of sizes and ring sizes, how files are
// packed into buffers and blocks, cancel at chosen points, and failures of sources and destinations.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CopierFiles.h"
#include "CopierHarness.h"
#include "engine/copiers/PackedBlockCopier.h"
#include "engine/copiers/SingleThreadCopier.h"
#include "engine/settings/EngineSettings.h"
#include "support/SlowSource.h"
#include "support/TempDir.h"

namespace {

using namespace coptest;
using tolva::TM_THREAD_STATE;

constexpr int64_t S = 4096;  // the tasks' sector size in these tests (MakeTask's)
constexpr int64_t B = 4 * S; // block (or single-thread buffer) size

class CopierTest : public ::testing::Test {
protected:
    struct Files {
        std::vector<std::pair<std::string, std::string>> Pairs;
        std::vector<int64_t> Sizes;
    };

    /// Sources of the given sizes with random content and a known last-write time; destinations in a
    /// folder that does not exist yet.
    Files MakeSources(const std::vector<int64_t>& sizes, const testsupport::TempDir* in = nullptr,
                      platform::FileTime time = kSourceTime) {
        const testsupport::TempDir& dir = in ? *in : tmp_;
        Files f;
        for (size_t i = 0; i < sizes.size(); ++i) {
            const std::string name = "f" + std::to_string(i) + ".bin";
            const std::string src =
                dir.write("src/" + name, RandomBytes(sizes[i], static_cast<uint32_t>(i + 1)));
            SetModTime(src, time);
            f.Pairs.emplace_back(src, dir.file("dst/sub/" + name));
            f.Sizes.push_back(sizes[i]);
        }
        return f;
    }

    testsupport::TempDir tmp_;
};

// ---------------------------------------------------------------------------------------------
// Exact copies over sizes around sectors and blocks, for every copier and ring size.

struct MatrixCase {
    Kind kind;
    Plan plan;
    int ring;
    int presize;
    std::string sizesName;
    std::vector<int64_t> sizes;
    platform::FileTime time = kSourceTime; // the sources' last-write time
};

// Last-write times beyond what one 64-bit count of nanoseconds holds (1677 to 2262).
constexpr platform::FileTime kFarPast{-12000000000, 500};        // in the year 1589
constexpr platform::FileTime kFarFuture{12000000000, 999999900}; // in the year 2350

std::vector<MatrixCase> MatrixCases() {
    const std::vector<std::pair<std::string, std::vector<int64_t>>> sizes = {
        {"OneByte", {1}},
        {"SectorLess1", {S - 1}},
        {"Sector", {S}},
        {"SectorPlus1", {S + 1}},
        {"BlockLess1", {B - 1}},
        {"Block", {B}},
        {"TwoAndAHalfBlocks", {B * 5 / 2}},
        // Padded to one sector, one sector and two: together exactly one block.
        {"SmallFilesFillOneBlock", {1, 700, S + 1}},
        // Files that continue across blocks and a ring that wraps several times.
        {"MixedAcrossBlocks", {3 * S, 1, B * 5 / 2, B + 1, 17, 2 * B, S - 1}},
    };
    const std::vector<std::tuple<Kind, int, int>> configs = {
        {Kind::Single, 1, 1}, {Kind::Single, 1, 0}, {Kind::M, 1, 1},  {Kind::M, 2, 0},     {Kind::M, 3, 1},
        {Kind::M2, 1, 1},     {Kind::M2, 2, 0},     {Kind::M2, 3, 1}, {Kind::Small, 0, 0},
    };
    std::vector<MatrixCase> cases;
    for (const Plan plan : {Plan::Classic, Plan::Auto}) {
        for (auto& [kind, ring, presize] : configs) {
            // The default plan never pre-sizes through the cache and has no small-files task.
            if (plan == Plan::Auto && (presize == 1 || kind == Kind::Small))
                continue;
            for (auto& [name, list] : sizes)
                cases.push_back({kind, plan, ring, presize, name, list});
            cases.push_back({kind, plan, ring, presize, "FarPast", {S + 1}, kFarPast});
            cases.push_back({kind, plan, ring, presize, "FarFuture", {B + 1}, kFarFuture});
        }
    }
    return cases;
}

class CopierMatrixTest : public CopierTest, public ::testing::WithParamInterface<MatrixCase> {};

TEST_P(CopierMatrixTest, DestinationsAreExactCopiesWithTheSourceTime) {
    const MatrixCase& c = GetParam();
    // ext4 holds no date before 1901: far dates are tried on a memory file system, which holds all.
    const bool farDate = c.time.Seconds != kSourceTime.Seconds;
    std::unique_ptr<testsupport::TempDir> shm;
    if (farDate && std::filesystem::is_directory("/dev/shm"))
        shm = std::make_unique<testsupport::TempDir>("/dev/shm");
    Files f = MakeSources(c.sizes, shm.get(), c.time);
    if (farDate && ModTime(f.Pairs[0].first).Seconds != c.time.Seconds)
        GTEST_SKIP() << "no file system here holds that date";
    std::vector<std::string> before;
    for (auto& p : f.Pairs)
        before.push_back(testsupport::ReadBytes(p.first));

    CopierRun run(c.kind,
                  MakeTask(c.kind, f.Pairs, f.Sizes, static_cast<int32_t>(B), c.ring, c.presize, S, c.plan));
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.RunToEnd());

    EXPECT_TRUE(run.Stops().empty());
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < f.Pairs.size(); ++i)
        order.push_back(i);
    EXPECT_EQ(run.FilesDone(), order) << "one completion per file, in list order";
    for (size_t i = 0; i < f.Pairs.size(); ++i) {
        ExpectCopy(f.Pairs[i].first, f.Pairs[i].second);
        EXPECT_EQ(testsupport::ReadBytes(f.Pairs[i].first), before[i]) << "source changed";
        EXPECT_EQ(ModTime(f.Pairs[i].first).Nanoseconds, c.time.Nanoseconds);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, CopierMatrixTest, ::testing::ValuesIn(MatrixCases()),
                         [](const ::testing::TestParamInfo<MatrixCase>& info) {
                             const auto& c = info.param;
                             return std::string(KindName(c.kind)) + PlanSuffix(c.plan) + "_ring" +
                                    std::to_string(c.ring) + "_presize" + std::to_string(c.presize) + "_" +
                                    c.sizesName;
                         });

// ---------------------------------------------------------------------------------------------
// How the data travels: files packed into one buffer or block, a large file in several.

TEST_F(CopierTest, FilesArePackedIntoBuffersAndBlocksAsEachCopierDoes) {
    struct Row {
        const char* name;
        Kind kind;
        std::vector<int64_t> sizes;
        int64_t blockSize;
        int ring;
        int64_t reads, writes;
        int32_t blocksRead; // -1: not checked
        int readPhases;     // single-thread copier: rounds; -1 otherwise
    };
    const std::vector<Row> rows = {
        {"single: three sectors in an eight-sector buffer take one round",
         Kind::Single,
         {S, S, S},
         8 * S,
         1,
         3,
         3,
         -1,
         1},
        {"single: 2.5 buffers take three rounds", Kind::Single, {B * 5 / 2}, B, 1, 3, 3, -1, 3},
        {"M: a file of 2.5 blocks takes three blocks", Kind::M, {B * 5 / 2}, B, 2, 3, 3, 3, -1},
        {"M: every file begins a block of its own", Kind::M, {1, 1, 1}, B, 2, 3, 3, 3, -1},
        {"M2: ten sectors fill blocks of four sectors as 4, 4 and 2", Kind::M2, std::vector<int64_t>(10, S),
         B, 2, 10, 10, 3, -1},
        {"M2: a file continues as the next block's first piece", Kind::M2, {S, 2 * B}, B, 3, 4, 4, 3, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        testsupport::TempDir dir;
        std::vector<std::pair<std::string, std::string>> pairs;
        for (size_t i = 0; i < r.sizes.size(); ++i) {
            auto src =
                dir.write("s" + std::to_string(i), RandomBytes(r.sizes[i], 7 + static_cast<uint32_t>(i)));
            pairs.emplace_back(src, dir.file("d/s" + std::to_string(i)));
        }
        CopierRun run(r.kind, MakeTask(r.kind, pairs, r.sizes, static_cast<int32_t>(r.blockSize), r.ring, 1));
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.RunToEnd());
        ASSERT_TRUE(run.Stops().empty());
        EXPECT_EQ(run.Data()->GetReadCount(), r.reads);
        EXPECT_EQ(run.Data()->GetWriteCount(), r.writes);
        if (r.blocksRead >= 0) {
            EXPECT_EQ(run.Data()->GetBlocksRead(), r.blocksRead);
            EXPECT_EQ(run.Data()->GetBlocksWritten(), r.kind == Kind::M2 ? r.blocksRead - 1 : r.blocksRead)
                << "the writer ends on the last file without handing its block back";
        }
        if (r.readPhases >= 0) {
            int phases = 0;
            for (auto& m : run.Messages())
                phases += m.Msg == TM_THREAD_STATE && m.LParam == 0;
            EXPECT_EQ(phases, r.readPhases);
        }
        for (auto& p : pairs)
            ExpectCopy(p.first, p.second);
    }
}

// ---------------------------------------------------------------------------------------------
// Cancel. A FIFO (a pipe on Windows) stands in for a source that is slow to deliver, so that the copier is
// caught at a known point: with the preceding files written and the FIFO's file not begun, or begun.

enum class CancelPoint { BeforeFileBegins, MidFile };

struct CancelCase {
    Kind kind;
    int ring;
    CancelPoint point;
    Plan plan = Plan::Classic;
};

class CopierCancelTest : public CopierTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CopierCancelTest, FinishedFilesStayTheFileInFlightGoesNothingElseIsTouched) {
    const CancelCase& c = GetParam();
    // A and B fill exactly one buffer or block, so they are written before the FIFO is read.
    Files f = MakeSources({3 * S, 1});
    testsupport::SlowSource slow(tmp_.file("src/slow.bin"));
    ASSERT_TRUE(slow.ok());
    const int64_t slowSize = 3 * B;
    const std::string slowData = RandomBytes(slowSize, 99);
    f.Pairs.emplace_back(slow.path(), tmp_.file("dst/sub/slow.bin"));
    f.Sizes.push_back(slowSize);
    const std::string last = tmp_.write("src/last.bin", RandomBytes(S, 5));
    f.Pairs.emplace_back(last, tmp_.file("dst/sub/last.bin"));
    f.Sizes.push_back(S);
    // Files that were in the destination folder before the copy.
    tmp_.write("dst/sub/slow.bin", "old slow");
    tmp_.write("dst/sub/last.bin", "old last");
    tmp_.write("dst/sub/unrelated.txt", "keep me");

    auto write = [&](size_t from, size_t n) {
        ASSERT_TRUE(slow.write(std::string_view(slowData).substr(from, n)));
    };
    const size_t early = c.point == CancelPoint::MidFile ? static_cast<size_t>(B * 3 / 2) : 0;
    if (early > 0)
        write(0, early);

    CopierRun run(c.kind, MakeTask(c.kind, f.Pairs, f.Sizes, static_cast<int32_t>(B), c.ring, 1, S, c.plan));
    ASSERT_TRUE(run.Start());
    bool cancelled = false;
    ASSERT_TRUE(run.RunToEnd([&] {
        if (cancelled)
            return;
        // The FIFO's file is in flight once its temporary file is there after the first two.
        const bool ready = run.FilesDone().size() == 2 &&
                           (c.point != CancelPoint::MidFile || TempFilesIn(tmp_.file("dst/sub")) > 0);
        if (!ready)
            return;
        run.Cancel();
        cancelled = true;
        write(early, static_cast<size_t>(slowSize) - early); // lets the blocked read return
    }));
    slow.Close();
    ASSERT_TRUE(cancelled);

    // One stop on request from each thread that was running.
    if (TwoThreads(c.kind)) {
        ASSERT_EQ(run.Stops().size(), 2u);
        EXPECT_EQ(run.Stops()[0].Error, 0u);
        EXPECT_EQ(run.Stops()[1].Error, 0u);
        EXPECT_NE(run.Stops()[0].LParam, run.Stops()[1].LParam);
    } else {
        ASSERT_EQ(run.Stops().size(), 1u);
        EXPECT_EQ(run.Stops()[0].Error, 0u);
    }
    EXPECT_EQ(run.FilesDone(), (std::vector<uint32_t>{0, 1}));
    ExpectCopy(f.Pairs[0].first, f.Pairs[0].second);
    ExpectCopy(f.Pairs[1].first, f.Pairs[1].second);
    // The file in flight was written beside its destination: the old file under the name stays,
    // and the unfinished copy is removed.
    EXPECT_EQ(testsupport::ReadBytes(f.Pairs[2].second), "old slow") << "the destination's old file stays";
    EXPECT_EQ(TempFilesIn(tmp_.file("dst/sub")), 0) << "the unfinished copy is removed";
    EXPECT_EQ(testsupport::ReadBytes(f.Pairs[3].second), "old last");
    EXPECT_EQ(testsupport::ReadBytes(tmp_.file("dst/sub/unrelated.txt")), "keep me");
    EXPECT_EQ(testsupport::ReadBytes(last), RandomBytes(S, 5));
}

INSTANTIATE_TEST_SUITE_P(Points, CopierCancelTest, ::testing::ValuesIn([] {
                             std::vector<CancelCase> cases;
                             for (const Plan plan : {Plan::Classic, Plan::Auto})
                                 for (CancelCase c :
                                      {CancelCase{Kind::Single, 1, CancelPoint::BeforeFileBegins},
                                       CancelCase{Kind::Single, 1, CancelPoint::MidFile},
                                       CancelCase{Kind::M, 1, CancelPoint::BeforeFileBegins},
                                       CancelCase{Kind::M, 2, CancelPoint::MidFile},
                                       CancelCase{Kind::M, 3, CancelPoint::MidFile},
                                       CancelCase{Kind::M2, 1, CancelPoint::BeforeFileBegins},
                                       CancelCase{Kind::M2, 2, CancelPoint::MidFile},
                                       CancelCase{Kind::M2, 3, CancelPoint::BeforeFileBegins}}) {
                                     c.plan = plan;
                                     cases.push_back(c);
                                 }
                             return cases;
                         }()),
                         [](const ::testing::TestParamInfo<CancelCase>& info) {
                             return std::string(KindName(info.param.kind)) + PlanSuffix(info.param.plan) +
                                    "_ring" + std::to_string(info.param.ring) +
                                    (info.param.point == CancelPoint::MidFile ? "_MidFile"
                                                                              : "_BeforeFileBegins");
                         });

TEST_F(CopierTest, SmallFilesCopierKeepsTheFileDuringWhichItWasToldToStop) {
    Files f = MakeSources({100, 200, 300});
    CopierRun run(Kind::Small, MakeTask(Kind::Small, f.Pairs, f.Sizes, 0, 0, 0));
    ASSERT_TRUE(run.Start(/*terminateAtOnce=*/true));
    ASSERT_TRUE(run.RunToEnd());
    ASSERT_EQ(run.Stops().size(), 1u);
    EXPECT_EQ(run.Stops()[0].Error, 0u);
    EXPECT_EQ(run.Stops()[0].LParam, 0u) << "the index of the file it stopped at";
    EXPECT_EQ(run.Count(tolva::TM_SMALL_FILE_DONE), 0);
    ExpectCopy(f.Pairs[0].first, f.Pairs[0].second);
    EXPECT_FALSE(Exists(f.Pairs[1].second));
    EXPECT_FALSE(Exists(f.Pairs[2].second));
}

// A source that grew after it was measured is no longer the file that was planned: every copier fails it
// with both sizes named and keeps the old destination, whether it is read in whole sectors past the cache
// or no further than its measured end through it, and whether its end falls inside a block, on a sector
// or on the block's end.
TEST_F(CopierTest, ASourceThatGrewFailsWithBothSizesInEveryCopier) {
    for (const Plan plan : {Plan::Classic, Plan::Auto})
        for (const Kind kind : {Kind::Single, Kind::M, Kind::M2, Kind::Small})
            for (const int64_t measured : {int64_t{1}, S - 1, S, B + 1, B}) {
                if (kind == Kind::Small && plan == Plan::Auto)
                    continue;
                SCOPED_TRACE(std::string(KindName(kind)) + PlanSuffix(plan) + " measured " +
                             std::to_string(measured));
                testsupport::TempDir dir;
                Files f = MakeSources({measured + 3 * S, S + 1}, &dir);
                f.Sizes[0] = measured;
                dir.write("dst/sub/f0.bin", "old content");
                CopierRun run(kind, MakeTask(kind, f.Pairs, f.Sizes, static_cast<int32_t>(B), 2, 0, S, plan));
                ASSERT_TRUE(run.Start());
                ASSERT_TRUE(run.RunToEnd());
                ASSERT_FALSE(run.Stops().empty());
                const std::string why = "the source grew past its measured size: it holds " +
                                        std::to_string(measured + 3 * S) + " bytes, measured " +
                                        std::to_string(measured);
                if (kind == Kind::Small) {
                    EXPECT_EQ(run.StopError().Text, why);
                } else {
                    EXPECT_EQ(run.Stops()[0].Error, tolva::weRead);
                    EXPECT_EQ(run.FailureLine(), "Failed while reading (" + why + "): " + f.Pairs[0].first);
                }
                EXPECT_EQ(testsupport::ReadBytes(f.Pairs[0].second), "old content");
                EXPECT_EQ(TempFilesIn(dir.file("dst/sub")), 0);
            }
}

// A file of /proc says it is empty and holds data: it is refused with its reason, never copied empty.
TEST_F(CopierTest, AFileThatSaysItIsEmptyAndHoldsDataIsRefused) {
    const std::string pseudo = "/proc/self/status";
    if (platform::RegularFileSize(pseudo) != 0)
        GTEST_SKIP() << "no /proc here";
    for (const Kind kind : {Kind::Single, Kind::M, Kind::M2, Kind::Small}) {
        SCOPED_TRACE(KindName(kind));
        testsupport::TempDir dir;
        const std::string dest = dir.file("dst/status");
        CopierRun run(kind,
                      MakeTask(kind, {{pseudo, dest}}, {0}, static_cast<int32_t>(B), 2, 0, S, Plan::Auto));
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.RunToEnd());
        ASSERT_FALSE(run.Stops().empty());
        if (kind == Kind::Small) {
            EXPECT_EQ(run.StopError().Text.rfind("the source grew past its measured size: it holds ", 0), 0u)
                << run.StopError().Text;
        } else {
            EXPECT_NE(run.FailureLine().find("holds data although its size reads 0"), std::string::npos)
                << run.FailureLine();
        }
        EXPECT_FALSE(Exists(dest)) << "no empty copy";
    }
}

// Through the cache a large destination is sent to the disk every kWriteBehindStep bytes while it is
// written; a file that passes that mark in the middle of a block, followed by a small one, is copied
// whole by each block copier.
TEST_F(CopierTest, AFileSentToTheDiskWhileItIsWrittenIsCopiedWhole) {
    for (const Kind kind : {Kind::M, Kind::M2}) {
        SCOPED_TRACE(KindName(kind));
        testsupport::TempDir dir;
        Files f = MakeSources({tolva::kWriteBehindStep + B / 2 + 1, S + 1}, &dir);
        CopierRun run(kind, MakeTask(kind, f.Pairs, f.Sizes, static_cast<int32_t>(B), 2, 0, S, Plan::Auto));
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.RunToEnd());
        EXPECT_TRUE(run.Stops().empty());
        for (const auto& [source, dest] : f.Pairs)
            ExpectCopy(source, dest);
    }
}

// ---------------------------------------------------------------------------------------------
// Overwrites: a copy is written beside its destination and renamed over it once complete.

TEST_F(CopierTest, AFailedOverwriteKeepsTheOldFileAndLeftoversOfKilledRunsGo) {
    struct Case {
        Kind kind;
        int64_t recorded; // the size the second source had when measured; it holds 2 * S now
    };
    const Case cases[] = {
        {Kind::Single, 3 * B},
        {Kind::M, 3 * B},
        {Kind::M2, 3 * B},
        {Kind::Small, 3 * B},
        // The small-files copier also refuses a source that grew: the copy would not be the planned one.
        {Kind::Small, S},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(KindName(c.kind)) + " recorded " + std::to_string(c.recorded));
        testsupport::TempDir dir;
        Files f = MakeSources({B + 1, 2 * S}, &dir);
        f.Sizes[1] = c.recorded;
        dir.write("dst/sub/f1.bin", "old content");
        // What a killed run leaves: a temporary file that nobody holds any more.
        const std::string leftover = dir.write("dst/sub/.velmora-Ab12Cd.tmp", "half a copy");
        dir.write("dst/sub/.velmora-notours.tmp", "a name of another form");

        CopierRun run(c.kind, MakeTask(c.kind, f.Pairs, f.Sizes, static_cast<int32_t>(B), 2, 1));
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.RunToEnd());

        ASSERT_FALSE(run.Stops().empty());
        EXPECT_NE(run.Stops()[0].Error, 0u);
        // The first file may not have been written when the reader met the second one's end (Wine's threads
        // often get there first); leftovers go when a task first writes into their folder.
        const bool wroteFirst = Exists(f.Pairs[0].second);
        if (wroteFirst)
            ExpectCopy(f.Pairs[0].first, f.Pairs[0].second);
        EXPECT_EQ(testsupport::ReadBytes(f.Pairs[1].second), "old content");
        if (wroteFirst) {
            EXPECT_FALSE(Exists(leftover)) << "the leftover of a killed run is removed";
        }
        EXPECT_TRUE(Exists(dir.file("dst/sub/.velmora-notours.tmp")));
        EXPECT_EQ(TempFilesIn(dir.file("dst/sub")), Exists(leftover) ? 1 : 0)
            << "the failed copy leaves no temporary file";
    }
}

// ---------------------------------------------------------------------------------------------
// Sources that cannot be read and destinations that cannot be made.

struct FailureCase {
    const char* name;
    // Which file fails, and how.
    int failing;
    uint32_t blockError;   // error number from the single-thread copier or the reading/writing thread
    uint32_t blockSide;    // LParam of that stop: 0 reader or single-thread copier, 1 writer
    int systemError;       // the code kept for the panel; 0 = none
    int smallError;        // error number from the small-files copier
    std::string failureOn; // the failure line of the block copiers, without the file's path
};

class CopierFailureTest : public CopierTest,
                          public ::testing::WithParamInterface<std::tuple<Kind, Plan, FailureCase>> {
protected:
    /// A source of one block, then two of 1.5 blocks; file `failing` is then broken as the case says.
    void Prepare(const FailureCase& fc) {
        f_ = MakeSources({B, B * 3 / 2, B * 3 / 2});
        auto& [src, dst] = f_.Pairs[static_cast<size_t>(fc.failing)];
        const std::string name = fc.name;
        if (name == "SourceMissing" || name == "FirstSourceMissing") {
            std::filesystem::remove(src);
        } else if (name == "SourceIsAFolder") {
            std::filesystem::remove(src);
            std::filesystem::create_directory(src);
        } else if (name == "SourceShrankSinceMeasured") {
            f_.Sizes[static_cast<size_t>(fc.failing)] = 3 * B; // recorded larger than it now is
        } else if (name == "DestinationFolderIsAFile") {
            tmp_.write("blocker", "a file where a folder should be");
            dst = tmp_.file("blocker/sub/out.bin");
        }
        // The last destination was there before the copy and must survive it.
        tmp_.write("dst/sub/f2.bin", "old content");
    }
    Files f_;
};

TEST_P(CopierFailureTest, StopsAtTheFailingFileKeepsFinishedFilesAndSources) {
    const auto& [kind, plan, fc] = GetParam();
    Prepare(fc);
    std::vector<std::string> before;
    for (auto& p : f_.Pairs)
        before.push_back(Exists(p.first) && !std::filesystem::is_directory(p.first)
                             ? testsupport::ReadBytes(p.first)
                             : "");

    CopierRun run(kind, MakeTask(kind, f_.Pairs, f_.Sizes, static_cast<int32_t>(B), 2, 1, S, plan));
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.RunToEnd());

    ASSERT_FALSE(run.Stops().empty());
    if (kind == Kind::Small) {
        ASSERT_EQ(run.Stops().size(), 1u);
        EXPECT_EQ(run.Stops()[0].Error, static_cast<uint32_t>(fc.smallError));
        EXPECT_EQ(run.Stops()[0].LParam, static_cast<uint32_t>(fc.failing));
        if (fc.systemError != 0) {
            EXPECT_GT(run.StopError().Code, 0);
        } else {
            EXPECT_EQ(run.StopError().Text + "): ", fc.failureOn.substr(fc.failureOn.find('(') + 1));
        }
    } else {
        EXPECT_EQ(run.Stops()[0].Error, fc.blockError);
        if (TwoThreads(kind)) {
            EXPECT_EQ(run.Stops()[0].LParam, fc.blockSide);
            ASSERT_EQ(run.Stops().size(), 2u) << "the other thread is stopped and reports it";
            EXPECT_EQ(run.Stops()[1].Error, 0u);
            EXPECT_EQ(run.Stops()[1].LParam, 1 - fc.blockSide);
        } else {
            EXPECT_EQ(run.Stops().size(), 1u);
        }
        EXPECT_EQ(run.LastError(), fc.systemError);
        EXPECT_EQ(run.FailureLine(),
                  fc.failureOn + (fc.blockSide == 1 ? f_.Pairs[static_cast<size_t>(fc.failing)].second
                                                    : f_.Pairs[static_cast<size_t>(fc.failing)].first));
    }
    // Files reported done are complete; a reader's failure may stop the writer before it wrote
    // what was already read, so fewer than the files before the failing one can be done.
    ASSERT_LE(run.FilesDone().size(), static_cast<size_t>(fc.failing));
    for (size_t i = 0; i < run.FilesDone().size(); ++i) {
        EXPECT_EQ(run.FilesDone()[i], i);
        ExpectCopy(f_.Pairs[i].first, f_.Pairs[i].second);
    }
    for (size_t i = run.FilesDone().size(); i < 2; ++i)
        EXPECT_FALSE(Exists(f_.Pairs[i].second)) << "no partial destination of file " << i;
    EXPECT_EQ(testsupport::ReadBytes(tmp_.file("dst/sub/f2.bin")), "old content");
    for (size_t i = 0; i < f_.Pairs.size(); ++i)
        if (!before[i].empty()) {
            EXPECT_EQ(testsupport::ReadBytes(f_.Pairs[i].first), before[i]) << "source changed";
        }
}

const FailureCase kFailures[] = {
    {"FirstSourceMissing", 0, tolva::weOpenRead, 0, ENOENT, tolva::weSmallCopy,
     "Failed while opening for reading: "},
    {"SourceMissing", 1, tolva::weOpenRead, 0, ENOENT, tolva::weSmallCopy,
     "Failed while opening for reading: "},
#ifdef _WIN32
    // Windows refuses to open a folder as a file; Linux opens it and refuses the read.
    {"SourceIsAFolder", 1, tolva::weOpenRead, 0, EISDIR, tolva::weSmallCopy,
     "Failed while opening for reading: "},
#else
    {"SourceIsAFolder", 1, tolva::weRead, 0, EISDIR, tolva::weSmallCopy, "Failed while reading: "},
#endif
    {"SourceShrankSinceMeasured", 1, tolva::weRead, 0, 0, tolva::weSmallCopy,
     "Failed while reading (the source ended before its measured size: it holds 24576 bytes, measured "
     "49152): "},
    {"DestinationFolderIsAFile", 1, tolva::weCreateWrite, 1, ENOTDIR, tolva::weCreateDir,
     "Failed while creating: "},
};

INSTANTIATE_TEST_SUITE_P(Cases, CopierFailureTest, ::testing::ValuesIn([] {
                             std::vector<std::tuple<Kind, Plan, FailureCase>> cases;
                             for (const Plan plan : {Plan::Classic, Plan::Auto})
                                 for (Kind k : {Kind::Single, Kind::M, Kind::M2, Kind::Small})
                                     for (const FailureCase& fc : kFailures)
                                         if (k != Kind::Small ||
                                             (fc.smallError >= 0 && plan == Plan::Classic))
                                             cases.emplace_back(k, plan, fc);
                             return cases;
                         }()),
                         [](const auto& info) {
                             return std::string(KindName(std::get<0>(info.param))) +
                                    PlanSuffix(std::get<1>(info.param)) + "_" + std::get<2>(info.param).name;
                         });

TEST_F(CopierTest, FlusherReportsEveryFileAlsoOneItCannotOpen) {
    Files f = MakeSources({10, 20, 30});
    for (auto& p : f.Pairs)
        tmp_.write(p.second.substr(tmp_.str().size() + 1), "x");
    std::filesystem::remove(f.Pairs[1].second);
    auto task = MakeTask(Kind::Small, f.Pairs, f.Sizes, 0, 0, 0);
    std::vector<uint32_t> flushed;
    task.PanelWnd = std::make_shared<tolva::TMessagePort>([&](const tolva::TWorkerMessage& m) {
        EXPECT_EQ(m.Msg, tolva::TM_FILE_FLUSHED);
        flushed.push_back(m.LParam);
    });
    auto flusher = tolva::EngineCopiers().StartFlusher(task);
    flusher->WaitFor();
    task.PanelWnd->Dispatch();
    EXPECT_EQ(flushed, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_FALSE(Exists(f.Pairs[1].second)) << "flushing creates nothing";
}

TEST_F(CopierTest, BufferOrRingThatCannotHoldWholeSectorsIsNotAllocated) {
    struct Row {
        Kind kind;
        int32_t blockSize, blockCount;
    };
    for (const Row& r :
         {Row{Kind::M, static_cast<int32_t>(B), 0}, Row{Kind::M2, static_cast<int32_t>(S / 2), 2},
          Row{Kind::M, static_cast<int32_t>(S + 1), 2}, Row{Kind::Single, static_cast<int32_t>(S / 2), 1}}) {
        SCOPED_TRACE(std::string(KindName(r.kind)) + " " + std::to_string(r.blockSize) + " x " +
                     std::to_string(r.blockCount));
        auto task = MakeTask(r.kind, {{"a", "b"}}, {1}, r.blockSize, r.blockCount, 1);
        auto data = tolva::EngineCopiers().CreateThreadData(task);
        EXPECT_FALSE(data->IsAllocated());
        EXPECT_FALSE(data->TakeErrorText().empty());
    }
}

// Two copies running at once, each aligning to the sector size of its own task: a buffer of three
// 512-byte sectors is usable with 512 and refused with 4096.
TEST_F(CopierTest, CopiesAtOnceEachKeepTheirOwnSectorSize) {
    constexpr int32_t small = 512;
    const std::vector<int64_t> sizes = {100, 3 * small + 7, 10000};
    Files fine = MakeSources(sizes);
    testsupport::TempDir other;
    Files coarse = MakeSources(sizes, &other);

    CopierRun fineRun(Kind::M2, MakeTask(Kind::M2, fine.Pairs, fine.Sizes, 3 * small, 2, 1, small));
    CopierRun coarseRun(Kind::Single,
                        MakeTask(Kind::Single, coarse.Pairs, coarse.Sizes, static_cast<int32_t>(B), 1, 1));
    ASSERT_TRUE(fineRun.Start());
    ASSERT_TRUE(coarseRun.Start());
    ASSERT_TRUE(fineRun.RunToEnd());
    ASSERT_TRUE(coarseRun.RunToEnd());
    EXPECT_TRUE(fineRun.Stops().empty());
    EXPECT_TRUE(coarseRun.Stops().empty());
    for (const Files* f : {&fine, &coarse})
        for (const auto& [source, dest] : f->Pairs)
            ExpectCopy(source, dest);

    auto refused = MakeTask(Kind::M2, fine.Pairs, fine.Sizes, 3 * small, 2, 1, static_cast<int32_t>(S));
    EXPECT_FALSE(tolva::EngineCopiers().CreateThreadData(refused)->IsAllocated());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Verification: every finished copy is read back and compared with its source.

TEST_F(CopierTest, VerifiedCopiesPassAndADifferenceFailsTheFile) {
    for (Kind kind : {Kind::Single, Kind::M, Kind::M2, Kind::Small}) {
        SCOPED_TRACE(KindName(kind));
        testsupport::TempDir dir;
        Files f = MakeSources({0, 1, S + 1, B * 5 / 2}, &dir);
        auto task = MakeTask(kind, f.Pairs, f.Sizes, static_cast<int32_t>(B), 2, 1);
        task.Profile.Verify = true;
        CopierRun run(kind, task);
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.RunToEnd());
        EXPECT_TRUE(run.Stops().empty());
        for (const auto& [src, dst] : f.Pairs)
            ExpectCopy(src, dst);
    }
    // A destination that is not its source's copy is told apart, and named.
    testsupport::TempDir dir;
    Files f = MakeSources({B + 3}, &dir);
    dir.write("dst/sub/f0.bin", RandomBytes(B + 3, 1234));
    tolva::TSingleThreadData data(MakeTask(Kind::Single, f.Pairs, f.Sizes, static_cast<int32_t>(B), 1, 1));
    tolva::TFileListRecord file = (*data.Task().FileList)[0];
    EXPECT_FALSE(tolva::copier::VerifyCopy(file, data));
    EXPECT_EQ(data.TakeFailureLine(),
              "Failed while verifying (the copy differs from its source): " + f.Pairs[0].second);
    dir.write("dst/sub/f0.bin", testsupport::ReadBytes(f.Pairs[0].first));
    EXPECT_TRUE(tolva::copier::VerifyCopy(file, data));
}

// A copy that is spoilt between its writing and its check (as a failing disk or cable would) fails its
// file before it replaces anything: the old destination stays, the spoilt copy goes, and the files
// before it stay copied.
TEST_F(CopierTest, ACopyThatFailsItsCheckNeverReplacesTheDestination) {
#ifdef _WIN32
    GTEST_SKIP() << "the writer holds its temporary copy without write sharing: the test cannot spoil it";
#endif
    struct Row {
        Kind kind;
        Plan plan;
    };
    const Row rows[] = {{Kind::Single, Plan::Classic}, {Kind::Single, Plan::Auto}, {Kind::M, Plan::Classic},
                        {Kind::M, Plan::Auto},         {Kind::M2, Plan::Classic},  {Kind::M2, Plan::Auto},
                        {Kind::Small, Plan::Classic}};
    constexpr int kSpoilt = 1;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(KindName(r.kind)) + PlanSuffix(r.plan));
        testsupport::TempDir dir;
        Files f = MakeSources({S + 1, B * 5 / 2, 100}, &dir);
        const std::string& spoiltDest = f.Pairs[kSpoilt].second;
        dir.write("dst/sub/f1.bin", "old content");
        auto task = MakeTask(r.kind, f.Pairs, f.Sizes, static_cast<int32_t>(B), 2, 1, S, r.plan);
        task.Profile.Verify = true;
        bool sawTemp = false;
        task.CopyWrittenHook = [&](const std::string& tempPath, int index) {
            if (index != kSpoilt)
                return;
            sawTemp = platform::IsTempFileName(platform::PathName(tempPath));
            std::fstream spoil(tempPath, std::ios::in | std::ios::out | std::ios::binary);
            char c = 0;
            spoil.seekg(100);
            spoil.get(c);
            spoil.seekp(100);
            spoil.put(static_cast<char>(c ^ 0x5a));
        };
        CopierRun run(r.kind, task);
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.RunToEnd());

        EXPECT_TRUE(sawTemp) << "the copy is checked under its temporary name";
        ASSERT_FALSE(run.Stops().empty());
        EXPECT_EQ(run.Stops()[0].Error, tolva::weVerify);
        if (r.kind == Kind::Small) {
            EXPECT_EQ(run.Stops()[0].LParam, static_cast<uint32_t>(kSpoilt));
            EXPECT_EQ(platform::Describe(run.StopError()), spoiltDest + ": the copy differs from its source");
        } else {
            EXPECT_EQ(run.FailureLine(),
                      "Failed while verifying (the copy differs from its source): " + spoiltDest);
        }
        EXPECT_EQ(testsupport::ReadBytes(spoiltDest), "old content") << "the old destination stays";
        EXPECT_EQ(TempFilesIn(dir.file("dst/sub")), 0) << "the spoilt copy is removed";
        ExpectCopy(f.Pairs[0].first, f.Pairs[0].second);
        EXPECT_FALSE(Exists(f.Pairs[2].second)) << "the copy stops at the failing file";
    }
}
