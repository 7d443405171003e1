#include "UiDriver.h"
#include "TestSupport.h"
#include "ControlIds.h"
#include <commctrl.h>

namespace qxtest {

namespace {

struct Search {
    DWORD processId;
    int markerId;
    HWND found;
};

int MarkerControl(UninstallerDialog kind)
{
    switch (kind) {
    case MainPage: return IDC_PROGRESS_BAR;
    case RestartPrompt: return IDC_RESTART_YES;
    case MessageBox109: return IDC_MESSAGE_TEXT;
    case UsageBox: return 0xFFFF;
    }
    return 0;
}

BOOL CALLBACK MatchDialog(HWND window, LPARAM parameter)
{
    Search* search = reinterpret_cast<Search*>(parameter);
    if (!IsWindowVisible(window))
        return TRUE;
    wchar_t className[64] = L"";
    GetClassNameW(window, className, 64);
    if (lstrcmpW(className, L"#32770") != 0)
        return TRUE;
    if (search->processId) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != search->processId)
            return TRUE;
    }
    if (!GetDlgItem(window, search->markerId))
        return TRUE;
    // The restart prompt's icon has the message box text's id.
    if (search->markerId == 0xFFFF && (GetDlgItem(window, IDC_RESTART_YES) || GetDlgItem(window, IDC_MESSAGE_TEXT) || GetDlgItem(window, IDC_PROGRESS_BAR)))
        return TRUE;
    search->found = window;
    return FALSE;
}

} // namespace

HWND FindUninstallerDialog(DWORD processId, UninstallerDialog kind)
{
    Search search = {processId, MarkerControl(kind), NULL};
    EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The lambda keeps the result of the latest poll, so a time-out leaves NULL.
HWND WaitForUninstallerDialog(DWORD processId, UninstallerDialog kind, DWORD timeoutMs)
{
    HWND found = NULL;
    WaitUntil([&]() { return (found = FindUninstallerDialog(processId, kind)) != NULL; }, timeoutMs);
    return found;
}

// A true result takes the whole timeoutMs; false comes as soon as a poll sees the dialog.
bool StaysAbsent(DWORD processId, UninstallerDialog kind, DWORD timeoutMs)
{
    return !WaitUntil([&]() { return FindUninstallerDialog(processId, kind) != NULL; }, timeoutMs);
}

std::wstring WindowText(HWND window)
{
    wchar_t text[4096] = L"";
    // WM_GETTEXT is answered by the window's thread; a time-out keeps a busy
    // uninstaller from blocking the test.
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 10000, &result);
    text[4095] = L'\0';
    return text;
}

std::wstring ControlText(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? WindowText(control) : std::wstring();
}

bool ControlExists(HWND dialog, int id)
{
    return GetDlgItem(dialog, id) != NULL;
}

bool ControlEnabled(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    return control && IsWindowEnabled(control);
}

// Tests the control's own style bit, so a control inside a hidden parent still counts as visible,
// unlike with IsWindowVisible.
bool ControlVisible(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    return control && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE);
}

RECT ControlRect(HWND dialog, int id)
{
    RECT rect = {0, 0, 0, 0};
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

int DefaultButton(HWND dialog)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(dialog, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, 10000, &result);
    // A reply of 0x534B0001 has DC_HASDEFID in its high word and gives 1; a time-out leaves result
    // 0 and gives 0.
    return HIWORD(result) == DC_HASDEFID ? LOWORD(result) : 0;
}

void PressButton(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    if (button)
        PostMessageW(button, BM_CLICK, 0, 0);
}

void PressKey(HWND dialog, WORD virtualKey, bool withAlt)
{
    GUITHREADINFO info;
    ZeroMemory(&info, sizeof(info));
    info.cbSize = sizeof(info);
    DWORD thread = GetWindowThreadProcessId(dialog, NULL);
    HWND target = dialog;
    if (GetGUIThreadInfo(thread, &info) && info.hwndFocus)
        target = info.hwndFocus;
    UINT scan = MapVirtualKeyW(virtualKey, 0);
    // Builds the lParam a real key press carries: repeat count 1 and the scan code from bit 16.
    // For Enter (scan 0x1C) down is 0x001C0001, and up, with bits 30 and 31 set, is 0xC01C0001.
    // Bit 29 marks Alt as held.
    LPARAM down = 1 | (scan << 16);
    LPARAM up = down | (1u << 30) | (1u << 31);
    if (withAlt) {
        down |= 1 << 29;
        up |= 1 << 29;
        PostMessageW(target, WM_SYSKEYDOWN, virtualKey, down);
        PostMessageW(target, WM_SYSKEYUP, virtualKey, up);
    } else {
        PostMessageW(target, WM_KEYDOWN, virtualKey, down);
        PostMessageW(target, WM_KEYUP, virtualKey, up);
    }
}

int ReadProgress(HWND mainPage)
{
    HWND bar = GetDlgItem(mainPage, IDC_PROGRESS_BAR);
    if (!bar)
        return -1;
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 30000, &result))
        return -1;
    return static_cast<int>(result);
}

} // namespace qxtest
