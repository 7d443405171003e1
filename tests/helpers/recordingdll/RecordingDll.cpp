// A stand-in for the suite's COM servers and "QXASWL.DLL": each export records
// that it was called, from which file and with which current directory. The
// tests copy it under the names of the suite's components.
#include <windows.h>
#include "../common/CallRecorder.h"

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
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllRegisterServer()
{
    RecordCall(L"DllRegisterServer", g_module);
    return S_OK;
}

extern "C" __declspec(dllexport) void __stdcall WLUnRegister()
{
    RecordCall(L"WLUnRegister", g_module);
}
