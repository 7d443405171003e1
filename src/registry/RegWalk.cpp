/*
 * Walks the values or subkeys of an open key and passes each plain name to a visitor, within the
 * caller's limits on reads and time. The visitor may delete the entry it is given, and its answer
 * decides whether the index advances. Helpers beside the walk check names and GUID text and read
 * strings with a guaranteed terminator.
 */
#include "registry/RegWalk.h"
#include <wchar.h>

namespace {

const int kMaxNameChars = 1024;

enum EntryKind { ValueEntries, SubkeyEntries };

void Walk(HKEY key, EntryKind kind, const RegWalkLimits& limits, RegEntryVisitor visitor, void* context)
{
    if (!key || !visitor || limits.nameChars <= 1 || limits.nameChars > kMaxNameChars)
        return;
    wchar_t name[kMaxNameChars];
    DWORD start = GetTickCount();
    DWORD index = 0;
    // A maxReads or budgetMs of 0 means no limit. Skipped names count as reads too.
    for (int reads = 0; limits.maxReads == 0 || reads < limits.maxReads; ++reads) {
        // Unsigned difference: correct across the tick counter's wrap.
        if (limits.budgetMs != 0 && GetTickCount() - start > limits.budgetMs)
            return;
        // Set again for each read, because the call overwrites it with the length of the name
        // found.
        DWORD length = static_cast<DWORD>(limits.nameChars);
        LONG result = kind == ValueEntries
                          ? RegEnumValueW(key, index, name, &length, NULL, NULL, NULL, NULL)
                          : RegEnumKeyExW(key, index, name, &length, NULL, NULL, NULL, NULL);
        if (result == ERROR_MORE_DATA) {
            ++index;
            continue;
        }
        if (result != ERROR_SUCCESS)
            return;
        name[limits.nameChars - 1] = L'\0';
        // TRUE from the visitor means the entry is gone and the next one has taken its index. A
        // visitor that answers TRUE without deleting gets the same entry again.
        if (!IsPlainRegName(name, length) || !visitor(key, name, context))
            ++index;
    }
}

BOOL IsHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

} // namespace

void WalkRegValues(HKEY key, const RegWalkLimits& limits, RegEntryVisitor visitor, void* context)
{
    Walk(key, ValueEntries, limits, visitor, context);
}

void WalkRegSubkeys(HKEY key, const RegWalkLimits& limits, RegEntryVisitor visitor, void* context)
{
    Walk(key, SubkeyEntries, limits, visitor, context);
}

BOOL IsPlainRegName(const wchar_t* name, DWORD reportedLength)
{
    // An embedded NUL makes wcslen shorter than the reported length. A key's unnamed value has
    // length 0 and is refused, so value walks pass over it.
    return name && reportedLength > 0 && wcslen(name) == reportedLength;
}

BOOL IsBraceGuid(const wchar_t* text)
{
    if (!text || text[0] != L'{')
        return FALSE;
    for (int i = 1; i < 37; ++i) {
        BOOL hyphenPlace = i == 9 || i == 14 || i == 19 || i == 24;
        if (hyphenPlace ? text[i] != L'-' : !IsHexDigit(text[i]))
            return FALSE;
    }
    return text[37] == L'}' && text[38] == L'\0';
}

LONG ReadRegString(HKEY key, const wchar_t* name, wchar_t* text, int capacity)
{
    if (!text || capacity <= 0)
        return ERROR_INVALID_PARAMETER;
    text[0] = L'\0';
    DWORD type = 0;
    // One character is kept back for the terminator: a REG_SZ may lack its own.
    DWORD bytes = static_cast<DWORD>((capacity - 1) * sizeof(wchar_t));
    LONG result = RegQueryValueExW(key, name, NULL, &type, reinterpret_cast<BYTE*>(text), &bytes);
    if (result != ERROR_SUCCESS) {
        text[0] = L'\0';
        return result;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        text[0] = L'\0';
        return ERROR_INVALID_DATA;
    }
    // With a capacity of 260 at most 518 bytes are read, so the terminator lands at index 259 at
    // the latest.
    text[bytes / sizeof(wchar_t)] = L'\0';
    return ERROR_SUCCESS;
}
