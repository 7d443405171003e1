#pragma once
// Process-wide state, set once at start-up and read by the dialogs and removal steps.
#include <windows.h>

extern HINSTANCE g_hInstance;   // every dialog, string and icon load
extern HICON g_hIconBig;        // icon 103, the big icon of every dialog
extern HICON g_hIconSmall;      // icon 115, the small icon of every dialog
extern BOOL g_bUnattended;      // a product pre-selection switch (or "/quiet") was given
extern BOOL g_bDeploymentMode;  // "/quiet": the normal run ends by itself, with an exit code
