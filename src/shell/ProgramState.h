#pragma once
// Process-wide state, set once at start-up and read by the dialogs and removal steps.
#include <windows.h>

extern HINSTANCE g_hInstance;   // every dialog, string and icon load
extern HICON g_hIconBig;        // icon 103, the big icon of every dialog
extern HICON g_hIconSmall;      // icon 115, the small icon of every dialog
extern BOOL g_bUnattended;      // a product pre-selection switch (or "/quiet") was given
extern BOOL g_bDeploymentMode;  // "/quiet": the normal run ends by itself, with an exit code

// String resource id of this program into buffer (capacity characters,
// cut to fit). FALSE, with an empty buffer, when there is no such string.
BOOL LoadProgramText(UINT id, wchar_t* buffer, int capacity);
