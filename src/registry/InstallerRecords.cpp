#include "wizard/UnInstallDlg.h"

void CUnInstallDlg::RemoveSuiteInstallerRecords()
{
}

void CUnInstallDlg::RemoveMeetingInstallerRecords()
{
}

void CUnInstallDlg::RemoveAgentInstallerRecords()
{
}
