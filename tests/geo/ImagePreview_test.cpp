// Images of the formats collections use, read reduced for the preview.

#include "geo/ImagePreview.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ImagePreview, EveryFormatIsReadReducedWithItsProportions) {
    const std::string fixtures = VELMORA_FIXTURES_DIR;
    for (const std::string& path :
         {fixtures + "/images/imageio-ozf/World.ozf2", fixtures + "/images/imageio-ozf/World.ozf3",
          fixtures + "/maps/gt-ozi/utm11-nad27.jpg", fixtures + "/maps/mapsoft2/out1.png",
          fixtures + "/maps/gt-ozi/Demo1.bmp"}) {
        SCOPED_TRACE(path);
        const std::atomic<bool> cancel{false};
        auto read = geo::ReadPreview(path, 64, cancel);
        ASSERT_TRUE(read.ok()) << read.error().Text;
        const auto& image = read.value();
        ASSERT_GT(image.FullWidth, 0);
        EXPECT_EQ(std::max(image.Width, image.Height),
                  std::min(64, std::max(image.FullWidth, image.FullHeight)));
        EXPECT_NEAR(static_cast<double>(image.Width) / image.Height,
                    static_cast<double>(image.FullWidth) / image.FullHeight, 0.05);
        ASSERT_EQ(image.Rgba.size(),
                  static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height) * 4);
        // Not a blank: the pixels differ, and alpha stays opaque.
        bool varied = false;
        for (size_t i = 4; i < image.Rgba.size(); i += 4) {
            varied = varied || image.Rgba[i] != image.Rgba[0] || image.Rgba[i + 1] != image.Rgba[1] ||
                     image.Rgba[i + 2] != image.Rgba[2];
            ASSERT_EQ(image.Rgba[i + 3], 255);
        }
        EXPECT_TRUE(varied);
    }
}

TEST(ImagePreview, CancelledAndMissingReadsFailWithTheirReason) {
    const std::atomic<bool> cancelled{true};
    auto read = geo::ReadPreview(VELMORA_FIXTURES_DIR "/maps/gt-ozi/utm11-nad27.jpg", 64, cancelled);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().Text, "cancelled");

    const std::atomic<bool> go{false};
    auto missing = geo::ReadPreview(VELMORA_FIXTURES_DIR "/no-such-image.png", 64, go);
    ASSERT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error().Text.empty());
}

} // namespace
