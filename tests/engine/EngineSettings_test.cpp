#include "engine/settings/EngineSettings.h"
#include "support/DefaultTolvaIni.h"
#include "support/LocaleScope.h"
#include "support/TempDir.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace tolva;
using testsupport::LocaleScope;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

// Every test starts from values that no file gives, so that a setting left unread shows.
class TolvaSettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t* v : {&ctMinRAM, &ctMaxRAM, &ctMinBlocks, &ctMaxBlocks, &ctMaxBlockSizeLocal,
                           &ctMaxBlockSizeLAN, &ctSupposedSectorSize, &ctFileSizeOnCreate, &ctMemAllocNoCache,
                           &ctDontLessThan, &ctMultiThreadM2})
            *v = 12345;
        for (float* v : {&ctLowWeight, &ctHighWeight, &ctBlockSizeToTotalSize, &ctMinM2Weight})
            *v = 123.0f;
    }

    void ExpectDefaults() {
        EXPECT_EQ(ctMinRAM, 2097152);
        EXPECT_EQ(ctMaxRAM, 536870912);
        EXPECT_EQ(ctMinBlocks, 4);
        EXPECT_EQ(ctMaxBlocks, 64);
        EXPECT_EQ(ctMaxBlockSizeLocal, 67108864);
        EXPECT_EQ(ctMaxBlockSizeLAN, 16777216);
        EXPECT_EQ(ctSupposedSectorSize, 65536);
        EXPECT_EQ(ctLowWeight, 0.01f);
        EXPECT_EQ(ctHighWeight, 0.05f);
        EXPECT_EQ(ctBlockSizeToTotalSize, 0.0625f);
        EXPECT_EQ(ctFileSizeOnCreate, 1);
        EXPECT_EQ(ctMemAllocNoCache, 0);
        EXPECT_EQ(ctDontLessThan, 131072);
        EXPECT_EQ(ctMultiThreadM2, -1);
        EXPECT_EQ(ctMinM2Weight, 0.3f);
    }

    LocaleScope point_{QLocale::c()};
    TempDir dir_;
};

} // namespace

TEST_F(TolvaSettingsFile, MissingEmptyOrForeignFilesGiveEveryDefault) {
    for (const char* body : {"<missing>", "", "[other]\nctMinRAM=1\n", "ctMinRAM=1\n[ct]\n"}) {
        SCOPED_TRACE(body);
        SetUp();
        const auto path =
            std::string(body) == "<missing>" ? dir_.file("none.ini") : dir_.write("t.ini", body);
        ReadTolvaSettings(path);
        ExpectDefaults();
    }
    SetUp();
    ResetTolvaSettingsToDefaults();
    ExpectDefaults();
}

TEST_F(TolvaSettingsFile, DefaultsAreWrittenAsPlainIntegersAndSinglePrecisionFloats) {
    ResetTolvaSettingsToDefaults();
    const auto path = dir_.file("tolva.ini");
    ASSERT_TRUE(WriteTolvaSettings(path).ok());
    EXPECT_EQ(ReadBytes(path), testsupport::kDefaultTolvaIni);
    SetUp();
    ReadTolvaSettings(path);
    ExpectDefaults();
}

