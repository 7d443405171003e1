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

namespace {

// TRUE when a resolved path still holds a "." or ".." component, as the
// "\\?\" forms do, which the system passes on without resolving them.
BOOL HasDotComponent(const wchar_t* path)
{
    for (const wchar_t* p = path; *p; ++p) {
        if (*p != L'\\' && *p != L'/')
            continue;
        const wchar_t* name = p + 1;
        int dots = 0;
        while (name[dots] == L'.')
            ++dots;
        wchar_t after = name[dots];
        if ((dots == 1 || dots == 2) && (after == L'\0' || after == L'\\' || after == L'/'))
            return TRUE;
    }
    return FALSE;
}

} // namespace

BOOL ResolvedPathContains(const wchar_t* path, const wchar_t* upperWord)
{
    if (!path || !path[0] || !upperWord)
        return FALSE;
    wchar_t written[MAX_PATH];
    if (!BoundedCopy(written, MAX_PATH, path))
        return FALSE;
    UppercaseAscii(written);
    if (!wcsstr(written, upperWord))
        return FALSE;
    wchar_t resolved[MAX_PATH];
    DWORD length = GetFullPathNameW(path, MAX_PATH, resolved, NULL);
    if (length == 0 || length >= MAX_PATH || HasDotComponent(resolved))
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

BOOL ParentCrossesReparsePoint(const wchar_t* path)
{
    if (!path || !path[0])
        return TRUE;
    // The resolved form, so that "/" separators and ".." name the parents the system will use.
    wchar_t prefix[MAX_PATH];
    DWORD length = GetFullPathNameW(path, MAX_PATH, prefix, NULL);
    if (length == 0 || length >= MAX_PATH)
        return TRUE;
    // Each parent in turn, up to (not including) the drive root.
    while (CutAtLastBackslash(prefix) && wcschr(prefix, L'\\')) {
        DWORD attributes = GetFileAttributesW(prefix);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return TRUE;
    }
    return FALSE;
}
