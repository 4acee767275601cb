// Every copier against a destination that fills up: a small tmpfs mounted for the test.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CopierFiles.h"
#include "CopierHarness.h"
#include "engine/settings/EngineSettings.h"
#include "platform/MountFixture.h"

namespace {

using namespace coptest;

class CopierFullDiskTest : public MountFixture, public ::testing::WithParamInterface<std::tuple<Kind, Plan>> {
protected:
    void SetUp() override { MountFixture::SetUp(); }
};

TEST_P(CopierFullDiskTest, StopsWithTheDiskFullKeepsFinishedFilesAndLeavesNoPartialFile) {
    const auto [kind, plan] = GetParam();
    const std::string disk = MountMemoryFs("tmpfs", "disk", "size=1m");
    ASSERT_FALSE(disk.empty()) << "could not mount a tmpfs";

    const std::vector<int64_t> sizes = {300 * 1024, 300 * 1024, 600 * 1024};
    std::vector<std::pair<std::string, std::string>> pairs;
    std::vector<std::string> before;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::string name = "f" + std::to_string(i);
        before.push_back(RandomBytes(sizes[i], static_cast<uint32_t>(i + 11)));
        const std::string src = tmp_.write("src/" + name, before.back());
        SetModTime(src);
        pairs.emplace_back(src, disk + "/out/" + name);
    }

    CopierRun run(kind, MakeTask(kind, pairs, sizes, 64 * 1024, 2, 1, 4096, plan));
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.RunToEnd());

    ASSERT_FALSE(run.Stops().empty());
    const uint32_t error = run.Stops()[0].Error;
    if (kind == Kind::Small) {
        EXPECT_EQ(error, tolva::weSmallCopy);
        EXPECT_EQ(run.StopError().Code, ENOSPC);
    } else {
        // Pre-sizing reserves the blocks where it can, so the full disk shows at creation or at a write.
        EXPECT_TRUE(error == tolva::weWriteCount || error == tolva::weCreateWrite) << error;
        if (error == tolva::weWriteCount && kind != Kind::M) {
            EXPECT_EQ(run.LastError(), ENOSPC);
        }
    }
    EXPECT_LE(run.FilesDone().size(), 2u);
    std::set<std::string> expected;
    for (size_t i = 0; i < run.FilesDone().size(); ++i) {
        ExpectCopy(pairs[i].first, pairs[i].second);
        expected.insert(std::filesystem::path(pairs[i].second).filename().string());
    }
    std::set<std::string> present;
    for (auto& e : std::filesystem::directory_iterator(disk + "/out"))
        present.insert(e.path().filename().string());
    EXPECT_EQ(present, expected) << "only finished files are left on the full disk";
    for (size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(testsupport::ReadBytes(pairs[i].first), before[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Copiers, CopierFullDiskTest,
    ::testing::Values(std::tuple{Kind::Single, Plan::Classic}, std::tuple{Kind::M, Plan::Classic},
                      std::tuple{Kind::M2, Plan::Classic}, std::tuple{Kind::Small, Plan::Classic},
                      std::tuple{Kind::Single, Plan::Auto}, std::tuple{Kind::M, Plan::Auto},
                      std::tuple{Kind::M2, Plan::Auto}),
    [](const auto& info) {
        return std::string(KindName(std::get<0>(info.param))) + PlanSuffix(std::get<1>(info.param));
    });

} // namespace
