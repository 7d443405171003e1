/*
 * Runs a table of command lines through ParseRunMode and HasProductPreselection. Both read the
 * same text separately, so a line can select a mode and carry a preselection at once.
 */
#include <gtest/gtest.h>
#include "shell/RunMode.h"

namespace {

struct RunModeCase {
    const char* name;
    const wchar_t* commandLine;
    RunMode mode;
    // Matched as lower-case text anywhere in the line: "xv_smty" counts, "V_MEET" does not.
    bool preselection;
};

// The letter after the first slash decides, in upper or lower case: "/x /R" stays RunNormal
// because "/R" comes second. A NULL line is valid input and counts as empty.
const RunModeCase kRunModeCases[] = {
    {"Absent", NULL, RunNormal, false},
    {"Empty", L"", RunNormal, false},
    {"RegisterUpper", L"/R", RunRegisterEntry, false},
    {"RegisterLower", L"/r", RunRegisterEntry, false},
    {"RegisterAfterDashSwitch", L"-x /r", RunRegisterEntry, false},
    {"RWithoutSlash", L"R", RunNormal, false},
    {"CheckedUpper", L"/U", RunChecked, false},
    {"CheckedAnywhere", L"abc /u", RunChecked, false},
    {"CheckedKeepsPreselectionText", L"/U v_meet", RunChecked, true},
    {"DeleteAfterExit", L"/d 1234 C:\\Program Files\\Zenqo\\Halvex\\qxcliun.exe", RunDeleteAfterExit, false},
    {"DeleteUpper", L"/D", RunDeleteAfterExit, false},
    {"OnlyFirstSlashCounts", L"/x /R", RunNormal, false},
    {"UnknownSwitchKeepsPreselection", L"/Q v_ra", RunNormal, true},
    {"TrailingSlash", L"v_meet /", RunNormal, true},
    {"CapitalPreselectionDoesNotCount", L"V_MEET", RunNormal, false},
    {"PreselectionInsideAWord", L"xv_smty", RunNormal, true},
    {"EachPreselection", L"v_ra", RunNormal, true},
};

class RunModeTable : public ::testing::TestWithParam<RunModeCase> {};

TEST_P(RunModeTable, PicksTheModeAndPreselection)
{
    const RunModeCase& c = GetParam();
    EXPECT_EQ(c.mode, ParseRunMode(c.commandLine));
    EXPECT_EQ(c.preselection, HasProductPreselection(c.commandLine) != FALSE);
}

// The case names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(CommandLines, RunModeTable, ::testing::ValuesIn(kRunModeCases),
                         [](const ::testing::TestParamInfo<RunModeCase>& info) { return info.param.name; });

} // namespace
