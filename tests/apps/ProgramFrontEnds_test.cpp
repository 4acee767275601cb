// What every program answers before it does anything: --version, --help and a wrong option, without
// a display and without touching settings.

#include "ProgramArgs.h"
#include "RunProgram.h"
#include "platform/ProgramInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using testsupport::RunProgram;

// Sets the environment of the test process itself, which RunProgram hands on to each child; the
// three runs per program then check exit code, standard output and standard error.
TEST(ProgramFrontEnds, EveryProgramAnswersVersionHelpAndWrongOptionsWithoutADisplay) {
    testsupport::TempDir tmp;
    const std::string config = tmp.file("config"), home = tmp.file("home");
    fs::create_directories(config);
    fs::create_directories(home);
    setenv("VELMORA_CONFIG_DIR", config.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    // Left set, it could lead a program to a settings folder that this test does not watch.
    unsetenv("XDG_CONFIG_HOME");
    // A window program that built its application object here would abort for want of a display.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // A value such as offscreen would let a window program start without a display and hide an
    // application object built too early.
    unsetenv("QT_QPA_PLATFORM");

    std::vector<std::string> programs = {"velmora-cli", "tolva-copy"};
#ifdef VELMORA_WITH_GUI
    programs.insert(programs.end(), {"velmora", "TolvaSettings", "tolva-panels-demo"});
#endif
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        const auto version = RunProgram(program, {"--version"});
        // RunProgram gives 128 plus the signal for a killed program, so an abort shows here as
        // 134, and -1 when the program could not be started.
        EXPECT_EQ(version.ExitCode, 0) << version.Err;
        EXPECT_EQ(version.OutLines().at(0), program + " (Velmora) " + velmora::ProductVersion);
        EXPECT_NE(version.Out.find("GPL-3.0-or-later"), std::string::npos);
        EXPECT_EQ(version.Err, "");

        const auto help = RunProgram(program, {"--help"});
        EXPECT_EQ(help.ExitCode, 0) << help.Err;
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the text begins with the usage line.
        EXPECT_EQ(help.Out.rfind("Usage: " + program, 0), 0u) << help.Out;
        EXPECT_NE(help.Out.find("--version"), std::string::npos);
        EXPECT_EQ(help.Err, "");

        const auto wrong = RunProgram(program, {"--no-such-option"});
        EXPECT_EQ(wrong.ExitCode, 2);
        EXPECT_EQ(wrong.Out, "");
        EXPECT_EQ(wrong.Err.rfind(program + ": unknown option '--no-such-option'\nUsage: " + program, 0), 0u)
            << wrong.Err;
        EXPECT_NE(wrong.Err.find("Try '" + program + " --help'"), std::string::npos);
    }
    // Checked once after all programs, so a failure here does not tell which of them wrote the
    // file.
    EXPECT_TRUE(fs::is_empty(config)) << "no settings file is read into being";
    EXPECT_TRUE(fs::is_empty(home));
}

TEST(ProgramArgs, OptionsValuesAndPositionalArguments) {
    using velmora::args::TOptionSpec;
    // An empty third field marks an option without a value; a filled one is the name shown when
    // the value is missing, as in (DIR). An empty second field means there is no short form.
    const std::vector<TOptionSpec> options = {{"--to", "-t", "DIR", "the destination"},
                                              {"--recursive", "-r", "", "walk"},
                                              {"-platform", "", "NAME", ""}};
    // Options are expected under their long names in the order of the line, whatever form was
    // used: -td2 is given as --to with d2, and -r as --recursive with an empty value.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> given;
        std::vector<std::string> positional;
        const char* error; // a part of the reason, or null when the line is right
    } cases[] = {
        {"options anywhere",
         {"a", "-r", "--to", "d", "b"},
         {{"--recursive", ""}, {"--to", "d"}},
         {"a", "b"},
         nullptr},
        {"joined values", {"--to=d 1", "-td2"}, {{"--to", "d 1"}, {"--to", "d2"}}, {}, nullptr},
        {"after -- everything is positional", {"--", "-r", "--to"}, {}, {"-r", "--to"}, nullptr},
        {"a lone dash is positional", {"-", "-r"}, {{"--recursive", ""}}, {"-"}, nullptr},
        {"single-dash long names of a library",
         {"-platform", "offscreen", "x"},
         {{"-platform", "offscreen"}},
         {"x"},
         nullptr},
        {"raw bytes pass unchanged", {"\xcf\xf0\xe8\xec\xe5\xf0"}, {}, {"\xcf\xf0\xe8\xec\xe5\xf0"}, nullptr},
        {"unknown long option", {"--deep"}, {}, {}, "unknown option '--deep'"},
        {"unknown short option", {"-x"}, {}, {}, "unknown option '-x'"},
        {"missing value", {"a", "--to"}, {}, {}, "'--to' needs a value (DIR)"},
        {"a value for an option without one", {"--recursive=yes"}, {}, {}, "'--recursive' takes no value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        velmora::args::TArgs out;
        std::string error;
        const bool ok = velmora::args::ParseOptions(options, c.args, out, error);
        EXPECT_EQ(ok, c.error == nullptr) << error;
        if (!c.error) {
            EXPECT_EQ(out.Given, c.given);
            EXPECT_EQ(out.Positional, c.positional);
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

#ifdef VELMORA_WITH_GUI
// The window's unattended load goes on past files that cannot be read, says so in its log and ends with
// a non-zero exit; a folder of good maps ends with 0.
TEST(ProgramFrontEnds, UnattendedWindowLoadGoesOnPastBadFilesAndFailsTheExit) {
    testsupport::TempDir tmp;
    const std::string config = tmp.file("config");
    fs::create_directories(config);
    setenv("VELMORA_CONFIG_DIR", config.c_str(), 1);
    // Qt's offscreen platform draws into memory, so the window program runs without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string fixtures = std::string(VELMORA_FIXTURES_DIR) + "/maps/";
    for (const char* name : {"ace", "mer"})
        tmp.write(std::string("maps/") + name + ".map",
                  testsupport::ReadBytes(fixtures + "gt-ozi/" + name + ".map"));

    // RunProgram waits without a time limit, so the run depends on this option to end the program.
    const auto good = RunProgram("velmora", {"--quit-after-load", tmp.file("maps")});
    EXPECT_EQ(good.ExitCode, 0) << good.Err;
    // The line break belongs to the match: without it 20 maps would pass as 2.
    EXPECT_NE(good.Out.find("Maps loaded: 2\n"), std::string::npos) << good.Out;

    // Joins the two good maps in the same folder, so the second run meets three files: 2 loaded, 1
    // failed, exit code 1.
    tmp.write("maps/bad.map", testsupport::ReadBytes(fixtures + "gt-ozi-bad/nolines.map"));
    const auto bad = RunProgram("velmora", {"--quit-after-load", tmp.file("maps")});
    EXPECT_EQ(bad.ExitCode, 1);
    EXPECT_NE(bad.Out.find(tmp.file("maps/bad.map") + " - not loaded: "), std::string::npos) << bad.Out;
    EXPECT_NE(bad.Out.find("Maps loaded: 2\nMaps failed: 1\n"), std::string::npos) << bad.Out;
    // The variables belong to the test process and would otherwise reach programs started by later
    // tests.
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("VELMORA_CONFIG_DIR");
}
#endif
