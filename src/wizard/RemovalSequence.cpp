#include "wizard/UnInstallDlg.h"
#include "filesystem/DeferredDeletion.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/InstallRecords.h"
#include "filesystem/ProductFolders.h"
#include "filesystem/Shortcuts.h"
#include "registry/ClientUninstallKeys.h"
#include "registry/DocumentPrinter.h"
#include "registry/OfficeAddins.h"
#include "registry/SystemPath.h"
#include "remoteaccess/AgentDriverService.h"
#include "remoteaccess/AgentShutdown.h"
#include "shell/Platform.h"
#include "shell/ProgramState.h"
#include "util/RemovalLog.h"
#include "util/SystemFolder.h"
#include "wizard/Detection.h"
#include "wizard/resource.h"
#include <shlobj.h>

// The agent's kernel driver by its names, whatever is left of the install
// records that name it: the service "QXNT40K" first, then its file in the
// system's drivers folder. A record that stays lists the file: both stay.
static void RemoveAgentDriverByName(CUnInstallDlg* dlg)
{
    if (IsListedByKeptRecord(dlg, L"qxnt40k.sys"))
        return;
    RemoveAgentDriverService();
    wchar_t driver[kPathChars];
    if (GetSystemFilePath(L"drivers\\qxnt40k.sys", driver, kPathChars))
        DeleteInstalledFile(dlg, driver);
}

// The document printer's name is string 1049.
static void RemoveDocumentPrinterOfSuite()
{
    wchar_t printerName[kPathChars] = L"";
    if (LoadProgramText(IDS_DOCUMENT_PRINTER, printerName, kPathChars))
        RemoveDocumentPrinter(printerName);
}

void CUnInstallDlg::StepRemoval()
{
    // A tick dispatched while a stage runs (from a message loop inside a step) does nothing.
    if (inStep)
        return;
    inStep = TRUE;
    BeginStageTiming(static_cast<int>(stage));
    sidComponentIndex.Reset();
    RunStage();
    EndStageTiming();
    inStep = FALSE;
}

void CUnInstallDlg::RunStage()
{
    switch (stage) {
    case StageStopAgent:
        StopRemoteAccessAgent(this);
        stage = StageAgentFolders;
        progress += 10;
        break;
    case StageAgentFolders:
        RemoveAgentFolders(this);
        stage = StageRegistrations;
        progress += 10;
        break;
    case StageRegistrations:
        RemoveSuiteRegistrations();
        RemoveProductFolders(this);
        // Read by the product folders' steps (which release them as soon as
        // they are done); whatever the steps left, the stage is over.
        ReleaseInformationKey(InfoQxasTool);
        ReleaseInformationKey(InfoRecorderPlayback);
        stage = StageMeetingFiles;
        progress += 20;
        break;
    case StageMeetingFiles:
        RemoveSuiteRegistrations();
        RemoveSuiteFolders(this);
        if (!IsWdlInstalled())
            RemoveDocumentPrinterOfSuite();
        RemoveClientUninstallKeys();
        stage = StageMeetingRecords;
        progress += 10;
        break;
    case StageMeetingRecords: {
        CRecordFilterScope meetingSide(recordFilterMode, RecordFilterMeeting);
        RemoveRecordedFiles(this);
        RemoveSuiteInstallerRecords();
        RemoveOfficeAddinValues();
        stage = StageAgentRecords;
        progress += 10;
        break;
    }
    case StageAgentRecords: {
        CRecordFilterScope agentSide(recordFilterMode, RecordFilterAgent);
        RemoveRecordedFiles(this);
        // The records of an earlier, interrupted run may be gone while the driver is not.
        RemoveAgentDriverByName(this);
        stage = StageSuiteRegistry;
        progress += 10;
        break;
    }
    case StageSuiteRegistry:
        if (nbrPlayerFound) {
            RemoveMeetingRegistrations();
            RemoveAgentRegistrations();
        } else if (outlookRecordSeen) {
            RemoveSuiteRegistrationsKeepOutlook();
        } else {
            RemoveSuiteRegistrations();
        }
        RemoveMeetingInstallerRecords();
        RemoveSmtShortcuts(this);
        ReleaseInformationKey(InfoSmtList);
        ReleaseInformationKey(InfoSmtTitle);
        // The player's mark chose this stage's clean-up: its last reader.
        ReleaseInformationKey(InfoPlayerMachine);
        ReleaseInformationKey(InfoPlayerUser);
        RemoveSuiteShortcuts(this);
        stage = StageAgentLeftovers;
        progress += 10;
        break;
    case StageAgentLeftovers:
        RemoveAgentShortcuts(this);
        if (IsWin9xFamily())
            RemoveAgentFromAutoexec(this);
        else
            RemoveAgentFromSystemPath(this);
        // The install records name the install folders until here (the PATH
        // entries are built from them too); the record passes are long done.
        ReleaseInformationKey(InfoInstallRecords);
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
        // This timer polls: until the last stage has run, its ticks do nothing.
        if (!finished)
            return;
        KillTimer(hwnd, kStepTimerId);
        KillTimer(hwnd, kFinishTimerId);
        HWND finish = GetDlgItem(hwnd, IDC_FINISH);
        if (finish) {
            // Enabled before SetFocus, because a disabled window can't take the focus.
            EnableWindow(finish, TRUE);
            SendMessageW(hwnd, DM_SETDEFID, IDC_FINISH, 0);
            SetFocus(finish);
        }
        HWND cancel = GetDlgItem(hwnd, IDC_CANCEL);
        if (cancel)
            EnableWindow(cancel, FALSE);
    }
}
