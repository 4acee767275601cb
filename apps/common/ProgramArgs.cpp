/*
 * Sorts argument strings into options and positional arguments by a table of TOptionSpec, and
 * writes the answers to --help, --version and a wrong command line. ParseProgramArgs joins the
 * program's own options, those it passes on and the two built-in ones into one table, lets Parse
 * fill TArgs from it, then answers or hands the result back. Parse stores each option under its
 * Long name however it was typed, and Has, Count and Value look it up by that name.
 */
#include "ProgramArgs.h"

#include "platform/ProgramInfo.h"

#include <algorithm>
#include <cstdio>

namespace velmora::args {
namespace {

const TOptionSpec HelpOption{"--help", "-h", "", "print this help and exit"};
const TOptionSpec VersionOption{"--version", "", "", "print the version and licence and exit"};

// The result points into options, so it holds only as long as that vector is alive and unchanged.
const TOptionSpec* FindLong(const std::vector<TOptionSpec>& options, std::string_view name) {
    auto it =
        std::find_if(options.begin(), options.end(), [&](const TOptionSpec& o) { return o.Long == name; });
    return it == options.end() ? nullptr : &*it;
}

const TOptionSpec* FindShort(const std::vector<TOptionSpec>& options, std::string_view name) {
    auto it = std::find_if(options.begin(), options.end(),
                           [&](const TOptionSpec& o) { return !o.Short.empty() && o.Short == name; });
    return it == options.end() ? nullptr : &*it;
}

/// Breaks a text at blanks so that no line passes width, lines after the first indented.
std::string Wrapped(const std::string& text, size_t indent, size_t width) {
    std::string out;
    size_t column = indent;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        // column > indent means that the line already holds a word. With width 100, a word of 10
        // at column 90 needs 90 + 1 + 10 = 101 and moves to the next line; a word too long for a
        // whole line still goes out unbroken.
        if (column > indent && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > indent) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        start = end + 1;
    }
    return out;
}

bool Parse(const std::vector<TOptionSpec>& options, const std::vector<std::string>& args, bool commandFirst,
           TArgs& out, std::string& error) {
    bool optionsEnd = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An empty argument and a lone "-" are positional, and so is everything once optionsEnd is
        // set, a second "--" included.
        if (optionsEnd || a.size() < 2 || a[0] != '-') {
            out.Positional.push_back(a);
            // The command's own options follow it.
            if (commandFirst)
                optionsEnd = true;
            continue;
        }
        if (a == "--") {
            optionsEnd = true;
            continue;
        }
        std::string name = a;
        std::optional<std::string> joined;
        if (a.rfind("--", 0) == 0) {
            // The first '=' splits, so "--to=a=b" gives "--to" and "a=b". "--to=" gives an empty
            // value, which still counts as given.
            if (auto eq = a.find('='); eq != std::string::npos) {
                name = a.substr(0, eq);
                joined = a.substr(eq + 1);
            }
        } else if (a.size() > 2 && !FindLong(options, a)) {
            // "-tDIR": a short option with its value joined; Qt's long single-dash names stay whole.
            name = a.substr(0, 2);
            joined = a.substr(2);
        }
        const TOptionSpec* spec =
            name.rfind("--", 0) == 0 ? FindLong(options, name) : FindShort(options, name);
        if (!spec && name.rfind("--", 0) != 0)
            spec = FindLong(options, name); // single-dash long names such as "-platform"
        if (!spec) {
            error = "unknown option '" + (joined ? a : name) + "'";
            return false;
        }
        if (spec->Value.empty()) {
            if (joined) {
                error = "option '" + spec->Long + "' takes no value";
                return false;
            }
            out.Given.emplace_back(spec->Long, std::string());
        } else if (joined) {
            out.Given.emplace_back(spec->Long, *joined);
        } else if (i + 1 < args.size()) {
            // The next argument is the value whatever it looks like: "--pairs -v" stores "-v". ++i
            // keeps the loop from reading it again as an option.
            out.Given.emplace_back(spec->Long, args[++i]);
        } else {
            error = "option '" + spec->Long + "' needs a value (" + spec->Value + ")";
            return false;
        }
    }
    return true;
}

} // namespace

bool TArgs::Has(std::string_view longName) const {
    return std::any_of(Given.begin(), Given.end(), [&](const auto& g) { return g.first == longName; });
}

size_t TArgs::Count(std::string_view longName) const {
    return static_cast<size_t>(
        std::count_if(Given.begin(), Given.end(), [&](const auto& g) { return g.first == longName; }));
}

