/*
 * Walks the values or subkeys of an open key while a visitor deletes some of them, reads values as
 * bounded text, and opens and deletes keys with registry links in mind. The two public walks share
 * one loop, where the visitor's answer decides the next index, and the two text readers share one
 * template. Outside HKEY_LOCAL_MACHINE the open tests each component it opens with IsRegLink and
 * asks IsInMachineHive before it follows a link. A handle opened that way with DELETE access suits
 * DeleteRegKeyAsOpened, which acts on the handle where ntdll offers the calls.
 */
#include "registry/RegWalk.h"
#include "shell/Platform.h"
#include "util/BoundedText.h"
#include "util/SystemFolder.h"
#include "util/HeapBlock.h"
#include "util/Owners.h"
#include "util/WalkWindow.h"
#include <wchar.h>

namespace {

const int kMaxNameChars = 1024;
const int kMaxPathChars = 1024;
const wchar_t kLinkValue[] = L"SymbolicLinkValue";

enum EntryKind { ValueEntries, SubkeyEntries };

// The index moves on only when the entry stays, while reads counts every attempt, skipped and
// deleted entries included. With entries A, B and C of which the visitor deletes B, the reads go
// to index 0, 1, 1 and 2, and the last one fails and ends the walk.
void Walk(HKEY key, EntryKind kind, const RegWalkLimits& limits, RegEntryVisitor visitor, void* context)
{
    if (!key || !visitor || limits.nameChars <= 1 || limits.nameChars > kMaxNameChars)
        return;
    wchar_t name[kMaxNameChars];
    CWalkWindow window;
    DWORD index = 0;
    for (int reads = 0; limits.maxReads == 0 || reads < limits.maxReads; ++reads) {
        if (limits.windowed && window.HasRunOut())
            return;
        DWORD length = static_cast<DWORD>(limits.nameChars);
        LONG result = kind == ValueEntries
                          ? RegEnumValueW(key, index, name, &length, NULL, NULL, NULL, NULL)
                          : RegEnumKeyExW(key, index, name, &length, NULL, NULL, NULL, NULL);
        // Without the step past it, a name too long for the buffer would be read over and over at
        // the same index.
        if (result == ERROR_MORE_DATA) {
            ++index;
            continue;
        }
        if (result != ERROR_SUCCESS)
            return;
        name[limits.nameChars - 1] = L'\0';
        // The unnamed default value reports length 0, so it is passed over here and never reaches
        // the visitor.
        if (!IsPlainRegName(name, length) || !visitor(key, name, context))
            ++index;
    }
}

BOOL IsHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// The registry's query and the bounded copy of each character width.
LONG QueryValue(HKEY key, const wchar_t* name, DWORD* type, BYTE* data, DWORD* bytes)
{
    return RegQueryValueExW(key, name, NULL, type, data, bytes);
}

LONG QueryValue(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* bytes)
{
    return RegQueryValueExA(key, name, NULL, type, data, bytes);
}

void CopyCut(wchar_t* text, int capacity, const BYTE* whole)
{
    BoundedCopy(text, capacity, reinterpret_cast<const wchar_t*>(whole));
}

void CopyCut(char* text, int capacity, const BYTE* whole)
{
    BoundedCopyA(text, capacity, reinterpret_cast<const char*>(whole));
}

BOOL CountsAsText(DWORD type, RegTextTypes types)
{
    switch (types) {
    case RegStringTypes: return type == REG_SZ || type == REG_EXPAND_SZ;
    case RegPlainStringType: return type == REG_SZ;
    case RegAnyType: break;
    }
    return TRUE;
}

// The first query goes straight into the caller's buffer, so only a value to be cut needs the
// heap. With capacity 4, wide "abc" with its terminator is 8 bytes and fits; "abcd" without one is
// also 8 bytes, but its last character is not zero, so it is too long and is cut to "abc".
template <typename Char>
RegTextResult ReadText(HKEY key, const Char* name, Char* text, int capacity, RegTextTypes types,
                       RegTextTooLong tooLong, LONG* status)
{
    LONG ignored = ERROR_SUCCESS;
    LONG& code = status ? *status : ignored;
    code = ERROR_INVALID_PARAMETER;
    if (!text || capacity <= 0)
        return RegTextMissing;
    text[0] = 0;
    DWORD type = REG_NONE;
    DWORD bytes = static_cast<DWORD>(capacity * sizeof(Char));
    code = QueryValue(key, name, &type, reinterpret_cast<BYTE*>(text), &bytes);
    // ERROR_MORE_DATA passes because type and bytes are set even then; a long value of the wrong
    // type is thus reported as ERROR_INVALID_DATA.
    if (code != ERROR_SUCCESS && code != ERROR_MORE_DATA) {
        text[0] = 0;
        return RegTextMissing;
    }
    if (!CountsAsText(type, types)) {
        text[0] = 0;
        code = ERROR_INVALID_DATA;
        return RegTextMissing;
    }
    // The division drops half a character: 5 bytes of wide data give 2 characters, and the
    // terminator then overwrites the stray byte.
    DWORD chars = bytes / sizeof(Char);
    if (code == ERROR_SUCCESS) {
        // A value that fills the buffer fits only when its last character is its terminator.
        if (chars < static_cast<DWORD>(capacity) || text[capacity - 1] == 0) {
            text[chars < static_cast<DWORD>(capacity) ? chars : capacity - 1] = 0;
            return RegTextFitted;
        }
        code = ERROR_MORE_DATA;
    }
    if (tooLong == TooLongIsMissing) {
        text[0] = 0;
        return RegTextMissing;
    }
    // The buffer's contents are undefined after ERROR_MORE_DATA: the whole
    // value is read again to be cut.
    CHeapBlock whole;
    // A value that grew since the first query fails the second one and counts as missing, with
    // code still ERROR_MORE_DATA.
    DWORD wholeBytes = bytes;
    // One zero character more than offered: the copy below always ends.
    if (!whole.Allocate(wholeBytes + sizeof(Char))
        || QueryValue(key, name, NULL, whole.Get(), &wholeBytes) != ERROR_SUCCESS) {
        text[0] = 0;
        return RegTextMissing;
    }
    CopyCut(text, capacity, whole.Get());
    return RegTextCut;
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
    return name && reportedLength > 0 && wcslen(name) == reportedLength;
}

// After the brace at 0, groups of 8, 4, 4 and 4 digits put the hyphens at 9, 14, 19 and 24, and
// the last 12 digits end at 36. A shorter text ends the check at its terminator, which is neither
// hyphen nor digit, so nothing past it is read.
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

RegTextResult ReadRegText(HKEY key, const wchar_t* name, wchar_t* text, int capacity, RegTextTypes types,
                          RegTextTooLong tooLong, LONG* status)
{
    return ReadText(key, name, text, capacity, types, tooLong, status);
}

RegTextResult ReadRegTextA(HKEY key, const char* name, char* text, int capacity, RegTextTypes types,
                           RegTextTooLong tooLong, LONG* status)
{
    return ReadText(key, name, text, capacity, types, tooLong, status);
}

LONG OpenRegKeyUnlinked(HKEY parent, const wchar_t* path, REGSAM view, REGSAM access, HKEY* result, BOOL* isLink)
{
    *result = NULL;
    if (isLink)
        *isLink = FALSE;
    if (!parent || !path)
        return ERROR_INVALID_PARAMETER;
    wchar_t components[kMaxPathChars];
    if (!BoundedCopy(components, kMaxPathChars, path))
        return ERROR_FILENAME_EXCED_RANGE;
    REGSAM flag = view ? Wow64ViewFlag(view) : 0;
    // Below the machine's hive every link on the way is followed: one open.
    if (parent == HKEY_LOCAL_MACHINE) {
        LONG status = RegOpenKeyExW(parent, path, isLink ? REG_OPTION_OPEN_LINK : 0,
                                    access | (isLink ? KEY_QUERY_VALUE : 0) | flag, result);
        if (status == ERROR_SUCCESS && isLink)
            *isLink = IsRegLink(*result);
        return status;
    }
    // Most keys asked for are not there: one open of the whole path tells
    // (reading only), and only a key that is there is opened component by component.
    if (wcschr(path, L'\\')) {
        // The probe may have passed through a link on the way, so its handle is not used further.
        // Errors other than a missing key, such as denied access, are left to the component walk
        // below.
        CRegKey probe;
        LONG status = RegOpenKeyExW(parent, path, REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE | flag, probe.Receive());
        if (status == ERROR_FILE_NOT_FOUND)
            return status;
    }
    // Each component is opened relative to the one before; empty components
    // (doubled or trailing backslashes) are passed over.
    CRegKey current;
    HKEY at = parent;
    wchar_t* name = components;
    for (;;) {
        while (*name == L'\\')
            ++name;
        wchar_t* end = name;
        while (*end && *end != L'\\')
            ++end;
        wchar_t* next = end;
        while (*next == L'\\')
            ++next;
        BOOL last = *next == L'\0';
        *end = L'\0';
        // Components on the way get only what IsRegLink needs; the caller's access is asked of the
        // last one.
        REGSAM wanted = (last ? access : 0) | KEY_QUERY_VALUE | flag;
        CRegKey opened;
        LONG status = RegOpenKeyExW(at, name, REG_OPTION_OPEN_LINK, wanted, opened.Receive());
        if (status != ERROR_SUCCESS)
            return status;
        if (IsRegLink(opened.Get())) {
            if (last && isLink) {
                *isLink = TRUE;
            } else {
                // Only administrators make links in the machine's hive (the
                // system has its own there, such as the 32-bit view's
                // "Classes"): those are followed; any other is refused.
                if (!IsInMachineHive(opened.Get()))
                    return kRegLinkMet;
                status = RegOpenKeyExW(at, name, 0, wanted, opened.Receive());
                if (status != ERROR_SUCCESS)
                    return status;
            }
        }
        if (last) {
            *result = opened.Detach();
            return ERROR_SUCCESS;
        }
        *current.Receive() = opened.Detach();
        at = current.Get();
        name = next;
    }
}

BOOL IsInMachineHive(HKEY key)
{
    const LONG kBufferOverflow = static_cast<LONG>(0x80000005);
    NtQueryKeyCall queryKey = BoundNtQueryKey();
    if (!queryKey || !key)
        return FALSE;
    // KEY_NAME_INFORMATION: the name's length in bytes, then the full name
    // ("\REGISTRY\MACHINE\..."); only its start is needed.
    const wchar_t kMachine[] = L"\\REGISTRY\\MACHINE\\";
    const int prefixChars = ArraySize(kMachine) - 1;
    // The first ULONG receives the length and the other 64 hold 128 characters, well over the 18
    // of the prefix.
    ULONG info[1 + 64];
    ULONG returned = 0;
    LONG status = queryKey(key, kKeyNameInformation, info, sizeof(info), &returned);
    if (status != 0 && status != kBufferOverflow)
        return FALSE;
    const wchar_t* name = reinterpret_cast<const wchar_t*>(info + 1);
    int available = static_cast<int>((sizeof(info) - sizeof(ULONG)) / sizeof(wchar_t));
    int chars = static_cast<int>(info[0] / sizeof(wchar_t));
    if (chars > available)
        chars = available;
    // The prefix ends in a backslash, so the hive's own root, one character shorter, does not
    // match.
    return chars >= prefixChars
        && CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name, prefixChars, kMachine, prefixChars) == CSTR_EQUAL;
}