TEST_F(TolvaSettingsFile, ValuesOfTheWrongFormFallBackToTheirDefaultOneByOne) {
    struct Case {
        const char* line;
        int32_t* integer;
        float* real;
        double expected;
    } cases[] = {
        {"ctMaxBlocks=1 000", &ctMaxBlocks, nullptr, 64},
        {"ctMaxBlocks=1000", &ctMaxBlocks, nullptr, 1000},
        {"CTMAXBLOCKS = 7 ", &ctMaxBlocks, nullptr, 7},
        {"ctMinRAM=abc", &ctMinRAM, nullptr, 2097152},
        {"ctMinRAM=", &ctMinRAM, nullptr, 2097152},
        {"ctMinRAM=4294967296", &ctMinRAM, nullptr, 2097152},
        {"ctMinRAM=$100000", &ctMinRAM, nullptr, 1048576},
        {"ctSupposedSectorSize=0", &ctSupposedSectorSize, nullptr, 0},
        {"ctFileSizeOnCreate=-7", &ctFileSizeOnCreate, nullptr, -7},
        {"ctLowWeight=0.5", nullptr, &ctLowWeight, 0.5},
        {"ctLowWeight=", nullptr, &ctLowWeight, 0.01f},
        {"ctLowWeight=abc", nullptr, &ctLowWeight, 0.01f},
        {"ctLowWeight=0,5", nullptr, &ctLowWeight, 0.01f},
        {"ctHighWeight=1e39", nullptr, &ctHighWeight, 0.05f},
        {"ctHighWeight=-2", nullptr, &ctHighWeight, -2},
        {"ctMinM2Weight=0.1", nullptr, &ctMinM2Weight, 0.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        ReadTolvaSettings(dir_.write("t.ini", std::string("[Ct]\r\n") + c.line + "\r\n"));
        if (c.integer)
            EXPECT_EQ(*c.integer, static_cast<int32_t>(c.expected));
        else
            EXPECT_EQ(*c.real, static_cast<float>(c.expected));
        // The other settings still get their defaults.
        EXPECT_EQ(ctDontLessThan, 131072);
    }
}

TEST_F(TolvaSettingsFile, FloatsFollowTheLocaleBothWays) {
    const auto path = dir_.file("tolva.ini");
    ResetTolvaSettingsToDefaults();
    ctLowWeight = 0.2f;
    ctBlockSizeToTotalSize = 0.5f;
    ctMaxRAM = 1000000;
    {
        LocaleScope comma(QLocale(QLocale::German, QLocale::Germany));
        ASSERT_TRUE(WriteTolvaSettings(path).ok());
        EXPECT_NE(ReadBytes(path).find("ctLowWeight=0,200000002980232\r\n"), std::string::npos);
        EXPECT_NE(ReadBytes(path).find("ctBlockSizeToTotalSize=0,5\r\n"), std::string::npos);
        SetUp();
        ReadTolvaSettings(path);
        EXPECT_EQ(ctLowWeight, 0.2f);
        EXPECT_EQ(ctBlockSizeToTotalSize, 0.5f);
        EXPECT_EQ(ctMinM2Weight, 0.3f);
        EXPECT_EQ(ctMaxRAM, 1000000);
    }
    // The same file read where the separator is a point: the floats are not numbers there.
    SetUp();
    ReadTolvaSettings(path);
    EXPECT_EQ(ctLowWeight, 0.01f);
    EXPECT_EQ(ctBlockSizeToTotalSize, 0.0625f);
    EXPECT_EQ(ctMaxRAM, 1000000);
}

TEST_F(TolvaSettingsFile, WritingKeepsOtherSectionsAndKeysAndReportsTheFileOnFailure) {
    const std::string before =
        "; engine\n[main]\nvlUseTolva=1\n[ct]\nctMaxBlocks=9\nctOwnNote=keep me\n[tail]\nx=1\n";
    const auto path = dir_.write("tolva.ini", before);
    ReadTolvaSettings(path);
    EXPECT_EQ(ctMaxBlocks, 9);
    ctMaxBlocks = 16;
    ASSERT_TRUE(WriteTolvaSettings(path).ok());
    const auto after = ReadBytes(path);
    EXPECT_EQ(after,
              "; engine\n[main]\nvlUseTolva=1\n[ct]\nctMaxBlocks=16\nctOwnNote=keep me\n"
              "ctMinRAM=2097152\nctMaxRAM=536870912\nctMinBlocks=4\nctMaxBlockSizeLocal=67108864\n"
              "ctMaxBlockSizeLAN=16777216\nctSupposedSectorSize=65536\nctLowWeight=0.00999999977648258\n"
              "ctHighWeight=0.0500000007450581\nctBlockSizeToTotalSize=0.0625\nctFileSizeOnCreate=1\n"
              "ctMemAllocNoCache=0\nctDontLessThan=131072\nctMultiThreadM2=-1\n"
              "ctMinM2Weight=0.300000011920929\n[tail]\nx=1\n");

    const auto unwritable = dir_.file("missing/tolva.ini");
    const auto written = WriteTolvaSettings(unwritable);
    ASSERT_FALSE(written.ok()) << "writing into a missing folder should fail";
    EXPECT_NE(written.error().Text.find(unwritable), std::string::npos) << written.error().Text;
}
