/*
 * Checks that engine settings survive the trip through the [ct] section of an ini file and that
 * unusable input falls back to defaults. The tests write a small file into a temporary folder,
 * read it with ReadTolvaSettings, and often write the result back with WriteTolvaSettings to
 * compare members or raw bytes. The current locale is shared state for both calls, because it
 * decides the decimal separator of the floats, so the fixture fixes it before a test body runs.
 */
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

// Floats are compared exactly, which works because the expected literals are single precision like
// the members. A changed default must also be changed in the expected file texts and in the
// fallback cases below. ctPreserve is not checked here.
void ExpectDefaults(const EngineSettings& s) {
    EXPECT_EQ(s.ctMinRAM, 2097152);
    EXPECT_EQ(s.ctMaxRAM, 536870912);
    EXPECT_EQ(s.ctMinBlocks, 4);
    EXPECT_EQ(s.ctMaxBlocks, 64);
    EXPECT_EQ(s.ctMaxBlockSizeLocal, 67108864);
    EXPECT_EQ(s.ctMaxBlockSizeLAN, 16777216);
    EXPECT_EQ(s.ctSupposedSectorSize, 65536);
    EXPECT_EQ(s.ctLowWeight, 0.01f);
    EXPECT_EQ(s.ctHighWeight, 0.05f);
    EXPECT_EQ(s.ctBlockSizeToTotalSize, 0.0625f);
    EXPECT_EQ(s.ctFileSizeOnCreate, 1);
    EXPECT_EQ(s.ctMemAllocNoCache, 0);
    EXPECT_EQ(s.ctDontLessThan, 131072);
    EXPECT_EQ(s.ctMultiThreadM2, -1);
    EXPECT_EQ(s.ctMinM2Weight, 0.3f);
    EXPECT_EQ(s.ctPlanner, kPlannerAuto);
}

class TolvaSettingsFile : public ::testing::Test {
protected:
    // Fixes the decimal point for the whole test. Under a comma locale, texts such as
    // ctLowWeight=0.5 would not be read as numbers.
    LocaleScope point_{QLocale::c()};
    TempDir dir_;
};

} // namespace

TEST_F(TolvaSettingsFile, MissingEmptyOrForeignFilesGiveEveryDefault) {
    // The first entry is a marker for a path that is never created, not file content. In the last
    // one the key stands before the [ct] header, so it belongs to no section and its 1 must not
    // reach ctMinRAM.
    for (const char* body : {"<missing>", "", "[other]\nctMinRAM=1\n", "ctMinRAM=1\n[ct]\n"}) {
        SCOPED_TRACE(body);
        const auto path =
            std::string(body) == "<missing>" ? dir_.file("none.ini") : dir_.write("t.ini", body);
        ExpectDefaults(ReadTolvaSettings(path));
    }
    ExpectDefaults(EngineSettings{});
}

TEST_F(TolvaSettingsFile, DefaultsAreWrittenAsPlainIntegersAndSinglePrecisionFloats) {
    const auto path = dir_.file("tolva.ini");
    ASSERT_TRUE(WriteTolvaSettings(path, EngineSettings{}).ok());
    // Comparing bytes also pins the key order, the line ends and the number of float digits, which
    // reading the file back would not reveal.
    EXPECT_EQ(ReadBytes(path), testsupport::kDefaultTolvaIni);
    ExpectDefaults(ReadTolvaSettings(path));
}

// Every key goes to its own member and back: a key read into the wrong member, or not read, shows.
TEST_F(TolvaSettingsFile, EveryValueComesBackFromTheFile) {
    // The values set here differ from the defaults, so a fallback cannot pass for a successful
    // read. The fractions are sums of powers of two, exact both in binary and as short decimals.
    EngineSettings s;
    s.ctMinRAM = 1;
    s.ctMaxRAM = 2;
    s.ctMinBlocks = 3;
    s.ctMaxBlocks = 5;
    s.ctMaxBlockSizeLocal = 6;
    s.ctMaxBlockSizeLAN = 7;
    s.ctSupposedSectorSize = 8;
    s.ctLowWeight = 0.125f;
    s.ctHighWeight = 0.25f;
    s.ctBlockSizeToTotalSize = 0.5f;
    s.ctFileSizeOnCreate = -1;
    s.ctMemAllocNoCache = 1;
    s.ctDontLessThan = 9;
    s.ctMultiThreadM2 = 0;
    s.ctMinM2Weight = 0.75f;
    const auto path = dir_.file("tolva.ini");
    ASSERT_TRUE(WriteTolvaSettings(path, s).ok());
    EXPECT_EQ(ReadTolvaSettings(path), s);
}

