// A stand-in for the suite's COM servers and "QXASWL.DLL": each export records
// that it was called, from which file and with which current directory. The
// tests copy it under the names of the suite's components. Built as
// recordingdepdll.dll it imports "qxdep.dll" by name and calls it from each
// export, as the suite's components import their companion libraries.
#include <windows.h>
#include "../common/CallRecorder.h"
#include "../common/QxDepImport.h"

static HMODULE g_module = NULL;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllUnregisterServer()
{
    RecordCall(L"DllUnregisterServer", g_module);
    QX_USE_QXDEP();
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllRegisterServer()
{
    RecordCall(L"DllRegisterServer", g_module);
    QX_USE_QXDEP();
    return S_OK;
}

extern "C" __declspec(dllexport) void __stdcall WLUnRegister()
{
    RecordCall(L"WLUnRegister", g_module);
    QX_USE_QXDEP();
}
