#pragma once
// Signs that a part of the suite is busy, in the order the Uninstall command tests them.
#include <windows.h>
#include "util/RemovalLog.h"

const int kNotBusy = -1;
const int kBusyNameChars = 260;

// One sign of a busy program, as it was found.
struct BusySign {
    int mode;                       // the message mode (Dialogs.h); kNotBusy when nothing is busy
    RemovalKind kind;               // KindWindow or KindEvent
    const wchar_t* how;             // a window's "title" or "class"; NULL for the event
    wchar_t name[kBusyNameChars];   // the title, class or event name
    HWND window;                    // the window found
    HANDLE event;                   // the event opened (owned by the caller once found; see ReleaseBusySign)
};

// Meeting window (mode 2), else recorder, player, editor (modes 3, 4, 5);
// then the agent's in-meeting event (mode 6), else the Roamlink setup wizard
// (mode 8) or the Remote Access setup wizard (mode 9). FALSE, with mode
// kNotBusy, when none is there.
BOOL FindBusySign(BusySign* sign);
void ReleaseBusySign(BusySign* sign);

// Names the sign in the removal log with its owner: a window's process (its
// id, program and user), the event's owner when the system tells it. Nothing
// can tell a real sign from a planted one: any user may create the event.
void LogBusySign(const BusySign& sign);
