#include "engine/settings/EngineSettings.h"
#include "engine/tasks/Validation.h"
#include "platform/Disks.h"
#include "platform/MountFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tolva;

namespace {

constexpr int64_t kBig = 131072; // ctDontLessThan by default: the smallest file of a task of its own

struct ExpectedTask {
    std::string SourceRoot;
    std::string DestRoot;
    std::vector<std::string> Sources;
};

// Validation with paths in the Windows form. On Linux such a path ("C:\s\a") is one file name in the
// current folder, so the test runs in a fresh folder where those files really exist.
class Validation : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        fs::current_path(dir_.path());
    }
    void TearDown() override { fs::current_path(old_); }

    void Pairs(const std::vector<std::pair<std::string, int64_t>>& sources,
               const std::vector<std::string>& dests) {
        for (const auto& [name, size] : sources) {
            dir_.write(name, std::string(static_cast<size_t>(size), 's'));
            input_.Sources.push_back(name);
        }
        input_.Dests = dests;
    }

    bool Validate() {
        result_ = ValidateFileLists(input_, drives_);
        return result_.Ok;
    }

    void ExpectTasks(const std::vector<ExpectedTask>& expected) {
        ASSERT_EQ(result_.Tasks.size(), expected.size());
        for (size_t t = 0; t < expected.size(); ++t) {
            const auto& task = result_.Tasks[t];
            EXPECT_EQ(task.TaskId, static_cast<int32_t>(t));
            EXPECT_EQ(task.SourceRoot, expected[t].SourceRoot) << "task " << t;
            EXPECT_EQ(task.DestRoot, expected[t].DestRoot) << "task " << t;
            std::vector<std::string> sources;
            for (const auto& f : task.FileList)
                sources.push_back(f.Source);
            EXPECT_EQ(sources, expected[t].Sources) << "task " << t;
        }
    }

    testsupport::TempDir dir_;
    TWindowsDriveParts drives_;
    fs::path old_;
    TValidation input_;
    TValidated result_;
};

} // namespace

TEST_F(Validation, GroupsBySourceDriveThenDestinationDrive) {
    // Listed out of drive order on purpose: the tasks come in ascending drive order.
    Pairs({{"D:\\s\\b", kBig}, {"C:\\s\\a", kBig}, {"C:\\s\\c", kBig}}, {"E:\\d\\b", "F:\\d\\a", "E:\\d\\c"});
    ASSERT_TRUE(Validate()) << result_.Error;
    // A source group keeps the common folder of everything on its drive; a destination group has its own.
    ExpectTasks({{"C:\\s", "E:\\d\\c", {"C:\\s\\c"}},
                 {"C:\\s", "F:\\d\\a", {"C:\\s\\a"}},
                 {"D:\\s\\b", "E:\\d\\b", {"D:\\s\\b"}}});
}

TEST_F(Validation, DriveLettersInEitherCaseFormOneGroup) {
    Pairs({{"c:\\a\\x", kBig}, {"C:\\b\\y", kBig}}, {"E:\\x", "E:\\y"});
    ASSERT_TRUE(Validate()) << result_.Error;
    ExpectTasks({{"c:", "E:", {"c:\\a\\x", "C:\\b\\y"}}});
}

TEST_F(Validation, RootsOfFoldersSingleFilesAndShares) {
    Pairs({{"C:\\maps\\one\\a.jpg", kBig},
           {"C:\\maps\\one\\b.jpg", kBig},
           {"\\\\srv\\share\\m\\a.jpg", kBig},
           {"\\\\srv\\share\\m\\b.jpg", kBig},
           {"\\\\srv\\share2\\m\\c.jpg", kBig}},
          {"D:\\out\\a.jpg", "D:\\out\\b.jpg", "D:\\net\\a.jpg", "D:\\net\\b.jpg", "E:\\c.jpg"});
    ASSERT_TRUE(Validate()) << result_.Error;
    // Drives sort without regard to case, and a backslash sorts before the letters.
    ExpectTasks({{"\\\\srv\\share\\m", "D:\\net", {"\\\\srv\\share\\m\\a.jpg", "\\\\srv\\share\\m\\b.jpg"}},
                 {"\\\\srv\\share2\\m\\c.jpg", "E:\\c.jpg", {"\\\\srv\\share2\\m\\c.jpg"}},
                 {"C:\\maps\\one", "D:\\out", {"C:\\maps\\one\\a.jpg", "C:\\maps\\one\\b.jpg"}}});
}

