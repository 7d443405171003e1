/*
 * Stores the instance and icons in globals, then runs the one mode chosen by the command line. The
 * normal and the checked mode both end in RunUninstallUI, which leads from the confirmation
 * through the main dialog to an optional restart. The message and restart dialogs are passed
 * through global pointers that are set just before the dialog is shown and cleared right after,
 * because the objects live on the stack.
 */
#include "shell/EntryFlow.h"
#include "shell/DeleteAfterExit.h"
#include "shell/Platform.h"
#include "shell/ProgramState.h"
#include "shell/Restart.h"
#include "shell/RunMode.h"
#include "shell/UninstallEntry.h"
#include "shell/UserGroup.h"
#include "wizard/Dialogs.h"
#include "wizard/UnInstallDlg.h"
#include "wizard/resource.h"
#include <new>

int RunProgram(HINSTANCE instance, const wchar_t* commandLine)
{
    g_hInstance = instance;
    g_hIconBig = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APPLICATION_BIG));
    g_hIconSmall = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APPLICATION_SMALL));

    switch (ParseRunMode(commandLine)) {
    case RunRegisterEntry:
        RegisterUninstallEntry(instance);
        break;
    case RunChecked:
        RunCheckedUninstall();
        break;
    case RunDeleteAfterExit:
        DeleteAfterExit(commandLine);
        break;
    case RunNormal:
    default:
        // The flag has to be set before RunUninstallUI, which reads it to skip the confirmation.
        // The switches are looked for in this branch only, not for "/U".
        if (commandLine && HasProductPreselection(commandLine))
            g_bUnattended = TRUE;
        RunUninstallUI();
        break;
    }
    return 0;
}

BOOL RefusesCheckedRun(BOOL vistaOrLater, int userGroup, int recordedGroup)
{
    // Before Vista, a power user is refused when administrators are recorded as the installing
    // group, but not when power users or plain users are.
    return !vistaOrLater && !IsGroupAllowedToUninstall(userGroup, recordedGroup);
}

void RunCheckedUninstallFor(BOOL vistaOrLater, int userGroup, int recordedGroup)
{
    if (RefusesCheckedRun(vistaOrLater, userGroup, recordedGroup)) {
        CSureDlg refusal(kMessageInstalledAsAdministrator);
        g_pSureDlg = &refusal;
        ShowMessageDialog(NULL);
        g_pSureDlg = NULL;
        return;
    }
    RunUninstallUI();
}

// From Vista on the group arguments are mere fillers, since RefusesCheckedRun does not let them
// matter there.
void RunCheckedUninstall()
{
    // The groups are read only where they are compared.
    if (IsVistaOrLater())
        RunCheckedUninstallFor(TRUE, GroupAdministrators, GroupAdministrators);
    else
        RunCheckedUninstallFor(FALSE, GetUserGroup(), GetInstallerGroup());
}

void RunUninstallUI()
{
    if (!g_bUnattended) {
        CSureDlg question(kMessageConfirmUninstall);
        g_pSureDlg = &question;
        INT_PTR answer = ShowMessageDialog(NULL);
        g_pSureDlg = NULL;
        if (answer != IDOK)
            return;
    }

    CUnInstallDlg* dlg = new (std::nothrow) CUnInstallDlg;
    if (!dlg)
        return;
    INT_PTR result = ShowMainDialog();
    // The restart flag is read after the main dialog has closed, so the object must outlive
    // ShowMainDialog and is deleted last.
    if (result == IDOK && dlg->restartNeeded) {
        CRestartDlg prompt;
        g_pRestartDlg = &prompt;
        INT_PTR restart = ShowRestartDialog();
        g_pRestartDlg = NULL;
        if (restart == IDOK)
            RestartComputer();
    }
    delete dlg;
}
