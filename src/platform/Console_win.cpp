#include "platform/Console.h"

#include "platform/WinPaths_p.h"

#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

std::atomic<bool> stopRequested{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
    stopRequested = true;
    // A closed console window ends the process when the handler returns: give the copy loop time to stop
    // and remove what it had begun.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        std::this_thread::sleep_for(std::chrono::seconds(4));
    return TRUE;
}

} // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
    std::vector<std::string> args;
    args.reserve(count > 1 ? static_cast<std::size_t>(count - 1) : 0);
    for (int i = 1; i < count; ++i)
        args.push_back(detail::NarrowToUtf8(wide[i]));
    ::LocalFree(wide);
    return args;
}

void InstallStopHandler() {
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool StopRequested() {
    return stopRequested;
}

bool StderrIsTerminal() {
    HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (err == INVALID_HANDLE_VALUE || !err || !::GetConsoleMode(err, &mode))
        return false;
    ::SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    return true;
}

} // namespace platform
