#pragma once
// The suite's known component files in one folder, and the browser plug-in's
// re-registration when it cannot be deleted.
class CUnInstallDlg;

void RemoveComponentFiles(CUnInstallDlg* dlg, const wchar_t* folder);
void RegisterComServer(const wchar_t* path);
