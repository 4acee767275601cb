#include "platform/Names.h"
#include "support/CTypeLocaleScope.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

TEST(Names, WindowsNameRules) {
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {"a.map", true},
        {"Карта 1.map", true},
        {"x*", false},
        {"x?", false},
        {"a\"b", false},
        {"a<b", false},
        {"a>b", false},
        {"a|b", false},
        {"a:b", false},
        {"a\\b", false},
        {"a/b", false},
        {std::string("a\0b", 3), false},
        {"a\x1f", false},
        {"a\tb", false},
        {"map.", false},
        {"map ", false},
        {" map", true},
        {"..", false},
        {"", false},
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
        {"CON", false},
        {"con", false},
        {"Nul.txt", false},
        {"aux.tar.gz", false},
        {"COM1", false},
        {"lpt9.map", false},
        {"CON .map", false},
        {"COM0", true},
        {"COM10", true},
        {"CONSOLE", true},
        {"xCON", true},
        {"LPT", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::IsValidWindowsName(c.name), c.valid);
    }
}

namespace {

int Sign(int v) {
    return (v > 0) - (v < 0);
}

// Letter case is the same in every locale: only A-Z and a-z change, bytes above 127 (UTF-8, code
// pages) never do.
void ExpectAsciiCase() {
    // 0xDD is the capital dotted I of ISO-8859-9 (Э in code page 1251), 0xFD its small dotless i.
    struct Case {
        char in, lower, upper;
    } cases[] = {
        {'A', 'a', 'A'},          {'Z', 'z', 'Z'},          {'a', 'a', 'A'},
        {'z', 'z', 'Z'},          {'I', 'i', 'I'},          {'i', 'i', 'I'},
        {'@', '@', '@'},          {'[', '[', '['},          {'`', '`', '`'},
        {'{', '{', '{'},          {'0', '0', '0'},          {'\xDD', '\xDD', '\xDD'},
        {'\xFD', '\xFD', '\xFD'}, {'\xC0', '\xC0', '\xC0'}, {'\xE0', '\xE0', '\xE0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.in)));
        EXPECT_EQ(platform::AsciiLower(c.in), c.lower);
        EXPECT_EQ(platform::AsciiUpper(c.in), c.upper);
    }
    EXPECT_EQ(platform::AsciiLowerString("FILE.MAP \xC0\xDD"), "file.map \xC0\xDD");
    EXPECT_TRUE(platform::AsciiEqual("INDEX.MAP", "index.map"));
    EXPECT_TRUE(platform::AsciiEqual("Interval", "INTERVAL"));
    EXPECT_FALSE(platform::AsciiEqual("\xC0.map", "\xE0.map")) << "code-page letters are not folded";
    EXPECT_FALSE(platform::AsciiEqual("Карта", "карта")) << "nor are UTF-8 ones";
    EXPECT_FALSE(platform::AsciiEqual("a.map", "a.map "));
}

} // namespace

TEST(Names, AsciiLetterCase) {
    ExpectAsciiCase();
}

// A Turkish locale makes the C library's tolower('I') a dotless i (or leaves it), so names that
// differ only in the case of an I stopped matching there.
TEST(Names, AsciiLetterCaseIgnoresATurkishLocale) {
    testsupport::CTypeLocaleScope turkish(testsupport::TurkishLocales);
    if (turkish.Active().empty())
        GTEST_SKIP() << "no Turkish locale on this system";
    ASSERT_NE(std::tolower('I'), 'i') << turkish.Active() << " is not Turkish-like";
    ExpectAsciiCase();
}

TEST(Names, AsciiCompareOrders) {
    struct Case {
        std::string a, b;
        int asUpper, asLower;
    } cases[] = {
        {"abc", "ABC", 0, 0},
        {"a", "B", -1, -1},
        {"B", "a", 1, 1},
        {"ab", "abc", -1, -1},
        {"abc", "ab", 1, 1},
        {"", "", 0, 0},
        {"", "a", -1, -1},
        // The two orders part where one of [ \ ] ^ _ ` meets a letter.
        {"_", "a", 1, -1},
        {"map_1", "mapA", 1, -1},
        {"[", "z", 1, -1},
        // Bytes above 127 compare unsigned, after every ASCII letter.
        {"\xC0", "z", 1, 1},
        {"\xC0", "\xE0", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " | " + c.b);
        EXPECT_EQ(Sign(platform::AsciiCompareAsUpper(c.a, c.b)), c.asUpper);
        EXPECT_EQ(Sign(platform::AsciiCompareAsLower(c.a, c.b)), c.asLower);
        EXPECT_EQ(Sign(platform::AsciiCompareAsUpper(c.b, c.a)), -c.asUpper);
        EXPECT_EQ(Sign(platform::AsciiCompareAsLower(c.b, c.a)), -c.asLower);
        EXPECT_EQ(platform::AsciiEqual(c.a, c.b), c.asUpper == 0);
    }
}

TEST(Names, FoldedPathsOfOneFileOnACaseBlindDisk) {
    struct Case {
        std::string a, b;
        bool same;
    } cases[] = {
        {"out/Topo/a.map", "out/topo/A.MAP", true},
        {"out\\Topo\\a.map", "out/topo/a.map", true},
        {"Карты/Лист.map", "КАРТЫ/лист.map", true}, // Cyrillic capitals
        {"Ёлка/Ÿ", "ёлка/Ÿ", true},                 // U+0401 and a letter outside the folded ranges
        {"Café.map", "CAFÉ.map", true},             // Latin-1
        {"a×b", "a÷b", false},                      // U+00D7 is no capital
        {"Карты/Лист.map", "Карта/Лист.map", false},
        {"\xCA\xE0\xF0\xF2\xFB", "\xEA\xE0\xF0\xF2\xFB", false}, // code-page bytes stay as they are
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::FoldedPath(c.a) == platform::FoldedPath(c.b), c.same) << c.a << " " << c.b;
}
