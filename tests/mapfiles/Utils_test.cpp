/*
 * Checks the text helpers that map files are read with: splitting bytes into lines and lines into
 * fields, looking up a value by key, taking an image path apart, and converting numbers. Each test
 * runs a table of inputs with the exact results expected, and SCOPED_TRACE names the failing
 * entry. The tables fix the lenient and the strict spots alike, so a changed expectation here
 * means changed behaviour for callers.
 */
#include "mapfiles/Utils.h"

#include <gtest/gtest.h>

#include <string>

using mapfiles::TLines;
using mapfiles::TMMPXY;

TEST(SplitLines, AllLineEndsAndTheNulByte) {
    // A CR LF pair is one break, while a CR or LF on its own is a break too. So "a\r\r\nb\n\rc"
    // gives "a", then an empty line between the lone CR and the pair, "b", an empty line between
    // LF and CR, and "c". A break at the very end adds no further line.
    struct Case {
        const char* name;
        // This is a std::string because two cases hold a NUL byte. They pass their length, as a
        // plain literal would be cut at the NUL before the call.
        std::string bytes;
        TLines lines;
    } cases[] = {
        {"empty", "", {}},
        {"no final break", "a", {"a"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"lone LF", "a\nb", {"a", "b"}},
        {"mixed", "a\r\r\nb\n\rc", {"a", "", "b", "", "c"}},
        {"empty lines kept", "\n\na\n\n", {"", "", "a", ""}},
        {"only a break", "\r\n", {""}},
        {"NUL ends the text", std::string("a\nb\0c\nd", 7), {"a", "b"}},
        {"NUL first", std::string("\0a\n", 3), {}},
        {"bytes not decoded", "\xcf\xf0\xe8\r\n\xff\xfe", {"\xcf\xf0\xe8", "\xff\xfe"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mapfiles::SplitLines(c.bytes), c.lines);
    }
}

TEST(SplitByComma, FieldsBlanksAndQuotes) {
    // A quote opens a quoted field only as the field's first character; after a blank it is
    // ordinary text. Inside quotes a doubled quote stands for one, text between the closing quote
    // and the next comma is dropped, and a quote never closed runs to the end of the text. Empty
    // text gives no field at all, yet a single comma gives two.
    struct Case {
        std::string text;
        mapfiles::TFields fields;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a,b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {" a , b ", {" a ", " b "}},
        {"Transverse Mercator,PolyCal,No", {"Transverse Mercator", "PolyCal", "No"}},
        {"\"x,y\",z", {"x,y", "z"}},
        {"\"a\"\"b\",c", {"a\"b", "c"}},
        {"\"ab\"cd,e", {"ab", "e"}},
        {"\"open,x", {"open,x"}},
        {"\"\",x", {"", "x"}},
        {"a,\"b\",", {"a", "b", ""}},
        {" \"q\",x", {" \"q\"", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mapfiles::SplitByComma(c.text), c.fields);
    }
}

TEST(KeyValue, PrefixCaseCommaAndTrimming) {
    // The order matters, since the position checks below count on these indexes: the MM1B matches
    // are at 3 and 4, the MMPXY lines at 8 and 9.
    const TLines lines = {
        "OziExplorer Map Data File Version 2.2",
        "MM1B", // no comma: not a key line
        "mm0,Yes",
        "MM1BX,  4.5 \t",
        "MM1B,7",
        "Map Projection x ,Mercator,PolyCal,No",
        "MM0,\x01No\x7f",
        "IWH,",
        "MMPXY,1,0,0",
        "MMPXY,2,5,0",
    };
    struct Case {
        const char* key;
        std::string value;
    } cases[] = {
        {"MM1B", "4.5"},                           // prefix match, first line from the top, trimmed
        {"MM0", "No\x7f"},                         // control bytes before go, DEL is no control byte here
        {"mm0", "Yes"},                            // case heeded both ways
        {"Map Projection", "Mercator,PolyCal,No"}, // the comma need not follow the key at once
        {"IWH", ""},
        {"MMPXY", "1,0,0"},
        {"MMPNUM", ""},
        {"OziExplorer", ""}, // no comma at all
    };
    // An empty result does not tell a missing key (MMPNUM) from a key with an empty value (IWH).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(mapfiles::GetKeyValue(lines, c.key), c.value);
    }

    int pos = 9;
    EXPECT_EQ(mapfiles::FindKeyValue(lines, "MMPXY", pos), "2,5,0");
    EXPECT_EQ(pos, 9);
    pos = 4;
    EXPECT_EQ(mapfiles::FindKeyValue(lines, "MMPXY", pos), "1,0,0");
    EXPECT_EQ(pos, 8);
    // Both lines that match MM1B lie above index 5, and the search does not wrap round to them.
    pos = 5;
    EXPECT_EQ(mapfiles::FindKeyValue(lines, "MM1B", pos), "");
    EXPECT_EQ(pos, 5) << "a key not found leaves the position";
    pos = 10;
    EXPECT_EQ(mapfiles::FindKeyValue(lines, "MMPXY", pos), "");
    EXPECT_EQ(pos, 10) << "a position past the end finds nothing";
}

TEST(ImagePath, NameAndDirectory) {
    // Both kinds of slash and the drive colon separate, whatever the platform. The separator
    // before the name is dropped from the directory, except at a root, where "C:\" and "/" keep
    // it.
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
    } cases[] = {
        {"C:\\maps\\a.png", "C:\\maps", "a.png"},
        {"C:\\a.png", "C:\\", "a.png"},
        {"C:a.png", "C:", "a.png"},
        {"a.png", "", "a.png"},
        {"", "", ""},
        {"/home/u/maps/a.png", "/home/u/maps", "a.png"},
        {"/a.png", "/", "a.png"},
        {"\\\\server\\share\\a.png", "\\\\server\\share", "a.png"},
        {"maps\\\\a.png", "maps\\\\", "a.png"}, // a separator after a separator stays
        {"C:\\maps\\", "C:\\maps", ""},
        {"E:\\\xcf\xf0\xe8/x.jpg", "E:\\\xcf\xf0\xe8", "x.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(mapfiles::ExtractImageDir(c.path), c.dir);
        EXPECT_EQ(mapfiles::ExtractImageName(c.path), c.name);
    }
}

TEST(Conversions, IntegersAndDecimalNumbers) {
    // Blanks are accepted before the number but not after it or inside it. The limits are those of
    // int32_t: 2147483647 passes and 2147483648 fails.
    struct IntCase {
        const char* text;
        bool ok;
        int32_t value;
    } ints[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"  -7", true, -7},
        {"+8", true, 8},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"12 ", false, 0},
        {"1x", false, 0},
        {"1.0", false, 0},
        {"0x10", false, 0},
        {"1 000", false, 0},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(c.text);
        int32_t v = 12345;
        EXPECT_EQ(mapfiles::TryStrToInt(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }

    // Unlike the integers, these take no leading blank. Too small and too large are treated
    // differently: 1e-60 becomes zero and succeeds, while 1e39 fails. The long case has an
    // exponent that would itself overflow a 32-bit integer and must still give zero.
    struct FloatCase {
        const char* text;
        bool ok;
        float value;
    } floats[] = {
        {"308.226548", true, 308.226548f},
        {"-0.5", true, -0.5f},
        {"+2", true, 2.0f},
        {".5", true, 0.5f},
        {"5.", true, 5.0f},
        {"1e3", true, 1000.0f},
        {"2.5E-2", true, 0.025f},
        {"1e-60", true, 0.0f}, // below single precision: zero
        {"0.0000000000000000000000000000000000000000000000000001e-999999999999", true, 0.0f},
        {"1e39", false, 0}, // beyond single precision
        {"1e400", false, 0},
        {"123456789012345678901234567890123456789012345678901234567890", false, 0},
        {"", false, 0},
        {"1,5", false, 0},
        {"1 000", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x1p3", false, 0},
        {"e5", false, 0},
        {"1e", false, 0},
        {".", false, 0},
        {" 1", false, 0},
    };
    for (const auto& c : floats) {
        SCOPED_TRACE(c.text);
        float v = 0;
        EXPECT_EQ(mapfiles::TryStrToFloat(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_FLOAT_EQ(v, c.value);
        }
    }
}
