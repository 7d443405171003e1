#include "filesystem/FileDeletion.h"
#include "filesystem/ComRegistration.h"
#include "filesystem/DeletionLookups.h"
#include "filesystem/PathGuards.h"
#include "util/BoundedText.h"
#include "util/HeapText.h"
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
    if (copy && !dlg->pendingDeletions.Add(copy))
        FreeHeapText(copy);
}

BOOL DeleteInstalledFile(CUnInstallDlg* dlg, const wchar_t* path)
{
    if (!dlg || !path)
        return FALSE;
    if (IsOwnProgramFile(dlg, path)) {
        LogRemoval(ActionKept, KindFile, path, L"the running program's own file");
        return TRUE;
    }
    if (MatchesSelfRegisteringComponent(path))
        UnregisterComServer(path);
    if (DeleteFileW(path))
        return TRUE;
    DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
        return FALSE;
    // Deleting a folder as a file is refused with access denied; it goes here
    // when it is empty (a junction goes as a link, its target stays untouched).
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        RemoveDirectoryW(path);
    QueueDeferredDeletion(dlg, path);
    return FALSE;
}
