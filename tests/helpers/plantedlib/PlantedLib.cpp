// A library that a user plants beside a program under the name of a library
// the program needs: it records that it was loaded, and by which program
// (common/CallRecorder.h, "loaded"), and exports nothing the program needs.
#include <windows.h>
#include "../common/CallRecorder.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        RecordCall(L"loaded", instance);
    return TRUE;
}
