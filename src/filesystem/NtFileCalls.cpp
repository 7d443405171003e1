#include "filesystem/NtFileCalls.h"
#include <winternl.h>

namespace {

typedef NTSTATUS(NTAPI* CreateFileFn)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                      ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
typedef NTSTATUS(NTAPI* QueryDirectoryFn)(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG,
                                          BOOLEAN, PUNICODE_STRING, BOOLEAN);
typedef NTSTATUS(NTAPI* FileInformationFn)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
typedef ULONG(NTAPI* StatusToErrorFn)(NTSTATUS);

// The information classes used here (their numbers are fixed).
const ULONG kBasicInformation = 4;
const ULONG kInternalInformation = 6;
const ULONG kDispositionInformation = 13;
const ULONG kIdBothDirectoryInformation = 37;

// What a listing answers when no entry matches the mask.
const NTSTATUS kNoSuchFile = static_cast<NTSTATUS>(0xC000000F);
const NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006);

struct NtCalls {
    BOOL bound;
    CreateFileFn createFile;
    QueryDirectoryFn queryDirectory;
    FileInformationFn queryInformation;
    FileInformationFn setInformation;
    StatusToErrorFn statusToError;
};

const NtCalls& Calls()
{
    static NtCalls calls = {FALSE, NULL, NULL, NULL, NULL, NULL};
    if (!calls.bound) {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        if (ntdll) {
            calls.createFile = reinterpret_cast<CreateFileFn>(GetProcAddress(ntdll, "NtCreateFile"));
            calls.queryDirectory = reinterpret_cast<QueryDirectoryFn>(GetProcAddress(ntdll, "NtQueryDirectoryFile"));
            calls.queryInformation =
                reinterpret_cast<FileInformationFn>(GetProcAddress(ntdll, "NtQueryInformationFile"));
            calls.setInformation = reinterpret_cast<FileInformationFn>(GetProcAddress(ntdll, "NtSetInformationFile"));
            calls.statusToError = reinterpret_cast<StatusToErrorFn>(GetProcAddress(ntdll, "RtlNtStatusToDosError"));
        }
        calls.bound = TRUE;
    }
    return calls;
}

DWORD ErrorOf(NTSTATUS status)
{
    if (status >= 0)
        return ERROR_SUCCESS;
    DWORD error = Calls().statusToError(status);
    return error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error;
}

void MakeName(UNICODE_STRING* text, const wchar_t* name, int nameChars)
{
    text->Buffer = const_cast<wchar_t*>(name);
    text->Length = static_cast<USHORT>(nameChars * sizeof(wchar_t));
    text->MaximumLength = text->Length;
}

// A name the calls take as one entry of the folder: not empty, short enough,
// no separator (it would name something further down).
BOOL IsEntryName(const wchar_t* name, int nameChars)
{
    if (!name || nameChars <= 0 || nameChars > MAX_PATH)
        return FALSE;
    for (int i = 0; i < nameChars; ++i) {
        if (name[i] == L'\\' || name[i] == L'/' || name[i] == L'\0')
            return FALSE;
    }
    return TRUE;
}

// FILE_ID_BOTH_DIR_INFORMATION up to the file number, then the name.
struct ListedEntryInformation {
    ULONG nextEntryOffset;
    ULONG fileIndex;
    LARGE_INTEGER times[4];
    LARGE_INTEGER endOfFile;
    LARGE_INTEGER allocationSize;
    ULONG fileAttributes;
    ULONG fileNameLength;
    ULONG eaSize;
    CCHAR shortNameLength;
    WCHAR shortName[12];
    LARGE_INTEGER fileId;
    WCHAR fileName[1];
};

} // namespace

BOOL HasRelativeFileCalls()
{
    const NtCalls& calls = Calls();
    return calls.createFile && calls.queryDirectory && calls.queryInformation && calls.setInformation
           && calls.statusToError;
}

