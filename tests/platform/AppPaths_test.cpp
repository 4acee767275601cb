#include "platform/AppPaths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// Sets the variables that choose the settings folder for one case, and clears them after.
struct Environment {
    Environment(const char* configDir, const char* xdg, const char* home) {
        Set("VELMORA_CONFIG_DIR", configDir);
        Set("XDG_CONFIG_HOME", xdg);
        Set("HOME", home);
    }
    ~Environment() {
        unsetenv("VELMORA_CONFIG_DIR");
        unsetenv("XDG_CONFIG_HOME");
    }
    static void Set(const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
};

} // namespace

TEST(AppPaths, SettingsLiveInTheUserFolderUnlessPortableOrConfigured) {
    testsupport::TempDir tmp;
    const std::string program = tmp.file("program");
    const std::string portable = tmp.file("portable");
    fs::create_directories(program);
    tmp.write("portable/velmora-portable.ini", "");
    const std::string configured = tmp.file("configured");
    const std::string xdg = tmp.file("xdg");
    const std::string home = tmp.file("home");

    struct Case {
        const char* name;
        std::string programDir;
        const char* configDir;
        const char* xdg;
        std::string expected;
    } cases[] = {
        {"the XDG folder by default", program, nullptr, xdg.c_str(), xdg + "/velmora"},
        {"~/.config without XDG_CONFIG_HOME", program, nullptr, nullptr, home + "/.config/velmora"},
        {"a relative XDG_CONFIG_HOME is ignored", program, nullptr, "rel", home + "/.config/velmora"},
        {"beside the program in portable mode", portable, nullptr, xdg.c_str(), portable},
        {"VELMORA_CONFIG_DIR over everything", portable, configured.c_str(), xdg.c_str(), configured},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment env(c.configDir, c.xdg, home.c_str());
        EXPECT_EQ(platform::SettingsDirOf(c.programDir), c.expected);
    }
    EXPECT_TRUE(fs::is_directory(xdg + "/velmora")) << "the user folder is made when missing";
    EXPECT_TRUE(fs::is_empty(program)) << "the program folder is never written outside portable mode";
}

TEST(AppPaths, SettingsBesideTheProgramAreCarriedOverOnce) {
    testsupport::TempDir tmp;
    const std::string program = tmp.file("program");
    tmp.write("program/vlm.ini", "[main]\nvlUseTolva=1\n");
    tmp.write("program/tolva.ini", "[main]\nctMinBlocks=4\n");
    tmp.write("program/controller.ini", "not a setting");
    Environment env(nullptr, tmp.file("xdg").c_str(), tmp.str().c_str());

    const std::string dir = platform::SettingsDirOf(program);
    EXPECT_EQ(Content(dir + "/vlm.ini"), "[main]\nvlUseTolva=1\n");
    EXPECT_EQ(Content(dir + "/tolva.ini"), "[main]\nctMinBlocks=4\n");
    EXPECT_FALSE(fs::exists(dir + "/controller.ini"));

    // Later changes are the user's own: the old files never come back over them.
    tmp.write("xdg/velmora/vlm.ini", "[main]\nvlUseTolva=0\n");
    fs::remove(dir + "/tolva.ini");
    EXPECT_EQ(platform::SettingsDirOf(program), dir);
    EXPECT_EQ(Content(dir + "/vlm.ini"), "[main]\nvlUseTolva=0\n");
    EXPECT_FALSE(fs::exists(dir + "/tolva.ini"));
    EXPECT_TRUE(fs::exists(program + "/vlm.ini")) << "the old files stay where they were";
}

TEST(AppPaths, ShippedFilesAreFoundBesideTheProgramOrInShare) {
    testsupport::TempDir tmp;
    tmp.write("build/bin/controller.ini", "build");
    tmp.write("usr/share/velmora/controller.ini", "installed");
    fs::create_directories(tmp.file("usr/bin"));
    EXPECT_EQ(platform::ProgramDataFilePathOf(tmp.file("build/bin"), "controller.ini"),
              tmp.file("build/bin/controller.ini"));
    EXPECT_EQ(platform::ProgramDataFilePathOf(tmp.file("usr/bin"), "controller.ini"),
              tmp.file("usr/share/velmora/controller.ini"));
    EXPECT_EQ(platform::ProgramDataFilePathOf(tmp.file("usr/bin"), "help_ru.htm"),
              tmp.file("usr/bin/help_ru.htm"))
        << "a missing file is named where it was looked for first";
}
