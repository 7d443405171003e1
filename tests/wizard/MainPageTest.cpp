// The main page (102) created for real in this process: the painted progress
// bar, the stage sequence driven through the timer handler, the re-entrancy
// guard and the end of the sequence.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include "shell/ProgramState.h"
#include "wizard/Dialogs.h"
#include "wizard/UnInstallDlg.h"
#include "wizard/resource.h"
#include "util/TickSource.h"
#include <commctrl.h>
#include <vector>

using namespace qxtest;

namespace {

class MainPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_hInstance = GetModuleHandleW(NULL);
        g_bUnattended = FALSE;
        dlg = new CUnInstallDlg;
        hwnd = CreateDialogParamW(g_hInstance, MAKEINTRESOURCEW(IDD_MAIN), NULL, MainDlgProc, 0);
        ASSERT_TRUE(hwnd != NULL);
        ShowWindow(hwnd, SW_SHOW);
        Pump();
    }
    void TearDown() override
    {
        if (hwnd)
            DestroyWindow(hwnd);
        delete dlg;
    }
    static void Pump()
    {
        MSG message;
        while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // The filled columns of the bar's middle row, as painted on the screen.
    std::vector<bool> PaintedRow(int progress)
    {
        dlg->progress = progress;
        HWND bar = GetDlgItem(hwnd, IDC_PROGRESS_BAR);
        RedrawWindow(bar, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return ScreenRow();
    }
    // The filled columns of the bar's middle row as the screen shows them now.
    std::vector<bool> ScreenRow()
    {
        HWND bar = GetDlgItem(hwnd, IDC_PROGRESS_BAR);
        RECT client;
        GetClientRect(bar, &client);
        HDC dc = GetDC(bar);
        std::vector<bool> row;
        int y = (client.top + client.bottom) / 2;
        for (int x = client.left; x < client.right; ++x)
            row.push_back(GetPixel(dc, x, y) == RGB(0, 0, 100));
        ReleaseDC(bar, dc);
        return row;
    }
    // Blocks 7 pixels wide with 2-pixel gaps from the inset left edge up to
    // left + width * progress / 100; the last block may be narrower.
    std::vector<bool> ExpectedRow(int progress)
    {
        RECT client;
        GetClientRect(GetDlgItem(hwnd, IDC_PROGRESS_BAR), &client);
        std::vector<bool> row(client.right - client.left, false);
        int left = client.left + 1;
        int end = left + (client.right - left) * progress / 100;
        for (int x = left; x < end; ++x)
            row[x] = ((x - left) % 9) < 7;
        return row;
    }

    CUnInstallDlg* dlg = NULL;
    HWND hwnd = NULL;
};

TEST_F(MainPage, PaintsBlocksForTheProgress)
{
    for (int progress : {0, 50, 100}) {
        SCOPED_TRACE(progress);
        std::vector<bool> painted = PaintedRow(progress);
        EXPECT_EQ(ExpectedRow(progress), painted);
        size_t filled = 0;
        for (bool on : painted)
            filled += on;
        if (progress == 0)
            EXPECT_EQ(0u, filled);
        else
            EXPECT_GT(filled, 0u);
    }
    // At 100 the blocks reach the right edge of the client area (at most a
    // two-pixel gap can fall there).
    std::vector<bool> full = PaintedRow(100);
    int lastFilled = -1;
    for (int x = 0; x < static_cast<int>(full.size()); ++x) {
        if (full[x])
            lastFilled = x;
    }
    EXPECT_GE(lastFilled, static_cast<int>(full.size()) - 3);
}

TEST_F(MainPage, AnswersTheProgressLikeAProgressControl)
{
    dlg->progress = 42;
    EXPECT_EQ(42, SendMessageW(GetDlgItem(hwnd, IDC_PROGRESS_BAR), PBM_GETPOS, 0, 0));
}

TEST_F(MainPage, StagesRunInOrderOnePerTick)
{
    const unsigned expectedStages[] = {1, 2, 3, 4, 5, 6, 7, 10, 100, 100};
    const int expectedProgress[] = {10, 20, 40, 50, 60, 70, 80, 90, 100, 100};
    EXPECT_EQ(0u, dlg->stage);
    for (int i = 0; i < 10; ++i) {
        SendMessageW(hwnd, WM_TIMER, kStepTimerId, 0);
        EXPECT_EQ(expectedStages[i], dlg->stage) << "tick " << i;
        EXPECT_EQ(expectedProgress[i], dlg->progress) << "tick " << i;
    }
    EXPECT_TRUE(dlg->finished);
    EXPECT_FALSE(dlg->inStep);
}

TEST_F(MainPage, ANestedTickChangesNothing)
{
    dlg->stage = StageMeetingFiles;
    dlg->progress = 40;
    dlg->inStep = TRUE;     // a stage is running
    SendMessageW(hwnd, WM_TIMER, kStepTimerId, 0);
    EXPECT_EQ(static_cast<unsigned>(StageMeetingFiles), dlg->stage);
    EXPECT_EQ(40, dlg->progress);
    EXPECT_TRUE(dlg->inStep);
    dlg->inStep = FALSE;
    SendMessageW(hwnd, WM_TIMER, kStepTimerId, 0);
    EXPECT_EQ(static_cast<unsigned>(StageMeetingRecords), dlg->stage);
    EXPECT_EQ(50, dlg->progress);
}

// A tick delivered while a stage works (here from inside the stage-4 walk,
// as a message loop in a step would dispatch it) neither runs a stage nor
// moves the bar.
MainPage* g_tickTarget = NULL;
unsigned g_stageAfterNestedTick = 0;
int g_progressAfterNestedTick = 0;
bool g_nestedTickSent = false;

DWORD WINAPI NestingTickSource()
{
    if (!g_nestedTickSent && g_tickTarget) {
        g_nestedTickSent = true;
        SendMessageW(g_pUnInstallDlg->hwnd, WM_TIMER, kStepTimerId, 0);
        g_stageAfterNestedTick = g_pUnInstallDlg->stage;
        g_progressAfterNestedTick = g_pUnInstallDlg->progress;
    }
    return GetTickCount();
}

TEST_F(MainPage, ATickDeliveredDuringAStageChangesNothing)
{
    const wchar_t record[] = L"Software\\NORVALINK\\Deinstall\\Zenqo Meetings\\Halvex\\500";
    ScratchFolder files(L"nestedtick");
    ASSERT_TRUE(WriteTextFile(files / L"a.dll", "x"));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, record, L"a.dll", files / L"a.dll", KEY_WOW64_32KEY));
    dlg->stage = StageMeetingRecords;
    dlg->progress = 40;
    g_tickTarget = this;
    g_nestedTickSent = false;
    TickSourceFn previous = ReplaceTickSource(NestingTickSource);

    SendMessageW(hwnd, WM_TIMER, kStepTimerId, 0);

    ReplaceTickSource(previous);
    g_tickTarget = NULL;
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"Software\\NORVALINK", KEY_WOW64_32KEY);
    ASSERT_TRUE(g_nestedTickSent);
    EXPECT_EQ(static_cast<unsigned>(StageMeetingRecords), g_stageAfterNestedTick);
    EXPECT_EQ(40, g_progressAfterNestedTick);
    EXPECT_EQ(static_cast<unsigned>(StageAgentRecords), dlg->stage);
    EXPECT_EQ(50, dlg->progress);
    EXPECT_FALSE(FileExists(files / L"a.dll"));
}

