#include "registry/SystemPath.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/InstallLocation.h"
#include "filesystem/Locations.h"
#include "shell/Platform.h"
#include "util/BoundedText.h"
#include "util/HeapBlock.h"
#include "util/HeapText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "wizard/UnInstallDlg.h"

namespace {

const int kFolderChars = MAX_PATH;
const int kPatternChars = 1025;
const wchar_t kEnvironmentKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const wchar_t kAgentSubfolder[] = L"zenqo\\319\\;";
const wchar_t kSetPathLine[] = L"\r\nset path=%PATH%;";
const wchar_t kAutoexecName[] = L"autoexec.bat";
const wchar_t kAutoexecNew[] = L"autoexec.qxn";
const wchar_t kAutoexecOld[] = L"autoexec.qxo";
// A Path that changes between the size query and the read is read again.
const int kReadAttempts = 3;
const UINT kBroadcastTimeoutMs = 5000;

// prefix + suite folder + "zenqo\319\;" + suite folder, in the folder's own
// case; each search upper-cases it as it upper-cases the text searched.
BOOL BuildPattern(const wchar_t* prefix, const wchar_t* suiteFolder, wchar_t* pattern)
{
    if (!suiteFolder || !suiteFolder[0])
        return FALSE;
    return BoundedCopy(pattern, kPatternChars, prefix) && BoundedAppend(pattern, kPatternChars, suiteFolder)
           && BoundedAppend(pattern, kPatternChars, kAgentSubfolder) && BoundedAppend(pattern, kPatternChars, suiteFolder);
}

// The first position where pattern stands in text and the text is accepted
// around it, or -1. Both texts are already upper-cased.
template <typename Char, typename Accept>
int FindAcceptedMatch(const Char* text, int length, const Char* pattern, int patternLength, Accept accept)
{
    for (int start = 0; start + patternLength <= length; ++start) {
        if (memcmp(text + start, pattern, patternLength * sizeof(Char)) == 0 && accept(start, start + patternLength))
            return start;
    }
    return -1;
}

// Upper-cases 8-bit text of the system code page in place, character by
// character, so that a folder such as "C:\Programmé" matches in any case: a
// one-byte character becomes its capital where the code page has that as one
// byte; a double-byte character, and every byte above ASCII of a code page
// whose characters take more than two bytes (UTF-8), stays as it is. The
// length never changes, so a position in the copy is one in the original.
void UppercaseCodePageText(char* text, DWORD size)
{
    CPINFO info;
    UINT maxCharSize = GetCPInfo(CP_ACP, &info) ? info.MaxCharSize : 1;
    BYTE upper[256];
    for (int b = 0; b < 256; ++b) {
        upper[b] = static_cast<BYTE>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
        if (b < 0x80 || maxCharSize > 2 || IsDBCSLeadByte(static_cast<BYTE>(b)))
            continue;
        char single = static_cast<char>(b);
        wchar_t wide = 0;
        char back = 0;
        BOOL usedDefault = FALSE;
        if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &single, 1, &wide, 1) != 1)
            continue;
        CharUpperBuffW(&wide, 1);
        if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &wide, 1, &back, 1, NULL, &usedDefault) == 1
            && !usedDefault)
            upper[b] = static_cast<BYTE>(back);
    }
    for (DWORD i = 0; i < size; ++i) {
        BYTE b = static_cast<BYTE>(text[i]);
        if (maxCharSize == 2 && IsDBCSLeadByte(b) && i + 1 < size) {
            ++i;    // the pair stays as it is
            continue;
        }
        text[i] = static_cast<char>(upper[b]);
    }
}

