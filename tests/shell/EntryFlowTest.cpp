// The deployment mode's exit code, from how the main page ended, the failures
// that still stand and whether a restart is needed. The runs behind each code
// are in tests/scenarios (DeploymentMode).
#include <gtest/gtest.h>
#include "shell/EntryFlow.h"
#include "wizard/Dialogs.h"

namespace {

struct ExitCase {
    const char* name;
    INT_PTR mainPageResult;
    DWORD standingFailures;
    BOOL restartNeeded;
    DWORD exitCode;
};

const ExitCase kExitCases[] = {
    {"Removed", IDOK, 0, FALSE, 0},
    {"RemovedRestartNeeded", IDOK, 0, TRUE, 3010},
    {"AStepFailed", IDOK, 1, FALSE, 1603},
    {"AFailureOutweighsTheRestart", IDOK, 2, TRUE, 1603},
    {"Busy", kMainPageBusy, 0, FALSE, 1618},
    {"BusyBeforeAnythingCouldFail", kMainPageBusy, 1, TRUE, 1618},
    {"CancelConfirmed", IDCANCEL, 0, TRUE, 1602},
    {"MainPageNotShown", -1, 0, FALSE, 1603},
};

class DeploymentExitCodes : public ::testing::TestWithParam<ExitCase> {};

TEST_P(DeploymentExitCodes, FollowWindowsInstallersCodes)
{
    const ExitCase& c = GetParam();
    EXPECT_EQ(c.exitCode, DeploymentExitCode(c.mainPageResult, c.standingFailures, c.restartNeeded));
}

INSTANTIATE_TEST_SUITE_P(Ends, DeploymentExitCodes, ::testing::ValuesIn(kExitCases),
                         [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

} // namespace
