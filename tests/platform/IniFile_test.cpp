/*
 * Pins down how IniFile looks up, edits and saves settings, using small files written into a
 * TempDir. Reads are checked through the default value they fall back to, and edits by calling
 * Save and comparing the file's bytes, so that a change to an untouched line is noticed too. The
 * cases also fix which integers are accepted, which names and values are refused with an
 * exception, and that a failing Save comes back as a Result.
 */
#include "platform/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

using platform::IniFile;
using testsupport::ReadBytes;
using testsupport::TempDir;

TEST(IniFile, MissingFileReadsEmptyAndSaveCreatesItWithCrLf) {
    TempDir dir;
    // A path with no file behind it is no error: reads return the caller's default, and the file
    // comes into being with Save.
    IniFile ini(dir.file("tolva.ini"));
    EXPECT_EQ(ini.ReadString("ct", "ctMinRAM", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("ct", "ctMinRAM", 17), 17);
    EXPECT_FALSE(ini.HasKey("ct", "ctMinRAM"));
    EXPECT_TRUE(ini.SectionKeys("ct").empty());

    ini.WriteInteger("ct", "ctMinRAM", 2097152);
    ini.WriteString("ct", "ctLowWeight", "0.5");
    ini.WriteString("main", "vlDir", "/maps");
    ASSERT_TRUE(ini.Save().ok());
    // A new file gets CR LF line ends, sections and keys in the order they were written, and one
    // blank line between sections.
    EXPECT_EQ(ReadBytes(dir.file("tolva.ini")),
              "[ct]\r\nctMinRAM=2097152\r\nctLowWeight=0.5\r\n\r\n[main]\r\nvlDir=/maps\r\n");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(IniFile, FindsNamesWithoutRegardToCaseAndTakesTheFirstOccurrence) {
    TempDir dir;
    // The sample mixes what lookup must sort out: blanks around names and values, a key repeated
    // in other case, a commented-out key, a line without "=", a key before the first section, and
    // a second [main].
    const auto path = dir.write("a.ini", "top=outside\n"
                                         "[Main]\n"
                                         "  Width = 640  \n"
                                         "; Height=1\n"
                                         "Height=480\n"
                                         "width=800\n"
                                         "Path=C:\\Maps\\a b.map\n"
                                         "Empty=\n"
                                         "junk line\n"
                                         "[main]\n"
                                         "Depth=3\n"
                                         "[ Other ]\n"
                                         "Width=1\n");
    IniFile ini(path);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"main", "WIDTH", "640"},  {"MAIN", "height", "480"},      {"Main", "path", "C:\\Maps\\a b.map"},
        {"main", "Empty", ""},     {"main", "Depth", "<none>"},    {"other", "width", "1"},
        {"main", "top", "<none>"}, {"main", "; Height", "<none>"}, {"main", "junk line", "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<none>"), c.expected) << c.section << "/" << c.key;
    EXPECT_TRUE(ini.HasKey("MAIN", "empty"));
    // Keys come back in file order and in the file's own spelling. The second "width" is not
    // listed again, and neither are the comment and the junk line.
    EXPECT_EQ(ini.SectionKeys("main"), (std::vector<std::string>{"Width", "Height", "Path", "Empty"}));
}

TEST(IniFile, WritingKeepsEveryOtherLineByteForByteInTheFilesLineEndStyle) {
    struct Style {
        const char* name;
        const char* eol;
    };
    for (const auto& style : {Style{"LF", "\n"}, Style{"CR LF", "\r\n"}}) {
        SCOPED_TRACE(style.name);
        // A std::string, because the expressions below start by adding it to a literal; two char
        // pointers could not be added.
        const std::string n = style.eol;
        TempDir dir;
        // A hand-edited file: comments, blank lines, odd spacing, a byte-order mark, and a last line
        // without a line end.
        const auto path = dir.write("vlm.ini", "\xEF\xBB\xBF; settings" + n + "[main]" + n + "vlDir = /old" +
                                                   n + "vlKeep=\xE0\xE1 raw" + n + n + "; about ct" + n +
                                                   "[CT]" + n + "ctMinRAM=1" + n + "ctMaxRAM=2");
        IniFile ini(path);
        // The names match without regard to case, and only the value is replaced: the file's
        // spelling "vlDir" and the blanks around "=" stay.
        ini.WriteString("MAIN", "vldir", "/new dir");
        // A new key goes after the section's last key, ahead of the blank line and the comment
        // that lead to [CT].
        ini.WriteString("main", "vlAdded", "x");
        ini.WriteInteger("ct", "ctMaxRAM", 2); // unchanged value: line left alone
        // This lands after "ctMaxRAM=2", the last line, which has no line end. One has to be added
        // first, or the two settings would run together.
        ini.WriteInteger("ct", "ctMinBlocks", -4);
        // An unknown section is appended at the end of the file, after a blank line.
        ini.WriteString("extra", "k", "v");
        ASSERT_TRUE(ini.Save().ok());
        EXPECT_EQ(ReadBytes(path), "\xEF\xBB\xBF; settings" + n + "[main]" + n + "vlDir = /new dir" + n +
                                       "vlKeep=\xE0\xE1 raw" + n + "vlAdded=x" + n + n + "; about ct" + n +
                                       "[CT]" + n + "ctMinRAM=1" + n + "ctMaxRAM=2" + n + "ctMinBlocks=-4" +
                                       n + n + "[extra]" + n + "k=v" + n);
        // A fresh object reads the saved file again. The bytes E0 E1 are not valid UTF-8, so this
        // also shows that values pass through undecoded.
        EXPECT_EQ(IniFile(path).ReadString("main", "vlKeep", ""), "\xE0\xE1 raw");
    }
}

