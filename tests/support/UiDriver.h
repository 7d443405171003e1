#pragma once
// Drives the uninstaller's dialogs from another process, as a person would:
// finds the windows, presses buttons, sends keys, and reads texts, enabled
// states and the progress value back.
#include <windows.h>
#include <string>

namespace qxtest {

// The uninstaller's dialogs, told apart by a control only each of them has.
enum UninstallerDialog {
    MainPage = 102,       // has the progress bar 1018
    RestartPrompt = 105,  // has the "Yes" button 1011
    MessageBox109 = 109,  // has the text 1016
    UsageBox = 1,         // the message box of "/?": the text 0xFFFF, and none of the others' controls
};

const wchar_t kDialogCaption[] = L"Uninstall Zenqo Software";

// A visible top-level dialog of the process (0: any process) of that kind, or NULL.
HWND FindUninstallerDialog(DWORD processId, UninstallerDialog kind);
HWND WaitForUninstallerDialog(DWORD processId, UninstallerDialog kind, DWORD timeoutMs);
// True when no window of that kind exists for timeoutMs (checked all along).
bool StaysAbsent(DWORD processId, UninstallerDialog kind, DWORD timeoutMs);

std::wstring WindowText(HWND window);
std::wstring ControlText(HWND dialog, int id);
bool ControlExists(HWND dialog, int id);
bool ControlEnabled(HWND dialog, int id);
bool ControlVisible(HWND dialog, int id);
// The control's rectangle in the dialog's client coordinates.
RECT ControlRect(HWND dialog, int id);
// The default push button's id (DM_GETDEFID), 0 when none.
int DefaultButton(HWND dialog);

// Presses a button as a click would (posted, so a modal dialog it opens does not block the caller).
void PressButton(HWND dialog, int id);
// Posts a key press to the window that has the keyboard focus in the dialog's thread.
void PressKey(HWND dialog, WORD virtualKey, bool withAlt = false);

// The progress bar's value (PBM_GETPOS on control 1018); -1 when it does not answer.
int ReadProgress(HWND mainPage);

} // namespace qxtest