TEST_F(TolvaSettingsFile, ValuesOfTheWrongFormFallBackToTheirDefaultOneByOne) {
    // Each case sets one of the two member pointers and leaves the other null, which selects the
    // comparison below. A double holds any int32_t or float exactly, so one expected field serves
    // both kinds. Among the cases, 4294967296 is 2^32 and does not fit an int32_t, 1e39 is beyond
    // the float range, and $100000 is hexadecimal for 1048576. Zero and negative numbers are well
    // formed and are kept, not replaced.
    struct Case {
        const char* line;
        int32_t EngineSettings::*integer;
        float EngineSettings::*real;
        double expected;
    } cases[] = {
        {"ctMaxBlocks=1 000", &EngineSettings::ctMaxBlocks, nullptr, 64},
        {"ctMaxBlocks=1000", &EngineSettings::ctMaxBlocks, nullptr, 1000},
        {"CTMAXBLOCKS = 7 ", &EngineSettings::ctMaxBlocks, nullptr, 7},
        {"ctMinRAM=abc", &EngineSettings::ctMinRAM, nullptr, 2097152},
        {"ctMinRAM=", &EngineSettings::ctMinRAM, nullptr, 2097152},
        {"ctMinRAM=4294967296", &EngineSettings::ctMinRAM, nullptr, 2097152},
        {"ctMinRAM=$100000", &EngineSettings::ctMinRAM, nullptr, 1048576},
        {"ctSupposedSectorSize=0", &EngineSettings::ctSupposedSectorSize, nullptr, 0},
        {"ctFileSizeOnCreate=-7", &EngineSettings::ctFileSizeOnCreate, nullptr, -7},
        {"ctLowWeight=0.5", nullptr, &EngineSettings::ctLowWeight, 0.5},
        {"ctLowWeight=", nullptr, &EngineSettings::ctLowWeight, 0.01f},
        {"ctLowWeight=abc", nullptr, &EngineSettings::ctLowWeight, 0.01f},
        {"ctLowWeight=0,5", nullptr, &EngineSettings::ctLowWeight, 0.01f},
        {"ctHighWeight=1e39", nullptr, &EngineSettings::ctHighWeight, 0.05f},
        {"ctHighWeight=-2", nullptr, &EngineSettings::ctHighWeight, -2},
        {"ctMinM2Weight=0.1", nullptr, &EngineSettings::ctMinM2Weight, 0.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The mixed-case header and the CRLF line ends make every case also check that section
        // names ignore case and that the carriage return does not become part of the value.
        const EngineSettings s =
            ReadTolvaSettings(dir_.write("t.ini", std::string("[Ct]\r\n") + c.line + "\r\n"));
        if (c.integer)
            EXPECT_EQ(s.*c.integer, static_cast<int32_t>(c.expected));
        else
            EXPECT_EQ(s.*c.real, static_cast<float>(c.expected));
        // The other settings still get their defaults.
        EXPECT_EQ(s.ctDontLessThan, 131072);
    }
}

TEST_F(TolvaSettingsFile, FloatsFollowTheLocaleBothWays) {
    const auto path = dir_.file("tolva.ini");
    EngineSettings written;
    written.ctLowWeight = 0.2f;
    written.ctBlockSizeToTotalSize = 0.5f;
    written.ctMaxRAM = 1000000;
    {
        // Overrides the fixture's point locale until the end of this block, so the write and the
        // first read both use a comma.
        LocaleScope comma(QLocale(QLocale::German, QLocale::Germany));
        ASSERT_TRUE(WriteTolvaSettings(path, written).ok());
        // The float nearest to 0.2 prints with 15 significant digits as 0,200000002980232, and
        // that is enough to read the same float back.
        EXPECT_NE(ReadBytes(path).find("ctLowWeight=0,200000002980232\r\n"), std::string::npos);
        EXPECT_NE(ReadBytes(path).find("ctBlockSizeToTotalSize=0,5\r\n"), std::string::npos);
        const EngineSettings read = ReadTolvaSettings(path);
        EXPECT_EQ(read.ctLowWeight, 0.2f);
        EXPECT_EQ(read.ctBlockSizeToTotalSize, 0.5f);
        EXPECT_EQ(read.ctMinM2Weight, 0.3f);
        EXPECT_EQ(read.ctMaxRAM, 1000000);
    }
    // The same file read where the separator is a point: the floats are not numbers there.
    const EngineSettings read = ReadTolvaSettings(path);
    // The text 0,200000002980232 is rejected whole, giving the default 0.01 and not 0 from its
    // leading digit. ctMaxRAM has no separator and so survives the change of locale.
    EXPECT_EQ(read.ctLowWeight, 0.01f);
    EXPECT_EQ(read.ctBlockSizeToTotalSize, 0.0625f);
    EXPECT_EQ(read.ctMaxRAM, 1000000);
}

TEST_F(TolvaSettingsFile, WritingKeepsOtherSectionsAndKeysAndReportsTheFileOnFailure) {
    const std::string before =
        "; engine\n[main]\nvlUseTolva=1\n[ct]\nctMaxBlocks=9\nctOwnNote=keep me\n[tail]\nx=1\n";
    const auto path = dir_.write("tolva.ini", before);
    EngineSettings settings = ReadTolvaSettings(path);
    EXPECT_EQ(settings.ctMaxBlocks, 9);
    settings.ctMaxBlocks = 16;
    ASSERT_TRUE(WriteTolvaSettings(path, settings).ok());
    const auto after = ReadBytes(path);
    // A key already present is replaced where it stands, and missing ones are added at the end of
    // [ct], before [tail]. The file's bare line feeds are kept, although a new file gets CRLF.
    EXPECT_EQ(after,
              "; engine\n[main]\nvlUseTolva=1\n[ct]\nctMaxBlocks=16\nctOwnNote=keep me\n"
              "ctMinRAM=2097152\nctMaxRAM=536870912\nctMinBlocks=4\nctMaxBlockSizeLocal=67108864\n"
              "ctMaxBlockSizeLAN=16777216\nctSupposedSectorSize=65536\nctLowWeight=0.00999999977648258\n"
              "ctHighWeight=0.0500000007450581\nctBlockSizeToTotalSize=0.0625\nctFileSizeOnCreate=1\n"
              "ctMemAllocNoCache=0\nctDontLessThan=131072\nctMultiThreadM2=-1\n"
              "ctMinM2Weight=0.300000011920929\nctPlanner=auto\n[tail]\nx=1\n");

    // The parent folder does not exist and writing does not create it, so the call must return an
    // error whose text names the path.
    const auto unwritable = dir_.file("missing/tolva.ini");
    const auto written = WriteTolvaSettings(unwritable, settings);
    ASSERT_FALSE(written.ok()) << "writing into a missing folder should fail";
    EXPECT_NE(written.error().Text.find(unwritable), std::string::npos) << written.error().Text;
}

TEST_F(TolvaSettingsFile, PlannerIsReadByNameAndAnythingElseGivesTheDefault) {
    // Names match whole and without regard to case: "classical" is not taken for "classic", and a
    // number is not accepted as a planner.
    const struct {
        const char* text;
        int32_t planner;
    } cases[] = {
        {"classic", kPlannerClassic}, {"CLASSIC", kPlannerClassic}, {"auto", kPlannerAuto},
        {"0", kPlannerAuto},          {"classical", kPlannerAuto},  {"", kPlannerAuto},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto path = dir_.write("tolva.ini", std::string("[ct]\nctPlanner=") + c.text + "\n");
        const EngineSettings read = ReadTolvaSettings(path);
        EXPECT_EQ(read.ctPlanner, c.planner);
        ASSERT_TRUE(WriteTolvaSettings(path, read).ok());
        EXPECT_EQ(ReadTolvaSettings(path).ctPlanner, c.planner) << "the planner should survive a write";
    }
}

TEST_F(TolvaSettingsFile, PreserveIsAListOfPartsAndAnythingElseKeepsEverything) {
    using platform::TKeptAttributes;
    TKeptAttributes modeAndTimes = TKeptAttributes::None();
    modeAndTimes.Mode = modeAndTimes.Times = true;
    // A default-constructed value keeps all parts, so this one starts full and loses one, while
    // modeAndTimes starts from nothing and gains two.
    TKeptAttributes allButLinks;
    allButLinks.HardLinks = false;
    // Order and case of the input are free, but the text given back has a fixed order, so
    // "Timestamps,MODE" returns as "mode,timestamps". One unknown or empty item discards the whole
    // list: "mode,colour" keeps everything, not just the mode.
    const struct {
        const char* text;
        TKeptAttributes kept;
        const char* written; // as PreserveText gives it back
    } cases[] = {
        {"all", {}, "all"},
        {"none", TKeptAttributes::None(), "none"},
        {"Timestamps,MODE", modeAndTimes, "mode,timestamps"},
        {"mode,ownership,timestamps,xattr,sparse", allButLinks, "mode,ownership,timestamps,xattr,sparse"},
        {"mode,all", {}, "all"},
        {"mode,colour", {}, "all"},
        {"mode,", {}, "all"},
        {",mode", {}, "all"},
        {"", {}, "all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto path = dir_.write("tolva.ini", std::string("[ct]\nctPreserve=") + c.text + "\n");
        const EngineSettings read = ReadTolvaSettings(path);
        EXPECT_EQ(read.ctPreserve, c.kept);
        EXPECT_EQ(PreserveText(read.ctPreserve), c.written);
        // WriteTolvaSettings does not add ctPreserve to a file that lacks it, as the expected text
        // of the earlier write test shows; here the existing line must come through unharmed.
        ASSERT_TRUE(WriteTolvaSettings(path, read).ok());
        EXPECT_EQ(ReadTolvaSettings(path).ctPreserve, c.kept) << "the editor's write keeps the key";
    }
    // The command line takes parts away from what the file keeps, never adds to it.
    const auto off = PreserveFromText("links,mode");
    // The parsed result can be empty, so it is checked before being dereferenced below.
    ASSERT_TRUE(off);
    TKeptAttributes expected = modeAndTimes;
    expected.Mode = false;
    // The links are already absent from modeAndTimes, so removing them changes nothing; the mode
    // goes and the times remain.
    EXPECT_EQ(KeptWithout(modeAndTimes, *off), expected);
}
