/*
 * Checks three functions that judge paths as plain strings, each through a table of inputs and
 * expected answers. IsValidPath applies Windows naming rules to every component, whichever slash
 * separates them, while IsValidNameChars looks at the characters of a single name. CommonDirLength
 * tells how many leading characters a set of paths shares as folders.
 */
#include "mapfiles/PathTests.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <string>

TEST(IsValidPath, EveryComponentMustBeAWindowsName) {
    struct Case {
        std::string path;
        bool valid;
    } cases[] = {
        {"C:\\maps\\new map.map", true},
        {"/home/u/maps/new.map", true},
        {"maps/a.map", true},
        {"C:\\maps\\", true},
        {"\\\\?\\C:\\maps\\a.map", true},
        {"\\\\server\\share\\a.map", true},
        {"/home/u/\xcf\xf0\xe8/a.map", true},
        {"", false},
        {"C:\\maps.\\x", false},
        {"C:\\maps \\x", false},
        {"/home/u/maps./x.map", false},
        {"C:\\maps\\x.", false},
        {"C:\\CON", false},
        {"/maps/nul.map", false},
        {"/maps/Com1/x.map", false},
        {"/maps/a*.map", false},
        {"/maps/a?.map", false},
        {"/maps/a<b.map", false},
        {"/maps/a|b.map", false},
        {"/maps/a\"b.map", false},
        {"/maps/a:b.map", false},
        {"/maps/a\tb.map", false},
        {"/maps/../a.map", false},
        {"/maps/" + std::string(255, 'a'), true},
        {"/maps/" + std::string(256, 'a') + "/x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(mapfiles::IsValidPath(c.path), c.valid);
    }
}

TEST(IsValidNameChars, RefusedCharacters) {
    struct Case {
        // A std::string with an explicit length can carry the NUL of the last case; a C string
        // would end after the \"a\" and pass as valid.
        std::string name;
        bool valid;
    } cases[] = {
        {"Sheet N-37-001", true},
        {"a*b?c", true}, // left to IsValidPath
        {"\xcf\xf0\xe8", true},
        {"", true},
        {"a:b", false},
        {"a/b", false},
        {"a\\b", false},
        {"a\"b", false},
        {"a<b", false},
        {"a>b", false},
        {"a|b", false},
        {"a\x1f", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mapfiles::IsValidNameChars(c.name), c.valid);
    }
}

TEST(CommonDirLength, LastSeparatorOfTheCommonPrefix) {
    struct Case {
        std::vector<std::string> paths;
        // The length includes the separator: /maps/a and /maps/b share \"/maps/\", which is 6. A
        // partly shared name does not count, so /maps and /mapsB give 1, and the last component is
        // left out even when the paths are equal. /x and /y, which share just the slash, give 0.
        int length;
    } cases[] = {
        {{"/maps/a", "/maps/b"}, 6},
        {{"/maps", "/mapsB"}, 1},
        {{"/ab/x", "/abc"}, 1},
        {{"/x", "/y"}, 0},
        // Folders that differ only in letter case are two folders where names heed it.
        {{"/Maps/A/x", "/maps/a/y", "/MAPS/a/z"}, platform::FileNamesHeedCase ? 0 : 8},
        {{"/x/Topo/a", "/x/topo/b"}, platform::FileNamesHeedCase ? 3 : 8},
        {{"/maps/a/b/c"}, 10},
        {{"/m"}, 0},
        {{"abc", "abd"}, 0},
        {{"/maps/a", "/maps/a"}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paths[0]);
        EXPECT_EQ(mapfiles::CommonDirLength(c.paths), c.length);
    }
}
