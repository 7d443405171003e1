#pragma once
// The suite's install records: the install-location list at detection, and
// the deletion of the files the records list at removal time.
#include <windows.h>
#include "filesystem/InstallLocation.h"

class CUnInstallDlg;
class CRecordTree;
class CKeptFileKeys;

// Appends an InstallLocation for every record's "DefInstallDir" (the Outlook
// record set is passed over), in enumeration order. A key that cannot be
// opened ends the collection; a folder longer than its buffer gives no item.
void CollectInstallLocations(CUnInstallDlg* dlg);

// Sets at most one flag of contents (or the dialog's nbrPlayerFound) from the
// folder's path, when the folder directly holds a file. A folder whose search
// pattern does not fit its 256-character buffer is not looked at.
void ClassifyInstallLocation(const wchar_t* folder, CUnInstallDlg* dlg, LocationContents* contents);

// Deletes the files that the records selected by recordFilterMode list, except
// files that a record which stays lists too, "qxasnt40.dll" and "qxnetspy.dll";
// the driver service goes before "qxnt40k.sys". Works from the dialog's
// snapshot when it has been taken, else from the registry as it is now; it
// only reads the registry. A record's values end at the first one whose data
// does not fit its buffer, and data that is not a full path is left alone.
void RemoveRecordedFiles(CUnInstallDlg* dlg);

// 1 when a record that stays under recordFilterMode lists the same file key
// (value names compared through their short forms, ignoring case), or when a
// record set cannot be opened or the records that stay cannot all be read in
// time. The first form reads the dialog's snapshot when taken, else the
// registry. Each call walks the whole tree; a pass asks CollectKeptFileKeys
// once instead.
BOOL IsListedByKeptRecord(CUnInstallDlg* dlg, const wchar_t* fileKey);
BOOL IsListedByKeptRecord(CUnInstallDlg* dlg, const CRecordTree& tree, const wchar_t* fileKey);

// Fills kept with the value names of every record that stays under
// recordFilterMode, in one walk of the tree with the sharing test's time
// windows, so that kept->Lists gives IsListedByKeptRecord's answers. When a
// level that may hold such records was not read to its end (its window ran
// out here, or in the copy of the tree), every file counts as listed and the
// level is logged.
void CollectKeptFileKeys(CUnInstallDlg* dlg, const CRecordTree& tree, CKeptFileKeys* kept);

// 1 when the network-recording player is installed (Windows Installer product
// keys, or "NBR" = "Installed" below "Software\Zenqo\Uninstall").
BOOL IsNbrPlayerInstalled();

// 1 when a Windows Installer product key of that name ("Products\" + packed
// code) exists per user, in any loaded profile, or per machine.
BOOL IsMsiProductRegistered(const wchar_t* productKeyName);