// Writes content to a new file beside target and swaps it in: target becomes
// the old file, the new file becomes target, the old file goes. The renames
// work on every Windows family; if the second fails the original comes back.
BOOL ReplaceFileContent(CUnInstallDlg* dlg, const wchar_t* target, const char* content, DWORD size)
{
    wchar_t folder[kFolderChars];
    wchar_t fresh[kFolderChars];
    wchar_t old[kFolderChars];
    if (!BoundedCopy(folder, kFolderChars, target) || !CutAtLastBackslash(folder)
        || !JoinPath(fresh, kFolderChars, folder, kAutoexecNew) || !JoinPath(old, kFolderChars, folder, kAutoexecOld))
        return FALSE;
    DWORD attributes = GetFileAttributesW(target);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    attributes &= FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    CHandleOwner file(CreateFileW(fresh, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                  attributes ? attributes : FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file.IsValid())
        return FALSE;
    DWORD written = 0;
    BOOL complete = (size == 0 || WriteFile(file.Get(), content, size, &written, NULL)) && written == size;
    complete = FlushFileBuffers(file.Get()) && complete;
    file.Close();
    if (!complete) {
        DeleteInstalledFile(dlg, fresh);
        return FALSE;
    }
    // An old file left by an earlier run would block the first rename.
    if (GetFileAttributesW(old) != INVALID_FILE_ATTRIBUTES)
        DeleteInstalledFile(dlg, old);
    if (!MoveFileW(target, old)) {
        DeleteInstalledFile(dlg, fresh);
        return FALSE;
    }
    if (!MoveFileW(fresh, target)) {
        MoveFileW(old, target);
        DeleteInstalledFile(dlg, fresh);
        return FALSE;
    }
    DeleteInstalledFile(dlg, old);
    return TRUE;
}

// One log line for the entries taken out of where: "where: entries".
void LogAgentEntries(const wchar_t* where, const wchar_t* entries)
{
    wchar_t line[kPatternChars + kFolderChars];
    if (!IsRemovalLogOpen() || !BoundedCopy(line, ArraySize(line), where) || !BoundedAppend(line, ArraySize(line), L": "))
        return;
    BoundedAppend(line, ArraySize(line), entries);
    LogRemoval(ActionRemoved, KindPathEntry, line);
}

// The folder that holds folder (with its trailing backslash) into folder, as
// "C:\A\" for "C:\A\B\". FALSE when there is none.
BOOL CutToParentFolder(wchar_t* folder)
{
    int length = lstrlenW(folder);
    if (length < 2 || folder[length - 1] != L'\\')
        return FALSE;
    folder[length - 1] = L'\0';
    wchar_t* last = wcsrchr(folder, L'\\');
    if (!last)
        return FALSE;
    last[1] = L'\0';
    return TRUE;
}

} // namespace

CSuiteFolderList::CSuiteFolderList()
{
}

CSuiteFolderList::~CSuiteFolderList()
{
    for (int i = 0; i < folders.GetCount(); ++i)
        FreeHeapText(folders.GetAt(i));
    folders.Clear();
}

BOOL CSuiteFolderList::Add(const wchar_t* folder)
{
    wchar_t withSeparator[kFolderChars];
    if (!folder || !IsFullPathLocation(folder) || !BoundedCopy(withSeparator, kFolderChars, folder))
        return FALSE;
    int length = lstrlenW(withSeparator);
    if (withSeparator[length - 1] != L'\\' && !BoundedAppend(withSeparator, kFolderChars, L"\\"))
        return FALSE;
    for (int i = 0; i < folders.GetCount(); ++i) {
        if (EqualsIgnoreCaseInvariant(Get(i), withSeparator))
            return TRUE;
    }
    wchar_t* copy = DuplicateHeapText(withSeparator);
    if (!copy || !folders.Add(copy)) {
        FreeHeapText(copy);
        return FALSE;
    }
    return TRUE;
}

void CollectSuiteFolders(CUnInstallDlg* dlg, CSuiteFolderList* folders)
{
    wchar_t folder[kFolderChars];
    if (GetSuiteFolderOfProgram(folder, kFolderChars))
        folders->Add(folder);
    if (!dlg)
        return;
    if (dlg->suiteSnapshot.IsTaken())
        folders->Add(dlg->suiteSnapshot.meetingClientFolder);
    else if (GetMeetingClientFolder(folder))
        folders->Add(folder);
    for (int i = 0; i < dlg->installLocations.GetCount(); ++i) {
        const InstallLocation* location = static_cast<const InstallLocation*>(dlg->installLocations.GetAt(i));
        if (!location || !location->path || !location->path[0] || !BoundedCopy(folder, kFolderChars, location->path))
            continue;
        if (folder[lstrlenW(folder) - 1] != L'\\' && !BoundedAppend(folder, kFolderChars, L"\\"))
            continue;
        for (int level = 0; level < 3; ++level) {
            folders->Add(folder);
            if (!CutToParentFolder(folder))
                break;
        }
    }
}

BOOL GetSuiteFolderOfProgram(wchar_t* folder, int capacity)
{
    wchar_t path[kFolderChars];
    DWORD length = GetModuleFileNameW(NULL, path, kFolderChars);
    if (length == 0 || length >= static_cast<DWORD>(kFolderChars))
        return FALSE;
    wchar_t* last = wcsrchr(path, L'\\');
    if (!last)
        return FALSE;
    last[1] = L'\0';
    return BoundedCopy(folder, capacity, path);
}

