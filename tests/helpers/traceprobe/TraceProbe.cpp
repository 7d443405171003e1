// Loads the trace library the way the program does and prints what happened:
// "<LoadTraceLibrary result> <1 when QXTRAC32.DLL is in the process, else 0>",
// once after loading and once after unloading.
#include <windows.h>
#include <stdio.h>
#include "util/TraceLibrary.h"

int wmain()
{
    BOOL bound = LoadTraceLibrary();
    printf("%d %d\n", bound ? 1 : 0, GetModuleHandleW(L"QXTRAC32.DLL") ? 1 : 0);
    UnloadTraceLibrary();
    printf("%d %d\n", 0, GetModuleHandleW(L"QXTRAC32.DLL") ? 1 : 0);
    return 0;
}
