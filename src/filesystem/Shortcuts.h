#pragma once
// The suite's shortcuts and Start-menu folders on both desktops and in both
// Programs menus, the SMT shortcut list and the agent's shortcuts.
class CUnInstallDlg;

void RemoveSuiteShortcuts(CUnInstallDlg* dlg);
void RemoveSmtShortcuts(CUnInstallDlg* dlg);
void RemoveAgentShortcuts(CUnInstallDlg* dlg);
