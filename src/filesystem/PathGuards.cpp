#include "filesystem/PathGuards.h"
#include "filesystem/FolderRule.h"
#include "filesystem/KeptFolders.h"
#include "suitedata/SuiteData.h"
#include "suitedata/SuiteWords.h"
#include "util/BoundedText.h"
#include "util/FileHandleInfo.h"
#include "util/Owners.h"
#include <wchar.h>

void UppercaseAscii(wchar_t* text)
{
    if (!text)
        return;
    int length = BoundedLength(text, 32767);
    for (int i = 0; i < length; ++i) {
        // Only the 26 ASCII letters change, so the result does not depend on the locale and the
        // length stays the same.
        if (text[i] >= L'a' && text[i] <= L'z')
            text[i] = static_cast<wchar_t>(text[i] - L'a' + L'A');
    }
}

BOOL EndsWithBrandFolder(const wchar_t* upperPath)
{
    if (!upperPath)
        return FALSE;
    static const wchar_t kBrandComponent[] = L"\\ZENQO";
    const int componentLength = 6;
    // The search goes on past a match inside the path: in "C:\ZENQO\ZENQO" the first match is
    // followed by "\", the second by the terminator, and only that one counts. "C:\ZENQO2" has no
    // match at the end.
    for (const wchar_t* match = wcsstr(upperPath, kBrandComponent); match;
         match = wcsstr(match + 1, kBrandComponent)) {
        if (match[componentLength] == L'\0')
            return TRUE;
    }
    return FALSE;
}

BOOL MatchesSelfRegisteringComponent(const wchar_t* path)
{
    if (!path)
        return FALSE;
    wchar_t upper[MAX_PATH];
    if (!BoundedCopy(upper, MAX_PATH, path))
        return FALSE;
    UppercaseAscii(upper);
    for (int i = 0; i < g_selfRegisteringComponentCount; ++i) {
        // The name may stand anywhere in the path, in a folder name too. Only the path is
        // upper-cased, so the table's entries must be upper case themselves.
        if (wcsstr(upper, g_selfRegisteringComponents[i]))
            return TRUE;
    }
    return FALSE;
}

BOOL HasDotComponent(const wchar_t* path)
{
    if (!path)
        return FALSE;
    for (const wchar_t* p = path; *p; ++p) {
        if (*p != L'\\' && *p != L'/')
            continue;
        const wchar_t* name = p + 1;
        // The dots must fill the whole component: in "C:\a\..\b" two dots are followed by "\",
        // while "C:\.cache" and "C:\..." are ordinary names.
        int dots = 0;
        while (name[dots] == L'.')
            ++dots;
        wchar_t after = name[dots];
        if ((dots == 1 || dots == 2) && (after == L'\0' || after == L'\\' || after == L'/'))
            return TRUE;
    }
    return FALSE;
}

BOOL ResolvedFormContains(const wchar_t* written, const wchar_t* resolved, const wchar_t* upperWord)
{
    if (!written || !written[0] || !resolved || !resolved[0] || !upperWord)
        return FALSE;
    if (HasDotComponent(resolved))
        return FALSE;
    wchar_t upper[MAX_PATH];
    if (!BoundedCopy(upper, MAX_PATH, written))
        return FALSE;
    UppercaseAscii(upper);
    if (!wcsstr(upper, upperWord))
        return FALSE;
    if (!BoundedCopy(upper, MAX_PATH, resolved))
        return FALSE;
    UppercaseAscii(upper);
    return wcsstr(upper, upperWord) != NULL;
}

BOOL ResolvedPathContains(const wchar_t* path, const wchar_t* upperWord)
{
    if (!path || !path[0] || !upperWord)
        return FALSE;
    wchar_t resolved[MAX_PATH];
    DWORD length = GetFullPathNameW(path, MAX_PATH, resolved, NULL);
    return ResolvedFormContains(path, length > 0 && length < MAX_PATH ? resolved : NULL, upperWord);
}