// Each tick repaints the bar at once: what the screen shows after the tick,
// with no redraw asked for and no message loop running, is the new progress.
TEST_F(MainPage, EachTickRepaintsTheBarOnTheScreen)
{
    Pump();
    for (int tick = 0; tick < 4; ++tick) {
        SendMessageW(hwnd, WM_TIMER, kStepTimerId, 0);
        SCOPED_TRACE(dlg->progress);
        EXPECT_EQ(ExpectedRow(dlg->progress), ScreenRow());
    }
}

TEST_F(MainPage, AStageThatDoesNotExistEndsTheSequence)
{
    for (unsigned stage : {8u, 9u, 11u, 99u, 1000u}) {
        SCOPED_TRACE(stage);
        dlg->stage = stage;
        dlg->progress = 30;
        dlg->finished = FALSE;
        SendMessageW(hwnd, WM_TIMER, kStepTimerId, 0);
        EXPECT_EQ(100, dlg->progress);
        EXPECT_TRUE(dlg->finished);
        EXPECT_EQ(stage, dlg->stage);
    }
}

TEST_F(MainPage, TheFinishTickLeavesOnlyFinish)
{
    SendMessageW(hwnd, WM_TIMER, kFinishTimerId, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, IDC_FINISH)));   // not finished yet
    dlg->finished = TRUE;
    SendMessageW(hwnd, WM_TIMER, kFinishTimerId, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, IDC_FINISH)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, IDC_CANCEL)));
    EXPECT_EQ(IDC_FINISH, LOWORD(SendMessageW(hwnd, DM_GETDEFID, 0, 0)));
    EXPECT_EQ(GetDlgItem(hwnd, IDC_FINISH), GetFocus());
}

