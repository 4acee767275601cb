// Every command that writes or copies map files, each run over a small collection: a map that failed to
// load and a row never read, ticked by the user, are skipped and named while the good maps are processed.

#include "operations/NotLoadedRows.h"

#include "operations/EngineCopy.h"
#include "operations/FailedRowsFixture.h"
#include "operations/FieldEdits.h"
#include "operations/FunctionalCopy.h"
#include "operations/NameOperations.h"
#include "operations/PlainCopies.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace testsupport;
using velmora::TMapRows;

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

} // namespace
