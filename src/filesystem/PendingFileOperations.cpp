/*
 * Edits the registry's list of file operations for the next start as one block of text in memory.
 * Load reads the value, and ParsePairs cuts it back to the end of its last pair while collecting
 * the upper-cased deletions that IsDeletionPending looks up. AddDeletion then appends pairs at
 * used, and Write puts the closing empty string behind them and stores everything at once. Adding
 * works only after a Load that returned TRUE, while the lookup also serves a list that could be
 * read but not rewritten.
 */
#include "filesystem/PendingFileOperations.h"
#include "util/BoundedText.h"

namespace {

const wchar_t kSessionManagerKey[] = L"System\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingValue[] = L"PendingFileRenameOperations";
const wchar_t kNtPrefix[] = L"\\??\\";
// A list that grows between the size query and the read is asked again.
const int kReadAttempts = 3;
const DWORD kFirstCapacity = 256;

BOOL StartsWith(const wchar_t* text, const wchar_t* prefix)
{
    return wcsncmp(text, prefix, lstrlenW(prefix)) == 0;
}

// The end of the string that starts at from: the index of its terminator, or
// used when the text ends first.
DWORD EndOfString(const wchar_t* text, DWORD from, DWORD used)
{
    // The bound is tested first because the text of a registry value need not end with a
    // terminator.
    while (from < used && text[from])
        ++from;
    return from;
}

} // namespace

BOOL GetPendingOperationPath(const wchar_t* path, wchar_t* ntPath, int capacity)
{
    // The answer is emptied before the arguments are judged, so that a refused path leaves no old
    // text behind.
    if (capacity > 0)
        ntPath[0] = L'\0';
    if (!path || !path[0] || capacity <= 0)
        return FALSE;
    // A "\\?\" path reaches the system as it is written.
    if (StartsWith(path, L"\\\\?\\"))
        return BoundedCopy(ntPath, capacity, kNtPrefix) && BoundedAppend(ntPath, capacity, path + 4);
    wchar_t full[kPendingPathChars];
    DWORD length = GetFullPathNameW(path, kPendingPathChars, full, NULL);
    // 0 means failure; a result that reaches the buffer size is the size that would have been
    // needed, and full then holds no usable path.
    if (length == 0 || length >= static_cast<DWORD>(kPendingPathChars))
        return FALSE;
    const wchar_t* rest = full;
    const wchar_t* kind = L"";
    if (StartsWith(full, L"\\\\.\\") || StartsWith(full, L"\\\\?\\")) {
        rest = full + 4;
    } else if (StartsWith(full, L"\\\\")) {
        rest = full + 2;
        kind = L"UNC\\";
    }
    if (!BoundedCopy(ntPath, capacity, kNtPrefix) || !BoundedAppend(ntPath, capacity, kind)
        || !BoundedAppend(ntPath, capacity, rest)) {
        ntPath[0] = L'\0';
        return FALSE;
    }
    return TRUE;
}

CPendingFileOperations::CPendingFileOperations()
    : key(NULL), text(NULL), used(0), capacity(0), deletions(TextCaseAscii), loaded(FALSE), added(0)
{
}

CPendingFileOperations::~CPendingFileOperations()
{
    if (text)
        HeapFree(GetProcessHeap(), 0, text);
    if (key)
        RegCloseKey(key);
}

BOOL CPendingFileOperations::Load()
{
    BOOL writable = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key)
                    == ERROR_SUCCESS;
    // Without the right to write, what is pending is still worth knowing.
    if (!writable && RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        // The destructor closes a key that is not NULL, so a failed open must leave none behind.
        key = NULL;
        return FALSE;
    }
    DWORD type = REG_NONE;
    if (ReadValue(&type) != ERROR_SUCCESS || type != REG_MULTI_SZ)
        return FALSE;
    // ParsePairs stands first so that it runs, and learns the pending deletions, even when the key
    // is not writable. loaded then stays FALSE and AddDeletion refuses.
    loaded = ParsePairs() && writable;
    return loaded;
}

LONG CPendingFileOperations::ReadValue(DWORD* type)
{
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        DWORD bytes = 0;
        LONG result = RegQueryValueExW(key, kPendingValue, NULL, type, NULL, &bytes);
        // A value that does not exist counts as an empty list of the right type, which lets Write
        // create it.
        if (result == ERROR_FILE_NOT_FOUND) {
            *type = REG_MULTI_SZ;
            used = 0;
            return ERROR_SUCCESS;
        }
        if (result != ERROR_SUCCESS || *type != REG_MULTI_SZ)
            return result;
        // The extra character covers an odd size (5 bytes ask for 3 characters) and makes sure
        // that text is allocated even for an empty value.
        if (!Reserve(bytes / sizeof(wchar_t) + 1))
            return ERROR_NOT_ENOUGH_MEMORY;
        // The whole capacity is offered, not just the size asked for, so a list that grew a little
        // in between may still fit.
        DWORD read = capacity * sizeof(wchar_t);
        result = RegQueryValueExW(key, kPendingValue, NULL, type, reinterpret_cast<BYTE*>(text), &read);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            return result;
        if (read % sizeof(wchar_t))
            return ERROR_INVALID_DATA;
        used = read / sizeof(wchar_t);
        return ERROR_SUCCESS;
    }
    return ERROR_MORE_DATA;
}

