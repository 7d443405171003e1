#include "filesystem/PrivateFolder.h"
#include "util/BoundedText.h"
#include <sddl.h>
#include <wchar.h>

const wchar_t kPrivateFolderSddl[] = L"O:BAG:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

namespace {

// Without the right to name Administrators as the owner (a token that holds
// the group only for denying), the folder is made with the creator as owner.
const wchar_t kPrivateFolderSddlWithoutOwner[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

const int kVolumes = 26;
const int kNameTries = 32;

struct PrivateFolderSlot {
    wchar_t path[MAX_PATH];
    HANDLE held;
};

// One slot per drive letter, made in this order (for the visitor).
PrivateFolderSlot g_slots[kVolumes];
int g_madeOrder[kVolumes];
int g_madeCount = 0;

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
    if (GetLastError() != ERROR_INVALID_OWNER)
        return FALSE;
    return MakeWithDescriptor(path, kPrivateFolderSddlWithoutOwner);
}

BOOL MakeSlot(int drive, PrivateFolderSlot* slot)
{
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
        HANDLE held = CreateFileW(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  NULL);
        if (held == INVALID_HANDLE_VALUE) {
            RemoveDirectoryW(path);
            return FALSE;
        }
        BoundedCopy(slot->path, MAX_PATH, path);
        slot->held = held;
        return TRUE;
    }
    return FALSE;
}

} // namespace

BOOL GetPrivateFolderFor(const wchar_t* path, wchar_t* folder, int capacity)
{
    if (!folder || capacity <= 0)
        return FALSE;
    folder[0] = L'\0';
    int drive = DriveIndex(path);
    if (drive < 0)
        return FALSE;
    PrivateFolderSlot& slot = g_slots[drive];
    if (!slot.path[0]) {
        if (!MakeSlot(drive, &slot))
            return FALSE;
        g_madeOrder[g_madeCount++] = drive;
    }
    return BoundedCopy(folder, capacity, slot.path);
}

BOOL IsInPrivateFolder(const wchar_t* path)
{
    int drive = DriveIndex(path);
    if (drive < 0 || !g_slots[drive].path[0])
        return FALSE;
    if (wcsncmp(path, L"\\\\?\\", 4) == 0)
        path += 4;
    const wchar_t* folder = g_slots[drive].path;
    int length = BoundedLength(folder, MAX_PATH);
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, path, length, folder, length) == CSTR_EQUAL
           && path[length] == L'\\';
}

void ReleasePrivateFolders(PrivateFolderVisitor stillHolds, void* context)
{
    for (int i = 0; i < g_madeCount; ++i) {
        PrivateFolderSlot& slot = g_slots[g_madeOrder[i]];
        if (slot.held != INVALID_HANDLE_VALUE && slot.held)
            CloseHandle(slot.held);
        slot.held = NULL;
        if (!RemoveDirectoryW(slot.path) && GetFileAttributesW(slot.path) != INVALID_FILE_ATTRIBUTES
            && stillHolds)
            stillHolds(slot.path, context);
        slot.path[0] = L'\0';
    }
    g_madeCount = 0;
}
