#include "wizard/UnInstallDlg.h"

void CUnInstallDlg::RemoveSuiteRegistrations()
{
}

void CUnInstallDlg::RemoveSuiteRegistrationsKeepOutlook()
{
}

void CUnInstallDlg::RemoveMeetingRegistrations()
{
}

void CUnInstallDlg::RemoveAgentRegistrations()
{
}
