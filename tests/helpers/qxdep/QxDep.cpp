// A library that the suite's components import by name, "qxdep.dll". Planted
// beside a component by someone else, it would run inside whatever loads the
// component: it records its loading (what "qxdep.dll loaded", with its own
// path), the canary of the tests that plant it.
#include <windows.h>
#include "../common/CallRecorder.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        RecordCall(L"qxdep.dll loaded", instance);
    return TRUE;
}

extern "C" __declspec(dllexport) int __stdcall QxDepValue()
{
    return 7;
}
