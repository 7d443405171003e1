#include "filesystem/DeferredDeletion.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/PathGuards.h"
#include "filesystem/RestartPaths.h"
#include "shell/Platform.h"
#include "util/BoundedText.h"
#include "util/HeapText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "wizard/UnInstallDlg.h"
#include <shlwapi.h>
#include <wchar.h>

namespace {

// The last component of an upper-cased path ("\NAME"). A last component
// holding "\." (a path ending in "\.") or, when asked, "\QXCLIUN.EXE" is cut
// off first, so that the folder it stands in is judged instead.
void LastComponent(wchar_t* upperPath, BOOL cutProgramName, const wchar_t** component)
{
    wchar_t* last = wcsrchr(upperPath, L'\\');
    if (!last) {
        *component = upperPath;
        return;
    }
    if (wcsstr(last, L"\\.") || (cutProgramName && wcsstr(last, L"\\QXCLIUN.EXE"))) {
        *last = L'\0';
        wchar_t* previous = wcsrchr(upperPath, L'\\');
        *component = previous ? previous : upperPath;
        return;
    }
    *component = last;
}

void FreePendingDeletions(CUnInstallDlg* dlg)
{
    for (int i = 0; i < dlg->pendingDeletions.GetCount(); ++i)
        FreeHeapText(dlg->pendingDeletions.GetAt(i));
    dlg->pendingDeletions.Clear();
    dlg->pendingDeletionIndex.Reset();
}

void ScheduleForNt(CUnInstallDlg* dlg)
{
    wchar_t ownPath[MAX_PATH] = L"";
    DWORD length = GetModuleFileNameW(NULL, ownPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        ownPath[0] = L'\0';
    UppercaseAscii(ownPath);
    const wchar_t* ownFolder = NULL;
    LastComponent(ownPath, TRUE, &ownFolder);

    BOOL scheduled = FALSE;
    for (int i = 0; i < dlg->pendingDeletions.GetCount(); ++i) {
        const wchar_t* path = static_cast<const wchar_t*>(dlg->pendingDeletions.GetAt(i));
        if (!path)
            continue;
        // A path too long for the copy cannot be judged and is not scheduled.
        wchar_t upper[MAX_PATH];
        if (!BoundedCopy(upper, MAX_PATH, path))
            continue;
        UppercaseAscii(upper);
        const wchar_t* component = NULL;
        LastComponent(upper, FALSE, &component);

        BOOL passOver = IsOwnProgramFile(dlg, path) || !PathFileExistsW(path) || wcsstr(component, L"ZENQO")
                        || (ownFolder[0] && wcsstr(component, ownFolder));
        if (!passOver) {
            // The path itself, or where the entry was moved to (filesystem/RestartPaths.h).
            wchar_t moved[MAX_PATH];
            const wchar_t* target = PathToScheduleAtRestart(dlg, path, moved, MAX_PATH);
            if (!target)
                continue;
            if (MoveFileExW(target, NULL, MOVEFILE_DELAY_UNTIL_REBOOT))
                LogRemoval(ActionScheduled, KindFile, target);
            else
                LogRemovalFailure(KindFile, target, GetLastError());
            scheduled = TRUE;
        } else if (IsRemovalLogOpen() && PathFileExistsW(path)) {
            LogRemoval(ActionKept, KindFile, path, L"not scheduled: own program or brand folder");
        }
    }
    FreePendingDeletions(dlg);
    if (EndScheduleAtRestart(dlg))
        scheduled = TRUE;
    if (scheduled)
        dlg->restartNeeded = TRUE;
}

const int kShortPathChars = 256;
const int kLineBytes = kShortPathChars * 2 + 8;

// "NUL=" + the short form of path (the path itself when it has none) in the
// ANSI code page + CR LF. FALSE when the path does not fit the short-path
// buffer or has characters the code page cannot hold.
BOOL FormatDeleteLine(const wchar_t* path, char* line)
{
    wchar_t shortPath[kShortPathChars];
    DWORD shortLength = GetShortPathNameW(path, shortPath, kShortPathChars);
    if ((shortLength == 0 || shortLength >= static_cast<DWORD>(kShortPathChars))
        && !BoundedCopy(shortPath, kShortPathChars, path))
        return FALSE;
    lstrcpyA(line, "NUL=");
    // A character replaced by the code page's default would name another
    // file. The UTF code pages hold every character and take neither option.
    UINT codePage = GetACP();
    BOOL utf = codePage == CP_UTF8 || codePage == CP_UTF7;
    BOOL usedDefault = FALSE;
    int converted = WideCharToMultiByte(CP_ACP, utf ? 0 : WC_NO_BEST_FIT_CHARS, shortPath, -1, line + 4,
                                        kLineBytes - 6, NULL, utf ? NULL : &usedDefault);
    if (converted <= 0 || usedDefault)
        return FALSE;
    return BoundedAppendA(line, kLineBytes, "\r\n");
}

// Writes bytes at the end of the open file.
BOOL AppendBytes(HANDLE file, const char* bytes, DWORD count)
{
    if (SetFilePointer(file, 0, NULL, FILE_END) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        return FALSE;
    DWORD written = 0;
    return WriteFile(file, bytes, count, &written, NULL) && written == count;
}

// TRUE when the last section of an existing wininit.ini is "[rename]", so that
// lines appended at its end belong to that section.
BOOL EndsInRenameSection(HANDLE file, BOOL* endsWithLineBreak)
{
    *endsWithLineBreak = TRUE;
    DWORD size = GetFileSize(file, NULL);
    if (size == INVALID_FILE_SIZE || size == 0)
        return FALSE;
    char* content = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size + 1));
    if (!content)
        return FALSE;
    DWORD read = 0;
    SetFilePointer(file, 0, NULL, FILE_BEGIN);
    BOOL ok = ReadFile(file, content, size, &read, NULL);
    content[ok ? read : 0] = '\0';
    *endsWithLineBreak = read == 0 || content[read - 1] == '\n';
    BOOL inRename = FALSE;
    for (char* line = content; line && *line;) {
        while (*line == ' ' || *line == '\t')
            ++line;
        if (*line == '[')
            inRename = _strnicmp(line, "[rename]", 8) == 0;
        char* next = strchr(line, '\n');
        line = next ? next + 1 : NULL;
    }
    HeapFree(GetProcessHeap(), 0, content);
    return inRename;
}

void ScheduleFor9x(CUnInstallDlg* dlg)
{
    wchar_t iniPath[MAX_PATH];
    UINT length = GetWindowsDirectoryW(iniPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !BoundedAppend(iniPath, MAX_PATH, L"\\wininit.ini"))
        return;

    {
        CHandleOwner file(CreateFileW(iniPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, NULL));
        if (!file.IsValid())
            return;
        BOOL created = GetLastError() != ERROR_ALREADY_EXISTS;
        static const char kHeader[] = "[rename]\r\n";
        if (created) {
            AppendBytes(file.Get(), kHeader, sizeof(kHeader) - 1);
        } else {
            // An existing file keeps its content; the new lines go at its end,
            // under a header of their own unless its last section is "[rename]".
            BOOL endsWithLineBreak = TRUE;
            if (!EndsInRenameSection(file.Get(), &endsWithLineBreak)) {
                if (!endsWithLineBreak)
                    AppendBytes(file.Get(), "\r\n", 2);
                AppendBytes(file.Get(), kHeader, sizeof(kHeader) - 1);
            } else if (!endsWithLineBreak) {
                AppendBytes(file.Get(), "\r\n", 2);
            }
        }
    }

    BOOL scheduled = FALSE;
    for (int i = 0; i < dlg->pendingDeletions.GetCount(); ++i) {
        const wchar_t* path = static_cast<const wchar_t*>(dlg->pendingDeletions.GetAt(i));
        if (!path || IsOwnProgramFile(dlg, path))
            continue;
        char line[kLineBytes];
        if (!FormatDeleteLine(path, line)) {
            // never written cut or altered: it would name another file
            LogRemoval(ActionKept, KindFile, path, L"no exact short form for wininit.ini");
            continue;
        }
        scheduled = TRUE;
        CHandleOwner file(CreateFileW(iniPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, NULL));
        if (file.IsValid() && AppendBytes(file.Get(), line, lstrlenA(line)))
            LogRemoval(ActionScheduled, KindFile, path);
        else
            LogRemovalFailure(KindFile, path, GetLastError());
    }
    FreePendingDeletions(dlg);
    if (scheduled)
        dlg->restartNeeded = TRUE;
}

} // namespace

void ScheduleDeferredDeletions(CUnInstallDlg* dlg)
{
    if (!dlg)
        return;
    if (IsWin9xFamily())
        ScheduleFor9x(dlg);
    else
        ScheduleForNt(dlg);
}
