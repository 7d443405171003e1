#pragma once
// The suite's install records: the install-location list at detection, and
// the deletion of the files the records list at removal time.
#include <windows.h>
#include "filesystem/InstallLocation.h"

class CUnInstallDlg;
class CRecordTree;

// Appends an InstallLocation for every record's "DefInstallDir" (the Outlook
// record set is passed over), in enumeration order.
void CollectInstallLocations(CUnInstallDlg* dlg);

// Sets at most one flag of contents (or the dialog's nbrPlayerFound) from the
// folder's path, when the folder directly holds a file.
void ClassifyInstallLocation(const wchar_t* folder, CUnInstallDlg* dlg, LocationContents* contents);

// Deletes the files that the records selected by recordFilterMode list, except
// files that a record which stays lists too. Works from the dialog's snapshot
// when it has been taken, else from the registry as it is now.
void RemoveRecordedFiles(CUnInstallDlg* dlg);

// 1 when a record that stays under recordFilterMode lists the same file key.
BOOL IsListedByKeptRecord(CUnInstallDlg* dlg, const wchar_t* fileKey);
BOOL IsListedByKeptRecord(CUnInstallDlg* dlg, const CRecordTree& tree, const wchar_t* fileKey);

// 1 when the network-recording player is installed (Windows Installer product
// keys, or "NBR" = "Installed" below "Software\Zenqo\Uninstall").
BOOL IsNbrPlayerInstalled();

// 1 when a Windows Installer product key of that name ("Products\" + packed
// code) exists per user, in any loaded profile, or per machine.
BOOL IsMsiProductRegistered(const wchar_t* productKeyName);
