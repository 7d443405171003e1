#include "remoteaccess/StatusLog.h"
#include <shlwapi.h>
#include "filesystem/PathGuards.h"
#include "util/BoundedText.h"
#include "util/RemovalLog.h"

const wchar_t kStatusLogFileName[] = L"xstatus.log";

namespace {

const DWORD kCountBytes = 4;

BOOL ReadExactly(HANDLE file, void* buffer, DWORD bytes)
{
    DWORD read = 0;
    // ReadFile also succeeds when the file ends early, so the byte count has to match as well.
    return ReadFile(file, buffer, bytes, &read, NULL) && read == bytes;
}

BOOL WriteExactly(HANDLE file, const void* buffer, DWORD bytes)
{
    DWORD written = 0;
    return WriteFile(file, buffer, bytes, &written, NULL) && written == bytes;
}

BOOL SeekTo(HANDLE file, LONGLONG offset, DWORD method)
{
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    return SetFilePointerEx(file, distance, NULL, method);
}

BOOL IsEmptyRecord(const StatusRecord& record)
{
    return record.bytes[0] == 0 && record.bytes[1] == 0;
}

// 1 when path or one of the folders it passes through (below its root) is a link.
BOOL PathPassesLink(const wchar_t* path)
{
    wchar_t prefix[MAX_PATH];
    if (!BoundedCopy(prefix, MAX_PATH, path))
        return TRUE;
    const wchar_t* afterRoot = PathSkipRootW(prefix);
    if (!afterRoot)
        return TRUE;
    for (wchar_t* p = prefix + (afterRoot - prefix); *p; ++p) {
        if (*p != L'\\')
            continue;
        *p = L'\0';
        BOOL link = PathIsLink(prefix);
        *p = L'\\';
        if (link)
            return TRUE;
    }
    return *afterRoot && PathIsLink(prefix);
}

} // namespace

StatusRecord* AllocateStatusRecords()
{
    return static_cast<StatusRecord*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kStatusRecordCapacity * sizeof(StatusRecord)));
}

void FreeStatusRecords(StatusRecord* records)
{
    if (records)
        HeapFree(GetProcessHeap(), 0, records);
}

RemovalRule StatusLogRefusal(const StatusLogFacts& facts)
{
    if (facts.reachedThroughLink || CountsAsLink(facts.attributes, facts.tagKnown, facts.tag))
        return RuleStatusLogLink;
    if (facts.attributes & FILE_ATTRIBUTE_DIRECTORY)
        return RuleStatusLogNotFile;
    // Writing would change the other names' file as well.
    if (facts.links != 1)
        return RuleStatusLogHardLinks;
    if (!facts.countRead || facts.size != kCountBytes + static_cast<ULONGLONG>(facts.storedCount) * kStatusRecordBytes)
        return RuleStatusLogNotAgents;
    return RuleNone;
}

CStatusLogFile::CStatusLogFile() : writable(FALSE), createOnSave(FALSE)
{
    path[0] = L'\0';
}

void CStatusLogFile::Refuse(RemovalRule rule)
{
    LogRemoval(ActionKept, KindFile, path[0] ? path : kStatusLogFileName, rule);
    Close();
}

void CStatusLogFile::Close()
{
    file.Close();
    folder.Close();
    writable = FALSE;
    createOnSave = FALSE;
}

BOOL CStatusLogFile::Load(const wchar_t* fileName, StatusRecord* records, DWORD* count)
{
    *count = 0;
    Close();
    path[0] = L'\0';
    DWORD length = GetFullPathNameW(fileName, MAX_PATH, path, NULL);
    if (length == 0 || length >= MAX_PATH) {
        path[0] = L'\0';
        Refuse(RuleStatusLogPathTooLong);
        return FALSE;
    }
    // Held without FILE_SHARE_DELETE from here to Close: nobody can rename
    // the folder, so none can put a link in its place.
    wchar_t folderPath[MAX_PATH];
    BoundedCopy(folderPath, MAX_PATH, path);
    PathRemoveFileSpecW(folderPath);
    if (!folder.Open(folderPath)) {
        LogRemovalFailure(KindFile, path, GetLastError());
        Close();
        return FALSE;
    }
    if (folder.Kind(folderPath) != HeldFolder || PathPassesLink(folderPath)) {
        Refuse(RuleStatusLogThroughLink);
        return FALSE;
    }

    // The entry itself is opened, never what a link points to; nobody may
    // write, rename or delete it while it is held.
    file.Reset(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, NULL));
    if (!file.IsValid()) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            LogRemovalFailure(KindFile, path, error);
            Close();
            return FALSE;
        }
        writable = TRUE;
        createOnSave = TRUE;
        return TRUE;
    }

    StatusLogFacts facts;
    ZeroMemory(&facts, sizeof(facts));
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file.Get(), &information)) {
        LogRemovalFailure(KindFile, path, GetLastError());
        Close();
        return FALSE;
    }
    facts.attributes = information.dwFileAttributes;
    facts.links = information.nNumberOfLinks;
    facts.size = (static_cast<ULONGLONG>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    DWORD tagAttributes = 0;
    facts.tagKnown = ReadAttributeTag(file.Get(), &tagAttributes, &facts.tag);
    if (facts.tagKnown)
        facts.attributes |= tagAttributes;
    // Under Wine a handle opened on a folder link made on the host follows
    // it, while the path still shows the reparse point.
    facts.reachedThroughLink = PathIsLink(path);
    facts.countRead = ReadExactly(file.Get(), &facts.storedCount, kCountBytes);
    RemovalRule refusal = StatusLogRefusal(facts);
    if (refusal) {
        Refuse(refusal);
        return FALSE;
    }

    writable = TRUE;
    DWORD stored = facts.storedCount;
    if (stored > kStatusRecordCapacity
        && !SeekTo(file.Get(), static_cast<LONGLONG>(stored - kStatusRecordCapacity) * kStatusRecordBytes,
                   FILE_CURRENT))
        return TRUE;
    while (*count < kStatusRecordCapacity && *count < stored
           && ReadExactly(file.Get(), &records[*count], kStatusRecordBytes))
        ++*count;
    return TRUE;
}

void CStatusLogFile::Save(const StatusRecord* records, DWORD count)
{
    if (!writable)
        return;
    if (createOnSave) {
        // CREATE_NEW fails on any entry of that name, a link (even one that
        // points nowhere) included: a new file or nothing.
        file.Reset(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, NULL));
        if (!file.IsValid()) {
            DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                Refuse(RuleStatusLogAppeared);
            else
                LogRemovalFailure(KindFile, path, error);
            Close();
            return;
        }
        createOnSave = FALSE;
    }
    HANDLE handle = file.Get();
    DWORD written = 0;
    if (!SeekTo(handle, 0, FILE_BEGIN) || !WriteExactly(handle, &written, kCountBytes))
        return;
    for (DWORD i = 0; i < count && i < kStatusRecordCapacity && !IsEmptyRecord(records[i]); ++i) {
        if (!WriteExactly(handle, &records[i], kStatusRecordBytes))
            break;
        ++written;
    }
    // The log may have held more records than are written back.
    SetEndOfFile(handle);
    if (SeekTo(handle, 0, FILE_BEGIN))
        WriteExactly(handle, &written, kCountBytes);
}
