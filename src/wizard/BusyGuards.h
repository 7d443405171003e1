#pragma once
// Signs that a part of the suite is busy, in the order the Uninstall command tests them.
#include <windows.h>

const int kNotBusy = -1;

// Meeting window (mode 2), else recorder, player, editor (modes 3, 4, 5); kNotBusy when none.
int FindMeetingApplicationBusyMode();

// The agent's in-meeting event (mode 6), else the Roamlink setup wizard (mode 8)
// or the Remote Access setup wizard (mode 9); kNotBusy when none.
int FindRemoteAccessBusyMode();
