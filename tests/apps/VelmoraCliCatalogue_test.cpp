// velmora-cli list through the map catalogue: the same listing with it as without, and --no-catalogue,
// before the command or among its options, neither reads nor makes it.

#include "RunProgram.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using testsupport::RunProgram;
using testsupport::TempDir;

namespace {

/// Points the programs started here at a cache folder of the test's own.
class CacheFolder {
public:
    explicit CacheFolder(const std::string& dir) {
        if (const char* old = std::getenv("VELMORA_CACHE_DIR"))
            old_ = old;
        ::setenv("VELMORA_CACHE_DIR", dir.c_str(), 1);
    }
    ~CacheFolder() {
        if (old_.empty())
            ::unsetenv("VELMORA_CACHE_DIR");
        else
            ::setenv("VELMORA_CACHE_DIR", old_.c_str(), 1);
    }
    CacheFolder(const CacheFolder&) = delete;
    CacheFolder& operator=(const CacheFolder&) = delete;

private:
    std::string old_;
};

} // namespace

TEST(VelmoraCliCatalogue, ListingIsTheSameAndNoCatalogueMakesNone) {
#ifndef VELMORA_WITH_CATALOGUE
    GTEST_SKIP() << "this build keeps no map catalogue";
#endif
    TempDir tmp;
    const std::string cache = tmp.file("cache");
    CacheFolder folder(cache);
    // The fixtures are only read, and are old enough for the catalogue to trust what it keeps of them.
    const std::string maps = std::string(VELMORA_FIXTURES_DIR) + "/maps";

    const auto plain = RunProgram("velmora-cli", {"--no-catalogue", "list", "--recursive", maps});
    EXPECT_EQ(plain.ExitCode, 1) << "the fixtures hold broken maps";
    EXPECT_FALSE(fs::exists(cache));
    const auto plainToo = RunProgram("velmora-cli", {"list", "--recursive", "--no-catalogue", maps});
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_EQ(plainToo.Out, plain.Out);

    for (const char* run : {"making the catalogue", "reading from it"}) {
        SCOPED_TRACE(run);
        const auto listed = RunProgram("velmora-cli", {"list", "--recursive", maps});
        EXPECT_TRUE(fs::exists(cache + "/map-catalogue.sqlite"));
        EXPECT_EQ(listed.Out, plain.Out);
        EXPECT_EQ(listed.Err, plain.Err);
        EXPECT_EQ(listed.ExitCode, plain.ExitCode);
    }
}
