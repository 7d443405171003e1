#include "filesystem/FileDeletion.h"
#include "filesystem/ComRegistration.h"
#include "filesystem/PathGuards.h"
#include "filesystem/SystemFileProtection.h"
#include "util/BoundedText.h"
#include "util/HeapText.h"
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
    for (int i = 0; i < dlg->pendingDeletions.GetCount(); ++i) {
        const wchar_t* queued = static_cast<const wchar_t*>(dlg->pendingDeletions.GetAt(i));
        if (queued && _wcsicmp(queued, path) == 0)
            return TRUE;
    }
    return FALSE;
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
    if (IsOwnProgramFile(dlg, path))
        return TRUE;
    // A file that Windows protects is neither deleted nor queued: a record
    // naming one would otherwise have it deleted with the system's rights at
    // the next start.
    if (IsProtectedSystemFile(path))
        return FALSE;
    // A link goes as a link: nothing is ever loaded through it.
    if (!PathIsLink(path) && MatchesSelfRegisteringComponent(path))
        UnregisterComServer(path);
    if (DeleteFileW(path))
        return TRUE;
    DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
        return FALSE;
    // Deleting a folder as a file is refused with access denied; it goes here
    // when it is empty (a folder link goes as a link, its target untouched).
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        RemoveDirectoryW(path);
    QueueDeferredDeletion(dlg, path);
    return FALSE;
}
