#include "filesystem/ProductFolders.h"
#include "wizard/UnInstallDlg.h"

void RemoveAgentFolders(CUnInstallDlg* dlg)
{
}

void RemoveProductFolders(CUnInstallDlg* dlg)
{
}

void RemoveRecorderPlaybackFiles(CUnInstallDlg* dlg)
{
}

void RemoveSuiteFolders(CUnInstallDlg* dlg)
{
}
