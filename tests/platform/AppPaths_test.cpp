#include "platform/AppPaths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(AppPaths, SettingsGoBesideTheProgramOrToTheConfiguredFolder) {
    testsupport::TempDir dir;
    unsetenv("VELMORA_CONFIG_DIR");
    EXPECT_EQ(platform::SettingsFilePath("vlm.ini"), platform::ProgramDir() + "/vlm.ini");
    setenv("VELMORA_CONFIG_DIR", dir.str().c_str(), 1);
    EXPECT_EQ(platform::SettingsFilePath("tolva.ini"), dir.file("tolva.ini"));
    unsetenv("VELMORA_CONFIG_DIR");
}
