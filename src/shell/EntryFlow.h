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
