#pragma once

// The command line of every Velmora program: one parser, so that all of them spell options, answer
// --help and --version, and refuse a wrong command line the same way.
//
// Arguments stay the bytes the system gave, so that any file or folder name passes through unchanged.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::args {

struct TOptionSpec {
    std::string Long;  // "--to"
    std::string Short; // "-t", or empty
    std::string Value; // the value's name in the help ("DIR"); empty for an option without a value
    std::string Help;  // one line for the option list; empty keeps the option out of the list
};

struct TArgs {
    /// Every option given, as its long name and its value (empty for an option without a value).
    std::vector<std::pair<std::string, std::string>> Given;
    std::vector<std::string> Positional;

    bool Has(std::string_view longName) const;
    /// How often the option was given.
    size_t Count(std::string_view longName) const;
    /// The value of the last use of the option, or empty.
    std::string Value(std::string_view longName) const;
};

/// Reads options and positional arguments. Options may stand anywhere: "--" ends them, "-" alone is
/// positional, a value follows its option or is joined to it ("--to=DIR", "-tDIR"). False with a
/// one-line reason on an unknown option or a missing value.
bool ParseOptions(const std::vector<TOptionSpec>& options, const std::vector<std::string>& args, TArgs& out,
                  std::string& error);

/// What a program says about itself.
struct TProgram {
    std::string Name;  // "velmora-cli"
    std::string Usage; // after "Usage: ", e.g. "velmora-cli COMMAND [ARGS...]"
    std::string About; // the paragraph after the usage line
    std::vector<TOptionSpec> Options;
    /// Options of a library under the program (Qt's "-platform NAME" and the like): accepted and left
    /// for it, never listed.
    std::vector<TOptionSpec> PassedOn;
    /// Text after the option list (commands, exit codes).
    std::string Epilogue;
    /// Stops reading options at the first positional argument, for a program whose first argument is
    /// a command with options of its own.
    bool CommandFirst = false;
};

/// The options that Qt's application object takes from a window program's command line.
std::vector<TOptionSpec> QtOptions();

/// The text of --version: the program's name, the version, the licence.
std::string VersionText(const std::string& programName);
/// The text of --help: usage, about, options (with --help and --version), epilogue.
std::string HelpText(const TProgram& program);

/// Reads a program's command line (without argv[0]). --help and --version are answered on standard
/// output and give exit code 0; a wrong command line gives one line on standard error naming the
/// fault, the usage and a hint, and exit code 2. Otherwise the program runs: nullopt.
std::optional<int> ParseProgramArgs(const TProgram& program, const std::vector<std::string>& args,
                                    TArgs& out);

/// Writes the one-line error, the usage and the hint on standard error; returns exit code 2.
int ReportUsageError(const TProgram& program, const std::string& error);

} // namespace velmora::args
