/*
 * Checks the conversions between numbers and text under a chosen locale. Each table row is tried
 * twice, first with a decimal point and then with the German comma, and text that cannot be read
 * gives an empty optional. The last test chains both directions.
 */
#include "platform/NumberText.h"

#include "support/LocaleScope.h"

#include <QLocale>
#include <gtest/gtest.h>

using testsupport::LocaleScope;

TEST(NumberText, FloatToTextGivesTheGeneralFormInTheLocalesSeparator) {
    struct Case {
        // The texts carry at most 15 significant digits. 0.01f widened to double shows the
        // single's error, 0.00999999977648258, while 1234567890123456 has 16 digits, so it is
        // rounded to 1.23456789012346 and takes an exponent.
        double value;
        const char* point;
        const char* comma;
    } cases[] = {
        {static_cast<double>(0.01f), "0.00999999977648258", "0,00999999977648258"},
        {static_cast<double>(0.05f), "0.0500000007450581", "0,0500000007450581"},
        {static_cast<double>(0.3f), "0.300000011920929", "0,300000011920929"},
        {0.0625, "0.0625", "0,0625"},
        {0, "0", "0"},
        {1, "1", "1"},
        {-2.5, "-2.5", "-2,5"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15", "1,23456789012346E15"},
        {0.00001, "0.00001", "0,00001"},
        {0.0000015, "1.5E-6", "1,5E-6"},
        {2e20, "2E20", "2E20"},
        {0.999999999999999999, "1", "1"},
    };
    for (const auto& c : cases) {
        LocaleScope point(QLocale::c());
        EXPECT_EQ(platform::FloatToText(c.value), c.point);
        // Declared while the first scope still lives, so German takes over for the second check;
        // both end in reverse order before the next row.
        LocaleScope comma(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(platform::FloatToText(c.value), c.comma);
    }
}

TEST(NumberText, TextToFloatReadsOnlyTheLocalesFormat) {
    struct Case {
        const char* text;
        // Text without a separator reads alike in both locales. Grouped digits are refused in
        // both, and 1e999 is refused rather than read as infinity.
        std::optional<double> point;
        std::optional<double> comma;
    } cases[] = {
        {"0.5", 0.5, std::nullopt},
        {"0,5", std::nullopt, 0.5},
        {" -1.25 ", -1.25, std::nullopt},
        {"+3", 3.0, 3.0},
        {".5", 0.5, std::nullopt},
        {"1E-6", 1e-6, 1e-6},
        {"2e+3", 2000.0, 2000.0},
        {"1,000.5", std::nullopt, std::nullopt},
        {"1.000,5", std::nullopt, std::nullopt},
        {"1 000", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"1E", std::nullopt, std::nullopt},
        {"1e999", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        LocaleScope point(QLocale::c());
        EXPECT_EQ(platform::TextToFloat(c.text), c.point) << "point: " << c.text;
        LocaleScope comma(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(platform::TextToFloat(c.text), c.comma) << "comma: " << c.text;
    }
}

TEST(NumberText, EveryFloatTextReadsBackToTheSameSingle) {
    LocaleScope comma(QLocale(QLocale::French, QLocale::France));
    for (float f : {0.01f, 0.05f, 0.3f, 0.0625f, 1e-7f, 3.4e38f, -123.456f}) {
        auto back = platform::TextToFloat(platform::FloatToText(f));
        ASSERT_TRUE(back.has_value()) << f;
        // Compared as singles: 15 digits may miss the widened double slightly, but they are more
        // than the 9 a single needs, so narrowing lands on f again.
        EXPECT_EQ(static_cast<float>(*back), f);
    }
}
