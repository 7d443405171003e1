#include "wizard/UnInstallDlg.h"
#include "filesystem/DeferredDeletion.h"
#include "filesystem/InstallRecords.h"
#include "wizard/resource.h"
#include <shlobj.h>

void CUnInstallDlg::StepRemoval()
{
    // A tick dispatched while a stage runs (from a message loop inside a step) does nothing.
    if (inStep)
        return;
    inStep = TRUE;
    RunStage();
    inStep = FALSE;
}

void CUnInstallDlg::RunStage()
{
    switch (stage) {
    case StageStopAgent:
        stage = StageAgentFolders;
        progress += 10;
        break;
    case StageAgentFolders:
        stage = StageRegistrations;
        progress += 10;
        break;
    case StageRegistrations:
        stage = StageMeetingFiles;
        progress += 20;
        break;
    case StageMeetingFiles:
        stage = StageMeetingRecords;
        progress += 10;
        break;
    case StageMeetingRecords:
        recordFilterMode = 1;
        RemoveRecordedFiles(this);
        stage = StageAgentRecords;
        progress += 10;
        break;
    case StageAgentRecords:
        recordFilterMode = 2;
        RemoveRecordedFiles(this);
        stage = StageSuiteRegistry;
        progress += 10;
        break;
    case StageSuiteRegistry:
        stage = StageAgentLeftovers;
        progress += 10;
        break;
    case StageAgentLeftovers:
        stage = StageScheduleAtRestart;
        progress += 10;
        break;
    case StageScheduleAtRestart:
        ScheduleDeferredDeletions(this);
        progress = 100;
        stage = StageDone;
        finished = TRUE;
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, NULL, NULL);
        break;
    case StageDone:
    default:
        progress = 100;
        finished = TRUE;
        break;
    }
}

void CUnInstallDlg::OnTimer(UINT_PTR timerId)
{
    if (timerId == kStepTimerId) {
        StepRemoval();
        RepaintProgressBar(this);
    } else if (timerId == kFinishTimerId) {
        if (!finished)
            return;
        KillTimer(hwnd, kStepTimerId);
        KillTimer(hwnd, kFinishTimerId);
        HWND finish = GetDlgItem(hwnd, IDC_FINISH);
        if (finish) {
            EnableWindow(finish, TRUE);
            SendMessageW(hwnd, DM_SETDEFID, IDC_FINISH, 0);
            SetFocus(finish);
        }
        HWND cancel = GetDlgItem(hwnd, IDC_CANCEL);
        if (cancel)
            EnableWindow(cancel, FALSE);
    }
}
