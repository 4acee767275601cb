/*
 * Exercises TOziApi against a substitute shared library: the tests set its answers by key and read
 * back the calls it received as text lines. The fixture gives each test a fresh directory, a
 * substitute bound to it and an api that has loaded nothing, so a test that needs the library must
 * call Load first.
 */
#include "operations/OziApi.h"

#include "SubstituteControl.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::OziApiSubstitute;
using velmora::TOziApi;

class OziApiTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Has to stay below dir: members are built in declaration order, and this initializer reads
    // dir.
    OziApiSubstitute substitute{dir.str()};
    TOziApi api;
};

TEST_F(OziApiTest, MissingLibraryReadsAsAbsentAndRefusesCommands) {
    EXPECT_FALSE(api.Load(dir.file("no-such/liboziapi.so")));
    EXPECT_FALSE(api.LoadError().empty());

    // Without a library the version queries report -1 and an empty text, while the commands below
    // throw.
    auto version = api.GetApiVersion();
    EXPECT_EQ(version.Result, -1);
    EXPECT_EQ(version.Text, "");
    EXPECT_EQ(api.GetOziVersion().Result, -1);
    EXPECT_THROW(api.FindOzi(), velmora::OziApiError);
    EXPECT_THROW(api.APIsetTimeout(2000), velmora::OziApiError);
    EXPECT_THROW(api.LoadMap("/m/a.map"), velmora::OziApiError);
    EXPECT_THROW(api.SaveMap("/m/a.map"), velmora::OziApiError);
    EXPECT_NO_THROW(api.CloseApi());
}

TEST_F(OziApiTest, VersionTextsComeFromWhereverTheLibraryPointsThem) {
    ASSERT_TRUE(api.Load(OziApiSubstitute::Library())) << api.LoadError();
    substitute.Set("api_version", "1.08 beta");
    substitute.Set("ozi_version", "3.95.5q");

    // The texts must be the same under both settings, so the wrapper can't assume they sit in the
    // buffer it handed over.
    for (const char* redirect : {"0", "1"}) {
        SCOPED_TRACE(redirect);
        substitute.Set("redirect", redirect);
        auto apiVersion = api.GetApiVersion();
        EXPECT_EQ(apiVersion.Result, 1);
        EXPECT_EQ(apiVersion.Text, "1.08 beta");
        EXPECT_EQ(api.GetOziVersion().Text, "3.95.5q");
    }
    // Each query hands over a 512-byte buffer.
    EXPECT_EQ(substitute.Calls().front(), "oziGetApiVersion 512");
}

TEST_F(OziApiTest, ResultsAndArgumentsPassUnchanged) {
    ASSERT_TRUE(api.Load(OziApiSubstitute::Library()));
    substitute.Set("api", "0");
    substitute.Set("find", "7");
    // The plain key is the default answer and a key with a path overrides it: /maps/a.map gets 0,
    // /maps/bad one.map gets 3.
    substitute.Set("load", "0");
    substitute.Set("load:/maps/bad one.map", "3");
    substitute.Set("save:/maps/a.map", "5");

    EXPECT_EQ(api.GetApiVersion().Result, 0);
    EXPECT_EQ(api.FindOzi(), 7);
    api.APIsetTimeout(2500);
    EXPECT_EQ(api.LoadMap("/maps/a.map"), 0);
    EXPECT_EQ(api.LoadMap("/maps/bad one.map"), 3);
    EXPECT_EQ(api.SaveMap("/maps/a.map"), 5);
    api.CloseApi();

    std::vector<std::string> expected{"oziGetApiVersion 512",
                                      "oziFindOzi",
                                      "oziAPIsetTimeout 2500",
                                      "oziLoadMap /maps/a.map",
                                      "oziLoadMap /maps/bad one.map",
                                      "oziSaveMap /maps/a.map",
                                      "oziCloseApi"};
    EXPECT_EQ(substitute.Calls(), expected);
}

} // namespace
