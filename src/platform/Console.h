#pragma once

// The console of the command-line programs: their arguments, whether a person watches it, and a stop
// asked from it.

#include <string>
#include <vector>

namespace platform {

/// The arguments after the program's name, as UTF-8. On Windows they are read from the wide command line,
/// since the narrow ones that main gets are in the ANSI code page, which spells no name outside it
/// ("Папка" on an English system); the console is switched to UTF-8 there as well, as every text the
/// programs write is UTF-8. Elsewhere the arguments as given.
std::vector<std::string> ProgramArguments(int argc, char** argv);

/// Makes Ctrl+C ask for a clean stop instead of ending the program, and the other ways a console run is
/// ended from outside as well (on POSIX systems SIGTERM, a system shutting down, and SIGHUP, a closed
/// terminal; on Windows Ctrl+Break and a closed console window): each would otherwise end the program
/// with a file half-written. StopRequested tells when one has come.
void InstallStopHandler();

/// Whether a stop has been asked since InstallStopHandler.
bool StopRequested();

/// Whether standard error is a terminal that a person watches, which can redraw a line in place (carriage
/// return and the erase-line sequence); on Windows the console is switched to take that sequence.
bool StderrIsTerminal();

} // namespace platform
