// The message dialog (109) in each of its modes, shown for real and read back
// from another thread as a person would see it.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include "UiDriver.h"
#include "shell/ProgramState.h"
#include "shell/EntryFlow.h"
#include "shell/UserGroup.h"
#include "wizard/Dialogs.h"
#include "wizard/resource.h"
#include <thread>

using namespace qxtest;

namespace {

struct ModeCase {
    const char* name;
    int mode;
    const wchar_t* text;    // control 1016
    bool singleOk;
};

const ModeCase kModes[] = {
    {"ConfirmUninstall", 0, L"Are you sure you want to uninstall \"Zenqo Software\"?", false},
    {"ConfirmExit", 1, L"Are you sure you want to exit Uninstall?", false},
    {"Meeting", 2, L"You cannot uninstall Halvex, because a meeting is currently in progress. Once your meeting is over, please try again.", true},
    {"Recorder", 3, L"You cannot uninstall Halvex, because a recorder is currently in progress. Once your recorder is over, please try again.", true},
    {"Player", 4, L"You cannot uninstall Halvex, because a player is currently in progress. Once your player is over, please try again.", true},
    {"Editor", 5, L"You cannot uninstall Halvex, because a editor is currently in progress. Once your editor is over, please try again.", true},
    {"RemoteSession", 6, L"You cannot uninstall Roamlink, because you are currently using a remote computer. Once you have finished using the remote computer, please try again.", true},
    {"InstalledAsAdministrator", 7, L"Zenqo Application was installed as administrator. Please run the uninstall as administrator to completely remove it from your computer.", true},
    {"RoamlinkSetup", 8, L"You cannot uninstall Roamlink because the Roamlink Setup Wizard is currently running. Please try again after setup is complete.", true},
    {"RemoteAccessSetup", 9, L"You cannot uninstall Remote Access because the Remote Access Setup Wizard is currently running. Please try again after setup is complete.", true},
    {"UnknownModeKeepsTemplateText", 12, L"Are you sure you want to uninstall \"Zenqo Software\"?", true},
};

// What the driver thread saw on the dialog.
struct Seen {
    bool found;
    std::wstring text;
    std::wstring yesText;
    bool noVisible;
    bool questionIconVisible;
    bool warningIconVisible;
    RECT yes;
    RECT expectedYes;   // where the centred "OK" must stand
    bool topmost;
};

// Shows the dialog on this thread; a second thread reads it and then presses
// the given control (or sends the given key).
INT_PTR ShowAndRead(int mode, Seen* seen, int pressId, WORD key = 0)
{
    g_hInstance = GetModuleHandleW(NULL);
    CSureDlg dialog(mode);
    g_pSureDlg = &dialog;
    std::thread driver([=]() {
        HWND shown = WaitForUninstallerDialog(GetCurrentProcessId(), MessageBox109, 10000);
        seen->found = shown != NULL;
        if (!shown)
            return;
        // The dialog has finished its initialisation once its text can be read.
        Sleep(100);
        seen->text = ControlText(shown, IDC_MESSAGE_TEXT);
        seen->yesText = ControlText(shown, IDC_MESSAGE_YES);
        seen->noVisible = ControlVisible(shown, IDC_MESSAGE_NO);
        seen->questionIconVisible = ControlVisible(shown, IDC_MESSAGE_QUESTION_ICON);
        seen->warningIconVisible = ControlVisible(shown, IDC_MESSAGE_WARNING_ICON);
        seen->yes = ControlRect(shown, IDC_MESSAGE_YES);
        // The template's buttons: "Yes" at 66,41 50x14 and "No" at 118,41 50x14
        // (dialog units; the dialog manager converts position and size apart).
        RECT yesPlace = {66, 41, 50, 14};
        RECT noPlace = {118, 41, 50, 14};
        MapDialogRect(shown, &yesPlace);
        MapDialogRect(shown, &noPlace);
        LONG width = yesPlace.right;
        LONG noRight = noPlace.left + noPlace.right;
        seen->expectedYes.left = yesPlace.left + (noRight - yesPlace.left) / 2 - width / 2;
        seen->expectedYes.right = seen->expectedYes.left + width;
        seen->topmost = (GetWindowLongW(shown, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        if (key)
            PressKey(shown, key);
        else
            PressButton(shown, pressId);
    });
    INT_PTR result = ShowMessageDialog(NULL);
    driver.join();
    g_pSureDlg = NULL;
    return result;
}

class MessageModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(MessageModes, ShowTheModesTextButtonsAndIcon)
{
    const ModeCase& c = GetParam();
    Seen seen = {};
    INT_PTR result = ShowAndRead(c.mode, &seen, IDC_MESSAGE_YES);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(std::wstring(c.text), seen.text);
    if (c.singleOk) {
        EXPECT_EQ(L"OK", seen.yesText);
        EXPECT_FALSE(seen.noVisible);
        EXPECT_FALSE(seen.questionIconVisible);
        EXPECT_TRUE(seen.warningIconVisible);
        EXPECT_EQ(seen.expectedYes.left, seen.yes.left);
        EXPECT_EQ(seen.expectedYes.right, seen.yes.right);
        EXPECT_NE(seen.expectedYes.left, 0);
    } else {
        EXPECT_EQ(L"Yes", seen.yesText);
        EXPECT_TRUE(seen.noVisible);
        EXPECT_TRUE(seen.questionIconVisible);
        EXPECT_FALSE(seen.warningIconVisible);
    }
    // Windows 2000 and later: not topmost.
    EXPECT_FALSE(seen.topmost);
}

INSTANTIATE_TEST_SUITE_P(Modes, MessageModes, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

TEST(MessageDialog, NoAndEscAnswerCancel)
{
    Seen seen = {};
    EXPECT_EQ(IDCANCEL, ShowAndRead(kMessageConfirmExit, &seen, IDC_MESSAGE_NO));
    EXPECT_EQ(IDCANCEL, ShowAndRead(kMessageConfirmUninstall, &seen, 0, VK_ESCAPE));
    // With one "OK" left, Esc still closes the dialog, with the cancel answer.
    EXPECT_EQ(IDCANCEL, ShowAndRead(kMessageBusyMeeting, &seen, 0, VK_ESCAPE));
}

// ---- the checked run ----------------------------------------------------------
//
// Wine's user is always an administrator, so the refusal cannot be reached by
// a real "/U" run: the group codes are supplied here.

struct CheckedRunCase {
    const char* name;
    BOOL vistaOrLater;
    int userGroup;
    int recordedGroup;
    bool refused;
};

const CheckedRunCase kCheckedRuns[] = {
    {"UserOfAnAdministratorsSuite", FALSE, GroupUsers, GroupAdministrators, true},
    {"PowerUserOfAnAdministratorsSuite", FALSE, GroupPowerUsers, GroupAdministrators, true},
    {"UserOfAPowerUsersSuite", FALSE, GroupUsers, GroupPowerUsers, true},
    {"UserOfAUsersSuite", FALSE, GroupUsers, GroupUsers, false},
    {"Administrator", FALSE, GroupAdministrators, GroupAdministrators, false},
    // From Vista on there is no group check at all.
    {"VistaUserOfAnAdministratorsSuite", TRUE, GroupUsers, GroupAdministrators, false},
};

class CheckedRun : public ::testing::TestWithParam<CheckedRunCase> {};

// A refused run shows mode 7 and ends: neither the question nor the wizard
// follows. An allowed run goes on to the question ("No" ends it here).
TEST_P(CheckedRun, RefusesWithModeSevenAndNothingElse)
{
    const CheckedRunCase& c = GetParam();
    g_hInstance = GetModuleHandleW(NULL);
    g_bUnattended = FALSE;
    std::vector<std::wstring> texts;
    bool mainPageSeen = false;
    std::thread driver([&]() {
        for (;;) {
            HWND shown = WaitForUninstallerDialog(GetCurrentProcessId(), MessageBox109, 1500);
            if (!shown)
                break;
            Sleep(100);
            texts.push_back(ControlText(shown, IDC_MESSAGE_TEXT));
            PressButton(shown, ControlVisible(shown, IDC_MESSAGE_NO) ? IDC_MESSAGE_NO : IDC_MESSAGE_YES);
            WaitUntil([&]() { return !IsWindow(shown); }, 5000);
        }
        mainPageSeen = FindUninstallerDialog(GetCurrentProcessId(), MainPage) != NULL;
    });
    RunCheckedUninstallFor(c.vistaOrLater, c.userGroup, c.recordedGroup);
    driver.join();

    EXPECT_EQ(c.refused, RefusesCheckedRun(c.vistaOrLater, c.userGroup, c.recordedGroup) != FALSE);
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(std::wstring(c.refused ? kModes[7].text : kModes[0].text), texts[0]);
    EXPECT_FALSE(mainPageSeen);
}

INSTANTIATE_TEST_SUITE_P(Groups, CheckedRun, ::testing::ValuesIn(kCheckedRuns),
                         [](const ::testing::TestParamInfo<CheckedRunCase>& info) { return info.param.name; });

} // namespace
