/*
 * Asks whether to restart and passes the answer back: IDOK for the Yes button, IDCANCEL for the
 * Later button. Nothing is restarted here; acting on the answer is up to the caller.
 */
#include "wizard/Dialogs.h"
#include "shell/ProgramState.h"
#include "wizard/resource.h"

CRestartDlg* g_pRestartDlg = NULL;

INT_PTR CALLBACK RestartDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        if (g_pRestartDlg)
            g_pRestartDlg->hwnd = hwnd;
        // Done after the object has its window handle; with Close greyed out, the buttons give the
        // answer.
        DisableCloseAndSetIcons(hwnd);
        SetForegroundWindow(hwnd);
        BringWindowToTop(hwnd);
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_RESTART_LATER)
            EndDialog(hwnd, IDCANCEL);
        else if (LOWORD(wParam) == IDC_RESTART_YES)
            EndDialog(hwnd, IDOK);
        break;
    }
    return FALSE;
}

INT_PTR ShowRestartDialog()
{
    return DialogBoxParamW(g_hInstance, MAKEINTRESOURCEW(IDD_RESTART), GetDesktopWindow(), RestartDlgProc, 0);
}
