#include <gtest/gtest.h>
#include "shell/RunMode.h"

namespace {

struct RunModeCase {
    const char* name;
    const wchar_t* commandLine;
    RunMode mode;
    bool preselection;
    bool deployment;    // "/quiet" as a word
};

const RunModeCase kRunModeCases[] = {
    {"Absent", NULL, RunNormal, false, false},
    {"Empty", L"", RunNormal, false, false},
    {"RegisterUpper", L"/R", RunRegisterEntry, false, false},
    {"RegisterLower", L"/r", RunRegisterEntry, false, false},
    {"RegisterAfterDashSwitch", L"-x /r", RunRegisterEntry, false, false},
    {"AnyWordStartingWithSlashRRegisters", L"/Restart", RunRegisterEntry, false, false},
    {"RWithoutSlash", L"R", RunNormal, false, false},
    {"CheckedUpper", L"/U", RunChecked, false, false},
    {"CheckedAnywhere", L"abc /u", RunChecked, false, false},
    {"CheckedKeepsPreselectionText", L"/U v_meet", RunChecked, true, false},
    {"CheckedKeepsItsModeWithQuiet", L"/U /quiet", RunChecked, false, true},
    {"DeleteAfterExit", L"/d 1234 C:\\Program Files\\Zenqo\\Halvex\\qxcliun.exe", RunDeleteAfterExit, false, false},
    {"DeleteUpper", L"/D", RunDeleteAfterExit, false, false},
    {"OnlyFirstSlashCounts", L"/x /R", RunNormal, false, false},
    {"UnknownSwitchKeepsPreselection", L"/Q v_ra", RunNormal, true, false},
    {"TrailingSlash", L"v_meet /", RunNormal, true, false},
    {"CapitalPreselectionDoesNotCount", L"V_MEET", RunNormal, false, false},
    {"PreselectionInsideAWord", L"xv_smty", RunNormal, true, false},
    {"EachPreselection", L"v_ra", RunNormal, true, false},
    // "/?" is the usage box; the other asks for help keep the normal run.
    {"Usage", L"/?", RunUsage, false, false},
    {"UsageAfterAPreselection", L"v_meet /?", RunUsage, true, false},
    {"DashHelpIsANormalRun", L"-h", RunNormal, false, false},
    {"SlashHIsANormalRun", L"/h", RunNormal, false, false},
    {"SlashSIsANormalRun", L"/S", RunNormal, false, false},
    // "/quiet" begins with "/q", which selects the normal run.
    {"Quiet", L"/quiet", RunNormal, false, true},
    {"QuietInAnyCase", L"/QUIET", RunNormal, false, true},
    {"QuietAfterAPreselection", L"v_meet\t/Quiet", RunNormal, true, true},
    {"QuietBeforeAnotherWord", L"/quiet v_ra", RunNormal, true, true},
    {"QuietAfterASwitchThatDecides", L"/R /quiet", RunRegisterEntry, false, true},
    {"QuietMustBeAWholeWord", L"/quietly", RunNormal, false, false},
    {"QuietInsideAWord", L"x/quiet", RunNormal, false, false},
    {"QuietWithoutItsSlash", L"quiet", RunNormal, false, false},
    {"ShortQ", L"/q", RunNormal, false, false},
};

class RunModeTable : public ::testing::TestWithParam<RunModeCase> {};

TEST_P(RunModeTable, PicksTheModeAndPreselection)
{
    const RunModeCase& c = GetParam();
    EXPECT_EQ(c.mode, ParseRunMode(c.commandLine));
    EXPECT_EQ(c.preselection, HasProductPreselection(c.commandLine) != FALSE);
    EXPECT_EQ(c.deployment, HasDeploymentSwitch(c.commandLine) != FALSE);
}

// The case names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(CommandLines, RunModeTable, ::testing::ValuesIn(kRunModeCases),
                         [](const ::testing::TestParamInfo<RunModeCase>& info) { return info.param.name; });

} // namespace
