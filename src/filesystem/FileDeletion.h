#pragma once
// Deletion of single files and the queue of what must wait for the next start.
// Nothing here reports to the user: a path that is locked or protected is
// queued for deletion at restart, every other failure is ignored.
#include <windows.h>

class CUnInstallDlg;

// 1 when the file was deleted, or when it is the running program (left alone);
// 0 otherwise. A file that Windows protects is left alone and not queued. A
// suite COM server is unregistered first unless the path is a link: a link is
// deleted as a link and nothing is loaded through it. A path refused with
// access denied or a sharing violation is queued; a folder reaching here is
// removed when empty and queued in any case.
BOOL DeleteInstalledFile(CUnInstallDlg* dlg, const wchar_t* path);
// The same, queueing queuedForm (another spelling of path) when path must wait.
BOOL DeleteInstalledFileQueuedAs(CUnInstallDlg* dlg, const wchar_t* path, const wchar_t* queuedForm);

// The same door for files that are deleted now or not at all (never queued):
// the running program, a file Windows protects and anything that is not a
// plain file are left alone. 1 when the file was deleted.
BOOL DeleteFileWithoutQueue(CUnInstallDlg* dlg, const wchar_t* path);

// Appends a copy of path to pendingDeletions unless it is already there (any case).
void QueueDeferredDeletion(CUnInstallDlg* dlg, const wchar_t* path);
BOOL IsQueuedForDeletion(CUnInstallDlg* dlg, const wchar_t* path);

// 1 when path names the running program (short forms compared, ignoring case).
BOOL IsOwnProgramFile(CUnInstallDlg* dlg, const wchar_t* path);