TEST_F(Validation, SmallFilesFormTheLastTask) {
    Pairs({{"C:\\s\\small1", kBig - 1}, {"C:\\s\\big", kBig}, {"D:\\s\\small2", 10}, {"D:\\s\\empty", 0}},
          {"E:\\small1", "E:\\big", "E:\\small2", "E:\\empty"});
    input_.Settings.ctPlanner = kPlannerClassic;
    ASSERT_TRUE(Validate()) << result_.Error;
    ASSERT_EQ(result_.Tasks.size(), 2u) << "the D: group, all small, has no task of its own";
    EXPECT_FALSE(result_.Tasks[0].SmallFiles);
    EXPECT_EQ(result_.Tasks[0].TotalSize, kBig);
    const TFileCopyTask small = result_.Tasks[1];
    EXPECT_TRUE(small.SmallFiles);
    EXPECT_EQ(small.TaskId, 1);
    EXPECT_EQ(small.TotalSize, kBig - 1 + 10);
    EXPECT_EQ(small.FileList.size(), 3u);
    EXPECT_EQ(small.FileList[0].Dest, "E:\\small1");
    EXPECT_EQ(small.FileList[2].Size, 0);
    EXPECT_EQ(small.Profile.BlockCount, 0);
    EXPECT_EQ(small.Profile.BlockSize, 0);
    EXPECT_TRUE(small.SourceRoot.empty());
    EXPECT_TRUE(small.DestRoot.empty());

    // Asked for, or planned by the default planner, which packs small files into their group's blocks.
    for (const bool noSmallFilesTask : {true, false}) {
        input_.NoSmallFilesTask = noSmallFilesTask;
        input_.Settings.ctPlanner = noSmallFilesTask ? kPlannerClassic : kPlannerAuto;
        ASSERT_TRUE(Validate()) << result_.Error;
        ASSERT_EQ(result_.Tasks.size(), 2u);
        for (const auto& t : result_.Tasks)
            EXPECT_FALSE(t.SmallFiles);
        EXPECT_EQ(result_.Tasks[1].TotalSize, 10) << "empty files go with their group too";
    }
}

// Two validations in one process, each with its own settings: each splits by its own threshold and
// hands its own settings to its tasks.
TEST_F(Validation, EachValidationKeepsItsOwnSettings) {
    Pairs({{"C:\\s\\a", 1000}, {"C:\\s\\b", kBig}}, {"E:\\a", "E:\\b"});
    input_.Settings.ctPlanner = kPlannerClassic;
    TValidation coarse = input_;
    coarse.Settings.ctDontLessThan = 2000;
    coarse.Settings.ctMaxBlocks = 8;
    TValidation fine = input_;
    fine.Settings.ctDontLessThan = 100;
    fine.Settings.ctMaxBlocks = 16;

    const TValidated a = ValidateFileLists(coarse, drives_);
    const TValidated b = ValidateFileLists(fine, drives_);
    ASSERT_TRUE(a.Ok && b.Ok);
    ASSERT_EQ(a.Tasks.size(), 2u);
    EXPECT_TRUE(a.Tasks[1].SmallFiles) << "1000 bytes lie below 2000";
    ASSERT_EQ(b.Tasks.size(), 1u);
    EXPECT_EQ(b.Tasks[0].FileList.size(), 2u) << "nothing lies below 100";
    for (const auto& t : a.Tasks)
        EXPECT_EQ(t.Settings, coarse.Settings);
    for (const auto& t : b.Tasks)
        EXPECT_EQ(t.Settings, fine.Settings);
}

