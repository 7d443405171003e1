#pragma once
// Platform predicates and the registry openers that pick a registry view.
#include <windows.h>

// Each predicate reads the version with GetVersionEx; an unreadable version answers FALSE.
BOOL IsWin9xFamily();   // platform id 0 (Win32s) or 1 (Windows 9x)
BOOL IsNtFamily();      // platform id 2
BOOL IsVistaOrLater();  // major version 6 or more
BOOL IsPreWin2000();    // the 9x family, or NT 4.0 and earlier

// TRUE when the program runs as a 32-bit process on 64-bit Windows.
BOOL IsWow64();

// OpenRegKeyInView (registry/RegView.h) in the 32-bit (resp. 64-bit) view.
// Return the registry error code; *result is NULL on failure.
LONG RegOpenKey32View(REGSAM access, HKEY root, const wchar_t* subKey, HKEY* result);
LONG RegOpenKey64View(REGSAM access, HKEY root, const wchar_t* subKey, HKEY* result);
// Narrow form with the root fixed to HKEY_LOCAL_MACHINE, 32-bit view.
LONG RegOpenKeyA32View(REGSAM access, const char* subKey, HKEY* result);

// The access flag of a view given as its flag (RegViewFlag), 0 when the
// program does not run under WOW64.
REGSAM Wow64ViewFlag(REGSAM view);
