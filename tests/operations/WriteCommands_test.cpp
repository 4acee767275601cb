// Every command that writes or copies map files, each run over a small collection: a map that failed to
// load and a row never read, ticked by the user, are skipped and named while the good maps are processed;
// a command that an error stops part-way names in the log every map file it changed before the stop.

#include "operations/NotLoadedRows.h"

#include "operations/EngineCopy.h"
#include "operations/FailedRowsFixture.h"
#include "operations/FieldEdits.h"
#include "operations/FunctionalCopy.h"
#include "operations/NameOperations.h"
#include "operations/PlainCopies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

using namespace testsupport;
using velmora::TMapRows;
namespace fs = std::filesystem;

// The name-list dialog answered with a new name for each map it lists.
struct RenamingDialog : velmora::INameListDialog {
    std::optional<std::vector<std::string>> Execute(const std::vector<mapfiles::TSingleMap>& singleMaps,
                                                    const std::string&, const std::string&) override {
        std::vector<std::string> names;
        names.reserve(singleMaps.size());
        for (const auto& m : singleMaps)
            names.push_back("new " + m.MapName);
        return names;
    }
};

using TOutput = std::function<std::string(const FailedRowsCollection&, std::size_t good)>;

// The good map itself, rewritten in place.
std::string InPlace(const FailedRowsCollection& c, std::size_t i) {
    return c.Good[i];
}

// A file named after the good map in a folder of the collection: "<folder>/<map name or file stem><ext>".
TOutput Named(const std::string& folder, const std::string& suffix) {
    return [folder, suffix](const FailedRowsCollection& c, std::size_t i) {
        return c.dir.file(folder + "/" + std::string(1, static_cast<char>('a' + i)) + suffix);
    };
}

struct WriteCase {
    const char* name;
    friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
    bool imagesElsewhere;
    std::function<void(FailedRowsCollection&)> run;
    TOutput output;
};

class EveryWriteCommand : public testing::TestWithParam<WriteCase> {};

TEST_P(EveryWriteCommand, SkipsTheRowsThatWereNotLoadedAndWritesTheOthers) {
    FailedRowsCollection c(GetParam().imagesElsewhere);
    GetParam().run(c);
    ExpectOnlyTheGoodMapsWritten(c, GetParam().output);
    for (const auto& row : c.Rows)
        if (row->Data.MapFileName == c.Failed[0] || row->Data.MapFileName == c.Failed[1]) {
            EXPECT_FALSE(row->Checked) << row->Data.MapFileName;
        }
}

// Each command's result is checked by its own test; here only that it ran to its end.
template <class T> void Done(const platform::Result<T>& result) {
    EXPECT_TRUE(result.ok()) << platform::Describe(result.error());
}

using R = FailedRowsCollection&;

