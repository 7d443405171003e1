#include "filesystem/ComponentFiles.h"
#include "wizard/UnInstallDlg.h"

void RemoveComponentFiles(CUnInstallDlg* dlg, const wchar_t* folder)
{
}

void RegisterComServer(const wchar_t* path)
{
}
