#include "filesystem/FileDeletion.h"
#include "filesystem/ComRegistration.h"
#include "filesystem/DeletionLookups.h"
#include "filesystem/FolderRule.h"
#include "filesystem/HeldChain.h"
#include "filesystem/KeptFolders.h"
#include "filesystem/NtFileCalls.h"
#include "filesystem/PathGuards.h"
#include "filesystem/PrivateFolder.h"
#include "filesystem/SystemFileProtection.h"
#include "util/BoundedText.h"
#include "util/FileHandleInfo.h"
#include "util/HeapText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "wizard/UnInstallDlg.h"
#include <wchar.h>

namespace {

const wchar_t kReadOnlyCleared[] = L"read-only: attribute cleared";

// The short form of path, or the long form cut to 259 characters when it has none.
void ShortFormOrLong(const wchar_t* path, wchar_t* out)
{
    DWORD length = GetShortPathNameW(path, out, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        BoundedCopy(out, MAX_PATH, path);
}

BOOL IsMissingError(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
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
        if (error == ERROR_ACCESS_DENIED && IsFolderPath(path) && RemoveDirectoryW(path))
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

// A read-only file refused with access denied: the attribute goes and the file
// with it; when it still cannot go, the attribute is put back.
BOOL DeleteReadOnlyFile(const wchar_t* path)
{
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)
        || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return FALSE;
    DWORD cleared = attributes & ~FILE_ATTRIBUTE_READONLY;
    if (!SetFileAttributesW(path, cleared ? cleared : FILE_ATTRIBUTE_NORMAL))
        return FALSE;
    if (DeleteFileW(path))
        return TRUE;
    DWORD error = GetLastError();
    SetFileAttributesW(path, attributes);
    SetLastError(error);
    return FALSE;
}

// Queues what could not go now when it is the suite's own: a file that another
// user owns could be any file of theirs once the folders above it change.
void QueueTheSuitesEntry(CUnInstallDlg* dlg, const wchar_t* path, const wchar_t* queuedForm)
{
    if (!OwnerOfPathIsTrusted(path, TRUE)) {
        LogRemoval(ActionKept, KindFile, path, RuleOtherUsersFile);
        return;
    }
    QueueDeferredDeletion(dlg, queuedForm);
}

// A folder refused as a file goes when it is empty (removed), and is queued
// in any case: the deferred step drops paths that no longer exist.
void QueueFolder(CUnInstallDlg* dlg, const wchar_t* path, const wchar_t* queuedForm, BOOL removed)
{
    if (removed)
        LogRemoval(ActionRemoved, KindFolder, path);
    QueueDeferredDeletion(dlg, queuedForm);
}

// The checks every entry passes before anything is done to it. Returns 1 and
// sets *result when the entry is settled (the running program, a protected file).
BOOL SettledBeforeDeletion(CUnInstallDlg* dlg, const wchar_t* path, BOOL* result)
{
    if (IsOwnProgramFile(dlg, path)) {
        LogRemoval(ActionKept, KindFile, path, RuleOwnProgram);
        *result = TRUE;
        return TRUE;
    }
    // A file that Windows protects is neither deleted nor queued: a record
    // naming one would otherwise have it deleted with the system's rights at
    // the next start.
    if (IsProtectedSystemFile(path)) {
        LogRemoval(ActionKept, KindFile, path, RuleProtectedSystemFile);
        *result = FALSE;
        return TRUE;
    }
    return FALSE;
}

// The deletion by path, for an entry whose folders are held.
BOOL DeleteHeldPath(CUnInstallDlg* dlg, const wchar_t* path, const wchar_t* queuedForm)
{
    BOOL settled = FALSE;
    if (SettledBeforeDeletion(dlg, path, &settled))
        return settled;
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
        if (!IsMissingError(error))
            LogRemovalFailure(KindFile, path, error);
        return FALSE;
    }
    if (!link && error == ERROR_ACCESS_DENIED && DeleteReadOnlyFile(path)) {
        LogRemoval(ActionRemoved, KindFile, path, kReadOnlyCleared);
        return TRUE;
    }
    // Deleting a folder as a file is refused with access denied; it goes here
    // when it is empty.
    if (!link && IsFolderPath(path)) {
        if (IsKeptSystemFolderPath(path)) {
            LogRemoval(ActionKept, KindFolder, path, RuleSystemOrProfileFolder);
            return FALSE;
        }
        QueueFolder(dlg, path, queuedForm, RemoveDirectoryW(path));
        return FALSE;
    }
    QueueTheSuitesEntry(dlg, path, queuedForm);
    return FALSE;
}

// The entry name of an open folder: what its handle and the folder's listing
// say it is.
enum HeldEntryKind {
    HeldEntryFile,
    HeldEntryFolder,
    HeldEntryLink,          // the handle is the link itself
    HeldEntryFollowedLink,  // the handle followed a link (Wine): never acted on through it
};

HeldEntryKind KindOfHeldEntry(HANDLE folder, const wchar_t* name, int nameChars, HANDLE entry, DWORD* attributes)
{
    DWORD tag = 0;
    if (!ReadAttributeTag(entry, attributes, &tag)) {
        BY_HANDLE_FILE_INFORMATION information;
        *attributes = GetFileInformationByHandle(entry, &information) ? information.dwFileAttributes : 0;
        tag = 0;
    }
    if (CountsAsLink(*attributes, TRUE, tag))
        return HeldEntryLink;
    if (!(*attributes & FILE_ATTRIBUTE_DIRECTORY))
        return HeldEntryFile;
    // A host link to a folder shows only in the listing under Wine; a folder
    // the listing no longer holds is not the one the handle holds.
    DWORD listed = 0;
    LONGLONG number = 0;
    switch (ReadListedEntry(folder, name, nameChars, &listed, &number)) {
    case EntryListed:
        return CountsAsLink(listed, FALSE, 0) ? HeldEntryFollowedLink : HeldEntryFolder;
    case EntryNotListed:
        return HeldEntryFollowedLink;
    case EntryUnknown:
        break;
    }
    return HeldEntryFolder;
}

// The deletion through the folder's handle.
BOOL DeleteBelowHeldFolder(CUnInstallDlg* dlg, HANDLE folder, const wchar_t* path, const wchar_t* name)
{
    BOOL settled = FALSE;
    if (SettledBeforeDeletion(dlg, path, &settled))
        return settled;
    int nameChars = BoundedLength(name, MAX_PATH);
    // A suite COM server is unregistered before the entry is opened for
    // deletion (the trust check holds it without delete sharing), and only
    // when the listing shows a plain file there.
    DWORD listed = 0;
    LONGLONG number = 0;
    if (MatchesSelfRegisteringComponent(path)
        && ReadListedEntry(folder, name, nameChars, &listed, &number) == EntryListed
        && !(listed & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        UnregisterComServer(path);

    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE opened = NULL;
    DWORD error = OpenEntryBelow(folder, name, nameChars, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                 share, 0, &opened);
    if (error == ERROR_ACCESS_DENIED)
        error = OpenEntryBelow(folder, name, nameChars, DELETE | FILE_READ_ATTRIBUTES, share, 0, &opened);
    if (error != ERROR_SUCCESS) {
        if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
            QueueTheSuitesEntry(dlg, path, path);
        else if (!IsMissingError(error) && error != ERROR_INVALID_NAME)
            LogRemovalFailure(KindFile, path, error);
        return FALSE;
    }
    CHandleOwner entry(opened);
    DWORD attributes = 0;
    switch (KindOfHeldEntry(folder, name, nameChars, entry.Get(), &attributes)) {
    case HeldEntryLink:
        if (MarkForDeletion(entry.Get()) == ERROR_SUCCESS) {
            LogRemoval(ActionRemoved, KindFile, path, L"link");
            return TRUE;
        }
        entry.Close();
        QueueTheSuitesEntry(dlg, path, path);
        return FALSE;
    case HeldEntryFollowedLink:
        // What the handle holds is the folder the link leads to.
        entry.Close();
        QueueTheSuitesEntry(dlg, path, path);
        return FALSE;
    case HeldEntryFolder:
        if (IsKeptSystemFolder(entry.Get(), path)) {
            LogRemoval(ActionKept, KindFolder, path, RuleSystemOrProfileFolder);
            return FALSE;
        }
        {
            BOOL marked = MarkForDeletion(entry.Get()) == ERROR_SUCCESS;
            entry.Close();
            QueueFolder(dlg, path, path, marked);
        }
        return FALSE;
    case HeldEntryFile:
        break;
    }
    error = MarkForDeletion(entry.Get());
    if (error == ERROR_ACCESS_DENIED && (attributes & FILE_ATTRIBUTE_READONLY)
        && SetAttributesOf(entry.Get(), attributes & ~FILE_ATTRIBUTE_READONLY) == ERROR_SUCCESS) {
        error = MarkForDeletion(entry.Get());
        if (error == ERROR_SUCCESS) {
            LogRemoval(ActionRemoved, KindFile, path, kReadOnlyCleared);
            return TRUE;
        }
        SetAttributesOf(entry.Get(), attributes);
    }
    if (error == ERROR_SUCCESS) {
        LogRemoval(ActionRemoved, KindFile, path);
        return TRUE;
    }
    entry.Close();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
        QueueTheSuitesEntry(dlg, path, path);
    else
        LogRemovalFailure(KindFile, path, error);
    return FALSE;
}

// Holds the folders on the way to path's folder in the door's chain. FALSE,
// with the reason logged, when path must not be touched.
BOOL HoldFoldersOf(CUnInstallDlg* dlg, const wchar_t* path)
{
    ChainResult held = dlg->heldChain.HoldFolderOf(path);
    RemovalRule why = WhyNotHeld(held);
    if (why)
        LogRemoval(ActionKept, KindFile, path, why);
    return held == ChainHeld;
}

// After an entry of a private folder the door lets go of it: the program
// removes its own folders at the end, which a held one would keep.
void LetGoOfPrivateFolder(CUnInstallDlg* dlg, const wchar_t* path)
{
    if (IsInPrivateFolder(path))
        dlg->heldChain.Release();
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
    if (!HoldFoldersOf(dlg, path))
        return FALSE;
    BOOL result = DeleteHeldPath(dlg, path, queuedForm);
    LetGoOfPrivateFolder(dlg, path);
    return result;
}

BOOL DeleteWalkedEntry(CUnInstallDlg* dlg, const wchar_t* path, const wchar_t* queuedForm)
{
    if (!dlg || !path || !queuedForm)
        return FALSE;
    return DeleteHeldPath(dlg, path, queuedForm);
}

BOOL DeleteEntryOfHeldFolder(CUnInstallDlg* dlg, HANDLE folder, const wchar_t* folderPath, const wchar_t* name)
{
    if (!dlg || !folder || !folderPath || !name || !name[0])
        return FALSE;
    wchar_t path[MAX_PATH];
    // An entry whose path does not fit is never acted on.
    if (!JoinPath(path, MAX_PATH, folderPath, name))
        return FALSE;
    if (!HasRelativeFileCalls())
        return DeleteHeldPath(dlg, path, path);
    return DeleteBelowHeldFolder(dlg, folder, path, name);
}

BOOL DeleteFileWithoutQueue(CUnInstallDlg* dlg, const wchar_t* path)
{
    if (!dlg || !path || !*path || IsOwnProgramFile(dlg, path))
        return FALSE;
    if (IsProtectedSystemFile(path)) {
        LogRemoval(ActionKept, KindFile, path, RuleProtectedSystemFile);
        return FALSE;
    }
    if (!HoldFoldersOf(dlg, path))
        return FALSE;
    if (PathIsLink(path) || IsFolderPath(path))
        return FALSE;
    if (DeleteFileW(path)) {
        LogRemoval(ActionRemoved, KindFile, path);
        return TRUE;
    }
    LogRemovalFailure(KindFile, path, GetLastError());
    return FALSE;
}

void ReleaseDoorFolders(CUnInstallDlg* dlg)
{
    if (dlg)
        dlg->heldChain.Release();
}
