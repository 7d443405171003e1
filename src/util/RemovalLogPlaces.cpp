// Where the removal log's lines point: file paths as their folders list them,
// and registry keys with the root and view that the registry itself names,
// whatever handle or spelling the caller had. Each lookup is kept for the
// lines that follow, as walks log many entries of one folder or key in a row.
#include "util/RemovalLogParts.h"
#include "util/BoundedText.h"
#include "util/SystemFolder.h"
#include "util/Owners.h"
#include <sddl.h>

namespace {

const int kPlaceChars = 1024;
const int kCachedPlaces = 8;
const int kSidChars = 192;

// ---- file paths ----------------------------------------------------------------

struct SpeltFolder {
    wchar_t given[kPlaceChars];
    wchar_t spelt[kPlaceChars];   // the same length: the spellings differ in case only
};

SpeltFolder g_folders[kCachedPlaces];
int g_nextFolder = 0;

BOOL IsDrivePath(const wchar_t* path)
{
    wchar_t drive = path[0];
    return ((drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z')) && path[1] == L':'
           && path[2] == L'\\';
}

// The listed name of text[start..end) (text up to end names an entry) put in
// place when it differs in case only. FALSE when the entry is not there.
BOOL SpellComponent(wchar_t* text, int start, int end, BOOL* isFolder)
{
    wchar_t saved = text[end];
    text[end] = L'\0';
    WIN32_FIND_DATAW entry;
    HANDLE find = wcspbrk(text, L"*?") ? INVALID_HANDLE_VALUE : FindFirstFileW(text, &entry);
    text[end] = saved;
    if (find == INVALID_HANDLE_VALUE)
        return FALSE;
    FindClose(find);
    int chars = end - start;
    if (isFolder)
        *isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (BoundedLength(entry.cFileName, MAX_PATH) == chars
        && CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, entry.cFileName, chars, text + start, chars)
               == CSTR_EQUAL)
        CopyMemory(text + start, entry.cFileName, chars * sizeof(wchar_t));
    return TRUE;
}

// Looks each folder of text[0..length) up, from the drive down, while they exist.
void SpellFolder(wchar_t* text, int length)
{
    for (int start = 3; start < length;) {
        int end = start;
        while (end < length && text[end] != L'\\')
            ++end;
        if (end == start || !SpellComponent(text, start, end, NULL))
            return;
        start = end + 1;
    }
}

// A cached folder whose given or listed spelling is path or lies below it
// (ASCII case aside): its first chars characters spell path.
const SpeltFolder* CachedFolderAtOrBelow(const wchar_t* path, int chars)
{
    for (int i = 0; i < kCachedPlaces; ++i) {
        const SpeltFolder& folder = g_folders[i];
        int length = BoundedLength(folder.spelt, kPlaceChars);
        if (length < chars || (length > chars && folder.spelt[chars] != L'\\'))
            continue;
        if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, folder.spelt, chars, path, chars) == CSTR_EQUAL)
            return &folder;
    }
    return NULL;
}

// The folder text[0..chars) spelt as listed, from the cache or the disk.
void SpellParent(wchar_t* text, int chars)
{
    for (int i = 0; i < kCachedPlaces; ++i) {
        const SpeltFolder& folder = g_folders[i];
        if (BoundedLength(folder.given, kPlaceChars) == chars && wcsncmp(folder.given, text, chars) == 0) {
            CopyMemory(text, folder.spelt, chars * sizeof(wchar_t));
            return;
        }
    }
    if (chars >= kPlaceChars)
        return;
    SpeltFolder& slot = g_folders[g_nextFolder];
    g_nextFolder = (g_nextFolder + 1) % kCachedPlaces;
    CopyMemory(slot.given, text, chars * sizeof(wchar_t));
    slot.given[chars] = L'\0';
    SpellFolder(text, chars);
    CopyMemory(slot.spelt, text, chars * sizeof(wchar_t));
    slot.spelt[chars] = L'\0';
}

// ---- registry keys ---------------------------------------------------------------

BOOL IsPredefinedRoot(HKEY root)
{
    return root == HKEY_LOCAL_MACHINE || root == HKEY_CURRENT_USER || root == HKEY_CLASSES_ROOT
           || root == HKEY_USERS || root == HKEY_CURRENT_CONFIG;
}

// The registry's own name of an open key ("\REGISTRY\Machine\Software\...").
BOOL QueryKeyName(HKEY key, wchar_t* out, int capacity)
{
    NtQueryKeyCall query = BoundNtQueryKey();
    if (!query || IsPredefinedRoot(key))
        return FALSE;
    union {
        ULONG length;
        BYTE bytes[kPlaceChars * sizeof(wchar_t) + sizeof(ULONG)];
    } info;
    ULONG returned = 0;
    if (query(key, kKeyNameInformation, &info, sizeof(info), &returned) != 0)
        return FALSE;
    int chars = static_cast<int>(info.length / sizeof(wchar_t));
    if (chars >= capacity)
        return FALSE;
    CopyMemory(out, info.bytes + sizeof(ULONG), chars * sizeof(wchar_t));
    out[chars] = L'\0';
    return TRUE;
}

