#include "platform/Names.h"

#include <gtest/gtest.h>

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
