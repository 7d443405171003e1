#pragma once
// Start-up and the dispatch of the run modes.
#include <windows.h>

// Runs one mode for this start. The exit code is always 0.
int RunProgram(HINSTANCE instance, const wchar_t* commandLine);

// The normal run: confirmation, the wizard, and the restart prompt after "Finish".
void RunUninstallUI();

// The checked run of "/U": on systems before Vista, refuses a user whose
// group may not remove a suite installed by the recorded group.
void RunCheckedUninstall();

// The checked run with the system and both group codes supplied: shows the
// refusal (message mode 7) and nothing else when RefusesCheckedRun holds,
// else runs RunUninstallUI. From Vista on there is no group check.
void RunCheckedUninstallFor(BOOL vistaOrLater, int userGroup, int recordedGroup);
BOOL RefusesCheckedRun(BOOL vistaOrLater, int userGroup, int recordedGroup);