TEST_F(Validation, EmptyListsGiveNoTasks) {
    result_.Tasks.resize(3);
    EXPECT_TRUE(Validate());
    EXPECT_TRUE(result_.Tasks.empty());
}

TEST_F(Validation, RefusalsAndTheirReasons) {
    struct Case {
        const char* name;
        std::vector<std::string> sources; // made as files, except those named "missing"
        std::vector<std::string> dests;
        std::string error;
    };
    fs::create_directory("C:\\folder");
    const Case cases[] = {
        {"lengths differ", {"C:\\a"}, {"E:\\a", "E:\\b"}, "Input file does not match output file."},
        {"source twice", {"C:\\a", "c:\\A"}, {"E:\\a", "E:\\b"}, "Input files has duplicates."},
        {"dest twice in other case",
         {"C:\\a", "C:\\b"},
         {"E:\\x\\a", "e:\\X\\A"},
         "Output files has duplicates."},
        {"missing source", {"C:\\a", "C:\\missing"}, {"E:\\a", "E:\\b"}, "File not found: C:\\missing"},
        {"folder as source", {"C:\\folder"}, {"E:\\a"}, "File not found: C:\\folder"},
        {"source is its destination",
         {"C:\\a", "C:\\b"},
         {"E:\\a", "c:\\B"},
         "Source and destination are the same file: C:\\b"},
    };
    for (const auto& c : cases) {
        input_ = {};
        for (const auto& s : c.sources) {
            if (s != "C:\\missing" && s != "C:\\folder" && !fs::exists(s))
                dir_.write(s, std::string(kBig, 'x'));
            input_.Sources.push_back(s);
        }
        input_.Dests = c.dests;
        EXPECT_FALSE(Validate()) << c.name;
        EXPECT_EQ(result_.Error, c.error) << c.name;
        EXPECT_TRUE(result_.Tasks.empty()) << c.name << ": no half-built tasks";
    }
}

TEST(HasDuplicates, IgnoresLetterCaseOnly) {
    EXPECT_FALSE(HasDuplicates({}));
    EXPECT_FALSE(HasDuplicates({"C:\\a", "C:\\b", "C:\\a.jpg"}));
    EXPECT_TRUE(HasDuplicates({"C:\\Maps\\A.JPG", "x", "c:\\maps\\a.jpg"}));
}

TEST(TFileList, CopiesOfATaskShareTheirFiles) {
    TFileCopyTask task;
    task.FileList.push_back({"a", "b", 10});
    TFileCopyTask copy = task;
    copy.TaskId = 7;
    copy.FileList[0].LastWrite = {42, 0};
    EXPECT_EQ(task.FileList[0].LastWrite, (platform::FileTime{42, 0}))
        << "what a reader fills in, the writer sees";
    EXPECT_TRUE(copy.FileList.SharesWith(task.FileList));
    EXPECT_EQ(task.TaskId, 0) << "the rest is copied by value";
    EXPECT_FALSE(TFileCopyTask().FileList.SharesWith(task.FileList));
}

namespace {

// The pairs validated with the default settings on this system.
TValidated ValidateHere(std::vector<std::string> sources, std::vector<std::string> dests) {
    TValidation input;
    input.Sources = std::move(sources);
    input.Dests = std::move(dests);
    return ValidateFileLists(input);
}

} // namespace

// The Linux form: drives are mount points, roots are canonical folders.
TEST(ValidationOnThisSystem, AFileAndItsLinkAreTheSameFile) {
    testsupport::TempDir dir;
    std::string src = dir.write("maps/a.jpg", std::string(kBig, 'a'));
    fs::create_directory_symlink(dir.file("maps"), dir.file("alias"));
    const TValidated result = ValidateHere({src}, {dir.file("alias/a.jpg")});
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, "Source and destination are the same file: " + src);
}

