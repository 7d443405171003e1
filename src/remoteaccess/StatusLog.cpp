/*
 * Loads and rewrites a log made of a record count followed by fixed-size records, using an array
 * of kStatusRecordCapacity entries supplied by the caller. The reader keeps only the last records
 * that fit, and its result says whether the file may be replaced. It must therefore run, and its
 * result be checked, before the writer, which empties the file as soon as it opens it.
 */
#include "remoteaccess/StatusLog.h"
#include "util/Owners.h"

const char kStatusLogFileName[] = "xstatus.log";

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

BOOL IsEmptyRecord(const StatusRecord& record)
{
    return record.bytes[0] == 0 && record.bytes[1] == 0;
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

BOOL ReadStatusLogFile(const char* fileName, StatusRecord* records, DWORD* count)
{
    *count = 0;
    CHandleOwner file(CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file.IsValid()) {
        DWORD error = GetLastError();
        // Only an absent file permits a later write. A file that exists but cannot be opened, for
        // example because of a sharing conflict, answers FALSE.
        return error == ERROR_FILE_NOT_FOUND;
    }
    LARGE_INTEGER size;
    DWORD stored = 0;
    if (!GetFileSizeEx(file.Get(), &size) || !ReadExactly(file.Get(), &stored, kCountBytes))
        return FALSE;
    // A file of another size is not the agent's log (or not one we understand): never overwrite it.
    if (size.QuadPart != kCountBytes + static_cast<LONGLONG>(stored) * kStatusRecordBytes)
        return FALSE;
    if (stored > kStatusRecordCapacity) {
        LARGE_INTEGER skip;
        // With 250 stored records, the first 50 are skipped, which is 8700 bytes counted from the
        // position just after the count.
        skip.QuadPart = static_cast<LONGLONG>(stored - kStatusRecordCapacity) * kStatusRecordBytes;
        if (!SetFilePointerEx(file.Get(), skip, NULL, FILE_CURRENT))
            return TRUE;
    }
    // The count moves on only after a whole record has arrived, so it never includes a partly read
    // one.
    while (*count < kStatusRecordCapacity && *count < stored
           && ReadExactly(file.Get(), &records[*count], kStatusRecordBytes))
        ++*count;
    return TRUE;
}

void WriteStatusLogFile(const char* fileName, const StatusRecord* records, DWORD count)
{
    CHandleOwner file(CreateFileA(fileName, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file.IsValid())
        return;
    DWORD written = 0;
    // A zero count holds the place until the records are out. If the run stops after some records,
    // the size no longer fits the count and ReadStatusLogFile rejects the file.
    if (!WriteExactly(file.Get(), &written, kCountBytes))
        return;
    for (DWORD i = 0; i < count && i < kStatusRecordCapacity && !IsEmptyRecord(records[i]); ++i) {
        if (!WriteExactly(file.Get(), &records[i], kStatusRecordBytes))
            break;
        ++written;
    }
    // SetFilePointer returns the new position, so 0 means success here. The final count is that of
    // the records really written, which may be lower than the count passed in.
    if (SetFilePointer(file.Get(), 0, NULL, FILE_BEGIN) == 0)
        WriteExactly(file.Get(), &written, kCountBytes);
}