DWORD OpenEntryBelow(HANDLE folder, const wchar_t* name, int nameChars, ACCESS_MASK access, DWORD share,
                     int directory, HANDLE* opened)
{
    *opened = NULL;
    if (!HasRelativeFileCalls())
        return ERROR_CALL_NOT_IMPLEMENTED;
    if (!IsEntryName(name, nameChars))
        return ERROR_INVALID_NAME;
    UNICODE_STRING text;
    MakeName(&text, name, nameChars);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, NULL);
    IO_STATUS_BLOCK status;
    ULONG options = FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT;
    if (directory > 0)
        options |= FILE_DIRECTORY_FILE;
    else if (directory < 0)
        options |= FILE_NON_DIRECTORY_FILE;
    HANDLE handle = NULL;
    NTSTATUS result = Calls().createFile(&handle, access | SYNCHRONIZE, &attributes, &status, NULL, 0, share,
                                         FILE_OPEN, options, NULL, 0);
    if (result < 0)
        return ErrorOf(result);
    *opened = handle;
    return ERROR_SUCCESS;
}

ListedEntry ReadListedEntry(HANDLE folder, const wchar_t* name, int nameChars, DWORD* attributes,
                            LONGLONG* fileNumber)
{
    if (!HasRelativeFileCalls() || !IsEntryName(name, nameChars))
        return EntryUnknown;
    // Aligned for the entry, with room for the longest name.
    LONGLONG buffer[(sizeof(ListedEntryInformation) + MAX_PATH * sizeof(wchar_t)) / sizeof(LONGLONG) + 1];
    UNICODE_STRING mask;
    MakeName(&mask, name, nameChars);
    IO_STATUS_BLOCK status;
    // A mask without wildcards names the one entry; the scan restarts each time.
    NTSTATUS result = Calls().queryDirectory(folder, NULL, NULL, NULL, &status, buffer, sizeof(buffer),
                                             kIdBothDirectoryInformation, TRUE, &mask, TRUE);
    if (result == kNoSuchFile || result == kNoMoreFiles)
        return EntryNotListed;
    if (result < 0)
        return EntryUnknown;
    // Some file systems keep the mask of a handle's first listing for good: an
    // entry of another name then answers, and the listing says nothing here.
    const ListedEntryInformation* entry = reinterpret_cast<const ListedEntryInformation*>(buffer);
    int listedChars = static_cast<int>(entry->fileNameLength / sizeof(wchar_t));
    if (listedChars != nameChars
        || CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, entry->fileName, listedChars, name, nameChars)
               != CSTR_EQUAL)
        return EntryUnknown;
    *attributes = entry->fileAttributes;
    *fileNumber = entry->fileId.QuadPart;
    return EntryListed;
}

BOOL ReadFileNumber(HANDLE handle, LONGLONG* fileNumber)
{
    if (!HasRelativeFileCalls())
        return FALSE;
    LARGE_INTEGER number;
    IO_STATUS_BLOCK status;
    if (Calls().queryInformation(handle, &status, &number, sizeof(number), kInternalInformation) < 0)
        return FALSE;
    *fileNumber = number.QuadPart;
    return TRUE;
}

DWORD MarkForDeletion(HANDLE handle)
{
    if (!HasRelativeFileCalls())
        return ERROR_CALL_NOT_IMPLEMENTED;
    BOOLEAN deleteFile = TRUE;
    IO_STATUS_BLOCK status;
    return ErrorOf(Calls().setInformation(handle, &status, &deleteFile, sizeof(deleteFile), kDispositionInformation));
}

DWORD SetAttributesOf(HANDLE handle, DWORD attributes)
{
    if (!HasRelativeFileCalls())
        return ERROR_CALL_NOT_IMPLEMENTED;
    // Zero times leave the times as they are.
    FILE_BASIC_INFO basic;
    ZeroMemory(&basic, sizeof(basic));
    basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    IO_STATUS_BLOCK status;
    return ErrorOf(Calls().setInformation(handle, &status, &basic, sizeof(basic), kBasicInformation));
}
