#pragma once
// Index walks over the values or subkeys of an open key that delete some of
// them, and the checks on the names such walks meet.
#include <windows.h>

// A walk's limits.
struct RegWalkLimits {
    int nameChars;      // name buffer in characters, terminator included
    DWORD budgetMs;     // time window from the start of the walk; 0: none
    int maxReads;       // enumeration reads in all; 0: no limit
};

// Called for each entry with a plain name (see IsPlainRegName). Returns TRUE
// only when the entry is gone: the walk then reads the same index again,
// where the next entry has moved. Anything else advances the index, so an
// entry that cannot be deleted never holds the walk.
typedef BOOL (*RegEntryVisitor)(HKEY key, const wchar_t* name, void* context);

// Walk from index 0 until a read fails or a limit is reached. An entry whose
// name does not fit the buffer, or is not plain, is passed over.
void WalkRegValues(HKEY key, const RegWalkLimits& limits, RegEntryVisitor visitor, void* context);
void WalkRegSubkeys(HKEY key, const RegWalkLimits& limits, RegEntryVisitor visitor, void* context);

// A name as the registry reported it: TRUE when it is not empty and its
// reported length is its string length. A name with an embedded NUL (which
// any process can create through the native API) would otherwise be acted on
// under a shorter name that is another entry's, or the key's own when empty.
BOOL IsPlainRegName(const wchar_t* name, DWORD reportedLength);

// TRUE when text is exactly a GUID in braces: 38 characters,
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with hexadecimal digits.
BOOL IsBraceGuid(const wchar_t* text);

// Reads a REG_SZ (or REG_EXPAND_SZ, unexpanded) value into text, always
// terminated. Returns the registry error code; ERROR_MORE_DATA when it does
// not fit, ERROR_INVALID_DATA for another type. text is "" on failure.
LONG ReadRegString(HKEY key, const wchar_t* name, wchar_t* text, int capacity);
