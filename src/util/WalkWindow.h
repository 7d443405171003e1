#pragma once
// The 20-second window of an enumeration loop: a loop over a folder, a key, a
// record level or the profiles that still has entries when its window has run
// out ends there, and what it leaves is logged as kept. Every such loop asks
// this one object, on the tick source of util/TickSource (which the tests
// replace to run a window out at once).
#include <windows.h>
#include "util/RemovalLog.h"

class CWalkWindow {
public:
    // How long one loop may run, in milliseconds.
    static const DWORD kWindowMs = 20000;

    // The window starts now; with WindowLater it starts at the first Restart.
    enum StartAt { WindowNow, WindowLater };
    explicit CWalkWindow(StartAt startAt = WindowNow);

    // Starts the window (again) from now.
    void Restart();
    // TRUE once more than kWindowMs have passed since the start (an unsigned
    // difference: correct across the tick counter's wrap).
    BOOL HasRunOut() const;

    // The hooks for what stays when the window has run out: one "kept" line
    // with the rule "time window ran out", for the rest of a folder (or
    // another entry of kind) or of a key in view.
    static void LogRestKept(RemovalKind kind, const wchar_t* what);
    static void LogRestKeptKey(HKEY root, REGSAM view, const wchar_t* key);

private:
    DWORD start;
};
