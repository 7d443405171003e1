#include "registry/RegTree.h"
#include "wizard/UnInstallDlg.h"

LONG CUnInstallDlg::DeleteRegTree(HKEY parent, const wchar_t* subKey, int keepDepth, RegKeepRule keepRule)
{
    return -1;
}

void CUnInstallDlg::EmptyRegKey(HKEY hKey)
{
}

void DeleteRegValueAllViews(const wchar_t* subKey, const wchar_t* valueName)
{
}
