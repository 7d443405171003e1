#pragma once
// Self-unregistration of the suite's COM servers and of its "QXASWL.DLL".
#include <windows.h>

class CUnInstallDlg;

// Loads the DLL with its own folder as the current directory (so that its
// neighbours load from there), calls "DllUnregisterServer" inside COM
// initialisation, unloads it and restores the previous current directory.
// A DLL that fails the trust check (CTrustedFile) is not loaded.
void UnregisterComServer(const wchar_t* path);

// The unregistration pass's action on one file: the suite's COM servers are
// unregistered, "QXASWL.DLL" has its "WLUnRegister" called. Returns 1 when
// the path is the running program (nothing done), else 0.
BOOL UnregisterInstalledFile(CUnInstallDlg* dlg, const wchar_t* path);