const std::vector<WriteCase> Commands = {
    {"RemoveImagePathSafely", false, [](R c) { Done(velmora::RemoveImagePathSafely(c.Rows, c.Host)); },
     InPlace},
    {"RemoveImagePathNotSafely", false, [](R c) { Done(velmora::RemoveImagePathNotSafely(c.Rows, c.Host)); },
     InPlace},
    {"IncludeInMovingMap", false, [](R c) { Done(velmora::IncludeInMovingMap(c.Rows, c.Host)); }, InPlace},
    {"ExcludeFromMovingMap", false, [](R c) { Done(velmora::ExcludeFromMovingMap(c.Rows, c.Host)); },
     InPlace},
    {"SetDefaultBorders", false, [](R c) { Done(velmora::SetDefaultBorders(c.Rows, c.Host)); }, InPlace},
    {"RemoveExtFromMapName", false, [](R c) { Done(velmora::RemoveExtFromMapName(c.Rows, c.Host)); },
     InPlace},
    {"ChangeMapName", false,
     [](R c) {
         std::vector<mapfiles::TSingleMap> singleMaps;
         RenamingDialog dialog;
         Done(velmora::ChangeMapName(c.Rows, singleMaps, dialog, c.Host));
         EXPECT_EQ(singleMaps.size(), 2u) << "the dialog lists the good maps only";
     },
     InPlace},
    {"RenameWithMapName", false,
     [](R c) {
         std::vector<bool> selected;
         Done(velmora::RenameWithMapName(c.Rows, selected, c.Host, {c.dir.str()}));
     },
     Named("maps", ".tif.map")},
    {"CopyAndGo", false,
     [](R c) {
         velmora::TDirList dirs;
         std::string currentDir;
         Done(velmora::CopyAndGo(c.Rows, dirs, currentDir, c.Host));
     },
     Named("dest", ".map")},
    {"CopyAndStay", false,
     [](R c) {
         std::string currentDir;
         Done(velmora::CopyAndStay(c.Rows, currentDir, c.Host));
     },
     Named("dest", ".map")},
    {"FlatCopyAndGo", false,
     [](R c) {
         velmora::TDirList dirs;
         std::string currentDir;
         Done(velmora::FlatCopyAndGo(c.Rows, dirs, currentDir, c.Host));
     },
     Named("dest", ".map")},
    {"FlatCopyAndStay", false,
     [](R c) {
         std::string currentDir;
         Done(velmora::FlatCopyAndStay(c.Rows, currentDir, c.Host));
     },
     Named("dest", ".map")},
    {"JustCopy", false,
     [](R c) {
         std::string currentDir;
         Done(velmora::JustCopy(c.Rows, currentDir, c.Host));
     },
     Named("dest", ".map")},
    {"CopyToImagesAndGo", true,
     [](R c) {
         velmora::TDirList dirs;
         Done(velmora::CopyToImagesAndGo(c.Rows, dirs, c.Host, {c.dir.str()}));
     },
     Named("img", ".map")},
    {"CopyToImagesAndStay", true,
     [](R c) { Done(velmora::CopyToImagesAndStay(c.Rows, c.Host, {c.dir.str()})); }, Named("img", ".map")},
    {"CopyImagesByShell", true,
     [](R c) {
         Done(velmora::CopyImages(
             c.Rows, c.Host,
             [&](const velmora::TImageCopyPairs& pairs) -> platform::Result<void> {
                 EXPECT_EQ(pairs.Sources.size(), 2u);
                 if (auto copied = velmora::CopyImagesByShell(c.Rows, pairs, c.Host, nullptr); !copied)
                     return copied.error();
                 return {};
             },
             {c.dir.str()}));
     },
     InPlace},
    // The copy engine's step that writes map files: the image directory cut before the images go.
    {"CutImageLines", true,
     [](R c) {
         const auto cut = velmora::CutImageLines(c.Rows, c.Host);
         ASSERT_TRUE(cut.ok()) << platform::Describe(cut.error());
         EXPECT_EQ(cut.value().MapList, c.Good);
     },
     InPlace},
};

INSTANTIATE_TEST_SUITE_P(Commands, EveryWriteCommand, testing::ValuesIn(Commands),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A command stopped part-way ----

// Three marked maps, 1/a.map, 2/b.map and 3/c.map, named "a.tif", "b.tif" and "c.tif"; their images lie next
// to them or in img/, named by full path.
struct StoppedRun {
    explicit StoppedRun(bool imagesElsewhere) {
        for (const char* name : {"a", "b", "c"}) {
            const std::string folder = std::to_string(Maps.size() + 1);
            const std::string image = dir.write((imagesElsewhere ? "img" : folder) + "/" + name + ".jpg",
                                                FixtureBytes("gt-ozi/ace.jpg"));
            Maps.push_back(WriteMap(dir, folder + "/" + name + ".map", std::string(name) + ".tif", image));
            AddRow(Rows, Maps.back());
        }
        Host.Answer = true;
        Host.Folders = {dir.file("dest")};
    }

    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            if (entry.is_regular_file())
                files[entry.path().string()] = ReadBytes(entry.path().string());
        return files;
    }

    TempDir dir;
    velmora::TMapRows Rows;
    RecordingHost Host;
    std::vector<std::string> Maps;
};

// The ways the third map stops a command: its folder gone, so nothing can be written there; a folder where
// its copy should go; its file changed by someone else, for the steps that write without reading it again.
using TBreak = std::function<void(StoppedRun&)>;
const TBreak FolderGone = [](StoppedRun& r) { fs::remove_all(r.dir.file("3")); };
TBreak FolderAt(const std::string& rel) {
    return [rel](StoppedRun& r) { fs::create_directories(r.dir.file(rel)); };
}
const TBreak ChangedBehind = [](StoppedRun& r) { r.dir.write("3/c.map", ReadBytes(r.Maps[2]) + "\r\n"); };

