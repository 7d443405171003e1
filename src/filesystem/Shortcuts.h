#pragma once
// The suite's shortcuts and Start-menu folders on both desktops and in both
// Programs menus, the SMT shortcut list, the agent's shortcuts and, on the
// Windows 9x family, the agent's Startup shortcuts.
#include <windows.h>

class CUnInstallDlg;

// On both desktops and in both Programs menus: every file with the archive
// attribute whose name contains name goes (a "Remote Access " rule keeps the
// agent's own "Remote Access Agent" shortcuts). With a folder fragment, the
// walk goes down the subfolders and removes whole each one whose name holds
// the fragment and whose path below the desktop or menu holds the brand word;
// without one it stays at the top. Links are never entered. Each menu's
// "ZENQO" folder is then emptied (its nested brand folders kept).
void RemoveShortcuts(const wchar_t* name, CUnInstallDlg* dlg, const wchar_t* folderName);

// The same in one folder (the walk's root) and below it.
void RemoveShortcutsInFolder(CUnInstallDlg* dlg, const wchar_t* folder, const wchar_t* name,
                             const wchar_t* folderName);

// Every rule of the suite's shortcut table, in order.
void RemoveSuiteShortcuts(CUnInstallDlg* dlg);

// The SMT component's shortcut (its title, per user) and the machine's list of
// extra shortcut files, from the removal's snapshot once it is taken (the
// registration clean-up has deleted the keys by then). The list's files up to
// the first missing number are deleted directly, then the list key goes. The
// keys are opened, never created.
void RemoveSmtShortcuts(CUnInstallDlg* dlg);

// The agent's shortcuts ("Remote Access Agent", folders "Zenqo Remote Access"),
// then its Windows Installer records.
void RemoveAgentShortcuts(CUnInstallDlg* dlg);

// The agent's Startup shortcut ("Roamlink Agent.LNK") of the default user and
// of every profile below the Windows folder's "Profiles".
void RemoveStartupShortcuts9x(CUnInstallDlg* dlg);