TEST(IniFile, ReadIntegerAcceptsWhatStrToIntAcceptsAndNothingElse) {
    // 99 is the default passed to the read, so it marks refused text. Decimal numbers must fit
    // int32_t, while "$" hex may fill all 32 bits and is taken as two's complement: "$FFFFFFFF"
    // gives -1, but "$100000000" needs 33 bits and is refused.
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+3", 3},
        {"007", 7},
        {"$1F", 31},
        {"$ff", 255},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", 99},
        {"-2147483649", 99},
        {"$100000000", 99},
        {"99999999999999999999", 99},
        {"1 000", 99},
        {"0x10", 99},
        {"12abc", 99},
        {"1.5", 99},
        {"$", 99},
        {"-", 99},
        {"", 99},
        {"--1", 99},
    };
    TempDir dir;
    std::string body = "[s]\n";
    // The case index becomes the key, so the empty text, case 20, is written as "k20=" and tests a
    // present but empty value.
    for (size_t i = 0; i < std::size(cases); ++i)
        body += "k" + std::to_string(i) + "=" + cases[i].text + "\n";
    IniFile ini(dir.write("n.ini", body));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ini.ReadInteger("s", "k" + std::to_string(i), 99), cases[i].expected)
            << '"' << cases[i].text << '"';
}

TEST(IniFile, RefusesNamesAndValuesThatWouldBreakTheLineStructure) {
    TempDir dir;
    const auto path = dir.write("a.ini", "[s]\nk=1\n");
    IniFile ini(path);
    // Each row would read back as something else: a line break starts a new line, "]" ends the
    // header early, "=" moves the split, a leading blank is trimmed away, and a leading "[" or ";"
    // turns the key into a header or comment.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"s", "k", "1\r\nctMaxRAM=0"},
        {"s", "k", "1\n[x]"},
        {"s]", "k", "1"},
        {"s\n", "k", "1"},
        {"s", "a=b", "1"},
        {"s", "", "1"},
        {"s", " k", "1"},
        {"s", "[k", "1"},
        {"s", ";k", "1"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), std::invalid_argument)
            << c.key << "=" << c.value;
    // Saving after the refusals shows that none of them left a partial edit: the value is still 1
    // and no line was added.
    ASSERT_TRUE(ini.Save().ok());
    EXPECT_EQ(ReadBytes(path), "[s]\nk=1\n");
}

TEST(IniFile, SaveFailureNamesTheFileAndLosesNothing) {
    TempDir dir;
    // A folder that does not exist: nothing can be written.
    IniFile missingFolder(dir.file("no/such/tolva.ini"));
    // Writing a setting succeeds even though the folder is missing; the failure is reported by
    // Save.
    missingFolder.WriteString("ct", "k", "v");
    const platform::Result<void> saved = missingFolder.Save();
    ASSERT_FALSE(saved.ok()) << "Save should fail";
    // The message must contain the full path, so that a user can tell which file was not saved.
    EXPECT_NE(saved.error().Text.find(dir.file("no/such/tolva.ini")), std::string::npos)
        << saved.error().Text;

    // A name that exists but cannot be read as a file is never replaced by what little was read.
    std::filesystem::create_directory(dir.file("taken.ini"));
    IniFile unreadable(dir.file("taken.ini"));
    // Reading from a name that is a folder gives the default, just as for a missing file. The
    // difference shows in Save, which must fail here instead of creating a file.
    EXPECT_EQ(unreadable.ReadString("ct", "k", "d"), "d");
    unreadable.WriteString("ct", "k", "v");
    EXPECT_FALSE(unreadable.Save().ok());
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken.ini")));
}
