#pragma once
// Start-up hardening of the elevated process.
#include <windows.h>

// Where Windows offers it, refuses to follow junctions and mount points that
// were not made by an administrator (redirection trust). Looked up at run time;
// on systems without it nothing changes.
void EnableRedirectionGuard();

// Where the system can limit it, makes the system folder the only place where
// libraries loaded by name are looked for, for every load of the process
// (SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32), bound at run time):
// a copy of the program started from a user's Downloads folder then loads
// nothing that was put beside it, nor anything from the current folder or
// the search path. The process's static initialisation calls it before any
// other static object is made; calling it again changes nothing. TRUE when
// the search is limited.
BOOL LimitLibrarySearchToSystemFolder();