BOOL CPendingFileOperations::ParsePairs()
{
    // One upper-cased copy of the whole list gives the keys of its deletions.
    wchar_t* upper = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, (used + 1) * sizeof(wchar_t)));
    if (upper) {
        memcpy(upper, text, used * sizeof(wchar_t));
        upper[used] = L'\0';
        // Upper-casing in place keeps every position, so source indexes both texts and the
        // terminators still separate the strings.
        CharUpperBuffW(upper, used);
    }
    BOOL whole = TRUE;
    DWORD at = 0;
    // For the text "A", 0, 0, 0 used is 4: sourceEnd is 1 and targetEnd is 2, right behind it,
    // which makes the pair a deletion. at moves to 3, where the empty string ends the list.
    while (at < used) {
        if (!text[at]) {
            // The list's end: whatever follows must be empty as well.
            for (DWORD rest = at; rest < used; ++rest)
                whole = whole && !text[rest];
            break;
        }
        DWORD source = at;
        DWORD sourceEnd = EndOfString(text, source, used);
        DWORD targetEnd = sourceEnd < used ? EndOfString(text, sourceEnd + 1, used) : used;
        // A source without its target, or a last string without its terminator.
        if (sourceEnd >= used || targetEnd >= used) {
            whole = FALSE;
            break;
        }
        if (targetEnd == sourceEnd + 1 && upper)
            RememberDeletion(upper + source);
        at = targetEnd + 1;
    }
    if (upper)
        HeapFree(GetProcessHeap(), 0, upper);
    if (!whole)
        return FALSE;
    // Dropping the closing empty strings puts used right behind the last pair. A pair appended
    // after them would lie beyond the list's end.
    used = at;
    return TRUE;
}

BOOL CPendingFileOperations::Reserve(DWORD chars)
{
    if (chars <= capacity)
        return TRUE;
    // Doubling keeps reallocations few when many paths are added; a request above the doubled size
    // is taken as it is.
    DWORD grown = capacity ? capacity * 2 : kFirstCapacity;
    if (grown < chars)
        grown = chars;
    SIZE_T bytes = static_cast<SIZE_T>(grown) * sizeof(wchar_t);
    void* block = text ? HeapReAlloc(GetProcessHeap(), 0, text, bytes) : HeapAlloc(GetProcessHeap(), 0, bytes);
    // A failed reallocation leaves the old block valid, so text and capacity stay as they are and
    // the list remains usable.
    if (!block)
        return FALSE;
    text = static_cast<wchar_t*>(block);
    capacity = grown;
    return TRUE;
}

BOOL CPendingFileOperations::RememberDeletion(const wchar_t* upperNtPath)
{
    return deletions.Add(upperNtPath);
}

BOOL CPendingFileOperations::IsDeletionPending(const wchar_t* ntPath) const
{
    wchar_t upper[kPendingPathChars];
    if (!ntPath || !BoundedCopy(upper, kPendingPathChars, ntPath))
        return FALSE;
    // The keys in deletions were upper-cased with the same call, so the lookup has to use it too.
    CharUpperBuffW(upper, lstrlenW(upper));
    BOOL member = FALSE;
    return deletions.Contains(upper, &member) && member;
}

BOOL CPendingFileOperations::AddDeletion(const wchar_t* ntPath)
{
    wchar_t upper[kPendingPathChars];
    // The copy is made before the list is touched, so a path too long for the lookup is refused
    // without leaving half a pair.
    if (!loaded || !ntPath || !ntPath[0] || !BoundedCopy(upper, kPendingPathChars, ntPath))
        return FALSE;
    DWORD length = static_cast<DWORD>(lstrlenW(ntPath));
    // The path, its empty target, and room for the list's end.
    if (!Reserve(used + length + 3))
        return FALSE;
    memcpy(text + used, ntPath, length * sizeof(wchar_t));
    text[used + length] = L'\0';
    text[used + length + 1] = L'\0';
    // Only the pair itself counts as used: a path of 20 characters adds 22, and the 23rd reserved
    // character is left for Write.
    used += length + 2;
    ++added;
    CharUpperBuffW(upper, length);
    RememberDeletion(upper);
    return TRUE;
}

LONG CPendingFileOperations::Write(PendingListWriteCall write)
{
    if (!added)
        return ERROR_SUCCESS;
    if (!loaded || !Reserve(used + 1))
        return ERROR_INVALID_FUNCTION;
    // The closing empty string is not counted in used, so a deletion added after this write
    // overwrites it and the list stays whole.
    text[used] = L'\0';
    if (!write)
        write = RegSetValueExW;
    return write(key, kPendingValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(text),
                 (used + 1) * sizeof(wchar_t));
}