TEST_F(MainPage, StartsWithUninstallAndCancelUsable)
{
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, IDC_UNINSTALL)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hwnd, IDC_CANCEL)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, IDC_FINISH)));
    // The template's hidden controls stay hidden and disabled.
    for (int id : {IDC_CHECK_MEETING, IDC_CHECK_ROAMLINK, IDC_CHECK_AGENT}) {
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(hwnd, id)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, id)));
    }
}

// ---- the Uninstall command ------------------------------------------------------

const wchar_t kRecordKey[] = L"Software\\NORVALINK\\Deinstall\\Zenqo Meetings\\Halvex\\500";

class UninstallCommand : public MainPage {
protected:
    UninstallCommand() : files(L"uninstallcommand") {}
    void TearDown() override
    {
        KillTimer(hwnd, kStepTimerId);
        KillTimer(hwnd, kFinishTimerId);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"Software\\NORVALINK", KEY_WOW64_32KEY);
        MainPage::TearDown();
    }
    // WM_COMMAND 1008 as another program (or a nested message loop) delivers
    // it: straight to the dialog, whatever the button's state.
    void SendUninstall()
    {
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_UNINSTALL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDC_UNINSTALL)));
    }
    // What stage 2's registration clean-up does to the install records.
    static void DeleteInstallRecords()
    {
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"Software\\NORVALINK", KEY_WOW64_32KEY);
        ASSERT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kRecordKey, KEY_WOW64_32KEY));
    }
    ScratchFolder files;
};

// A second command while the removal runs neither runs the installer pass
// again nor takes the snapshot again: the records that stages 4 and 5 read
// would be gone by then.
TEST_F(UninstallCommand, RunsOnceWhateverSendsIt)
{
    std::wstring file = files / L"only-in-a-record.dll";
    ASSERT_TRUE(WriteTextFile(file, "x"));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRecordKey, L"only-in-a-record.dll", file, KEY_WOW64_32KEY));
    SendUninstall();
    ASSERT_TRUE(dlg->started);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, IDC_UNINSTALL)));
    DeleteInstallRecords();

    SendUninstall();
    dlg->finished = TRUE;   // a finished removal takes no second command either
    SendUninstall();

    dlg->stage = StageMeetingRecords;
    SendMessageW(hwnd, WM_TIMER, kStepTimerId, 0);
    EXPECT_FALSE(FileExists(file));
}

// The snapshot is taken when the removal starts, after the installer pass and
// before any stage: the stage-4 walk deletes a file that only a record lists
// even though the records are gone from the registry by then.
TEST_F(UninstallCommand, StageFourWorksFromTheSnapshotTakenAtTheStart)
{
    std::wstring file = files / L"only-in-a-record.dll";
    ASSERT_TRUE(WriteTextFile(file, "x"));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRecordKey, L"only-in-a-record.dll", file, KEY_WOW64_32KEY));
    SendUninstall();
    ASSERT_TRUE(dlg->suiteSnapshot.IsTaken());
    DeleteInstallRecords();

    dlg->stage = StageMeetingRecords;
    SendMessageW(hwnd, WM_TIMER, kStepTimerId, 0);

    EXPECT_EQ(static_cast<unsigned>(StageAgentRecords), dlg->stage);
    EXPECT_FALSE(FileExists(file));
}

} // namespace
