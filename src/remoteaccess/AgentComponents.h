#pragma once
// COM self-unregistration of the agent's programs in one install folder.
class CUnInstallDlg;

// Launches "RaPanel.exe -UnRegServer" in the folder (once per run: the first
// folder that has it clears agentPanelUnregPending, and the routine does
// nothing afterwards), unregisters "qxasuicom.dll", and in an unattended run
// also the print spooler program and the two "raFBDoer" DLLs.
void UnregisterAgentComponents(const wchar_t* folder, CUnInstallDlg* dlg);