// "S-1-5-21-..." of the user the program runs as; "" when unknown.
const wchar_t* CurrentUserSid()
{
    static wchar_t sid[kSidChars] = L"";
    static BOOL looked = FALSE;
    if (looked)
        return sid;
    looked = TRUE;
    HANDLE token = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return sid;
    CHandleOwner owner(token);
    BYTE buffer[256];
    DWORD bytes = 0;
    wchar_t* text = NULL;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &bytes)
        && ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
        BoundedCopy(sid, kSidChars, text);
        LocalFree(text);
    }
    return sid;
}

// One component of a path, read backwards: [*start, end).
BOOL PreviousComponent(const wchar_t* text, const wchar_t** end, const wchar_t** start)
{
    const wchar_t* p = *end;
    while (p > text && p[-1] == L'\\')
        --p;
    *end = p;
    while (p > text && p[-1] != L'\\')
        --p;
    *start = p;
    return *start < *end;
}

// TRUE when the registry's name ends with the components of key, ASCII case
// aside, with at most the 32-bit view's "Wow6432Node" between them. A path
// through a registry link is named by the registry as its target; the log
// names the place the step named instead.
BOOL NameEndsWithKey(const wchar_t* name, const wchar_t* key)
{
    const wchar_t* nameEnd = name + lstrlenW(name);
    const wchar_t* keyEnd = key + lstrlenW(key);
    BOOL nodePassed = FALSE;
    const wchar_t* keyStart = NULL;
    while (PreviousComponent(key, &keyEnd, &keyStart)) {
        const wchar_t* nameStart = NULL;
        if (!PreviousComponent(name, &nameEnd, &nameStart))
            return FALSE;
        int keyChars = static_cast<int>(keyEnd - keyStart);
        int nameChars = static_cast<int>(nameEnd - nameStart);
        if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, nameStart, nameChars, keyStart, keyChars) != CSTR_EQUAL) {
            if (nodePassed || nameChars != 11
                || CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, nameStart, 11, L"Wow6432Node", 11) != CSTR_EQUAL)
                return FALSE;
            nodePassed = TRUE;
            nameEnd = nameStart;
            continue;
        }
        nameEnd = nameStart;
        keyEnd = keyStart;
    }
    return TRUE;
}

// The registry's name of root\key (the key itself, or root when key is empty).
BOOL QueryPlaceName(HKEY root, REGSAM view, const wchar_t* key, wchar_t* out, int capacity)
{
    if (!key || !*key) {
        if (QueryKeyName(root, out, capacity))
            return TRUE;
        if (root == HKEY_LOCAL_MACHINE)
            return BoundedCopy(out, capacity, L"\\REGISTRY\\Machine");
        if (root == HKEY_USERS)
            return BoundedCopy(out, capacity, L"\\REGISTRY\\User");
        return root == HKEY_CURRENT_USER && CurrentUserSid()[0] && BoundedCopy(out, capacity, L"\\REGISTRY\\User\\")
               && BoundedAppend(out, capacity, CurrentUserSid());
    }
    CRegKey opened;
    if (RegOpenKeyExW(root, key, REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE | (view & (KEY_WOW64_32KEY | KEY_WOW64_64KEY)),
                      opened.Receive()) != ERROR_SUCCESS)
        return FALSE;
    return QueryKeyName(opened.Get(), out, capacity) && NameEndsWithKey(out, key);
}

struct ResolvedParent {
    HKEY root;
    REGSAM view;
    wchar_t given[kPlaceChars];
    wchar_t name[kPlaceChars];
};

ResolvedParent g_parents[kCachedPlaces];
int g_nextParent = 0;

BOOL QueryParentName(HKEY root, REGSAM view, const wchar_t* parent, wchar_t* out, int capacity)
{
    for (int i = 0; i < kCachedPlaces; ++i) {
        const ResolvedParent& cached = g_parents[i];
        if (cached.root == root && cached.view == view && cached.name[0] && lstrcmpW(cached.given, parent) == 0)
            return BoundedCopy(out, capacity, cached.name);
    }
    if (!QueryPlaceName(root, view, parent, out, capacity))
        return FALSE;
    ResolvedParent& slot = g_parents[g_nextParent];
    g_nextParent = (g_nextParent + 1) % kCachedPlaces;
    slot.root = root;
    slot.view = view;
    if (!BoundedCopy(slot.given, kPlaceChars, parent) || !BoundedCopy(slot.name, kPlaceChars, out))
        slot.name[0] = L'\0';
    return TRUE;
}

// text starts with prefix (ASCII case aside) followed by its end or "\".
int PrefixChars(const wchar_t* text, const wchar_t* prefix)
{
    int chars = lstrlenW(prefix);
    if (chars == 0 || CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, text, BoundedLength(text, chars), prefix,
                                     chars) != CSTR_EQUAL)
        return 0;
    return (text[chars] == L'\0' || text[chars] == L'\\') ? chars : 0;
}

