// The removal log's file: the variable that names it may come from the user's
// own environment, and the program runs elevated, so it writes only to a file
// that it made itself and never through a link.
#include "util/RemovalLogParts.h"
#include "util/Owners.h"

const char kRemovalLogSignature[] = "# qxcliun removal log";

namespace {

const int kMaxFolderLevels = 64;

// Any attribute that makes an entry something other than a plain folder or
// file for this purpose: a link (reparse point) and, for files, a folder.
BOOL IsLinkAttributes(DWORD attributes)
{
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A full "X:\..." path with no "." or ".." component, no "/" and no
// characters that the system would read as a pattern or a stream.
BOOL IsPlainFullPath(const wchar_t* path)
{
    wchar_t drive = path[0];
    if (!((drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z')) || path[1] != L':'
        || path[2] != L'\\' || !path[3])
        return FALSE;
    for (const wchar_t* p = path + 3; *p; ++p) {
        if (*p == L'/' || *p == L'*' || *p == L'?' || *p == L'"' || *p == L'<' || *p == L'>' || *p == L'|'
            || *p == L':')
            return FALSE;
    }
    // Components: none empty, none "." or "..".
    for (const wchar_t* start = path + 3; *start;) {
        const wchar_t* end = start;
        while (*end && *end != L'\\')
            ++end;
        int chars = static_cast<int>(end - start);
        if (chars == 0 || (chars == 1 && start[0] == L'.') || (chars == 2 && start[0] == L'.' && start[1] == L'.'))
            return FALSE;
        start = *end ? end + 1 : end;
    }
    return path[lstrlenW(path) - 1] != L'\\';
}

// The folders above the file, each held open without FILE_SHARE_DELETE once
// it was found to be a plain folder: while they are held none of them can be
// renamed, deleted or replaced by a link.
class CHeldFolders {
public:
    CHeldFolders() : count(0) {}
    ~CHeldFolders()
    {
        for (int i = 0; i < count; ++i)
            CloseHandle(handles[i]);
    }
    // folder is a plain folder now and is held.
    BOOL Hold(const wchar_t* folder)
    {
        if (count >= kMaxFolderLevels)
            return FALSE;
        HANDLE handle = CreateFileW(folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                    NULL);
        if (handle == INVALID_HANDLE_VALUE)
            return FALSE;
        handles[count++] = handle;
        // Both the handle and the path are asked: under Wine a handle follows
        // a link that the path still reports.
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(handle, &info) || IsLinkAttributes(info.dwFileAttributes)
            || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return FALSE;
        return !IsLinkAttributes(GetFileAttributesW(folder));
    }
private:
    CHeldFolders(const CHeldFolders&);
    CHeldFolders& operator=(const CHeldFolders&);
    HANDLE handles[kMaxFolderLevels];
    int count;
};

BOOL HoldFoldersAbove(const wchar_t* path, CHeldFolders* held)
{
    wchar_t folder[MAX_PATH * 2];
    int length = lstrlenW(path);
    if (length >= ArraySize(folder))
        return FALSE;
    // Every folder below the drive's root, outermost first.
    for (int i = 3; i < length; ++i) {
        if (path[i] != L'\\')
            continue;
        CopyMemory(folder, path, i * sizeof(wchar_t));
        folder[i] = L'\0';
        if (!held->Hold(folder))
            return FALSE;
    }
    return TRUE;
}

// An existing file that a log made: a plain file with one name whose first
// bytes are a header's.
BOOL IsOwnLogFile(HANDLE file, const wchar_t* path)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info) || IsLinkAttributes(info.dwFileAttributes)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || info.nNumberOfLinks != 1)
        return FALSE;
    if (IsLinkAttributes(GetFileAttributesW(path)))
        return FALSE;
    char start[sizeof(kRemovalLogSignature)];
    DWORD read = 0;
    const DWORD wanted = sizeof(kRemovalLogSignature) - 1;
    if (!ReadFile(file, start, wanted, &read, NULL) || read != wanted)
        return FALSE;
    return CompareStringA(LOCALE_INVARIANT, 0, start, wanted, kRemovalLogSignature, wanted) == CSTR_EQUAL;
}

} // namespace

HANDLE OpenOwnLogFile(const wchar_t* path, BOOL* created)
{
    *created = FALSE;
    if (!path || !IsPlainFullPath(path))
        return INVALID_HANDLE_VALUE;
    CHeldFolders held;
    if (!HoldFoldersAbove(path, &held))
        return INVALID_HANDLE_VALUE;
    const DWORD access = FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    // A new file: CREATE_NEW fails on any entry of that name, a link included.
    HANDLE file = CreateFileW(path, access, FILE_SHARE_READ, NULL, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        *created = TRUE;
        return file;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
        return INVALID_HANDLE_VALUE;
    CHandleOwner existing(CreateFileW(path, access, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, NULL));
    if (!existing.IsValid() || !IsOwnLogFile(existing.Get(), path))
        return INVALID_HANDLE_VALUE;
    return existing.Detach();
}
