// The main page during a whole run: the stage sequence seen on the progress
// bar, "Finish", "Cancel" before and during the removal, and keys that must do nothing.
#include <gtest/gtest.h>
#include "Rig.h"
#include "ScenarioSupport.h"
#include "ControlIds.h"

using namespace qxtest;
using scenario::LockedFile;
using scenario::ProgressWatch;
using scenario::UninstallerRun;

namespace {


// The values that follow the installer-driven pass (which leaves the bar at 0).
std::vector<int> StageValues(const std::vector<int>& seen)
{
    std::vector<int> stages;
    for (int value : seen) {
        if (value >= 10 && (stages.empty() || value > stages.back()))
            stages.push_back(value);
    }
    return stages;
}

class Removal : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig::InstallPart(L"uninstaller")); }
};

TEST_F(Removal, UnattendedStartRunsEveryStageWithoutAClick)
{
    UninstallerRun run;
    ASSERT_TRUE(run.Start(L"v_meet"));
    HWND page = run.WaitMainPage();
    ASSERT_TRUE(page != NULL);
    EXPECT_TRUE(FindUninstallerDialog(run.Pid(), MessageBox109) == NULL);
    ProgressWatch watch(page);
    ASSERT_TRUE(run.WaitFinished(page));
    Sleep(50);

    const std::vector<int> expected = {10, 20, 40, 50, 60, 70, 80, 90, 100};
    std::vector<int> seen = watch.Values();
    EXPECT_EQ(expected, StageValues(seen));
    // Every value seen is one of the stage values or the installer pass's (0 or a multiple of 3 up to 84).
    for (int value : seen)
        EXPECT_TRUE(value == 0 || (value <= 84 && value % 3 == 0) || value % 10 == 0) << value;

    // Only "Finish" is left, as the default button.
    EXPECT_FALSE(ControlEnabled(page, IDC_UNINSTALL));
    EXPECT_FALSE(ControlEnabled(page, IDC_CANCEL));
    EXPECT_EQ(IDC_FINISH, DefaultButton(page));
    PressButton(page, IDC_FINISH);
    // Nothing waits for a restart: no prompt.
    EXPECT_TRUE(StaysAbsent(run.Pid(), RestartPrompt, 1500));
    ASSERT_TRUE(run.Wait(20000));
    EXPECT_EQ(0u, run.ExitCode());
}

TEST_F(Removal, CancelBeforeUninstallClosesAtOnce)
{
    UninstallerRun run;
    ASSERT_TRUE(run.Start(L""));
    HWND page = run.ConfirmAndGetMainPage();
    ASSERT_TRUE(page != NULL);
    EXPECT_EQ(L"Uninstall Zenqo Software", WindowText(page));
    PressButton(page, IDC_CANCEL);
    ASSERT_TRUE(run.Wait(20000));
    EXPECT_TRUE(FindUninstallerDialog(run.Pid(), MessageBox109) == NULL);
    EXPECT_EQ(0u, run.ExitCode());
}

TEST_F(Removal, CancelDuringTheRemovalAsksAndNoResumesWhereItStood)
{
    UninstallerRun run;
    ASSERT_TRUE(run.Start(L""));
    HWND page = run.ConfirmAndGetMainPage();
    ASSERT_TRUE(page != NULL);
    ProgressWatch watch(page);
    PressButton(page, IDC_UNINSTALL);
    HWND question = scenario::PressCancelWhenProgressReaches(&run, page, &watch, 40);
    ASSERT_TRUE(question != NULL);
    EXPECT_EQ(L"Are you sure you want to exit Uninstall?", ControlText(question, IDC_MESSAGE_TEXT));
    EXPECT_TRUE(ControlVisible(question, 2));
    EXPECT_FALSE(ControlEnabled(page, IDC_CANCEL));
    // While the question is up the timers stand still.
    int stoodAt = ReadProgress(page);
    Sleep(700);
    EXPECT_EQ(stoodAt, ReadProgress(page));
    EXPECT_LT(stoodAt, 100);

    PressButton(question, 2);   // "No"
    // "Cancel" can be pressed again while the rest of the removal runs.
    bool cancelEnabledAgain = false;
    WaitUntil([&]() {
        cancelEnabledAgain = ControlEnabled(page, IDC_CANCEL);
        return cancelEnabledAgain || ReadProgress(page) >= 100;
    }, 10000);
    EXPECT_TRUE(cancelEnabledAgain);
    ASSERT_TRUE(run.WaitFinished(page));
    std::vector<int> stages = StageValues(watch.Values());
    const std::vector<int> expected = {10, 20, 40, 50, 60, 70, 80, 90, 100};
    EXPECT_EQ(expected, stages);    // no stage ran twice, none was skipped
    PressButton(page, IDC_FINISH);
    ASSERT_TRUE(run.Wait(20000));
}

TEST_F(Removal, ConfirmedCancelEndsWithoutTheRestartPrompt)
{
    // A locked file listed by an install record is queued at stage 4; the run
    // is cancelled before stage 10 hands the queue to the system.
    std::wstring locked = rig::SuiteFolder() + L"\\Halvex\\qxmeetcore.dll";
    ASSERT_TRUE(WriteTextFile(locked, "core"));
    scenario::WriteInstallRecord(L"Halvex", L"Meeting", L"500", rig::SuiteFolder() + L"\\Halvex", {locked});
    LockedFile hold(locked);
    ASSERT_TRUE(hold.IsHeld());

    UninstallerRun run;
    ASSERT_TRUE(run.Start(L""));
    HWND page = run.ConfirmAndGetMainPage();
    ASSERT_TRUE(page != NULL);
    ProgressWatch watch(page);
    PressButton(page, IDC_UNINSTALL);
    HWND question = scenario::PressCancelWhenProgressReaches(&run, page, &watch, 60);
    ASSERT_TRUE(question != NULL);
    EXPECT_LT(ReadProgress(page), 100);
    PressButton(question, 1);   // "Yes": leave now

    EXPECT_TRUE(StaysAbsent(run.Pid(), RestartPrompt, 1500));
    ASSERT_TRUE(run.Wait(20000));
    EXPECT_EQ(0u, run.ExitCode());
    for (const std::wstring& entry : PendingFileRenames())
        EXPECT_EQ(std::wstring::npos, ToUpperAscii(entry).find(L"QXMEETCORE.DLL"));
    EXPECT_TRUE(FileExists(locked));
}

TEST_F(Removal, EscapeAltF4AndTheCloseBoxDoNothingOnTheMainPage)
{
    UninstallerRun run;
    ASSERT_TRUE(run.Start(L""));
    HWND page = run.ConfirmAndGetMainPage();
    ASSERT_TRUE(page != NULL);
    Sleep(200);
    PressKey(page, VK_ESCAPE);
    PressKey(page, VK_F4, true);
    PostMessageW(page, WM_SYSCOMMAND, SC_CLOSE, 0);
    PostMessageW(page, WM_CLOSE, 0, 0);
    EXPECT_TRUE(StaysAbsent(run.Pid(), MessageBox109, 1000));
    EXPECT_TRUE(run.IsRunning());
    EXPECT_TRUE(IsWindow(page));
    EXPECT_TRUE(ControlEnabled(page, IDC_UNINSTALL));
    EXPECT_EQ(0, ReadProgress(page));
    PressButton(page, IDC_CANCEL);
    ASSERT_TRUE(run.Wait(20000));
}

} // namespace
