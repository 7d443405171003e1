#include "wizard/UnInstallDlg.h"
#include "wizard/BusyGuards.h"
#include "wizard/Dialogs.h"
#include "wizard/resource.h"

void CUnInstallDlg::OnUninstall()
{
    int busyMode = FindMeetingApplicationBusyMode();
    if (busyMode == kNotBusy)
        busyMode = FindRemoteAccessBusyMode();
    if (busyMode != kNotBusy) {
        CSureDlg message(busyMode);
        g_pSureDlg = &message;
        ShowMessageDialog(hwnd);
        g_pSureDlg = NULL;
        return;
    }
    StartRemoval();
}

void CUnInstallDlg::StartRemoval()
{
    started = TRUE;
    HWND uninstall = GetDlgItem(hwnd, IDC_UNINSTALL);
    if (uninstall)
        EnableWindow(uninstall, FALSE);
    UninstallRelatedMsiProducts();
    // The registration clean-up deletes the keys that later steps read; they
    // work from this copy.
    suiteSnapshot.Take();
    SetTimer(hwnd, kStepTimerId, kStepTimerMs, NULL);
    SetTimer(hwnd, kFinishTimerId, kFinishTimerMs, NULL);
}
