#include "wizard/UnInstallDlg.h"
#include "shell/ProgramState.h"
#include "util/RemovalLog.h"
#include "wizard/BusyGuards.h"
#include "wizard/Dialogs.h"
#include "wizard/resource.h"

void CUnInstallDlg::OnUninstall()
{
    // The removal runs once. The disabled button is no guard on its own: a
    // command 1008 may be sent by another program, or be dispatched by the
    // message loop of a question asked meanwhile; a second installer pass and
    // snapshot after stage 2 would lose the records that stages 4 and 5 need.
    if (started)
        return;
    // The busy check belongs to the command's stage in the removal log.
    SetRemovalLogStage(-1);
    BusySign sign;
    if (FindBusySign(&sign)) {
        LogBusySign(sign);
        int mode = sign.mode;
        ReleaseBusySign(&sign);
        AskMessageDialog(hwnd, mode);
        // A person may try again later; a deployment tool gets the busy exit code now.
        if (g_bDeploymentMode)
            EndDialog(hwnd, kMainPageBusy);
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
    // The installer pass and the snapshot are timed as stage -1 in the removal log.
    BeginStageTiming(-1);
    UninstallRelatedMsiProducts();
    // The registration clean-up deletes the keys that later steps read; they
    // work from this copy. The clean-up leaves the keys themselves until the
    // stage that reads them is done, for a next run should this one end early.
    suiteSnapshot.Take();
    informationHolds.HoldAll();
    EndStageTiming();
    SetTimer(hwnd, kStepTimerId, kStepTimerMs, NULL);
    SetTimer(hwnd, kFinishTimerId, kFinishTimerMs, NULL);
}
