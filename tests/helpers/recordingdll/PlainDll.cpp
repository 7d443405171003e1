// A DLL without any of the registration exports: it is loaded and unloaded only.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}

extern "C" __declspec(dllexport) int __stdcall PlainDllVersion()
{
    return 1;
}
