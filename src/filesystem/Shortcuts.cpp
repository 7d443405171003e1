#include "filesystem/Shortcuts.h"
#include "wizard/UnInstallDlg.h"

void RemoveSuiteShortcuts(CUnInstallDlg* dlg)
{
}

void RemoveSmtShortcuts(CUnInstallDlg* dlg)
{
}

void RemoveAgentShortcuts(CUnInstallDlg* dlg)
{
}
