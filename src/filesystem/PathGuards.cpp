#include "filesystem/PathGuards.h"
#include "suitedata/SuiteData.h"
#include "util/BoundedText.h"
#include <wchar.h>

void UppercaseAscii(wchar_t* text)
{
    if (!text)
        return;
    int length = BoundedLength(text, 32767);
    for (int i = 0; i < length; ++i) {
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
        if (wcsstr(upper, g_selfRegisteringComponents[i]))
            return TRUE;
    }
    return FALSE;
}

BOOL ResolvedPathContains(const wchar_t* path, const wchar_t* upperWord)
{
    if (!path || !path[0])
        return FALSE;
    wchar_t resolved[MAX_PATH];
    DWORD length = GetFullPathNameW(path, MAX_PATH, resolved, NULL);
    if (length == 0 || length >= MAX_PATH)
        return FALSE;
    UppercaseAscii(resolved);
    return wcsstr(resolved, upperWord) != NULL;
}

TreeEntryKind ClassifyTreeEntry(const WIN32_FIND_DATAW& entry)
{
    if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0)
        return TreeEntrySkip;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return TreeEntryLink;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return TreeEntryFolder;
    return TreeEntryFile;
}

BOOL PathCrossesReparsePoint(const wchar_t* path)
{
    wchar_t prefix[MAX_PATH];
    if (!path || !BoundedCopy(prefix, MAX_PATH, path))
        return FALSE;
    // Test the path itself, then each parent up to (not including) the drive root.
    for (;;) {
        DWORD attributes = GetFileAttributesW(prefix);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return TRUE;
        if (!CutAtLastBackslash(prefix) || !wcschr(prefix, L'\\'))
            return FALSE;
    }
}
