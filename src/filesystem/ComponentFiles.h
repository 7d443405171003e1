#pragma once
// The suite's known component files in one folder, and the browser plug-in's
// re-registration when it cannot be deleted.
#include <windows.h>

class CUnInstallDlg;

// Deletes the suite's known component files from folder. In the browser's
// download cache (the path contains "Down", or "down" without "319") the
// plug-in DLL is unregistered first; deleted there, it sets pluginDllRemoved.
// A locked plug-in DLL clears pluginDllRemoved wherever it lies, is queued for
// the next start like every locked file, keeps its information file and, in
// the download cache, is registered again for the browser that holds it.
void RemoveComponentFiles(CUnInstallDlg* dlg, const wchar_t* folder);

// Registers the COM server at path in process ("DllRegisterServer"), then
// through the system folder's "regsvr32.exe" started silently with the DLL's
// short path, and waits for it. Only in place: nothing is loaded or started
// when the path is empty or fails the trust check, or when others may change
// its folder (a registration from a copy would name the copy; the refusal is
// logged); the tool is not started when the DLL does not load, has no short
// form or the tool fails the trust check.
void RegisterComServer(const wchar_t* path);
