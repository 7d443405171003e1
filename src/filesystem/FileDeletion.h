#pragma once
// Deletion of single files and the queue of what must wait for the next start.
// Nothing here reports to the user: a path that is locked or protected is
// queued for deletion at restart, every other failure is ignored.
//
// Every deletion first holds the folders on the way to the entry that
// another user could have made (filesystem/HeldChain.h: from the first
// folder below the root whose name holds the brand word or "CONFLICT", or
// that the folder rule says others may replace, down to the entry's folder)
// and refuses the entry when one of them is a link; they stay held until the
// deletion or the queueing is done. The door keeps them held afterwards
// (dlg->heldChain), so that the next entry of the same folder costs nothing
// more; the folder walks and the known-name passes let go of them first.
//
// Only the suite's own files are queued: one owned by Administrators, SYSTEM,
// TrustedInstaller or the running user. One that another user owns stays. A
// read-only file has its attribute cleared and goes at once.
#include <windows.h>

class CUnInstallDlg;

// 1 when the file was deleted, or when it is the running program (left alone);
// 0 otherwise. A file that Windows protects is left alone and not queued. A
// suite COM server is unregistered first unless the path is a link: a link is
// deleted as a link and nothing is loaded through it. A path refused with
// access denied or a sharing violation is queued; a folder reaching here is
// removed when empty and queued in any case, unless it is a system or
// profile folder (filesystem/KeptFolders.h), which stays.
BOOL DeleteInstalledFile(CUnInstallDlg* dlg, const wchar_t* path);
// The same, queueing queuedForm (another spelling of path) when path must wait.
BOOL DeleteInstalledFileQueuedAs(CUnInstallDlg* dlg, const wchar_t* path, const wchar_t* queuedForm);

// The same door for the folder walks, which hold path's folder and every
// folder above it from the first plantable one themselves: nothing more is held.
BOOL DeleteWalkedEntry(CUnInstallDlg* dlg, const wchar_t* path, const wchar_t* queuedForm);

// The same door for the passes that delete known names in one folder: the
// entry name of the open folder (held with the folders above it, as
// CHeldChain holds them) is opened through the folder's handle and deleted
// through its own, never through a path, so that the folder cannot be
// swapped for a link between the names. folderPath is the folder's path, for
// the tests by name, the log and the queue.
BOOL DeleteEntryOfHeldFolder(CUnInstallDlg* dlg, HANDLE folder, const wchar_t* folderPath, const wchar_t* name);

// The same door for files that are deleted now or not at all (never queued):
// the running program, a file Windows protects and anything that is not a
// plain file are left alone. 1 when the file was deleted.
BOOL DeleteFileWithoutQueue(CUnInstallDlg* dlg, const wchar_t* path);

// Appends a copy of path to pendingDeletions unless it is already there (any case).
void QueueDeferredDeletion(CUnInstallDlg* dlg, const wchar_t* path);
BOOL IsQueuedForDeletion(CUnInstallDlg* dlg, const wchar_t* path);

// 1 when path names the running program (short forms compared, ignoring case).
BOOL IsOwnProgramFile(CUnInstallDlg* dlg, const wchar_t* path);

// Lets go of the folders the door holds (before a folder among them is
// removed or renamed by other means).
void ReleaseDoorFolders(CUnInstallDlg* dlg);