BOOL ReadWholePath(HKEY key, CHeapBlock* buffer, wchar_t** text, DWORD* type, void (*afterSizeQuery)(HKEY))
{
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        DWORD bytes = 0;
        if (RegQueryValueExW(key, L"Path", NULL, type, NULL, &bytes) != ERROR_SUCCESS)
            return FALSE;
        if (*type != REG_SZ && *type != REG_EXPAND_SZ)
            return FALSE;
        DWORD capacity = bytes + 2 * sizeof(wchar_t);
        wchar_t* data = reinterpret_cast<wchar_t*>(buffer->Allocate(capacity));
        if (!data)
            return FALSE;
        if (afterSizeQuery)
            afterSizeQuery(key);
        // The terminator below needs its room: a value that grew into it is read again.
        DWORD read = capacity - sizeof(wchar_t);
        LONG result = RegQueryValueExW(key, L"Path", NULL, type, reinterpret_cast<BYTE*>(data), &read);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS || (*type != REG_SZ && *type != REG_EXPAND_SZ) || read % sizeof(wchar_t))
            return FALSE;
        int chars = static_cast<int>(read / sizeof(wchar_t));
        data[chars] = L'\0';
        int length = lstrlenW(data);
        for (int i = length; i < chars; ++i) {
            if (data[i])
                return FALSE;
        }
        *text = data;
        return TRUE;
    }
    return FALSE;
}

BOOL EditAgentEntriesOutOfPath(wchar_t* path, const wchar_t* suiteFolder, wchar_t* removed, int removedCapacity)
{
    wchar_t pattern[kPatternChars];
    if (!path || !BuildPattern(L"", suiteFolder, pattern))
        return FALSE;
    CharUpperBuffW(pattern, lstrlenW(pattern));
    int length = lstrlenW(path);
    int patternLength = lstrlenW(pattern);
    CHeapBlock buffer;
    wchar_t* upper = reinterpret_cast<wchar_t*>(buffer.Allocate((length + 1) * sizeof(wchar_t)));
    if (!upper)
        return FALSE;
    memcpy(upper, path, length * sizeof(wchar_t));
    CharUpperBuffW(upper, length);
    // Only whole entries: the suite folder's pattern also begins longer
    // entries such as "...\Zenqo\Tools", whose rest must not be glued on.
    int start = FindAcceptedMatch(upper, length, pattern, patternLength, [&](int from, int to) {
        return (from == 0 || upper[from - 1] == L';') && (to == length || upper[to] == L';');
    });
    if (start < 0)
        return FALSE;
    if (removed && removedCapacity > patternLength) {
        memcpy(removed, path + start, patternLength * sizeof(wchar_t));
        removed[patternLength] = L'\0';
    }
    int cut = start > 0 ? start - 1 : 0;
    memmove(path + cut, path + start + patternLength, (length - start - patternLength + 1) * sizeof(wchar_t));
    return TRUE;
}

BOOL EditAgentLineOutOfAutoexec(char* content, DWORD* size, const wchar_t* suiteFolder)
{
    wchar_t pattern[kPatternChars];
    if (!content || !BuildPattern(kSetPathLine, suiteFolder, pattern))
        return FALSE;
    // The file is 8-bit text in the system code page; a pattern that the code
    // page cannot spell cannot stand in it.
    char narrow[kPatternChars * 2];
    BOOL lossy = FALSE;
    int bytes = WideCharToMultiByte(CP_ACP, 0, pattern, -1, narrow, sizeof(narrow), NULL, &lossy);
    if (bytes <= 1 || lossy)
        return FALSE;
    int patternLength = bytes - 1;
    UppercaseCodePageText(narrow, patternLength);

    int length = static_cast<int>(*size);
    CHeapBlock buffer;
    char* upper = reinterpret_cast<char*>(buffer.Allocate(length + 1));
    if (!upper)
        return FALSE;
    memcpy(upper, content, length);
    UppercaseCodePageText(upper, length);
    // The line break in front goes with the line: a match that did not reach
    // the end of its line would glue the rest of it onto the line before.
    int start = FindAcceptedMatch(upper, length, narrow, patternLength, [&](int, int to) {
        return to == length || upper[to] == '\r' || upper[to] == '\n';
    });
    if (start < 0)
        return FALSE;
    memmove(content + start, content + start + patternLength, length - start - patternLength);
    *size = static_cast<DWORD>(length - patternLength);
    return TRUE;
}

