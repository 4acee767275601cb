// velmora-cli copy images with the copy engine turned on in vlm.ini: the tasks run on the console and the
// command ends with the window's completion line.

#include "RunProgram.h"
#include "operations/MapBytes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Settings of a run: the engine on, files below 8192 bytes in a task of their own.
struct EngineSettings {
    explicit EngineSettings(const TempDir& dir) {
        dir.write("config/vlm.ini", "[main]\nvlUseTolva=1\n");
        dir.write("config/tolva.ini", "[ct]\nctDontLessThan=8192\n");
        setenv("VELMORA_CONFIG_DIR", dir.file("config").c_str(), 1);
    }
    ~EngineSettings() { unsetenv("VELMORA_CONFIG_DIR"); }
};

std::string Bytes(std::size_t size, char seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(seed + i * 7 + i / 251);
    return s;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(VelmoraCliEngineCopy, ImagesOfMapsInTwoFoldersArriveThroughTheEngine) {
    TempDir dir;
    EngineSettings settings(dir);
    const std::string small = dir.write("imgs/small.jpg", Bytes(3000, 's'));
    const std::string large = dir.write("imgs/large.jpg", Bytes(600000, 'l'));
    WriteMap(dir, "a/small.map", "Small", small);
    WriteMap(dir, "b/large.map", "Large", large);

    auto r = RunProgram("velmora-cli", {"copy", "images", "--outside-images", dir.file("a"), dir.file("b")});
    EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    EXPECT_TRUE(Has(r.OutLines(), "File copy task 0 (" + dir.file("a") + ")  completed. 2 of 2 ok."))
        << r.Out;
    EXPECT_EQ(ReadBytes(dir.file("a/small.jpg")), ReadBytes(small));
    EXPECT_EQ(ReadBytes(dir.file("b/large.jpg")), ReadBytes(large));
    EXPECT_EQ(TextLines(ReadBytes(dir.file("a/small.map"))).at(2), "small.jpg");
    EXPECT_EQ(TextLines(ReadBytes(dir.file("b/large.map"))).at(2), "large.jpg");
}

TEST(VelmoraCliEngineCopy, ACopyThatCannotBePlannedChangesNoMap) {
    TempDir dir;
    EngineSettings settings(dir);
    const std::string small = dir.write("imgs/small.jpg", Bytes(3000, 's'));
    const std::string huge = dir.write("imgs/huge.jpg", "");
    fs::resize_file(huge, fs::space(dir.path()).available + (std::uintmax_t(1) << 40)); // sparse
    const std::string smallMap = ReadBytes(WriteMap(dir, "a/small.map", "Small", small));
    const std::string hugeMap = ReadBytes(WriteMap(dir, "a/huge.map", "Huge", huge));

    auto r = RunProgram("velmora-cli", {"copy", "images", "--outside-images", dir.file("a")});
    EXPECT_EQ(r.ExitCode, 1) << r.Out << r.Err;
    EXPECT_TRUE(Has(r.OutLines(), "Could not build file copy profile. Stopped.")) << r.Out;
    EXPECT_TRUE(Has(r.OutLines(), "No enough destination space. Critical.")) << r.Out;
    EXPECT_EQ(ReadBytes(dir.file("a/small.map")), smallMap);
    EXPECT_EQ(ReadBytes(dir.file("a/huge.map")), hugeMap);
    EXPECT_FALSE(fs::exists(dir.file("a/small.jpg")));
}
