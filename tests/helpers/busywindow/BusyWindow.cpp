// Shows what a busy suite program shows, for the Uninstall command's guards:
//   busywindow.exe window <class> <title> <ready-event> [seconds]
//       a top-level window of that class and title ("-" for the default class
//       or an empty title)
//   busywindow.exe event <event-name> <ready-event> [seconds]
//       holds a named event, as the agent holds its in-meeting event
// Signals the ready event, then stays until WM_CLOSE, the end of the process
// or the time (120 s by default).
#include <windows.h>
#include <stdlib.h>
#include <wchar.h>
#include "../common/WindowLoop.h"

static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

static void SignalReady(const wchar_t* name)
{
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, name);
    if (ready)
        SetEvent(ready);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 4)
        return 2;
    DWORD seconds = 120;

    if (wcscmp(argv[1], L"event") == 0) {
        if (argc > 4)
            seconds = wcstoul(argv[4], NULL, 10);
        HANDLE held = CreateEventW(NULL, TRUE, FALSE, argv[2]);
        if (!held)
            return 3;
        SignalReady(argv[3]);
        Sleep(seconds * 1000);
        CloseHandle(held);
        return 0;
    }

    if (wcscmp(argv[1], L"window") != 0 || argc < 5)
        return 2;
    if (argc > 5)
        seconds = wcstoul(argv[5], NULL, 10);
    const wchar_t* className = wcscmp(argv[2], L"-") == 0 ? L"QxTestBusyWindow" : argv[2];
    const wchar_t* title = wcscmp(argv[3], L"-") == 0 ? L"" : argv[3];
    WNDCLASSW windowClass;
    ZeroMemory(&windowClass, sizeof(windowClass));
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    if (!RegisterClassW(&windowClass))
        return 3;
    HWND window = CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, NULL, NULL,
                                  instance, NULL);
    if (!window)
        return 4;
    SignalReady(argv[4]);
    return RunWindowFor(window, seconds);
}
