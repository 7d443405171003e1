#pragma once
// The message loop of a helper program's window: it runs until the window is
// destroyed or the time is up.
#include <windows.h>

inline int RunWindowFor(HWND window, DWORD seconds)
{
    SetTimer(window, 1, seconds * 1000, NULL);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        if (message.message == WM_TIMER)
            break;
        DispatchMessageW(&message);
    }
    return 0;
}
