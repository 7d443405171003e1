// A top-level window that records the settings broadcasts it receives, as a
// running program sees them after a change of the environment or of the
// default printer:
//   broadcastwatch.exe <ready-event> [seconds]
// Each WM_WININICHANGE is recorded as a call (common/CallRecorder.h) named
// "wininichange <text>" ("wininichange" alone when it carries no text). Signals
// the ready event once the window exists, then stays until WM_CLOSE, the end
// of the process or the time (60 s by default).
#include <windows.h>
#include <stdlib.h>
#include <wchar.h>
#include "../common/CallRecorder.h"
#include "../common/WindowLoop.h"

static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WININICHANGE) {
        wchar_t what[300] = L"wininichange";
        const wchar_t* text = reinterpret_cast<const wchar_t*>(lParam);
        if (text) {
            wcscat(what, L" ");
            wcsncat(what, text, 280);
        }
        RecordCall(what, NULL);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2)
        return 2;
    DWORD seconds = argc > 2 ? wcstoul(argv[2], NULL, 10) : 60;
    WNDCLASSW windowClass;
    ZeroMemory(&windowClass, sizeof(windowClass));
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"QxTestBroadcastWatch";
    if (!RegisterClassW(&windowClass))
        return 3;
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, NULL,
                                  NULL, instance, NULL);
    if (!window)
        return 4;
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, argv[1]);
    if (ready)
        SetEvent(ready);
    return RunWindowFor(window, seconds);
}
