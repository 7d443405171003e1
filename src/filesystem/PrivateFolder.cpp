/*
 * Makes hidden folders at the root of a drive, with access granted only to SYSTEM and
 * Administrators, and keeps a handle open on each so that it stays in place. GetPrivateFolderFor
 * makes one per drive letter on first use and hands out the same one until ReleasePrivateFolders
 * lets go of them together. A small second table holds the apart folders, which come from the same
 * MakeSlot but are given back one by one. Both tables last as long as the process, an empty path
 * marks a free slot in either, and IsInPrivateFolder consults both.
 */
#include "filesystem/PrivateFolder.h"
#include "util/BoundedText.h"
#include <sddl.h>
#include <wchar.h>

// The OI and CI flags pass the same access on to files and folders made inside later.
const wchar_t kPrivateFolderSddl[] = L"O:BAG:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

namespace {

// Without the right to name Administrators as the owner (a token that holds
// the group only for denying), the folder is made with the creator as owner.
const wchar_t kPrivateFolderSddlWithoutOwner[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

const int kVolumes = 26;
const int kNameTries = 32;
const int kApartFolders = 4;

struct PrivateFolderSlot {
    wchar_t path[MAX_PATH];
    // Opened without delete sharing; it must be closed before the folder can be removed.
    HANDLE held;
};

// One slot per drive letter, made in this order (for the visitor).
PrivateFolderSlot g_slots[kVolumes];
// One entry per drive is enough: a drive is entered only while its slot is empty, and the slots
// are emptied together with the reset of g_madeCount.
int g_madeOrder[kVolumes];
int g_madeCount = 0;
// Folders apart from the run's (an empty path marks a free entry).
PrivateFolderSlot g_apart[kApartFolders];

// Gives 0 for A up to 25 for Z in either case, so "\\?\c:\x" gives 2. NULL, a network share and
// other paths without a drive letter give -1.
int DriveIndex(const wchar_t* path)
{
    if (!path)
        return -1;
    if (wcsncmp(path, L"\\\\?\\", 4) == 0)
        path += 4;
    wchar_t letter = path[0];
    if (path[1] != L':')
        return -1;
    if (letter >= L'a' && letter <= L'z')
        return letter - L'a';
    if (letter >= L'A' && letter <= L'Z')
        return letter - L'A';
    return -1;
}

BOOL MakeWithDescriptor(const wchar_t* path, const wchar_t* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, NULL))
        return FALSE;
    SECURITY_ATTRIBUTES attributes;
    attributes.nLength = sizeof(attributes);
    attributes.lpSecurityDescriptor = descriptor;
    attributes.bInheritHandle = FALSE;
    BOOL made = CreateDirectoryW(path, &attributes);
    // LocalFree may change the last error, and the callers decide by it: ERROR_INVALID_OWNER
    // selects the other descriptor, ERROR_ALREADY_EXISTS the next name.
    DWORD error = GetLastError();
    LocalFree(descriptor);
    SetLastError(error);
    return made;
}

// Makes a new folder at path; FALSE when anything is there already.
BOOL MakeNewPrivateFolder(const wchar_t* path)
{
    if (MakeWithDescriptor(path, kPrivateFolderSddl))
        return TRUE;
    // Only a refused owner is worth the second descriptor. Other errors, an existing folder among
    // them, reach MakeSlot through the last error.
    if (GetLastError() != ERROR_INVALID_OWNER)
        return FALSE;
    return MakeWithDescriptor(path, kPrivateFolderSddlWithoutOwner);
}

// Makes a new private folder at the root of the drive and holds it.
BOOL MakeSlot(int drive, PrivateFolderSlot* slot)
{
    // The run's folder and the apart folders share one name pattern, so n counts up: when the
    // run's folder holds 0, an apart folder on the same drive gets 1.
    for (int n = 0; n < kNameTries; ++n) {
        wchar_t path[MAX_PATH];
        wsprintfW(path, L"%c:\\qxcliun-private.%lu.%d", static_cast<wchar_t>(L'A' + drive), GetCurrentProcessId(),
                  n);
        // A folder that is already there, whoever made it, is never used.
        if (!MakeNewPrivateFolder(path)) {
            if (GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            return FALSE;
        }
        SetFileAttributesW(path, FILE_ATTRIBUTE_HIDDEN);
        // Backup semantics are needed to open a folder at all, and the reparse flag opens the
        // entry itself instead of following a link.
        HANDLE held = CreateFileW(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  NULL);
        if (held == INVALID_HANDLE_VALUE) {
            RemoveDirectoryW(path);
            return FALSE;
        }
        // The slot is filled only once the folder is both made and held, so a failure before this
        // leaves it free.
        BoundedCopy(slot->path, MAX_PATH, path);
        slot->held = held;
        return TRUE;
    }
    return FALSE;
}

// Empties the caller's answer and gives the drive of path, or -1 when there
// is no answer to give.
int ClearAnswerAndFindDrive(const wchar_t* path, wchar_t* folder, int capacity)
{
    if (!folder || capacity <= 0)
        return -1;
    folder[0] = L'\0';
    return DriveIndex(path);
}

} // namespace