int RemoveAgentFromSystemPath(CUnInstallDlg* dlg)
{
    CSuiteFolderList folders;
    CollectSuiteFolders(dlg, &folders);
    return RemoveAgentFromSystemPathFor(folders);
}

int RemoveAgentFromSystemPathFor(const CSuiteFolderList& folders)
{
    if (folders.GetCount() == 0)
        return 0;
    CRegKey key;
    if (RegOpenKey32View(KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE, kEnvironmentKey, key.Receive()) != ERROR_SUCCESS)
        return 0;
    CHeapBlock buffer;
    wchar_t* path = NULL;
    DWORD type = REG_NONE;
    if (!ReadWholePath(key.Get(), &buffer, &path, &type))
        return 1;
    // Every suite folder's entries go, and the value is written once.
    CHeapBlock removedBlock;
    wchar_t* removed = reinterpret_cast<wchar_t*>(removedBlock.Allocate(folders.GetCount() * kPatternChars * sizeof(wchar_t)));
    if (!removed)
        return 0;
    BOOL changed = FALSE;
    for (int i = 0; i < folders.GetCount(); ++i) {
        wchar_t* entries = removed + i * kPatternChars;
        changed = EditAgentEntriesOutOfPath(path, folders.Get(i), entries, kPatternChars) || changed;
    }
    if (!changed)
        return 1;
    DWORD bytes = static_cast<DWORD>((lstrlenW(path) + 1) * sizeof(wchar_t));
    LONG written = RegSetValueExW(key.Get(), L"Path", 0, type, reinterpret_cast<const BYTE*>(path), bytes);
    if (written != ERROR_SUCCESS) {
        LogRemovalFailure(KindPathEntry, L"Path", written);
        return 0;
    }
    key.Close();
    for (int i = 0; i < folders.GetCount(); ++i) {
        if (removed[i * kPatternChars])
            LogAgentEntries(L"Path", removed + i * kPatternChars);
    }
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                        SMTO_ABORTIFHUNG, kBroadcastTimeoutMs, &answer);
    return 1;
}

int RemoveAgentFromAutoexec(CUnInstallDlg* dlg)
{
    CSuiteFolderList folders;
    CollectSuiteFolders(dlg, &folders);
    if (folders.GetCount() == 0)
        return 0;
    // The root of the system drive: the first three characters of the system folder.
    wchar_t system[kFolderChars];
    UINT length = GetSystemDirectoryW(system, kFolderChars);
    if (length < 3 || length >= static_cast<UINT>(kFolderChars))
        return 0;
    system[3] = L'\0';
    wchar_t autoexec[kFolderChars];
    if (!BoundedCopy(autoexec, kFolderChars, system) || !BoundedAppend(autoexec, kFolderChars, kAutoexecName))
        return 0;
    return RemoveAgentFromAutoexecFor(dlg, folders, autoexec);
}

int RemoveAgentFromAutoexecFor(CUnInstallDlg* dlg, const CSuiteFolderList& folders, const wchar_t* autoexecPath)
{
    CHandleOwner file(CreateFileW(autoexecPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file.IsValid())
        return 0;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size) || size.HighPart != 0 || size.LowPart >= 0x7FFFFFFF)
        return 0;
    if (size.LowPart == 0)
        return 1;
    CHeapBlock buffer;
    char* content = reinterpret_cast<char*>(buffer.Allocate(size.LowPart + 1));
    if (!content)
        return 0;
    DWORD read = 0;
    if (!ReadFile(file.Get(), content, size.LowPart, &read, NULL) || read != size.LowPart)
        return 0;
    file.Close();
    DWORD newSize = read;
    CHeapBlock editedBlock;
    BOOL* edited = reinterpret_cast<BOOL*>(editedBlock.Allocate((folders.GetCount() + 1) * sizeof(BOOL)));
    if (!edited)
        return 0;
    BOOL changed = FALSE;
    for (int i = 0; i < folders.GetCount(); ++i) {
        edited[i] = EditAgentLineOutOfAutoexec(content, &newSize, folders.Get(i));
        changed = changed || edited[i];
    }
    if (!changed)
        return 1;
    if (!ReplaceFileContent(dlg, autoexecPath, content, newSize)) {
        LogRemovalFailure(KindPathEntry, autoexecPath, GetLastError());
        return 0;
    }
    for (int i = 0; i < folders.GetCount(); ++i) {
        wchar_t entries[kPatternChars];
        if (edited[i] && BuildPattern(L"", folders.Get(i), entries))
            LogAgentEntries(autoexecPath, entries);
    }
    return 1;
}
