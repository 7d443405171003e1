#include "filesystem/FileDeletion.h"
#include "util/RemovalLog.h"
#include "filesystem/ComRegistration.h"
#include "filesystem/DeletionLookups.h"
#include "filesystem/PathGuards.h"
#include "filesystem/SystemFileProtection.h"
#include "util/BoundedText.h"
#include "util/FileHandleInfo.h"
#include "util/HeapText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "wizard/UnInstallDlg.h"

namespace {

// The short form of path, or the long form cut to 259 characters when it has none.
void ShortFormOrLong(const wchar_t* path, wchar_t* out)
{
    DWORD length = GetShortPathNameW(path, out, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        BoundedCopy(out, MAX_PATH, path);
}

BOOL IsFolder(const wchar_t* path)
{
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Deletes the link at path itself, through a handle that is the link. Under
// Wine a handle opened on a folder link follows it, and a deletion by path
// removes the (empty) folder it points to: when the handle does not show the
// link, nothing is deleted and the error is access denied, so that the link is
// queued. Systems without the handle calls delete links by path as links. The
// last error is set as DeleteFileW sets it.
BOOL DeleteLinkItself(const wchar_t* path)
{
    CHandleOwner link(CreateFileW(path, DELETE | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL));
    if (!link.IsValid())
        return FALSE;
    DWORD attributes = 0;
    DWORD tag = 0;
    if (!ReadAttributeTag(link.Get(), &attributes, &tag)) {
        link.Close();
        if (DeleteFileW(path))
            return TRUE;
        DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED && IsFolder(path) && RemoveDirectoryW(path))
            return TRUE;
        SetLastError(error);
        return FALSE;
    }
    if (!CountsAsLink(attributes, TRUE, tag)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = TRUE;
    return SetFileInfoByHandle(link.Get(), FileDispositionInfo, &disposition, sizeof(disposition));
}

} // namespace

BOOL IsOwnProgramFile(CUnInstallDlg* dlg, const wchar_t* path)
{
    if (!dlg || !path)
        return FALSE;
    // Only a path ending in one of the program's names can convert to its
    // short form; every other path is answered without the two conversions.
    if (!dlg->ownProgramNames.MayName(dlg->ownModulePath, path))
        return FALSE;
    wchar_t own[MAX_PATH];
    wchar_t other[MAX_PATH];
    ShortFormOrLong(dlg->ownModulePath, own);
    ShortFormOrLong(path, other);
    return lstrcmpiW(own, other) == 0;
}

BOOL IsQueuedForDeletion(CUnInstallDlg* dlg, const wchar_t* path)
{
    if (!dlg || !path)
        return FALSE;
    return dlg->pendingDeletionIndex.IsQueued(dlg->pendingDeletions, path);
}

void QueueDeferredDeletion(CUnInstallDlg* dlg, const wchar_t* path)
{
    if (!dlg || !path || IsQueuedForDeletion(dlg, path))
        return;
    wchar_t* copy = DuplicateHeapText(path);
    if (copy && !dlg->pendingDeletions.Add(copy)) {
        FreeHeapText(copy);
        return;
    }
    if (copy)
        LogRemoval(ActionQueued, KindFile, path);
}

BOOL DeleteInstalledFile(CUnInstallDlg* dlg, const wchar_t* path)
{
    return DeleteInstalledFileQueuedAs(dlg, path, path);
}

BOOL DeleteInstalledFileQueuedAs(CUnInstallDlg* dlg, const wchar_t* path, const wchar_t* queuedForm)
{
    if (!dlg || !path || !queuedForm)
        return FALSE;
    if (IsOwnProgramFile(dlg, path)) {
        LogRemoval(ActionKept, KindFile, path, L"the running program's own file");
        return TRUE;
    }
    // A file that Windows protects is neither deleted nor queued: a record
    // naming one would otherwise have it deleted with the system's rights at
    // the next start.
    if (IsProtectedSystemFile(path)) {
        LogRemoval(ActionKept, KindFile, path, L"protected system file");
        return FALSE;
    }
    // A link goes as a link: nothing is ever loaded through it.
    BOOL link = PathIsLink(path);
    if (!link && MatchesSelfRegisteringComponent(path))
        UnregisterComServer(path);
    if (link ? DeleteLinkItself(path) : DeleteFileW(path)) {
        LogRemoval(ActionRemoved, KindFile, path, link ? L"link" : NULL);
        return TRUE;
    }
    DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
        // Nothing there is nothing to report: records name files long gone.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            LogRemovalFailure(KindFile, path, error);
        return FALSE;
    }
    // Deleting a folder as a file is refused with access denied; it goes here
    // when it is empty.
    if (!link && IsFolder(path) && RemoveDirectoryW(path))
        LogRemoval(ActionRemoved, KindFolder, path);
    QueueDeferredDeletion(dlg, queuedForm);
    return FALSE;
}

BOOL DeleteFileWithoutQueue(CUnInstallDlg* dlg, const wchar_t* path)
{
    if (!dlg || !path || !*path || IsOwnProgramFile(dlg, path))
        return FALSE;
    if (IsProtectedSystemFile(path)) {
        LogRemoval(ActionKept, KindFile, path, L"protected system file");
        return FALSE;
    }
    if (PathIsLink(path) || IsFolder(path))
        return FALSE;
    if (DeleteFileW(path)) {
        LogRemoval(ActionRemoved, KindFile, path);
        return TRUE;
    }
    LogRemovalFailure(KindFile, path, GetLastError());
    return FALSE;
}
