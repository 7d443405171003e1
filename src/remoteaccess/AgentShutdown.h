#pragma once
// Stage 0: tells the remote-access agent to exit, stops and deletes its
// services, withdraws its host registration and waits for its processes.
// Synchronous; reports nothing and skips every step that fails.
#include <windows.h>

class CUnInstallDlg;

// On Vista and later it first looks up the agent's processes; then it deletes
// the agent's safe-mode registration, posts the agent's window its exit
// message and sets both exit events. On the 9x family it then removes the
// RunServices entry; on the NT family it stops the "qxnthost" service, and
// when that service is not installed it sends no request and deletes no
// settings. Then the host registration is withdrawn and, on the NT family,
// the service deleted (a run ended before then leaves it, so that the next
// run withdraws the registration); on Vista and later the agent's processes
// get up to 5 s to end.
void StopRemoteAccessAgent(CUnInstallDlg* dlg);

// Waits up to 5 s for hAgentPanelProcess and hAgentAppProcess (whichever are
// there; a plain 5 s sleep when neither is). Does not close them.
void WaitForAgentProcesses(CUnInstallDlg* dlg);

// Deletes the agent's start entry "ZenqoRemoteAccessAgent" of the 9x family's RunServices key.
void RemoveAgentRunServicesEntry();

// How StopRemoteAccessAgent looks up the agent's processes: FindProcessByName
// unless replaced (a test observes the moment of the lookup); NULL puts
// FindProcessByName back. Returns the lookup used until now.
typedef HANDLE (*AgentProcessLookupFn)(const wchar_t* exeName);
AgentProcessLookupFn ReplaceAgentProcessLookup(AgentProcessLookupFn lookup);
