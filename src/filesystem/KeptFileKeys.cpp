#include "filesystem/KeptFileKeys.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/WalkWindow.h"

namespace {


void CurrentFolder(wchar_t* out)
{
    DWORD length = GetCurrentDirectoryW(MAX_PATH, out);
    if (length == 0 || length >= MAX_PATH)
        out[0] = L'\0';
}

// A reserved device name, with or without an extension (name is plain ASCII).
BOOL IsDeviceName(const wchar_t* name)
{
    int length = 0;
    while (name[length] && name[length] != L'.')
        ++length;
    while (length > 0 && name[length - 1] == L' ')
        --length;
    // '#' stands for a digit.
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "COM#", "LPT#"};
    for (size_t d = 0; d < sizeof(kDevices) / sizeof(kDevices[0]); ++d) {
        const char* device = kDevices[d];
        int i = 0;
        for (; i < length && device[i]; ++i) {
            wchar_t c = name[i];
            if (c >= L'a' && c <= L'z')
                c = static_cast<wchar_t>(c - L'a' + L'A');
            if (device[i] == '#' ? !(c >= L'0' && c <= L'9') : c != static_cast<wchar_t>(device[i]))
                break;
        }
        if (i == length && !device[i])
            return TRUE;
    }
    return FALSE;
}

// A plain ASCII file name: GetShortPathNameW resolves it in the current
// folder only, and only an entry that the file system matches to it ignoring
// case can make the conversion succeed. Anything else (paths, drive or stream
// colons, wildcards, trailing dots and spaces, devices, other characters) is
// always converted for real.
BOOL IsBareName(const wchar_t* name)
{
    int length = 0;
    for (; name[length]; ++length) {
        wchar_t c = name[length];
        if (c < 0x20 || c > 0x7e || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"'
            || c == L'<' || c == L'>' || c == L'|')
            return FALSE;
    }
    if (length == 0 || name[length - 1] == L'.' || name[length - 1] == L' ')
        return FALSE;
    return !IsDeviceName(name);
}

// The folder entry's name as it compares with plain ASCII names: each other
// character that upper-cases to an ASCII letter (as the file system folds it)
// becomes that letter. FALSE when some character can never match an ASCII one.
BOOL AsciiMatchForm(const wchar_t* entry, wchar_t* out)
{
    int i = 0;
    for (; entry[i] && i < MAX_PATH - 1; ++i) {
        wchar_t c = entry[i];
        if (c >= 0x80) {
            c = LOWORD(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)))));
            if (c >= 0x80)
                return FALSE;
        }
        out[i] = c;
    }
    out[i] = L'\0';
    return entry[i] == L'\0';
}

} // namespace

CKeptFileKeys::CKeptFileKeys()
    : forms(TextCaseLikeLstrcmpi), everything(FALSE), failed(FALSE), folderEntries(TextCaseAscii), folderRead(FALSE)
{
    folder[0] = L'\0';
}

void CKeptFileKeys::Begin()
{
    forms.Clear();
    everything = FALSE;
    failed = FALSE;
    CurrentFolder(folder);
    ReadCurrentFolder();
}

void CKeptFileKeys::ReadCurrentFolder()
{
    folderEntries.Clear();
    folderRead = FALSE;
    wchar_t pattern[MAX_PATH];
    if (!folder[0] || !BoundedCopy(pattern, MAX_PATH, folder))
        return;
    int length = lstrlenW(pattern);
    if (!BoundedAppend(pattern, MAX_PATH, pattern[length - 1] == L'\\' ? L"*" : L"\\*"))
        return;
    WIN32_FIND_DATAW entry;
    CFindHandle find(FindFirstFileW(pattern, &entry));
    if (!find.IsValid()) {
        // A folder that is gone (or empty) resolves no name.
        DWORD error = GetLastError();
        folderRead = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return;
    }
    CWalkWindow window;
    do {
        wchar_t form[MAX_PATH];
        if (AsciiMatchForm(entry.cFileName, form) && !folderEntries.Add(form))
            return;
        if (entry.cAlternateFileName[0] && !folderEntries.Add(entry.cAlternateFileName))
            return;
        if (window.HasRunOut())
            return;     // not every entry is known: every name is converted
    } while (FindNextFileW(find.Get(), &entry));
    folderRead = GetLastError() == ERROR_NO_MORE_FILES;
}

void CKeptFileKeys::ShortFormOf(const wchar_t* name, wchar_t* out) const
{
    BOOL held = TRUE;
    if (folderRead && IsBareName(name) && folderEntries.Contains(name, &held) && !held) {
        BoundedCopy(out, MAX_PATH, name);
        return;
    }
    DWORD length = GetShortPathNameW(name, out, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        BoundedCopy(out, MAX_PATH, name);
}

void CKeptFileKeys::Add(const wchar_t* valueName)
{
    if (!valueName || everything || failed)
        return;
    wchar_t form[MAX_PATH];
    ShortFormOf(valueName, form);
    if (!forms.Add(form))
        failed = TRUE;
}

void CKeptFileKeys::KeepEverything()
{
    everything = TRUE;
}

BOOL CKeptFileKeys::IsStale() const
{
    wchar_t current[MAX_PATH];
    CurrentFolder(current);
    return lstrcmpiW(current, folder) != 0;
}

BOOL CKeptFileKeys::Lists(const wchar_t* fileKey) const
{
    if (!fileKey)
        return FALSE;
    if (everything || failed)
        return TRUE;
    wchar_t form[MAX_PATH];
    ShortFormOf(fileKey, form);
    BOOL member = FALSE;
    return !forms.Contains(form, &member) || member;
}