struct StopCase {
    const char* name;
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
    bool imagesElsewhere;
    TBreak stop;
    std::function<bool(StoppedRun&)> run; // true when the command ended without an error
};

class StoppedCommand : public testing::TestWithParam<StopCase> {};

TEST_P(StoppedCommand, NamesEveryMapFileItChangedBeforeTheStop) {
    StoppedRun r(GetParam().imagesElsewhere);
    GetParam().stop(r);
    const auto before = r.Files();
    EXPECT_FALSE(GetParam().run(r)) << "the third map stops the command";

    std::vector<std::string> changed;
    for (const auto& [path, bytes] : r.Files()) {
        const auto old = before.find(path);
        if (path.ends_with(".map") && (old == before.end() || old->second != bytes))
            changed.push_back(path);
    }
    EXPECT_GE(changed.size(), 2u) << "the first two maps were done";
    for (const auto& path : changed) {
        const bool named =
            std::any_of(r.Host.Lines.begin(), r.Host.Lines.end(),
                        [&](const std::string& line) { return line.starts_with(path + " - "); });
        EXPECT_TRUE(named) << path << " changed and is not named in the log";
    }
}

using S = StoppedRun&;

const std::vector<StopCase> StoppableCommands = {
    {"RemoveImagePathSafely", false, FolderGone,
     [](S r) { return velmora::RemoveImagePathSafely(r.Rows, r.Host).ok(); }},
    {"RemoveImagePathNotSafely", false, FolderGone,
     [](S r) { return velmora::RemoveImagePathNotSafely(r.Rows, r.Host).ok(); }},
    {"IncludeInMovingMap", false, FolderGone,
     [](S r) { return velmora::IncludeInMovingMap(r.Rows, r.Host).ok(); }},
    {"ExcludeFromMovingMap", false, FolderGone,
     [](S r) { return velmora::ExcludeFromMovingMap(r.Rows, r.Host).ok(); }},
    {"SetDefaultBorders", false, FolderGone,
     [](S r) { return velmora::SetDefaultBorders(r.Rows, r.Host).ok(); }},
    {"RemoveExtFromMapName", false, FolderGone,
     [](S r) { return velmora::RemoveExtFromMapName(r.Rows, r.Host).ok(); }},
    {"ChangeMapName", false, FolderGone,
     [](S r) {
         std::vector<mapfiles::TSingleMap> singleMaps;
         RenamingDialog dialog;
         return velmora::ChangeMapName(r.Rows, singleMaps, dialog, r.Host).ok();
     }},
    {"CopyAndStay", false, FolderAt("dest/3/c.map"),
     [](S r) {
         std::string currentDir;
         return velmora::CopyAndStay(r.Rows, currentDir, r.Host).ok();
     }},
    {"FlatCopyAndStay", false, FolderAt("dest/c.map"),
     [](S r) {
         std::string currentDir;
         return velmora::FlatCopyAndStay(r.Rows, currentDir, r.Host).ok();
     }},
    {"JustCopy", false, FolderAt("dest/3/c.map"),
     [](S r) {
         std::string currentDir;
         return velmora::JustCopy(r.Rows, currentDir, r.Host).ok();
     }},
    {"CopyToImagesAndStay", true, FolderAt("img/c.map"),
     [](S r) { return velmora::CopyToImagesAndStay(r.Rows, r.Host, {r.dir.str()}).ok(); }},
    {"CopyImagesByShell", true, ChangedBehind,
     [](S r) {
         return velmora::CopyImages(
                    r.Rows, r.Host,
                    [&](const velmora::TImageCopyPairs& pairs) -> platform::Result<void> {
                        if (auto copied = velmora::CopyImagesByShell(r.Rows, pairs, r.Host, nullptr); !copied)
                            return copied.error();
                        return {};
                    },
                    {r.dir.str()})
             .ok();
     }},
    // The engine's cut gives the maps already cut their line back: each is named twice, cut and restored.
    {"CutImageLines", true, ChangedBehind, [](S r) { return velmora::CutImageLines(r.Rows, r.Host).ok(); }},
};

INSTANTIATE_TEST_SUITE_P(Commands, StoppedCommand, testing::ValuesIn(StoppableCommands),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
