#include "wizard/Dialogs.h"
#include "shell/ProgramState.h"
#include "util/RemovalLog.h"
#include "wizard/Detection.h"
#include "wizard/UnInstallDlg.h"
#include "wizard/resource.h"

WNDPROC g_pfnProgressBarOrigProc = NULL;

INT_PTR CALLBACK MainDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        if (g_pUnInstallDlg) {
            g_pUnInstallDlg->hwnd = hwnd;
            g_pUnInstallDlg->OnInitDialog();
        }
        break;
    case WM_COMMAND:
        if (!g_pUnInstallDlg)
            break;
        switch (LOWORD(wParam)) {
        case IDC_FINISH:
            KillTimer(hwnd, kFinishTimerId);
            KillTimer(hwnd, kStepTimerId);
            EndDialog(hwnd, IDOK);
            break;
        case IDC_CANCEL:
            g_pUnInstallDlg->OnCancel();
            break;
        case IDC_UNINSTALL:
            g_pUnInstallDlg->OnUninstall();
            break;
        }
        break;
    case WM_TIMER:
        if (!g_pUnInstallDlg)
            break;
        g_pUnInstallDlg->OnTimer(wParam);
        // In the deployment mode the program presses "Finish" once the finish
        // check has enabled it.
        if (g_bDeploymentMode && wParam == kFinishTimerId && g_pUnInstallDlg->finished)
            PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_FINISH, BN_CLICKED), 0);
        break;
    }
    return FALSE;
}

INT_PTR ShowMainDialog()
{
    return DialogBoxParamW(g_hInstance, MAKEINTRESOURCEW(IDD_MAIN), GetDesktopWindow(), MainDlgProc, 0);
}

void CUnInstallDlg::OnInitDialog()
{
    HMENU systemMenu = GetSystemMenu(hwnd, FALSE);
    if (systemMenu)
        EnableMenuItem(systemMenu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_hIconSmall));
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(g_hIconBig));

    // Timed as stage -2 in the removal log.
    BeginStageTiming(-2);
    DetectInstalledProducts(this);
    smtInstalled = IsSmtInstalled();
    meetingAppsFound = IsMeetingAppInstalled(this);
    remoteAccessFound = IsRemoteAccessInstalled(this);
    EndStageTiming();

    // Nothing of the suite found: Enter leaves instead of uninstalling.
    if (!meetingAppsFound && !remoteAccessFound && !smtInstalled)
        SendMessageW(hwnd, DM_SETDEFID, IDC_CANCEL, 0);

    HWND bar = GetDlgItem(hwnd, IDC_PROGRESS_BAR);
    if (bar) {
        g_pfnProgressBarOrigProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(bar, GWLP_WNDPROC));
        SetWindowLongPtrW(bar, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ProgressBarProc));
    }

    // Shown now rather than when the dialog's message loop first runs idle:
    // the unattended Uninstall command below runs before that, and the page
    // (with its progress bar) must be on the screen while it works.
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    BringWindowToTop(hwnd);

    if (g_bUnattended)
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDC_UNINSTALL, BN_CLICKED), 0);
}

void CUnInstallDlg::OnCancel()
{
    if (!started) {
        EndDialog(hwnd, IDCANCEL);
        return;
    }
    HWND cancel = GetDlgItem(hwnd, IDC_CANCEL);
    if (cancel)
        EnableWindow(cancel, FALSE);
    KillTimer(hwnd, kFinishTimerId);
    KillTimer(hwnd, kStepTimerId);

    if (AskMessageDialog(hwnd, kMessageConfirmExit) == IDOK) {
        EndDialog(hwnd, IDCANCEL);
        return;
    }
    if (cancel)
        EnableWindow(cancel, TRUE);
    SetTimer(hwnd, kStepTimerId, kStepTimerMs, NULL);
    SetTimer(hwnd, kFinishTimerId, kFinishTimerMs, NULL);
}
