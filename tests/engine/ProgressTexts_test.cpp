/*
 * Checks the exact texts produced for counts, sizes, speeds, durations and clock times, and the
 * parser that turns a spaced number back into an integer. Most tests walk a table of inputs and
 * compare whole strings, so a change in rounding, unit choice or digit grouping shows up as a
 * mismatch. Size, speed and clock cases run inside a LocaleScope because their text depends on the
 * locale; the other tables are compared without one.
 */
#include "engine/progress/ProgressTexts.h"

#include "support/LocaleScope.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <climits>

using namespace tolva;
using testsupport::LocaleScope;

namespace {

const QLocale kPoint = QLocale::c();
const QLocale kComma(QLocale::German, QLocale::Germany);

} // namespace

TEST(TolvaFormat, FormatCountGroupsDigitsByThreeAndParseSpacedIntegerReadsThemBack) {
    struct Case {
        int64_t value;
        const char* text;
    } cases[] = {
        {2097152, "2 097 152"},
        {-1234567, "-1 234 567"},
        {0, "0"},
        {999, "999"},
        {1000, "1 000"},
        {-100, "-100"},
        {INT64_MAX, "9 223 372 036 854 775 807"},
        {INT64_MIN, "-9 223 372 036 854 775 808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatCount(c.value), c.text);
    // The round trip stays within int32_t, the parser's result type, although FormatCount also
    // takes wider values.
    for (int32_t v : {0, 4, 64, 1000, 65536, 2097152, INT32_MAX, INT32_MIN, -1})
        EXPECT_EQ(ParseSpacedInteger(FormatCount(v)), v) << v;
}

// Spaces are dropped wherever they stand, but a tab or comma spoils the whole text. Text with no
// digits left gives nullopt, as does 2 147 483 648, one more than INT32_MAX.
TEST(TolvaFormat, ParseSpacedIntegerDropsBlanksAndRefusesEverythingElse) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"1 000", 1000},           {" 3 000 000 ", 3000000},        {"-1", -1},
        {"2147483647", INT32_MAX}, {"2 147 483 648", std::nullopt}, {"abc", std::nullopt},
        {"", std::nullopt},        {"   ", std::nullopt},           {"1.5", std::nullopt},
        {"1\t000", std::nullopt},  {"1,000", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseSpacedInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(TolvaFormat, FormatSizeAndSpeedScaleBy1024InTheLocalesSeparator) {
    constexpr int64_t kSize = INT64_MIN;
    // The unit changes near 1000, not 1024: 1000 bytes are 0.977 KB, shown as ".98 KB" because a
    // zero before the separator is dropped. For the same reason a zero size leaves only " B". TB
    // is the last unit, so larger values grow in grouped digits instead.
    struct Case {
        int64_t bytes;
        int64_t ms; // kSize: FormatSize
        const char* point;
        const char* comma;
    } cases[] = {
        {512, kSize, "512 B", "512 B"},
        {1536, kSize, "1.5 KB", "1,5 KB"},
        {1048576, kSize, "1 MB", "1 MB"},
        {1023000, kSize, "999.02 KB", "999,02 KB"},
        // 999.98 KB has the nearest integer 1000: one unit up.
        {1023976, kSize, ".98 MB", ",98 MB"},
        {0, kSize, " B", " B"},
        {999, kSize, "999 B", "999 B"},
        {1000, kSize, ".98 KB", ",98 KB"},
        {1023, kSize, "1 KB", "1 KB"},
        // 1.125 KB: two decimals rounded half away from zero.
        {1152, kSize, "1.13 KB", "1,13 KB"},
        {1099511627776, kSize, "1 TB", "1 TB"},
        {1536 * 1099511627776LL, kSize, "1 536 TB", "1 536 TB"},
        {INT64_MAX, kSize, "8 388 608 TB", "8 388 608 TB"},
        {3145728, 2000, "1.5 MB/s", "1,5 MB/s"},
        // 999.5 B/s: the nearest integer with ties to even is 1000, so KB/s; 998.5 rounds to 998 and stays.
        {1999, 2000, ".98 KB/s", ",98 KB/s"},
        {1997, 2000, "998.5 B/s", "998,5 B/s"},
        {1099511627776, 1000, "1 TB/s", "1 TB/s"},
        // No time has passed yet: the text of a zero rate, without dividing by zero.
        {4096, 0, " B/s", " B/s"},
        {4096, -5, " B/s", " B/s"},
    };
    for (const auto& c : cases) {
        // A lambda, so that the text is formatted afresh under each of the two locales.
        auto text = [&] { return c.ms == kSize ? FormatSize(c.bytes) : FormatSpeed(c.bytes, c.ms); };
        LocaleScope point(kPoint);
        EXPECT_EQ(text(), c.point) << c.bytes << " " << c.ms;
        LocaleScope comma(kComma);
        EXPECT_EQ(text(), c.comma) << c.bytes << " " << c.ms;
    }
}

TEST(TolvaFormat, FormatDurationGivesHoursMinutesSeconds) {
    // Milliseconds are cut off, not rounded, so 999 gives 0:00:00. Hours never roll over into
    // days: 3600000000 ms are 1000 hours, grouped like any count.
    struct Case {
        int64_t ms;
        const char* text;
    } cases[] = {
        {3725000, "1:02:05"}, {59000, "0:00:59"},          {360000000, "100:00:00"}, {0, "0:00:00"},
        {999, "0:00:00"},     {3600000000, "1 000:00:00"}, {-61000, "-0:01:01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDuration(c.ms), c.text) << c.ms;
}

TEST(TolvaFormat, FormatClockShowsTheTimeFromNowWithColons) {
    {
        LocaleScope point(kPoint);
        const QTime expected = QTime::currentTime().addSecs(3600);
        const QTime shown = QTime::fromString(QString::fromStdString(FormatClock(3600000)), "HH:mm:ss");
        // QTime::secsTo returns 0 for an invalid time, so without this check an unreadable text
        // would pass the comparison below.
        ASSERT_TRUE(shown.isValid());
        // The modulus forgives a midnight between the two readings: from 23:59:59 to 00:00:00
        // secsTo gives -86399, and 86399 % 86395 = 4.
        EXPECT_LE(std::abs(expected.secsTo(shown)) % (24 * 3600 - 5), 5);
    }
    // Locales whose own time separator is a point, or that add a day-half, still separate by colons and
    // name no time zone.
    struct Case {
        QLocale locale;
        const char* pattern;
    } cases[] = {
        {QLocale(QLocale::Finnish, QLocale::Finland), "^\\d{1,2}:\\d\\d:\\d\\d$"},
        {QLocale(QLocale::German, QLocale::Germany), "^\\d\\d:\\d\\d:\\d\\d$"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "^\\d{1,2}:\\d\\d:\\d\\d\\s(AM|PM)$"},
    };
    for (const auto& c : cases) {
        LocaleScope scope(c.locale);
        const auto text = QString::fromStdString(FormatClock(0));
        EXPECT_TRUE(QRegularExpression(c.pattern).match(text).hasMatch()) << text.toStdString();
    }
}
