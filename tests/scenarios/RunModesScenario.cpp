// The command line of the installed uninstaller, read the way a user sees it:
// does the program end quietly, ask first, or start removing by itself?
#include <gtest/gtest.h>
#include "Rig.h"
#include "ScenarioSupport.h"

using namespace qxtest;
using scenario::UninstallerRun;

namespace {

enum Outcome {
    EndsQuietly,        // no window at all: "/R" and "/D"
    AsksFirst,          // the confirmation question of the normal and the checked run
    StartsUnattended,   // straight to the main page, removal without a click
};

struct CommandLineCase {
    const wchar_t* arguments;
    Outcome outcome;
};

const CommandLineCase kCommandLines[] = {
    {L"", AsksFirst},
    {L"/R", EndsQuietly},
    {L"/r", EndsQuietly},
    {L"-x /r", EndsQuietly},
    {L"R", AsksFirst},
    {L"/x /R", AsksFirst},              // only the first slash counts
    {L"/", AsksFirst},
    {L"/U v_meet", AsksFirst},          // pre-selection counts only in the normal run
    {L"abc /u v_meet", AsksFirst},
    {L"abc v_meet", StartsUnattended},
    {L"V_MEET", AsksFirst},
    {L"xv_smty", StartsUnattended},
    {L"/Q v_ra", StartsUnattended},
    {L"v_smt /", StartsUnattended},
    {L"/d 1234 C:\\Program Files\\Zenqo\\Halvex\\qxcliun.exe", EndsQuietly},
};

Outcome Observe(UninstallerRun* run)
{
    HWND question = NULL;
    HWND mainPage = NULL;
    WaitUntil([&]() {
        question = FindUninstallerDialog(run->Pid(), MessageBox109);
        mainPage = FindUninstallerDialog(run->Pid(), MainPage);
        return question || mainPage || !run->IsRunning();
    }, 20000);
    if (question) {
        PressButton(question, 2);   // "No" ends the program
        return AsksFirst;
    }
    if (mainPage) {
        if (run->WaitFinished(mainPage))
            PressButton(mainPage, 1004);
        return StartsUnattended;
    }
    return EndsQuietly;
}

class CommandLines : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig::InstallPart(L"uninstaller")); }
};

TEST_F(CommandLines, PickTheRunModeAndPreselection)
{
    for (const CommandLineCase& c : kCommandLines) {
        SCOPED_TRACE(testing::Message() << "command line \"" << std::string(c.arguments, c.arguments + wcslen(c.arguments)) << "\"");
        UninstallerRun run;
        ASSERT_TRUE(run.Start(c.arguments));
        EXPECT_EQ(c.outcome, Observe(&run));
        ASSERT_TRUE(run.Wait(20000));
        EXPECT_EQ(0u, run.ExitCode());
    }
}

TEST_F(CommandLines, CheckedRunOnXpLetsAnAdministratorThrough)
{
    // Before Vista "/U" compares groups; Wine's user is an administrator (544),
    // who may remove a suite recorded with any group.
    SetReportedVersion(L"qxcliun.exe", L"winxp");
    SetRegDword(HKEY_LOCAL_MACHINE,
                L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvalinkMeetingClient", L"InstallerGroup",
                545, KEY_WOW64_32KEY);
    UninstallerRun run;
    ASSERT_TRUE(run.Start(L"/U"));
    EXPECT_EQ(AsksFirst, Observe(&run));
    ASSERT_TRUE(run.Wait(20000));
}

TEST_F(CommandLines, MessageDialogIsTopmostOnlyOnOldSystems)
{
    struct VersionCase {
        const wchar_t* version;
        bool topmost;
    } versions[] = {{L"win98", true}, {L"nt40", true}, {L"win2k", false}, {L"winxp", false}, {L"win7", false}};
    for (const VersionCase& v : versions) {
        SCOPED_TRACE(testing::Message() << std::string(v.version, v.version + wcslen(v.version)));
        SetReportedVersion(L"qxcliun.exe", v.version);
        UninstallerRun run;
        ASSERT_TRUE(run.Start(L""));
        HWND question = WaitForUninstallerDialog(run.Pid(), MessageBox109, 20000);
        ASSERT_TRUE(question != NULL);
        Sleep(200);
        EXPECT_EQ(v.topmost, (GetWindowLongW(question, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
        PressButton(question, 2);
        ASSERT_TRUE(run.Wait(20000));
    }
}

} // namespace
