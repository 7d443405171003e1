// The command line of the installed uninstaller, read the way a user sees it:
// does the program end quietly, ask first, or start removing by itself?
#include <gtest/gtest.h>
#include "Rig.h"
#include "ScenarioSupport.h"
#include "ControlIds.h"

using namespace qxtest;
using scenario::UninstallerRun;

namespace {

enum Outcome {
    EndsQuietly,        // no window at all: "/R" and "/D"
    AsksFirst,          // the confirmation question of the normal and the checked run
    StartsUnattended,   // straight to the main page, removal without a click, then it waits for "Finish"
    EndsByItself,       // the same, and it presses "Finish" itself ("/quiet")
    ShowsUsage,         // the usage box of "/?"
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
    {L"/Q v_ra", StartsUnattended},     // "/Q" is no "/quiet": it waits for "Finish"
    {L"v_ra /quiet", EndsByItself},
    {L"v_smt /", StartsUnattended},
    {L"/d 1234 C:\\Program Files\\Zenqo\\Halvex\\qxcliun.exe", EndsQuietly},
    {L"/?", ShowsUsage},
    // Other asks for help keep their meaning: the normal run asks first.
    {L"-h", AsksFirst},
    {L"/S", AsksFirst},
    {L"/Uninstall /quiet", AsksFirst},   // "/quiet" counts in the normal run only
};

Outcome Observe(UninstallerRun* run)
{
    HWND question = NULL;
    HWND mainPage = NULL;
    HWND usage = NULL;
    WaitUntil([&]() {
        question = FindUninstallerDialog(run->Pid(), MessageBox109);
        mainPage = FindUninstallerDialog(run->Pid(), MainPage);
        usage = FindUninstallerDialog(run->Pid(), UsageBox);
        return question || mainPage || usage || !run->IsRunning();
    }, 20000);
    if (usage) {
        PressButton(usage, IDOK);
        return ShowsUsage;
    }
    if (question) {
        PressButton(question, 2);   // "No" ends the program
        return AsksFirst;
    }
    if (mainPage) {
        WaitUntil([&]() { return ControlEnabled(mainPage, IDC_FINISH) || !IsWindow(mainPage); }, 60000);
        // An unattended run waits for "Finish": its page is still there a moment later.
        Sleep(500);
        if (!IsWindow(mainPage))
            return EndsByItself;
        PressButton(mainPage, IDC_FINISH);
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

// "/?": one box that lists the command lines, the deployment mode with its
// exit codes and the removal log; nothing is removed and nothing is written.
TEST_F(CommandLines, QuestionMarkShowsTheUsageAndRemovesNothing)
{
    const std::wstring entry = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvalinkMeetingClient";
    const std::wstring command = GetRegString(HKEY_LOCAL_MACHINE, entry, L"UninstallString", KEY_WOW64_32KEY);
    const std::wstring recorded = rig::SuiteFolder() + L"\\Halvex\\qxmeetui.dll";
    ASSERT_TRUE(WriteTextFile(recorded, "ui"));
    scenario::WriteInstallRecord(L"Halvex", L"Meeting", L"500", rig::SuiteFolder() + L"\\Halvex", {recorded});

    UninstallerRun run;
    ASSERT_TRUE(run.Start(L"/?"));
    HWND usage = WaitForUninstallerDialog(run.Pid(), UsageBox, 20000);
    ASSERT_TRUE(usage != NULL);
    EXPECT_EQ(std::wstring(kDialogCaption), WindowText(usage));
    std::wstring text = ControlText(usage, 0xFFFF);
    for (const wchar_t* part : {L"qxcliun.exe: ", L"qxcliun.exe v_meet", L"qxcliun.exe /quiet: ", L"0 removed",
                                L"3010", L"1618", L"1603", L"qxcliun.exe /U: ", L"qxcliun.exe /R: ",
                                L"qxcliun.exe /D handle file: ", L"qxcliun.exe /?: ", L"any \"/R...\" writes the entry",
                                L"QXCLIUN_LOG"})
        EXPECT_NE(std::wstring::npos, text.find(part)) << ToUtf8(part) << "\n" << ToUtf8(text);
    EXPECT_TRUE(FindUninstallerDialog(run.Pid(), MainPage) == NULL);
    PressButton(usage, IDOK);
    ASSERT_TRUE(run.Wait(20000));
    EXPECT_EQ(0u, run.ExitCode());
    EXPECT_TRUE(FileExists(recorded));
    EXPECT_TRUE(FileExists(rig::UninstallerPath()));
    EXPECT_EQ(command, GetRegString(HKEY_LOCAL_MACHINE, entry, L"UninstallString", KEY_WOW64_32KEY));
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
