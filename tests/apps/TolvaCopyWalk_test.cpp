// tolva-copy's walk of a SOURCE folder: every file of the tree, and every folder it cannot enter named with
// the reason, never a walk that ends early without a word.

#include "CopyArgs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::TempDir;

namespace {

bool Holds(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// What the walk of s found: each check a bit of the result, so that a child process can report it.
int WalkFindings(const std::string& root) {
    const tolvacopy::CopyPlan plan = tolvacopy::ExpandSources({root + "/s"}, root + "/d");
    int failed = 0;
    if (!Holds(plan.Sources, root + "/s/a.txt") || !Holds(plan.Sources, root + "/s/z/deep.txt"))
        failed |= 1; // the files before and after the closed folder
    if (plan.Unreadable.size() != 1 || plan.Unreadable[0] != root + "/s/closed: Permission denied")
        failed |= 2;
    if (!Holds(plan.Folders, root + "/d/s/closed"))
        failed |= 4; // the folder itself is still made
    return failed;
}

} // namespace

TEST(TolvaCopyWalk, AFolderThatCannotBeEnteredIsNamedAndTheRestIsWalked) {
    TempDir tmp;
    tmp.write("s/a.txt", "a");
    tmp.write("s/closed/hidden.txt", "h");
    tmp.write("s/z/deep.txt", "z");
    const std::string root = tmp.str();
    ::chmod(root.c_str(), 0755);
    for (const char* dir : {"/s", "/s/z"})
        ::chmod((root + dir).c_str(), 0755);
    ::chmod((root + "/s/closed").c_str(), 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(WalkFindings(root), 0);
    } else {
        // Root enters every folder: the walk runs as another user.
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(90);
            ::_exit(WalkFindings(root));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << "1: files missing, 2: the closed folder not named, 4: folder not made";
    }
    ::chmod((root + "/s/closed").c_str(), 0755);
}