// The registry's name in the log's notation: the hive's short name, "(32)"
// and no "Wow6432Node" for the 32-bit view's own keys.
BOOL WriteNotation(const wchar_t* name, wchar_t* out, int capacity)
{
    wchar_t userHive[kSidChars + 16];
    BoundedCopy(userHive, ArraySize(userHive), L"\\REGISTRY\\User\\");
    BoundedAppend(userHive, ArraySize(userHive), CurrentUserSid());
    const wchar_t* hive = NULL;
    int cut = 0;
    if (CurrentUserSid()[0] && (cut = PrefixChars(name, userHive)) != 0)
        hive = L"HKCU";
    else if ((cut = PrefixChars(name, L"\\REGISTRY\\Machine")) != 0)
        hive = L"HKLM";
    else if ((cut = PrefixChars(name, L"\\REGISTRY\\User")) != 0)
        hive = L"HKU";
    if (!hive)
        return FALSE;
    const wchar_t* rest = name + cut;
    // The first "\Wow6432Node" component, if any.
    const wchar_t* node = NULL;
    for (const wchar_t* p = rest; *p && !node; ++p) {
        if (*p == L'\\' && PrefixChars(p + 1, L"Wow6432Node"))
            node = p;
    }
    BOOL fitted = BoundedCopy(out, capacity, hive);
    if (node) {
        fitted = BoundedAppend(out, capacity, L"(32)") && fitted;
        int before = static_cast<int>(node - rest);
        int length = lstrlenW(out);
        if (length + before >= capacity)
            return FALSE;
        CopyMemory(out + length, rest, before * sizeof(wchar_t));
        out[length + before] = L'\0';
        rest = node + 12;
    }
    return BoundedAppend(out, capacity, rest) && fitted;
}

// The root's name as the caller gave it, for when the registry cannot be asked.
const wchar_t* GivenRootName(HKEY root, REGSAM view)
{
    if (root == HKEY_LOCAL_MACHINE)
        return (view & KEY_WOW64_64KEY) ? L"HKLM(64)" : ((view & KEY_WOW64_32KEY) ? L"HKLM(32)" : L"HKLM");
    if (root == HKEY_CURRENT_USER)
        return L"HKCU";
    if (root == HKEY_CLASSES_ROOT)
        return L"HKCR";
    if (root == HKEY_USERS)
        return L"HKU";
    return L"(unnamed key)";
}

} // namespace

void ResetLogPlaces()
{
    ZeroMemory(g_folders, sizeof(g_folders));
    ZeroMemory(g_parents, sizeof(g_parents));
    g_nextFolder = 0;
    g_nextParent = 0;
}

void SpellLoggedPath(const wchar_t* path, BOOL mayExist, wchar_t* out, int capacity, BOOL* isFolder)
{
    *isFolder = FALSE;
    BOOL fitted = BoundedCopy(out, capacity, path);
    if (!fitted || !IsDrivePath(out))
        return;
    int length = lstrlenW(out);
    int last = length - 1;
    while (last > 2 && out[last] != L'\\')
        --last;
    if (last > 2)
        SpellParent(out, last);
    if (last + 1 >= length)
        return;
    if (mayExist && SpellComponent(out, last + 1, length, isFolder))
        return;
    // Gone already: a folder whose entries were logged before it went is
    // found in the cache in the spelling they had.
    const SpeltFolder* known = CachedFolderAtOrBelow(out, length);
    if (known) {
        CopyMemory(out, known->spelt, length * sizeof(wchar_t));
        *isFolder = TRUE;
    }
}

void WriteKeyPlace(HKEY root, REGSAM view, const wchar_t* key, BOOL mayExist, wchar_t* out, int capacity)
{
    if (!key)
        key = L"";
    wchar_t name[kPlaceChars];
    if (mayExist && QueryPlaceName(root, view, key, name, kPlaceChars) && WriteNotation(name, out, capacity))
        return;
    // The parent's name and the last component as given.
    wchar_t parent[kPlaceChars];
    const wchar_t* leaf = key;
    parent[0] = L'\0';
    if (BoundedCopy(parent, kPlaceChars, key) && CutAtLastBackslash(parent))
        leaf = key + lstrlenW(parent) + 1;
    else
        parent[0] = L'\0';
    BOOL named = QueryParentName(root, view, parent, name, kPlaceChars);
    if (!named && !IsPredefinedRoot(root)) {
        // The parent is gone too: the held key's own name and the whole path.
        named = QueryKeyName(root, name, kPlaceChars);
        leaf = key;
    }
    if (named && (!*leaf || (BoundedAppend(name, kPlaceChars, L"\\") && BoundedAppend(name, kPlaceChars, leaf)))
        && WriteNotation(name, out, capacity))
        return;
    BoundedCopy(out, capacity, GivenRootName(root, view));
    if (*key) {
        BoundedAppend(out, capacity, L"\\");
        BoundedAppend(out, capacity, key);
    }
}
