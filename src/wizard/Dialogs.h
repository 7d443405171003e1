#pragma once
// The three modal dialogs: the main page (102), the message dialog (109) and
// the restart prompt (105). Each procedure reaches its object through a global
// pointer that the caller sets just before the dialog is created.
#include <windows.h>

// Modes of the message dialog; each picks its text, buttons and icon.
enum MessageMode {
    kMessageConfirmUninstall = 0,       // the template's question, "Yes" / "No"
    kMessageConfirmExit = 1,            // string 1025, "Yes" / "No"
    kMessageBusyMeeting = 2,            // the modes from here on show one "OK"
    kMessageBusyRecorder = 3,
    kMessageBusyPlayer = 4,
    kMessageBusyEditor = 5,
    kMessageBusyRemoteSession = 6,
    kMessageInstalledAsAdministrator = 7,
    kMessageBusyRoamlinkSetup = 8,
    kMessageBusyRemoteAccessSetup = 9,
};

class CSureDlg {
public:
    explicit CSureDlg(int messageMode) : hwnd(NULL), mode(messageMode), needTopmost(FALSE) {}
    virtual ~CSureDlg() {}

    HWND hwnd;
    int mode;
    BOOL needTopmost;

    void OnInitDialog();
};

class CRestartDlg {
public:
    CRestartDlg() : hwnd(NULL) {}
    virtual ~CRestartDlg() {}

    HWND hwnd;
};

// The result of dialog 102 when the deployment mode ends it because a part of
// the suite is busy (IDOK is "Finish", IDCANCEL a confirmed "Cancel").
const INT_PTR kMainPageBusy = 3;

extern CSureDlg* g_pSureDlg;
extern CRestartDlg* g_pRestartDlg;
extern WNDPROC g_pfnProgressBarOrigProc;

// Shows dialog 109 for *g_pSureDlg; NULL parent means the desktop.
// Returns IDOK ("Yes" or "OK") or IDCANCEL ("No", or Esc).
INT_PTR ShowMessageDialog(HWND parent);
// Shows dialog 109 in a message mode, for a CSureDlg that g_pSureDlg points to
// while it is shown, and returns its answer as ShowMessageDialog does.
INT_PTR AskMessageDialog(HWND parent, int mode);
// Shows dialog 102 for *g_pUnInstallDlg with the desktop as parent.
INT_PTR ShowMainDialog();
// Shows dialog 105 for *g_pRestartDlg with the desktop as parent.
INT_PTR ShowRestartDialog();

INT_PTR CALLBACK MainDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK SureDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK RestartDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ProgressBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Shared by the dialogs' initialisation: the Close command greyed out, both icons set.
void DisableCloseAndSetIcons(HWND hwnd);