BOOL CountsAsLink(DWORD attributes, BOOL tagKnown, DWORD tag)
{
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return FALSE;
    return !tagKnown || tag == 0 || IsReparseTagNameSurrogate(tag);
}

namespace {

// The reparse tag of path as its parent's listing gives it. A path with
// wildcards would list other entries and is never asked.
BOOL ListedTag(const wchar_t* path, DWORD* tag)
{
    if (wcspbrk(path, L"*?"))
        return FALSE;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(path, &entry);
    if (find == INVALID_HANDLE_VALUE)
        return FALSE;
    FindClose(find);
    // dwReserved0 is a tag only on an entry with the reparse attribute; otherwise it means
    // nothing.
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return FALSE;
    *tag = entry.dwReserved0;
    return TRUE;
}

BOOL IsLinkQuery(const wchar_t* folder, void*)
{
    return PathIsLink(folder);
}

const wchar_t* const kPlantableWords[] = {kBrandWordUpper, kConflictWord};

BOOL NameHoldsPlantableWord(const wchar_t* name, int chars)
{
    for (int w = 0; w < ArraySize(kPlantableWords); ++w) {
        if (NameHoldsWord(name, chars, kPlantableWords[w]))
            return TRUE;
    }
    return FALSE;
}

// Asks query about resolvedPath[0..end), the text being a copy it may cut.
BOOL AskAboutPrefix(wchar_t* prefix, int end, FolderQuery query, void* context)
{
    wchar_t saved = prefix[end];
    prefix[end] = L'\0';
    BOOL answer = query(prefix, context);
    prefix[end] = saved;
    return answer;
}

} // namespace

BOOL NameHoldsWord(const wchar_t* name, int chars, const wchar_t* upperWord)
{
    wchar_t upper[MAX_PATH];
    if (!name || !upperWord || chars <= 0 || chars >= MAX_PATH)
        return FALSE;
    CopyMemory(upper, name, chars * sizeof(wchar_t));
    upper[chars] = L'\0';
    UppercaseAscii(upper);
    return wcsstr(upper, upperWord) != NULL;
}

