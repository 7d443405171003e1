#pragma once
// Finds a running process by the file name of its executable.
#include <windows.h>

// An open handle (SYNCHRONIZE, PROCESS_QUERY_INFORMATION, PROCESS_VM_READ) to
// the first process whose executable is named exeName, compared without regard
// to case; NULL when none. The caller closes the handle. psapi is bound at the
// first call and kept until ReleaseProcessLookup.
HANDLE FindProcessByName(const wchar_t* exeName);

// Frees the process-status library at program exit.
void ReleaseProcessLookup();
