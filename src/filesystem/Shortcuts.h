#pragma once
// The suite's shortcuts and Start-menu folders on both desktops and in both
// Programs menus, the SMT shortcut list, the agent's shortcuts and, on the
// Windows 9x family, the agent's Startup shortcuts.
#include <windows.h>

class CUnInstallDlg;

// How a rule's text meets a shortcut's file name.
enum ShortcutMatch {
    MatchNameFragment = 1,      // the name contains the text, case as written
    MatchWholeName,             // the name without its extension is the text, any case
};

// On both desktops and in both Programs menus: the shortcuts (".lnk", ".url"
// and ".pif" files with the archive attribute, nothing else) whose names match
// name go (a "Remote Access " rule keeps the agent's own "Remote Access Agent"
// shortcuts). Without a folder fragment only the top level is searched. With
// one, the walk also enters the suite's folders (their names hold the brand
// word as a word), never another vendor's or the user's own, and there takes
// the shortcuts that match name; a folder whose name holds the fragment, at
// the top with the brand word in its own name or inside a folder of the
// suite, is the rule's own: every shortcut in it goes and the folder goes once
// it is empty (files of other kinds and "Connect" folders stay, and keep it).
// Links are never entered. Each menu's "ZENQO" folder is then emptied (its
// nested brand folders kept).
void RemoveShortcuts(const wchar_t* name, CUnInstallDlg* dlg, const wchar_t* folderName,
                     ShortcutMatch match = MatchNameFragment);

// The same in one folder (the walk's root) and below it.
void RemoveShortcutsInFolder(CUnInstallDlg* dlg, const wchar_t* folder, const wchar_t* name,
                             const wchar_t* folderName, ShortcutMatch match = MatchNameFragment);

// 1 when a listed entry counts as a shortcut: a ".lnk", ".url" or ".pif" file
// (any case) with the archive attribute.
BOOL IsShortcutEntry(const WIN32_FIND_DATAW& entry);

// Every rule of the suite's shortcut table, in order.
void RemoveSuiteShortcuts(CUnInstallDlg* dlg);

// The SMT component's shortcut (its title, per user, matched against whole
// shortcut names) and the machine's list of extra shortcut files, from the
// removal's snapshot once it is taken (the registration clean-up has deleted
// the keys by then). The list's files up to the first missing number are
// deleted directly, then the list key goes. The keys are opened, never created.
void RemoveSmtShortcuts(CUnInstallDlg* dlg);

// The agent's shortcuts ("Remote Access Agent", folders "Zenqo Remote Access"),
// then its Windows Installer records.
void RemoveAgentShortcuts(CUnInstallDlg* dlg);

// The agent's Startup shortcut ("Roamlink Agent.LNK") of the default user and
// of every profile below the Windows folder's "Profiles", within a 20-second
// window over the profiles.
void RemoveStartupShortcuts9x(CUnInstallDlg* dlg);
