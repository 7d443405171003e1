/*
 * Defines the process-wide state and loads the program's string resources.
 */
#include "shell/ProgramState.h"

HINSTANCE g_hInstance = NULL;
HICON g_hIconBig = NULL;
HICON g_hIconSmall = NULL;
BOOL g_bUnattended = FALSE;
BOOL g_bDeploymentMode = FALSE;

BOOL LoadProgramText(UINT id, wchar_t* buffer, int capacity)
{
    // With a capacity of 0, LoadStringW would store a pointer in buffer instead of text.
    if (!buffer || capacity <= 0)
        return FALSE;
    if (LoadStringW(g_hInstance, id, buffer, capacity) > 0)
        return TRUE;
    buffer[0] = L'\0';
    return FALSE;
}