// Here names differ by letter case as they differ by any letter: "x.bin" and "X.bin" are two files,
// and copying "a.bin" to "A.BIN" beside it is a copy, not a file onto itself.
TEST(ValidationOnThisSystem, LetterCaseCountsWhereTheFileSystemTellsItApart) {
    testsupport::TempDir dir;
    ASSERT_FALSE(platform::NamesFoldCase(dir.str()))
        << "the test folder must be on a case-sensitive file system";
    const std::string lower = dir.write("in/x.bin", std::string(kBig, 'x'));
    const std::string upper = dir.write("in/X.bin", std::string(kBig, 'X'));
    TValidated result = ValidateHere({lower, upper}, {dir.file("out/x.bin"), dir.file("out/X.bin")});
    EXPECT_TRUE(result.Ok) << result.Error;
    // x.bin copied beside itself under another case: allowed, it names another file.
    result = ValidateHere({lower}, {dir.file("in/X.BIN")});
    EXPECT_TRUE(result.Ok) << result.Error;
    // A Windows file system folds case: there the same lists are refused.
    TWindowsDriveParts windows;
    EXPECT_TRUE(HasDuplicates({"C:\\in\\x.bin", "C:\\in\\X.bin"}, windows));
    EXPECT_FALSE(HasDuplicates({lower, upper}, *NativeDriveParts()));
    EXPECT_TRUE(HasDuplicates({lower, lower}, *NativeDriveParts()));
}

// A FIFO would block its reader for good: it is refused before any copy begins.
TEST(ValidationOnThisSystem, SourcesThatAreNotRegularFilesAreRefused) {
    testsupport::TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const TValidated result = ValidateHere({fifo}, {dir.file("out/fifo")});
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, "Not a regular file: " + fifo);
}

// A stop asked while a long list is validated ends the validation there: no task, no refusal, and the
// files after the stop are never looked at.
TEST(ValidationOnThisSystem, AStopEndsTheValidationOfALongList) {
    testsupport::TempDir dir;
    TValidation input;
    constexpr int kFiles = 50;
    constexpr int kStopAt = 10;
    for (int i = 0; i < kFiles; ++i) {
        // Past the stop every source is missing: reaching one would refuse the list instead.
        const std::string name = "in/f" + std::to_string(i);
        input.Sources.push_back(i < kStopAt ? dir.write(name, "x") : dir.file(name));
        input.Dests.push_back(dir.file("out/f" + std::to_string(i)));
    }
    int asked = 0;
    input.CancelRequested = [&asked] { return ++asked > kStopAt; };
    const TValidated result = ValidateFileLists(input);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(result.Error.empty()) << result.Error;
    EXPECT_TRUE(result.Tasks.empty());
}

using ValidationMounts = MountFixture;

TEST_F(ValidationMounts, GroupsByMountPoint) {
    std::string mem = MountMemoryFs("tmpfs", "mem", "size=8m");
    ASSERT_FALSE(mem.empty());
    std::string onMem = mem + "/maps/x.jpg";
    testsupport::TempDir out;
    tmp_.write("mem/maps/x.jpg", std::string(kBig, 'x'));
    std::string onDisk1 = tmp_.write("disk/maps/a.jpg", std::string(kBig, 'a'));
    std::string onDisk2 = tmp_.write("disk/maps/b.jpg", std::string(kBig, 'b'));
    const TValidated result = ValidateHere({onMem, onDisk1, onDisk2},
                                           {out.file("x.jpg"), out.file("new/a.jpg"), out.file("new/b.jpg")});
    ASSERT_TRUE(result.Ok) << result.Error;
    const auto& tasks = result.Tasks;
    ASSERT_EQ(tasks.size(), 2u);
    const std::string diskRoot = fs::canonical(tmp_.file("disk/maps")).string();
    const std::string memRoot = fs::canonical(mem + "/maps/x.jpg").string();
    // "/" sorts before the longer mount point of the tmpfs.
    EXPECT_EQ(tasks[0].SourceRoot, diskRoot);
    EXPECT_EQ(tasks[0].DestRoot, fs::canonical(out.path()).string() + "/new");
    EXPECT_EQ(tasks[1].SourceRoot, memRoot);
    EXPECT_EQ(tasks[1].DestRoot, fs::canonical(out.path()).string() + "/x.jpg");
}