BOOL IsRegLink(HKEY key)
{
    DWORD type = REG_NONE;
    DWORD bytes = 0;
    // Only the type is asked for; a link's target is never read.
    LONG result = RegQueryValueExW(key, kLinkValue, NULL, &type, NULL, &bytes);
    return (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) && type == REG_LINK;
}

LONG DeleteRegKeyAsOpened(CRegKey& key, HKEY parent, const wchar_t* name)
{
    typedef LONG(NTAPI * NtDeleteKeyFn)(HANDLE);
    typedef ULONG(NTAPI * StatusToErrorFn)(LONG);
    static NtDeleteKeyFn deleteKey = NULL;
    static StatusToErrorFn statusToError = NULL;
    // Set even when nothing was found, so the lookup runs once and later calls go straight to the
    // deletion by name.
    static BOOL looked = FALSE;
    if (!looked) {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        if (ntdll) {
            deleteKey = reinterpret_cast<NtDeleteKeyFn>(GetProcAddress(ntdll, "NtDeleteKey"));
            statusToError = reinterpret_cast<StatusToErrorFn>(GetProcAddress(ntdll, "RtlNtStatusToDosError"));
        }
        looked = TRUE;
    }
    if (!key.IsOpen())
        return ERROR_INVALID_HANDLE;
    if (!deleteKey || !statusToError) {
        key.Close();
        return RegDeleteKeyW(parent, name);
    }
    LONG status = deleteKey(key.Get());
    // The system removes the key when its last handle closes. The caller's handle is gone after a
    // failure too, so a retry needs a new open.
    key.Close();
    return status == 0 ? ERROR_SUCCESS : static_cast<LONG>(statusToError(status));
}