BOOL GetPrivateFolderFor(const wchar_t* path, wchar_t* folder, int capacity)
{
    int drive = ClearAnswerAndFindDrive(path, folder, capacity);
    if (drive < 0)
        return FALSE;
    PrivateFolderSlot& slot = g_slots[drive];
    if (!slot.path[0]) {
        if (!MakeSlot(drive, &slot))
            return FALSE;
        g_madeOrder[g_madeCount++] = drive;
    }
    // When the caller's buffer is too small the folder keeps its slot, and a later call with more
    // room gets the same one.
    return BoundedCopy(folder, capacity, slot.path);
}

namespace {

// The separator after the matching part keeps out the folder itself and names that merely begin
// alike: for a folder ending in ".1", a path through ".10" has "0" at that place.
BOOL LiesInside(const wchar_t* path, const wchar_t* folder)
{
    if (!folder[0])
        return FALSE;
    int length = BoundedLength(folder, MAX_PATH);
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, path, length, folder, length) == CSTR_EQUAL
           && path[length] == L'\\';
}

} // namespace

BOOL IsInPrivateFolder(const wchar_t* path)
{
    int drive = DriveIndex(path);
    if (drive < 0)
        return FALSE;
    // The stored paths carry no "\\?\" prefix, so it has to go before the comparison.
    if (wcsncmp(path, L"\\\\?\\", 4) == 0)
        path += 4;
    if (LiesInside(path, g_slots[drive].path))
        return TRUE;
    for (int i = 0; i < kApartFolders; ++i) {
        if (LiesInside(path, g_apart[i].path))
            return TRUE;
    }
    return FALSE;
}

BOOL MakeApartPrivateFolder(const wchar_t* path, wchar_t* folder, int capacity)
{
    int drive = ClearAnswerAndFindDrive(path, folder, capacity);
    if (drive < 0)
        return FALSE;
    for (int i = 0; i < kApartFolders; ++i) {
        if (g_apart[i].path[0])
            continue;
        if (!MakeSlot(drive, &g_apart[i]))
            return FALSE;
        if (BoundedCopy(folder, capacity, g_apart[i].path))
            return TRUE;
        // A folder whose name the caller never received could not be given back, so it is removed
        // at once.
        RemoveApartPrivateFolder(g_apart[i].path);
        folder[0] = L'\0';
        return FALSE;
    }
    return FALSE;
}

BOOL RemoveApartPrivateFolder(const wchar_t* folder)
{
    for (int i = 0; folder && i < kApartFolders; ++i) {
        PrivateFolderSlot& apart = g_apart[i];
        if (!apart.path[0] || lstrcmpiW(apart.path, folder) != 0)
            continue;
        CloseHandle(apart.held);
        apart.held = NULL;
        BOOL removed = RemoveDirectoryW(apart.path);
        // The entry is free again whether or not the folder went. One that still holds files stays
        // on disk, and IsInPrivateFolder no longer knows it.
        apart.path[0] = L'\0';
        return removed;
    }
    return FALSE;
}

void ReleasePrivateFolders(PrivateFolderVisitor stillHolds, void* context)
{
    for (int i = 0; i < g_madeCount; ++i) {
        PrivateFolderSlot& slot = g_slots[g_madeOrder[i]];
        if (slot.held != INVALID_HANDLE_VALUE && slot.held)
            CloseHandle(slot.held);
        slot.held = NULL;
        // RemoveDirectoryW fails on a folder that is not empty. The attributes are asked as well
        // so that a folder already gone is not reported to the visitor.
        if (!RemoveDirectoryW(slot.path) && GetFileAttributesW(slot.path) != INVALID_FILE_ATTRIBUTES
            && stillHolds)
            stillHolds(slot.path, context);
        // Cleared only now because the visitor is handed this very buffer.
        slot.path[0] = L'\0';
    }
    g_madeCount = 0;
}
