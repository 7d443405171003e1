#pragma once
// Self-unregistration of the suite's COM servers and of its "QXASWL.DLL".
#include <windows.h>

class CUnInstallDlg;

// Loads the component at path as the trust check (CTrustedFile) allows, in
// place or from its copy, with the folder it runs from as the current
// directory; calls its export exportName without arguments, inside COM
// initialisation when insideCom; unloads it and restores the previous current
// directory. FALSE when the component failed the trust check (nothing was
// loaded); TRUE otherwise, also when it did not load (a copy whose imports
// lay beside the original does not) or lacks the export.
BOOL CallComponentExport(const wchar_t* path, const char* exportName, BOOL insideCom);

// "DllUnregisterServer" of the DLL at path, inside COM initialisation.
void UnregisterComServer(const wchar_t* path);

// The unregistration pass's action on one file: the suite's COM servers are
// unregistered, "QXASWL.DLL" has its "WLUnRegister" called. Returns 1 when
// the path is the running program (nothing done), else 0.
BOOL UnregisterInstalledFile(CUnInstallDlg* dlg, const wchar_t* path);