// Searches from the back so that a repeated option gives its last value. An empty result may also
// mean that the option was not given; Has tells the two apart.
std::string TArgs::Value(std::string_view longName) const {
    for (auto it = Given.rbegin(); it != Given.rend(); ++it)
        if (it->first == longName)
            return it->second;
    return {};
}

// Adds nothing to the table: --help and --version are unknown options here unless the caller lists
// them.
bool ParseOptions(const std::vector<TOptionSpec>& options, const std::vector<std::string>& args, TArgs& out,
                  std::string& error) {
    return Parse(options, args, false, out, error);
}

// Parse finds these one-dash names with FindLong. Those with a Value take the next argument along;
// without that, the NAME after "-platform" would land among the positional arguments.
std::vector<TOptionSpec> QtOptions() {
    return {
        {"-platform", "", "NAME", ""},      {"-platformtheme", "", "NAME", ""},
        {"-plugin", "", "NAME", ""},        {"-display", "", "NAME", ""},
        {"-style", "", "NAME", ""},         {"-stylesheet", "", "FILE", ""},
        {"-geometry", "", "GEOMETRY", ""},  {"-qwindowgeometry", "", "GEOMETRY", ""},
        {"-qwindowtitle", "", "TITLE", ""}, {"-qwindowicon", "", "FILE", ""},
        {"-reverse", "", "", ""},           {"-session", "", "NAME", ""},
        {"-widgetcount", "", "", ""},
    };
}

std::string VersionText(const std::string& programName) {
    return programName + " (" + ProductName + ") " + ProductVersion +
           "\nCopyright (C) 2026 the Velmora developers\n"
           "License " +
           ProductLicence +
           ": GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl-3.0.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string HelpText(const TProgram& program) {
    std::string text = "Usage: " + program.Usage + "\n";
    if (!program.About.empty())
        text += "\n" + program.About + "\n";
    text += "\nOptions:\n";
    std::vector<TOptionSpec> listed = program.Options;
    listed.push_back(HelpOption);
    listed.push_back(VersionOption);
    for (const TOptionSpec& o : listed) {
        if (o.Help.empty())
            continue;
        std::string left = (o.Short.empty() ? "    " : o.Short + ", ") + o.Long;
        if (!o.Value.empty())
            left += " " + o.Value;
        // Two blanks in front and 26 columns make the 28 that Wrapped indents by. "    --pairs
        // FILE" is 16 long and is padded to 26; a left part of 30 becomes 32, so that a gap
        // remains.
        left.resize(std::max<size_t>(left.size() + 2, 26), ' ');
        text += "  " + left + Wrapped(o.Help, 28, 100) + "\n";
    }
    if (!program.Epilogue.empty())
        text += "\n" + program.Epilogue;
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text;
}

int ReportUsageError(const TProgram& program, const std::string& error) {
    std::fprintf(stderr, "%s: %s\nUsage: %s\nTry '%s --help' for more information.\n", program.Name.c_str(),
                 error.c_str(), program.Usage.c_str(), program.Name.c_str());
    return 2;
}

std::optional<int> ParseProgramArgs(const TProgram& program, const std::vector<std::string>& args,
                                    TArgs& out) {
    // The program's options come first, and the lookups take the first match, so its own entry
    // wins over a later one of the same name.
    std::vector<TOptionSpec> options = program.Options;
    options.insert(options.end(), program.PassedOn.begin(), program.PassedOn.end());
    options.push_back(HelpOption);
    options.push_back(VersionOption);
    std::string error;
    // A wrong command line is refused before --help is looked for: "--help --bogus" ends with exit
    // code 2. With CommandFirst, a --help after the command is positional and is not answered
    // here.
    if (!Parse(options, args, program.CommandFirst, out, error))
        return ReportUsageError(program, error);
    // --help and --version win over everything else, wherever they stand.
    if (out.Has("--help")) {
        std::fputs(HelpText(program).c_str(), stdout);
        // A flush that fails, as on a full disk, gives 1 so that a cut-off text does not pass for
        // success.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (out.Has("--version")) {
        std::fputs(VersionText(program.Name).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // The passed-on options had to be parsed to keep their values out of Positional; they are
    // dropped here so that the program sees its own options. args stays as it was.
    std::erase_if(out.Given, [&](const auto& g) { return FindLong(program.PassedOn, g.first) != nullptr; });
    return std::nullopt;
}

} // namespace velmora::args
