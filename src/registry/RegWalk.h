#pragma once
// Index walks over the values or subkeys of an open key that delete some of
// them, the checks on the names such walks meet, and the opens and deletions
// that never go through a registry link.
#include <windows.h>

class CRegKey;

// A walk's limits.
struct RegWalkLimits {
    int nameChars;      // name buffer in characters, terminator included
    BOOL windowed;      // TRUE: the walk ends when its window runs out (util/WalkWindow)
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

// ---- reading a value as text --------------------------------------------------

// How a value read as text came out.
enum RegTextResult {
    RegTextMissing = 0,     // not there, not readable, of a type not asked for, or too long and not cut
    RegTextFitted,          // whole, and terminated
    RegTextCut,             // too long: its first capacity - 1 characters, terminated
};

// Which types count as text: REG_SZ and REG_EXPAND_SZ (unexpanded), REG_SZ
// only, or any type (its bytes read as characters, as the suite's own values
// are written).
enum RegTextTypes { RegStringTypes, RegPlainStringType, RegAnyType };
// What a value too long for the buffer counts as.
enum RegTextTooLong { TooLongIsMissing, TooLongIsCut };

// The one reading of a registry value as text into text (capacity characters,
// terminator included). A value fits when its data, without the one
// terminator it may end with, leaves room for the terminator: a REG_SZ may
// lack its own, and one that has it is not counted longer for it. text is "" when the result is
// RegTextMissing; *status (may be NULL) gets the registry's error code:
// ERROR_MORE_DATA for a value too long, ERROR_INVALID_DATA for another type.
RegTextResult ReadRegText(HKEY key, const wchar_t* name, wchar_t* text, int capacity, RegTextTypes types,
                          RegTextTooLong tooLong, LONG* status = NULL);
// The narrow form, for the remote-access agent's settings (capacity in bytes).
RegTextResult ReadRegTextA(HKEY key, const char* name, char* text, int capacity, RegTextTypes types,
                           RegTextTooLong tooLong, LONG* status = NULL);

// ---- registry links ----------------------------------------------------------
//
// A registry symbolic link (a key made with REG_OPTION_CREATE_LINK whose
// REG_LINK value "SymbolicLinkValue" names another key) is followed by every
// open that does not ask for the link itself, at every component of a path,
// and by a deletion by name. Any process can make one below HKEY_CURRENT_USER
// that names a machine key. A walk that deletes opens each component itself,
// never descends into a link (a name opened relative to a link's own handle
// is still resolved through it), and deletes a link as the link.

// The error of an open that met a link where it must not follow one.
const LONG kRegLinkMet = ERROR_CANT_RESOLVE_FILENAME;

// Opens parent\path in view (KEY_WOW64_32KEY, KEY_WOW64_64KEY, or 0 for the
// plain open) one component at a time, each with REG_OPTION_OPEN_LINK. A link
// on the way is followed only when it lies in the machine's hive, where only
// administrators make links (the system's own among them); any other fails
// the open with kRegLinkMet. With isLink given the last component is opened
// as itself, link or not, and *isLink tells which. An empty path opens parent
// again. *result is NULL on failure.
LONG OpenRegKeyUnlinked(HKEY parent, const wchar_t* path, REGSAM view, REGSAM access, HKEY* result,
                        BOOL* isLink = NULL);

// TRUE when the open key is a registry link: it holds the REG_LINK value
// "SymbolicLinkValue". The handle must allow KEY_QUERY_VALUE.
BOOL IsRegLink(HKEY key);

// TRUE when the open key lies in the machine's hive (its full name starts
// with "\REGISTRY\MACHINE\"); FALSE when that cannot be told.
BOOL IsInMachineHive(HKEY key);

// Deletes the open key itself (opened with DELETE access) and closes it, so
// that what goes is what was opened: a link as the link with its value, and
// never a key that took the name meanwhile. On the NT family only a key
// without subkeys goes. The 9x family, which has no links and one view, has
// no such deletion: there parent\name is deleted by name. Returns the
// registry error code.
LONG DeleteRegKeyAsOpened(CRegKey& key, HKEY parent, const wchar_t* name);
