#pragma once
// Start-up and the dispatch of the run modes.
#include <windows.h>

// The deployment mode's exit codes, as Windows Installer's.
const DWORD kExitRemoved = 0;
const DWORD kExitCancelled = 1602;          // "Cancel" confirmed during the removal
const DWORD kExitStepFailed = 1603;         // a step failed: the log names it
const DWORD kExitBusy = 1618;               // not started, the suite is busy: the log names the sign
const DWORD kExitRestartNeeded = 3010;      // removed; a restart finishes it

// Runs one mode for this start and returns the program's exit code: 0, but
// for the deployment mode of the normal run ("/quiet"), DeploymentExitCode.
int RunProgram(HINSTANCE instance, const wchar_t* commandLine);

// The normal run: confirmation, the wizard, and the restart prompt after
// "Finish"; in the deployment mode no question and no prompt. Returns the
// exit code.
DWORD RunUninstallUI();

// The deployment mode's exit code for how the main page ended (IDOK after
// "Finish", IDCANCEL, kMainPageBusy, anything else when it could not be
// shown), the failures that still stand and whether a restart is needed. A
// failure outweighs the restart.
DWORD DeploymentExitCode(INT_PTR mainPageResult, DWORD standingFailures, BOOL restartNeeded);

// "/?": one message box with the command lines; nothing is removed.
void ShowUsage();

// The checked run of "/U": on systems before Vista, refuses a user whose
// group may not remove a suite installed by the recorded group.
void RunCheckedUninstall();

// The checked run with the system and both group codes supplied: shows the
// refusal (message mode 7) and nothing else when RefusesCheckedRun holds,
// else runs RunUninstallUI. From Vista on there is no group check.
void RunCheckedUninstallFor(BOOL vistaOrLater, int userGroup, int recordedGroup);
BOOL RefusesCheckedRun(BOOL vistaOrLater, int userGroup, int recordedGroup);
