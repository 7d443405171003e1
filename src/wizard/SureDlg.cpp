/*
 * Shows one dialog template as a question or as a plain message, depending on a mode.
 * AskMessageDialog keeps the dialog's object on its stack and publishes it in g_pSureDlg while the
 * modal dialog runs. SureDlgProc finds it there on WM_INITDIALOG and lets it adapt text, icons and
 * buttons. The button pressed ends the dialog with IDOK or IDCANCEL, which travels back as the
 * answer.
 */
#include "wizard/Dialogs.h"
#include "shell/Platform.h"
#include "shell/ProgramState.h"
#include "wizard/resource.h"

CSureDlg* g_pSureDlg = NULL;

namespace {

// Text of control 1016 for the modes that replace the template's question.
UINT MessageTextId(int mode)
{
    switch (mode) {
    case kMessageConfirmExit: return IDS_EXIT_UNINSTALL;
    case kMessageBusyMeeting: return IDS_BUSY_MEETING;
    case kMessageBusyRecorder: return IDS_BUSY_RECORDER;
    case kMessageBusyPlayer: return IDS_BUSY_PLAYER;
    case kMessageBusyEditor: return IDS_BUSY_EDITOR;
    case kMessageBusyRemoteSession: return IDS_BUSY_REMOTE_SESSION;
    case kMessageInstalledAsAdministrator: return IDS_INSTALLED_AS_ADMIN;
    case kMessageBusyRoamlinkSetup: return IDS_BUSY_ROAMLINK_SETUP;
    case kMessageBusyRemoteAccessSetup: return IDS_BUSY_REMOTE_ACCESS_SETUP;
    // 0 tells OnInitDialog to leave the template's text as it is.
    default: return 0;
    }
}

void SetTextFromString(HWND control, UINT stringId)
{
    wchar_t text[512];
    // If the string cannot be loaded, the control keeps the text it has.
    if (LoadProgramText(stringId, text, 512))
        SetWindowTextW(control, text);
}

// Rectangle of a child window in its parent's client coordinates.
RECT ChildRect(HWND parent, HWND child)
{
    RECT rect;
    GetWindowRect(child, &rect);
    // A RECT is laid out as two POINTs, top left and bottom right, hence the count of 2.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// One "OK" button centred over the span the two buttons took.
void ShowSingleOkButton(HWND hwnd)
{
    HWND ok = GetDlgItem(hwnd, IDC_MESSAGE_YES);
    if (!ok)
        return;
    HWND no = GetDlgItem(hwnd, IDC_MESSAGE_NO);
    RECT okRect = ChildRect(hwnd, ok);
    LONG spanRight = okRect.right;
    if (no) {
        spanRight = ChildRect(hwnd, no).right;
        ShowWindow(no, SW_HIDE);
    }
    SetTextFromString(ok, IDS_OK);
    LONG width = okRect.right - okRect.left;
    // With "OK" from 100 to 175 and the other button ending at 265, left is 100 + 82 - 37 = 145.
    // Without a second button the span is the button itself and it stays where it is.
    LONG left = okRect.left + (spanRight - okRect.left) / 2 - width / 2;
    SetWindowPos(ok, NULL, left, okRect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

void DisableCloseAndSetIcons(HWND hwnd)
{
    // FALSE asks for this window's own copy of the menu, so graying "Close" affects no other
    // window.
    HMENU systemMenu = GetSystemMenu(hwnd, FALSE);
    if (systemMenu)
        EnableMenuItem(systemMenu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(g_hIconBig));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_hIconSmall));
}

void CSureDlg::OnInitDialog()
{
    HWND text = GetDlgItem(hwnd, IDC_MESSAGE_TEXT);
    if (mode == kMessageConfirmExit) {
        if (text)
            SetTextFromString(text, IDS_EXIT_UNINSTALL);
    } else if (mode != kMessageConfirmUninstall) {
        // These modes only inform: the warning icon replaces the question icon, and one button is
        // left.
        UINT textId = MessageTextId(mode);
        if (text && textId)
            SetTextFromString(text, textId);
        HWND questionIcon = GetDlgItem(hwnd, IDC_MESSAGE_QUESTION_ICON);
        if (questionIcon)
            ShowWindow(questionIcon, SW_HIDE);
        HWND warningIcon = GetDlgItem(hwnd, IDC_MESSAGE_WARNING_ICON);
        if (warningIcon)
            ShowWindow(warningIcon, SW_SHOW);
        ShowSingleOkButton(hwnd);
    }

    DisableCloseAndSetIcons(hwnd);
    SetForegroundWindow(hwnd);
    BringWindowToTop(hwnd);

    // Only the stacking order changes here; the flags keep position and size.
    needTopmost = IsPreWin2000();
    if (needTopmost)
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);

    // In the deployment mode a message is shown and answered by the program:
    // nothing waits for a person. The questions (modes 0 and 1) come only
    // from a person's own start or "Cancel".
    if (g_bDeploymentMode && mode != kMessageConfirmUninstall && mode != kMessageConfirmExit)
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_MESSAGE_YES, BN_CLICKED), 0);
}

INT_PTR CALLBACK SureDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        if (g_pSureDlg) {
            g_pSureDlg->hwnd = hwnd;
            g_pSureDlg->OnInitDialog();
        }
        break;
    case WM_COMMAND:
        // The click that OnInitDialog posts in deployment mode arrives here too, and ends the
        // dialog with IDOK.
        if (LOWORD(wParam) == IDC_MESSAGE_YES)
            EndDialog(hwnd, IDOK);
        else if (LOWORD(wParam) == IDC_MESSAGE_NO)
            EndDialog(hwnd, IDCANCEL);
        break;
    }
    return FALSE;
}

INT_PTR ShowMessageDialog(HWND parent)
{
    // Blocks until EndDialog. A dialog that cannot be created gives 0 or -1, so callers should
    // compare with IDOK and not test for nonzero.
    return DialogBoxParamW(g_hInstance, MAKEINTRESOURCEW(IDD_MESSAGE), parent ? parent : GetDesktopWindow(),
                           SureDlgProc, 0);
}

INT_PTR AskMessageDialog(HWND parent, int mode)
{
    CSureDlg message(mode);
    // Must be set before the dialog is created, as WM_INITDIALOG arrives inside that call.
    g_pSureDlg = &message;
    INT_PTR answer = ShowMessageDialog(parent);
    // Cleared before the local object goes out of scope, so the pointer never outlives it.
    g_pSureDlg = NULL;
    return answer;
}