BOOL IsFolderPath(const wchar_t* path)
{
    DWORD attributes = path ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int PathRootLength(const wchar_t* path)
{
    if (!path)
        return 0;
    BOOL letter = (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
    if (letter && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/'))
        return 3;
    if (path[0] != L'\\' || path[1] != L'\\' || !path[2] || path[2] == L'\\' || path[2] == L'?'
        || path[2] == L'.')
        return 0;
    const wchar_t* share = wcschr(path + 2, L'\\');
    if (!share || !share[1] || share[1] == L'\\')
        return 0;
    const wchar_t* end = wcschr(share + 1, L'\\');
    return end ? static_cast<int>(end - path) + 1 : 0;
}

// The two results are written only on success; callers must not use them after a 0.
BOOL ReadAttributeTag(HANDLE handle, DWORD* attributes, DWORD* tag)
{
    if (handle == INVALID_HANDLE_VALUE || !handle)
        return FALSE;
    FILE_ATTRIBUTE_TAG_INFO info;
    if (!QueryFileInfoByHandle(handle, FileAttributeTagInfo, &info, sizeof(info)))
        return FALSE;
    *attributes = info.FileAttributes;
    *tag = info.ReparseTag;
    return TRUE;
}

BOOL PathIsLink(const wchar_t* path)
{
    if (!path || !path[0])
        return FALSE;
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return FALSE;
    // The reparse point itself is opened, not what it points to.
    CHandleOwner handle(CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL));
    DWORD handleAttributes = 0;
    DWORD tag = 0;
    BOOL read = handle.IsValid() && ReadAttributeTag(handle.Get(), &handleAttributes, &tag);
    handle.Close();
    if (read && (handleAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return CountsAsLink(handleAttributes, TRUE, tag);
    // Without the call the listing gives the tag; a handle that does not see
    // the reparse point the path reports has followed a link.
    if (!read && ListedTag(path, &tag))
        return CountsAsLink(attributes, TRUE, tag);
    // Reached when the handle shows no reparse point although the path reports one, or when
    // neither the handle nor the listing gave a tag.
    return TRUE;
}

TreeEntryKind ClassifyTreeEntry(const WIN32_FIND_DATAW& entry)
{
    if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0)
        return TreeEntrySkip;
    // Tested before the folder attribute, because a junction has both attributes and would
    // otherwise be entered as a folder.
    if (CountsAsLink(entry.dwFileAttributes, TRUE, entry.dwReserved0))
        return TreeEntryLink;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return TreeEntryFolder;
    return TreeEntryFile;
}

int FirstPlantableFolder(const wchar_t* resolvedPath, FolderQuery replaceable, void* context)
{
    if (!resolvedPath)
        return 0;
    wchar_t prefix[MAX_PATH];
    if (!BoundedCopy(prefix, MAX_PATH, resolvedPath))
        return 0;
    int root = PathRootLength(prefix);
    if (root == 0)
        return 0;
    int length = BoundedLength(prefix, MAX_PATH);
    // Component by component below the root; each ends at a separator or at the end.
    for (int start = root, i = root; i <= length; ++i) {
        if (i < length && prefix[i] != L'\\' && prefix[i] != L'/')
            continue;
        if (i > start) {
            if (NameHoldsPlantableWord(prefix + start, i - start))
                return i;
            if (replaceable && AskAboutPrefix(prefix, i, replaceable, context))
                return i;
        }
        start = i + 1;
    }
    return 0;
}

BOOL AnyPlantableParentIsLink(const wchar_t* resolvedPath, FolderQuery isLink, FolderQuery replaceable,
                              void* context)
{
    if (!resolvedPath || !isLink)
        return FALSE;
    wchar_t prefix[MAX_PATH];
    if (!BoundedCopy(prefix, MAX_PATH, resolvedPath))
        return TRUE;
    int first = FirstPlantableFolder(prefix, replaceable, context);
    if (first == 0)
        return FALSE;
    int length = BoundedLength(prefix, MAX_PATH);
    while (length > first && (prefix[length - 1] == L'\\' || prefix[length - 1] == L'/'))
        --length;
    // The first plantable folder and each folder below it that ends at a
    // separator; the last component (the path itself) is not asked.
    for (int end = first; end < length; ++end) {
        if (end != first && prefix[end] != L'\\' && prefix[end] != L'/')
            continue;
        if (AskAboutPrefix(prefix, end, isLink, context))
            return TRUE;
    }
    return FALSE;
}

BOOL OthersMayReplaceBelow(const wchar_t* folder, void* token)
{
    if (IsMachineFolderPath(folder))
        return FALSE;
    if (!token)
        return PathLetsOthersChange(folder, ChangeWhatIsBelow);
    PSECURITY_DESCRIPTOR descriptor = NULL;
    if (!ReadPathDescriptor(folder, &descriptor))
        return TRUE;
    BOOL others = DescriptorLetsOthersChange(descriptor, *static_cast<const RunningToken*>(token), ChangeWhatIsBelow);
    LocalFree(descriptor);
    return others;
}

BOOL ParentCrossesLink(const wchar_t* path)
{
    if (!path || !path[0])
        return TRUE;
    // The resolved form, so that "/" separators and ".." name the parents the system will use.
    wchar_t resolved[MAX_PATH];
    DWORD length = GetFullPathNameW(path, MAX_PATH, resolved, NULL);
    if (length == 0 || length >= MAX_PATH)
        return TRUE;
    RunningToken token;
    ReadRunningToken(&token);
    return AnyPlantableParentIsLink(resolved, IsLinkQuery, OthersMayReplaceBelow, &token);
}
