// The journal's own rules: what its manifest keeps of odd names, and which batches pruning removes.

#include "operations/CommandBatch.h"
#include "operations/JournalManifest.h"
#include "operations/JournalStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace velmora;
using namespace testsupport;

namespace {

// Names are bytes: a tab, a line break or a "%" in a folder or file name must come back as it was, or the
// undo reaches another file.
TEST(JournalManifest, KeepsEveryByteOfNamesAndAttributes) {
    journal::TEntry e;
    e.Number = 7;
    e.Path = "/maps/50%\tof\nit\r/\xC0\xFF.map";
    e.Before = {{12, 34}, 5, 0xfedcba9876543210ULL};
    e.Attributes.Mode = 04751;
    e.Attributes.Owner = 1234;
    e.Attributes.Group = 2345;
    e.Attributes.Accessed = {1700000000, 5};
    e.Attributes.Modified = {-1, 999999999};
    e.Attributes.Extended = {{"user.a\tb", std::string("\0\x01 %", 4)}, {"system.posix_acl_access", ""}};
    e.Offset = 99;
    journal::TEntry made;
    made.Number = 8;
    made.Kind = journal::TEntryKind::Renamed;
    made.Path = "/a/x.jpg";
    made.NewPath = "/a/%25.jpg";
    const std::string text = journal::HeaderRecord("velmora-cli edit\t%", "2026-12-18T01:00:00.000Z") +
                             journal::FolderRecord("/maps/50%") + journal::BeforeRecord(e) +
                             journal::RenamedRecord(made) + journal::AfterRecord(7, std::nullopt) +
                             journal::DoneRecord() + "after\t8\t1:2"; // the last record cut short by a crash

    platform::Result<journal::TManifest> m = journal::ParseManifest(text);
    ASSERT_TRUE(m.ok()) << m.error().Text;
    EXPECT_EQ(m.value().Command, "velmora-cli edit\t%");
    EXPECT_EQ(m.value().Folders, std::vector<std::string>{"/maps/50%"});
    ASSERT_EQ(m.value().Entries.size(), 2u);
    const journal::TEntry& back = m.value().Entries[0];
    EXPECT_EQ(back.Path, e.Path);
    EXPECT_EQ(back.Before, e.Before);
    EXPECT_EQ(back.Attributes.Mode, e.Attributes.Mode);
    EXPECT_EQ(back.Attributes.Accessed, e.Attributes.Accessed);
    EXPECT_EQ(back.Attributes.Modified, e.Attributes.Modified);
    EXPECT_EQ(back.Attributes.Extended, e.Attributes.Extended);
    EXPECT_EQ(back.Offset, 99);
    ASSERT_TRUE(back.After.has_value());
    EXPECT_FALSE(back.After->has_value()); // removed by the command
    EXPECT_EQ(m.value().Entries[1].NewPath, "/a/%25.jpg");
    EXPECT_FALSE(m.value().Entries[1].After.has_value());
    EXPECT_TRUE(m.value().Complete);
}

TEST(JournalManifest, RefusesWhatIsNoManifest) {
    EXPECT_FALSE(journal::ParseManifest("").ok());
    EXPECT_FALSE(journal::ParseManifest("something else\n").ok());
    EXPECT_FALSE(journal::ParseManifest("velmora-journal 1\nafter\t3\t-\n").ok()); // no such file
}

constexpr int64_t kDay = 86400;
constexpr int64_t kNow = 1800000000;

struct PruneCase {
    const char* name;
    std::vector<std::pair<int64_t, int64_t>> batches; // age in days, bytes; oldest first
    TJournalLimits limits;
    std::vector<bool> kept;
    friend void PrintTo(const PruneCase& c, std::ostream* os) { *os << c.name; }
};

class JournalPrune : public testing::TestWithParam<PruneCase> {};

TEST_P(JournalPrune, RemovesTheOldestBeyondTheLimits) {
    TempDir dir;
    const auto& p = GetParam();
    std::vector<std::string> names;
    for (size_t i = 0; i < p.batches.size(); ++i) {
        names.push_back(BatchName(kNow - p.batches[i].first * kDay, static_cast<int>(i), 42));
        dir.write(names.back() + "/manifest", "velmora-journal 1\n");
        dir.write(names.back() + "/data", std::string(static_cast<size_t>(p.batches[i].second), 'x'));
    }
    dir.write("not-a-batch/data", std::string(5000, 'x'));

    PruneJournal(dir.str(), p.limits, kNow);

    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(std::filesystem::exists(dir.path() / names[i]), p.kept[i]) << names[i];
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "not-a-batch"));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, JournalPrune,
    testing::Values(
        PruneCase{"ByAge", {{40, 10}, {31, 10}, {29, 10}, {0, 10}}, {30, 1000}, {false, false, true, true}},
        PruneCase{"BySizeOldestFirst", {{3, 400}, {2, 400}, {1, 400}}, {30, 1000}, {false, true, true}},
        PruneCase{"NeverTheLast", {{90, 10}, {60, 5000}}, {30, 1000}, {false, true}},
        PruneCase{"WithinBoth", {{2, 100}, {1, 100}}, {30, 1000}, {true, true}}),
    [](const testing::TestParamInfo<PruneCase>& info) { return info.param.name; });

// A limit the user wrote wrong must not prune the whole journal down to its last batch.
TEST(JournalLimits, ReadFromTheSettingsFileWithDefaultsForWhatIsMissingOrNonsense) {
    TempDir dir;
    const struct {
        const char* text;
        int64_t days;
        int64_t bytes;
    } cases[] = {
        {"", 30, int64_t(1) << 30},
        {"[Journal]\nMaxAgeDays=7\nMaxSizeMiB=200\n", 7, int64_t(200) << 20},
        {"[Journal]\nMaxAgeDays=0\nMaxSizeMiB=-5\n", 30, int64_t(1) << 30},
        {"[Journal]\nMaxAgeDays=many\nMaxSizeMiB=4096\n", 30, int64_t(4096) << 20},
    };
    for (const auto& c : cases) {
        const std::string ini = dir.write("vlm.ini", c.text);
        const TJournalLimits limits = ReadJournalLimits(ini);
        EXPECT_EQ(limits.MaxAgeDays, c.days) << c.text;
        EXPECT_EQ(limits.MaxBytes, c.bytes) << c.text;
    }
}

TEST(JournalStore, BatchNamesSortAsTheirTimesAndTellThem) {
    const std::string a = BatchName(kNow, 5, 99999), b = BatchName(kNow, 6, 1), c = BatchName(kNow + 1, 0, 1);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(BatchTime(a), kNow);
    EXPECT_EQ(BatchTime("journal"), -1);
}

TEST(BatchQuestion, SetsThousandsApartWithABlank) {
    const std::pair<int, const char*> cases[] = {
        {2, "2"}, {999, "999"}, {1240, "1 240"}, {20000, "20 000"}, {1240000, "1 240 000"}};
    for (const auto& [maps, number] : cases)
        EXPECT_EQ(BatchQuestion("Default borders", maps), std::string("Default borders will change ") +
                                                              number +
                                                              " maps. They can be undone with Edit > Undo.");
}

} // namespace
