#include "filesystem/HeldChain.h"
#include "filesystem/FolderRule.h"
#include "filesystem/NtFileCalls.h"
#include "filesystem/PathGuards.h"
#include "util/BoundedText.h"
#include <wchar.h>

namespace {

const DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE;

BOOL IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// path[0..end) names a folder at or above resolved: the same text up to end
// (ignoring case), and resolved ends there or goes on with a separator.
BOOL IsAtOrAbove(const wchar_t* path, int end, const wchar_t* resolved, int length)
{
    if (end > length)
        return FALSE;
    if (end < length && !IsSeparator(resolved[end]) && !IsSeparator(path[end - 1]))
        return FALSE;
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, path, end, resolved, end) == CSTR_EQUAL;
}

// The held folder is what the listing of the folder above calls name: no
// link there, and the same file (a folder swapped between the open and the
// listing shows another number, or none at all when it is gone for a moment).
// Where the listing cannot tell, the handle alone decides.
BOOL ListedAsTheSameFolder(HANDLE above, const wchar_t* name, int nameChars, HANDLE held)
{
    DWORD listedAttributes = 0;
    LONGLONG listedNumber = 0;
    ListedEntry listed = ReadListedEntry(above, name, nameChars, &listedAttributes, &listedNumber);
    if (listed == EntryUnknown)
        return TRUE;
    if (listed == EntryNotListed)
        return FALSE;
    if (CountsAsLink(listedAttributes, FALSE, 0) || !(listedAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    LONGLONG heldNumber = 0;
    // Some file systems number nothing (0): then only the attributes tell.
    if (!listedNumber || !ReadFileNumber(held, &heldNumber) || !heldNumber)
        return TRUE;
    return listedNumber == heldNumber;
}

BOOL HandleShowsLink(HANDLE handle)
{
    DWORD attributes = 0;
    DWORD tag = 0;
    return ReadAttributeTag(handle, &attributes, &tag) && CountsAsLink(attributes, TRUE, tag);
}

} // namespace

RemovalRule WhyNotHeld(ChainResult result)
{
    switch (result) {
    case ChainLink:
        return RuleBelowLink;
    case ChainNotHeld:
        return RuleFolderNotHeld;
    case ChainNotJudged:
        return RuleFolderNotJudged;
    case ChainHeld:
    case ChainMissing:
        break;
    }
    return RuleNone;
}

BOOL ResolveChainPath(const wchar_t* folder, wchar_t* resolved, int capacity)
{
    if (!folder || !folder[0] || !resolved || capacity <= 0)
        return FALSE;
    // Windows passes the "\\?\" forms on as they are written: "." and ".."
    // in them are never resolved away.
    if (wcsncmp(folder, L"\\\\?\\", 4) == 0 && HasDotComponent(folder))
        return FALSE;
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(folder, MAX_PATH, full, NULL);
    if (length == 0 || length >= MAX_PATH)
        return FALSE;
    const wchar_t* form = full;
    wchar_t share[MAX_PATH];
    // "\\?\X:\..." and "\\?\UNC\server\share\..." are passed on unresolved:
    // taken back to their plain forms, they are judged as those.
    if (wcsncmp(full, L"\\\\?\\UNC\\", 8) == 0) {
        if (!BoundedCopy(share, MAX_PATH, L"\\\\") || !BoundedAppend(share, MAX_PATH, full + 8))
            return FALSE;
        form = share;
    } else if (wcsncmp(full, L"\\\\?\\", 4) == 0) {
        form = full + 4;
    }
    if (HasDotComponent(form) || !BoundedCopy(resolved, capacity, form))
        return FALSE;
    int root = PathRootLength(resolved);
    if (root == 0) {
        // "\\server\share" names the share's root without its separator.
        if (!BoundedAppend(resolved, capacity, L"\\") || (root = PathRootLength(resolved)) == 0)
            return FALSE;
    }
    int end = BoundedLength(resolved, capacity);
    while (end > root && IsSeparator(resolved[end - 1]))
        resolved[--end] = L'\0';
    for (int i = 0; i < end; ++i) {
        if (resolved[i] == L'/')
            resolved[i] = L'\\';
    }
    return TRUE;
}

BOOL ResolveFolderLinks(const wchar_t* folder, wchar_t* resolved, int capacity)
{
    if (!folder || !folder[0])
        return FALSE;
    typedef DWORD(WINAPI * FinalPathFn)(HANDLE, LPWSTR, DWORD, DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FinalPathFn finalPath =
        kernel ? reinterpret_cast<FinalPathFn>(GetProcAddress(kernel, "GetFinalPathNameByHandleW")) : NULL;
    if (!finalPath)
        return ResolveChainPath(folder, resolved, capacity);
    HANDLE opened = CreateFileW(folder, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (opened == INVALID_HANDLE_VALUE)
        return FALSE;
    wchar_t final[MAX_PATH];
    // FILE_NAME_NORMALIZED | VOLUME_NAME_DOS
    DWORD length = finalPath(opened, final, MAX_PATH, 0);
    CloseHandle(opened);
    return length > 0 && length < MAX_PATH && ResolveChainPath(final, resolved, capacity);
}

CHeldChain::CHeldChain() : base(NULL), baseLength(0), levelCount(0)
{
    path[0] = L'\0';
    problem[0] = L'\0';
}

CHeldChain::~CHeldChain()
{
    Release();
}

HANDLE CHeldChain::Folder() const
{
    return levelCount > 0 ? levels[levelCount - 1] : base;
}

void CHeldChain::PopTo(int count)
{
    while (levelCount > count) {
        --levelCount;
        CloseHandle(levels[levelCount]);
        levels[levelCount] = NULL;
    }
    path[levelCount > 0 ? levelEnds[levelCount - 1] : baseLength] = L'\0';
}

void CHeldChain::Release()
{
    PopTo(0);
    if (base)
        CloseHandle(base);
    base = NULL;
    baseLength = 0;
    path[0] = L'\0';
}

ChainResult CHeldChain::Fail(ChainResult result, const wchar_t* resolved, int end)
{
    Release();
    BoundedCopy(problem, MAX_PATH, resolved);
    if (end >= 0 && end < MAX_PATH)
        problem[end] = L'\0';
    return result;
}

ChainResult CHeldChain::HoldDownTo(const wchar_t* folder)
{
    problem[0] = L'\0';
    wchar_t resolved[MAX_PATH];
    if (!ResolveChainPath(folder, resolved, MAX_PATH))
        return Fail(ChainNotJudged, folder ? folder : L"", -1);
    int length = BoundedLength(resolved, MAX_PATH);

    // What is held and on the way stays: the first plantable folder decides
    // where the chain starts, so it is kept only when the folder asked for
    // lies at or below it; a chain of the base alone only for that folder.
    if (base && levelCount > 0 && IsAtOrAbove(path, levelEnds[0], resolved, length)) {
        int kept = 1;
        while (kept < levelCount && IsAtOrAbove(path, levelEnds[kept], resolved, length))
            ++kept;
        PopTo(kept);
        return AddLevelsFrom(resolved, levelEnds[kept - 1] + 1, length);
    }
    if (base && levelCount == 0 && baseLength == length
        && CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, path, length, resolved, length) == CSTR_EQUAL)
        return ChainHeld;
    Release();
    return Build(resolved, length);
}

ChainResult CHeldChain::HoldFolderOf(const wchar_t* path)
{
    wchar_t folder[MAX_PATH];
    if (!path || !BoundedCopy(folder, MAX_PATH, path) || !CutAtLastBackslash(folder) || !folder[0])
        return Fail(ChainNotJudged, path ? path : L"", -1);
    // "X:" alone names the current folder of the drive: the root is meant.
    if (folder[1] == L':' && folder[2] == L'\0' && !BoundedAppend(folder, MAX_PATH, L"\\"))
        return Fail(ChainNotJudged, path, -1);
    return HoldDownTo(folder);
}

ChainResult CHeldChain::Build(const wchar_t* resolved, int length)
{
    RunningToken token;
    ReadRunningToken(&token);
    int first = FirstPlantableFolder(resolved, OthersMayReplaceBelow, &token);
    int root = PathRootLength(resolved);
    // The base: the folder above the first plantable one, or the folder asked
    // for when nothing on the way is plantable.
    int baseEnd = length;
    if (first > 0) {
        baseEnd = first;
        while (baseEnd > root && !IsSeparator(resolved[baseEnd - 1]))
            --baseEnd;
        if (baseEnd > root)
            --baseEnd;
    }
    wchar_t baseFolder[MAX_PATH];
    BoundedCopy(baseFolder, MAX_PATH, resolved);
    baseFolder[baseEnd] = L'\0';
    HANDLE opened = CreateFileW(baseFolder, kFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (opened == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        BOOL missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY;
        return Fail(missing ? ChainMissing : ChainNotHeld, resolved, baseEnd);
    }
    base = opened;
    baseLength = baseEnd;
    BoundedCopy(path, MAX_PATH, baseFolder);
    if (first == 0)
        return ChainHeld;
    return AddLevelsFrom(resolved, baseEnd == root ? root : baseEnd + 1, length);
}

// Holds each folder of resolved[start..length) in turn below the deepest held.
ChainResult CHeldChain::AddLevelsFrom(const wchar_t* resolved, int start, int length)
{
    while (start < length) {
        int end = start;
        while (end < length && !IsSeparator(resolved[end]))
            ++end;
        ChainResult added = AddLevel(resolved, start, end);
        if (added != ChainHeld)
            return added;
        start = end + 1;
    }
    return ChainHeld;
}

// Opens resolved[start..end) below the deepest folder held and holds it.
ChainResult CHeldChain::AddLevel(const wchar_t* resolved, int start, int end)
{
    if (levelCount >= kMaxLevels || end <= start)
        return Fail(ChainNotJudged, resolved, end);
    const wchar_t* name = resolved + start;
    int nameChars = end - start;
    HANDLE above = Folder();
    HANDLE opened = NULL;
    DWORD error = OpenEntryBelow(above, name, nameChars, kFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, 1,
                                 &opened);
    if (error == ERROR_CALL_NOT_IMPLEMENTED) {
        // Without the native calls (the 9x family, which has no links): by path.
        wchar_t folder[MAX_PATH];
        BoundedCopy(folder, MAX_PATH, resolved);
        folder[end] = L'\0';
        opened = CreateFileW(folder, kFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
        error = opened == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        if (error == ERROR_SUCCESS && PathIsLink(folder)) {
            CloseHandle(opened);
            return Fail(ChainLink, resolved, end);
        }
    }
    if (error != ERROR_SUCCESS) {
        BOOL missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY;
        return Fail(missing ? ChainMissing : ChainNotHeld, resolved, end);
    }
    if (HandleShowsLink(opened) || !ListedAsTheSameFolder(above, name, nameChars, opened)) {
        CloseHandle(opened);
        return Fail(ChainLink, resolved, end);
    }
    // The path held so far, in the spelling asked for.
    int held = BoundedLength(path, MAX_PATH);
    if (held > 0 && !IsSeparator(path[held - 1]))
        BoundedAppend(path, MAX_PATH, L"\\");
    levels[levelCount] = opened;
    levelStarts[levelCount] = BoundedLength(path, MAX_PATH);
    wchar_t piece[MAX_PATH];
    CopyMemory(piece, name, nameChars * sizeof(wchar_t));
    piece[nameChars] = L'\0';
    BoundedAppend(path, MAX_PATH, piece);
    levelEnds[levelCount] = BoundedLength(path, MAX_PATH);
    ++levelCount;
    return ChainHeld;
}
