#include "remoteaccess/AgentShutdown.h"
#include "remoteaccess/AgentEvents.h"
#include "remoteaccess/AgentServiceControl.h"
#include "remoteaccess/HostUnregistration.h"
#include "remoteaccess/ProcessLookup.h"
#include "shell/Platform.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "wizard/UnInstallDlg.h"

namespace {

const wchar_t kAgentService[] = L"qxnthost";
const wchar_t kSafeBootKey[] = L"SYSTEM\\CurrentControlSet\\Control\\SafeBoot\\Network\\qxnthost";
const wchar_t kRunServicesKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices";
const wchar_t kRunServicesValue[] = L"ZenqoRemoteAccessAgent";
const wchar_t kAgentWindowClass[] = L"znqraagentxhiddenwnd";
const wchar_t kAgentWindowTitle[] = L"*****znqraagentx*****#####$$$$$";
const UINT kAgentExitMessage = WM_USER + 2;   // 1026
const WPARAM kAgentExitCode = 100;
const wchar_t kPanelProcess[] = L"RAPANEL.EXE";
const wchar_t kAgentAppProcess[] = L"RAAGTAPP.EXE";
const DWORD kStopGraceMs = 2000;
const DWORD kProcessWaitMs = 5000;

AgentProcessLookupFn g_lookUpProcess = FindProcessByName;

void SetAgentEvent(int kind)
{
    const wchar_t* name = GetAgentEventName(kind);
    if (!name)
        return;
    // Opens the event without creating it: when no process holds one of this name, there is nobody
    // to signal and the step ends here.
    CHandleOwner event(OpenEventW(EVENT_ALL_ACCESS, TRUE, name));
    if (event.IsValid())
        SetEvent(event.Get());
}

// Stops the agent's service. FALSE when it is not installed or cannot be
// opened: then the host registration is left as it is too.
BOOL StopAgentService()
{
    if (!CanRemoveService(kAgentService))
        return FALSE;
    StartNetStop(kAgentService);
    SleepPrescribed(kStopGraceMs);
    return SendServiceStop(kAgentService);
}

// Clearing the field as well keeps a later WaitForAgentProcesses from waiting on a closed handle.
void CloseProcessHandle(HANDLE* process)
{
    if (*process) {
        CloseHandle(*process);
        *process = NULL;
    }
}

} // namespace

void StopRemoteAccessAgent(CUnInstallDlg* dlg)
{
    const BOOL vista = IsVistaOrLater();
    // Looked up before the agent is told anything, while its processes still run.
    if (vista && dlg) {
        dlg->hAgentPanelProcess = g_lookUpProcess(kPanelProcess);
        dlg->hAgentAppProcess = g_lookUpProcess(kAgentAppProcess);
    }

    if (RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSafeBootKey) == ERROR_SUCCESS)
        LogRemovalKey(ActionRemoved, HKEY_LOCAL_MACHINE, 0, kSafeBootKey);

    // Posted, not sent: the agent is not waited for here.
    HWND agentWindow = FindWindowW(kAgentWindowClass, kAgentWindowTitle);
    if (agentWindow)
        PostMessageW(agentWindow, kAgentExitMessage, kAgentExitCode, 0);
    SetAgentEvent(AgentExitX);
    SetAgentEvent(AgentExit);

    const BOOL ntFamily = !IsWin9xFamily();
    BOOL unregister;
    if (!ntFamily) {
        SleepPrescribed(kStopGraceMs);
        RemoveAgentRunServicesEntry();
        unregister = TRUE;
    } else {
        unregister = StopAgentService();
    }
    if (unregister)
        UnregisterRemoteAccessHost();
    else
        LogHostSettingsKept(RuleAgentServiceMissing);
    // The service goes once the host registration is withdrawn: it is what
    // tells the next run to withdraw it, should this one end before.
    if (ntFamily && unregister)
        DeleteServiceByName(kAgentService);

    if (vista && dlg) {
        WaitForAgentProcesses(dlg);
        CloseProcessHandle(&dlg->hAgentPanelProcess);
        CloseProcessHandle(&dlg->hAgentAppProcess);
    }
}

AgentProcessLookupFn ReplaceAgentProcessLookup(AgentProcessLookupFn lookup)
{
    AgentProcessLookupFn previous = g_lookUpProcess;
    g_lookUpProcess = lookup ? lookup : FindProcessByName;
    return previous;
}

void WaitForAgentProcesses(CUnInstallDlg* dlg)
{
    HANDLE processes[2];
    DWORD count = 0;
    if (dlg && dlg->hAgentPanelProcess)
        processes[count++] = dlg->hAgentPanelProcess;
    if (dlg && dlg->hAgentAppProcess)
        processes[count++] = dlg->hAgentAppProcess;
    // WaitForMultipleObjects fails at once for a count of zero, so the time has to be spent by
    // sleeping.
    if (count == 0) {
        SleepPrescribed(kProcessWaitMs);
        return;
    }
    DWORD start = GetTickCount();
    // TRUE waits for both: processes ending after 1 s and 4 s cost 4 s, and one that hangs costs
    // the full 5 s.
    WaitForMultipleObjects(count, processes, TRUE, kProcessWaitMs);
    NotePrescribedWait(GetTickCount() - start);
}

void RemoveAgentRunServicesEntry()
{
    CRegKey runServices;
    if (RegOpenKey32View(KEY_SET_VALUE, HKEY_LOCAL_MACHINE, kRunServicesKey, runServices.Receive()) == ERROR_SUCCESS
        && RegDeleteValueW(runServices.Get(), kRunServicesValue) == ERROR_SUCCESS)
        LogRemovalValue(ActionRemoved, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, kRunServicesKey, kRunServicesValue);
}
