#pragma once

// Runs a built program with arguments and collects its exit code, standard output and standard error.

#include "support/TempDir.h"

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {

struct ProgramResult {
    int ExitCode = -1;
    std::string Out;
    std::string Err;

    /// Standard output cut into lines, without the two lines with which velmora-cli closes the journal's
    /// batch of a write command (the summary "Changed: ..." and "Journal: <batch>").
    std::vector<std::string> CommandLines() const {
        std::vector<std::string> lines = OutLines();
        std::erase_if(lines, [](const std::string& l) {
            return l.rfind("Changed: ", 0) == 0 || l.rfind("Journal: ", 0) == 0;
        });
        return lines;
    }

    /// Standard output cut into lines (without the line breaks).
    std::vector<std::string> OutLines() const {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < Out.size()) {
            size_t end = Out.find('\n', start);
            if (end == std::string::npos)
                end = Out.size();
            lines.push_back(Out.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
};

/// Runs VELMORA_BIN_DIR/program with the arguments, in the current directory, and waits for it.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args) {
    TempDir io;
    const std::string outPath = io.file("out"), errPath = io.file("err");
    const std::string exe = std::string(VELMORA_BIN_DIR) + "/" + program;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    ProgramResult r;
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
        }
        r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    r.Out = ReadBytes(outPath);
    r.Err = ReadBytes(errPath);
    return r;
}

} // namespace testsupport
