#pragma once
// COM self-unregistration of the agent's programs in one install folder.
class CUnInstallDlg;

// Launches "RaPanel.exe -UnRegServer" in the folder (once per run: the first
// folder that has it clears agentPanelUnregPending, and the routine does
// nothing afterwards), unregisters "qxasuicom.dll", and in an unattended run
// also the print spooler program and the two "raFBDoer" DLLs. Each goes
// through the trust check (CTrustedFile): in place, or from its copy when
// others may change the folder; one that the check refuses is deleted (or
// queued) instead.
void UnregisterAgentComponents(const wchar_t* folder, CUnInstallDlg* dlg);
