/*
 * Turns the command line into one run mode and carries that mode through to an exit code.
 * RunProgram sets the instance handle and the icons, then dispatches; the normal run and a checked
 * run that is not refused both end in RunUninstallUI, which asks, shows the wizard and deals with
 * the restart. The choice of exit code and the group refusal depend on plain values alone, so they
 * sit in functions that show nothing.
 */
#include "shell/EntryFlow.h"
#include "shell/DeleteAfterExit.h"
#include "shell/Platform.h"
#include "shell/ProgramState.h"
#include "shell/Restart.h"
#include "shell/RunMode.h"
#include "shell/UninstallEntry.h"
#include "shell/UserGroup.h"
#include "util/RemovalLog.h"
#include "wizard/Dialogs.h"
#include "wizard/UnInstallDlg.h"
#include "wizard/resource.h"
#include "util/Owners.h"
#include <new>

int RunProgram(HINSTANCE instance, const wchar_t* commandLine)
{
    // Set before the dispatch, because even ShowUsage loads its texts through g_hInstance.
    g_hInstance = instance;
    g_hIconBig = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APPLICATION_BIG));
    g_hIconSmall = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APPLICATION_SMALL));

    switch (ParseRunMode(commandLine)) {
    case RunRegisterEntry:
        RegisterUninstallEntry(instance);
        return 0;
    case RunChecked:
        RunCheckedUninstall();
        return 0;
    case RunDeleteAfterExit:
        DeleteAfterExit(commandLine);
        return 0;
    case RunUsage:
        ShowUsage();
        return 0;
    case RunNormal:
    default:
        // The switches are looked for in this branch only: "/U v_ra" is a checked run and still
        // asks for confirmation.
        if (commandLine && HasProductPreselection(commandLine))
            g_bUnattended = TRUE;
        if (commandLine && HasDeploymentSwitch(commandLine)) {
            g_bUnattended = TRUE;
            g_bDeploymentMode = TRUE;
            // The exit code needs the failures also when no log is written.
            CountRemovalOutcomes();
        }
        return static_cast<int>(RunUninstallUI());
    }
}

DWORD DeploymentExitCode(INT_PTR mainPageResult, DWORD standingFailures, BOOL restartNeeded)
{
    // Busy and cancel are settled before the failures are looked at: a cancelled run with 2
    // standing failures gives 1602, while IDOK with 2 failures and a restart needed gives 1603.
    if (mainPageResult == kMainPageBusy)
        return kExitBusy;
    if (mainPageResult == IDCANCEL)
        return kExitCancelled;
    if (mainPageResult != IDOK || standingFailures)
        return kExitStepFailed;
    return restartNeeded ? kExitRestartNeeded : kExitRemoved;
}

void ShowUsage()
{
    wchar_t text[2048] = L"";
    wchar_t caption[128] = L"";
    LoadProgramText(IDS_USAGE, text, ArraySize(text));
    LoadProgramText(IDS_CAPTION, caption, ArraySize(caption));
    MessageBoxW(NULL, text, caption, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

BOOL RefusesCheckedRun(BOOL vistaOrLater, int userGroup, int recordedGroup)
{
    // From Vista on the first operand already decides, so the group codes passed for such a system
    // have no effect.
    return !vistaOrLater && !IsGroupAllowedToUninstall(userGroup, recordedGroup);
}

void RunCheckedUninstallFor(BOOL vistaOrLater, int userGroup, int recordedGroup)
{
    if (RefusesCheckedRun(vistaOrLater, userGroup, recordedGroup)) {
        AskMessageDialog(NULL, kMessageInstalledAsAdministrator);
        return;
    }
    RunUninstallUI();
}

void RunCheckedUninstall()
{
    // The groups are read only where they are compared.
    if (IsVistaOrLater())
        RunCheckedUninstallFor(TRUE, GroupAdministrators, GroupAdministrators);
    else
        RunCheckedUninstallFor(FALSE, GetUserGroup(), GetInstallerGroup());
}

DWORD RunUninstallUI()
{
    if (!g_bUnattended) {
        // "/quiet" never gets here, since RunProgram sets g_bUnattended together with the
        // deployment mode.
        if (AskMessageDialog(NULL, kMessageConfirmUninstall) != IDOK)
            return kExitRemoved;
    }

    CUnInstallDlg* dlg = new (std::nothrow) CUnInstallDlg;
    if (!dlg)
        return g_bDeploymentMode ? kExitStepFailed : kExitRemoved;
    INT_PTR result = ShowMainDialog();
    if (result == IDOK && dlg->restartNeeded)
        NoteRemovalRestartNeeded();
    if (g_bDeploymentMode) {
        // The restart is left to the deployment tool.
        DWORD code = DeploymentExitCode(result, CountStandingRemovalFailures(), dlg->restartNeeded);
        // The exit code is worked out first, as it reads restartNeeded from the object deleted
        // here.
        delete dlg;
        return code;
    }
    if (result == IDOK && dlg->restartNeeded) {
        CRestartDlg prompt;
        // The prompt lives on the stack, so the global pointer is set only while the dialog is up
        // and cleared before the object goes.
        g_pRestartDlg = &prompt;
        INT_PTR restart = ShowRestartDialog();
        g_pRestartDlg = NULL;
        if (restart == IDOK)
            RestartComputer();
    }
    delete dlg;
    return kExitRemoved;
}
