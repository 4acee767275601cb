// The console's run of one task gives how the task ended, as the panel logic tells it, with the file
// and the reason of a failure; tolva-copy and velmora-cli decide their exit codes from it.

#include "ConsoleTask.h"
#include "engine/planning/Planning.h"
#include "engine/tasks/Validation.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Validated and planned with the default settings and the classic plan, whose small files form a task of
// their own; each task run in turn, its log thrown away.
std::vector<tolva::TaskOutcome> CopyAll(const std::vector<std::string>& sources,
                                        const std::vector<std::string>& dests) {
    tolva::TValidation input;
    input.Sources = sources;
    input.Dests = dests;
    input.Settings.ctPlanner = tolva::kPlannerClassic;
    tolva::TValidated validated = tolva::ValidateFileLists(input);
    EXPECT_TRUE(validated.Ok) << validated.Error;
    std::FILE* log = std::fopen("/dev/null", "w");
    std::vector<tolva::TaskOutcome> outcomes;
    for (auto& task : validated.Tasks) {
        std::vector<std::string> report;
        EXPECT_TRUE(tolva::BuildProfile(task, report));
        outcomes.push_back(tolvacopy::RunTask(task, false, log));
    }
    std::fclose(log);
    return outcomes;
}

} // namespace

TEST(ConsoleTask, EachRunEndsWithItsOutcome) {
    testsupport::TempDir dir;
    const std::string big = dir.write("in/big.bin", std::string(300000, 'b'));
    const std::string small = dir.write("in/small.txt", "small");
    dir.write("blocker", "a file where the destination folder should be");
    struct Case {
        const char* name;
        std::string destDir;
        bool done;
        std::vector<std::string> failedPaths; // the big file's task first, the small files' last
    };
    const Case cases[] = {
        {"both copied", dir.file("out"), true, {}},
        {"destination folder is a file",
         dir.file("blocker/out"),
         false,
         {dir.file("blocker/out/big.bin"), dir.file("blocker/out")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcomes = CopyAll({big, small}, {c.destDir + "/big.bin", c.destDir + "/small.txt"});
        ASSERT_EQ(outcomes.size(), 2u);
        for (size_t i = 0; i < outcomes.size(); ++i) {
            EXPECT_EQ(outcomes[i].Done(), c.done) << i;
            if (c.done) {
                EXPECT_TRUE(outcomes[i].Failures.empty()) << i;
                continue;
            }
            EXPECT_TRUE(outcomes[i].Failed()) << i;
            ASSERT_EQ(outcomes[i].Failures.size(), 1u) << i;
            EXPECT_EQ(outcomes[i].Failures[0].Path, c.failedPaths[i]);
            EXPECT_NE(outcomes[i].Failures[0].Reason.find("Failed while creating"), std::string::npos)
                << outcomes[i].Failures[0].Reason;
        }
    }
}
