#include "filesystem/DeferredDeletion.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/PendingFileOperations.h"
#include "filesystem/PathGuards.h"
#include "filesystem/RestartPaths.h"
#include "shell/Platform.h"
#include "suitedata/SuiteWords.h"
#include "util/BoundedText.h"
#include "util/HeapBlock.h"
#include "util/HeapText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "util/TextSet.h"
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

// What stage 10 does with one queued path on the NT family.
enum NtDecision {
    NtLeftOut = 0,          // passed over (or not judged), nothing logged
    NtKept,                 // passed over while it still exists: logged as kept
    NtAdded,                // added to the pending list, written in one write
    NtAlreadyPending,       // the system deletes it already at the next start
    NtBySystem,             // handed to MoveFileExW itself
};

BOOL CountsAsScheduled(NtDecision decision)
{
    return decision == NtAdded || decision == NtAlreadyPending || decision == NtBySystem;
}

// The filters of the NT family for one queued path, then its place in the
// pending list. *bySystem goes on once set: from the first path that cannot
// be added to the list, every later one goes through MoveFileExW, after the
// list's own write, so that the order of the deletions stays the queue's.
// *target is what is scheduled: path itself, or where the entry was moved to
// (filesystem/RestartPaths.h), copied into moved.
NtDecision DecideForNt(CUnInstallDlg* dlg, const wchar_t* path, const wchar_t* ownFolder,
                       CPendingFileOperations* pending, BOOL* bySystem, wchar_t* moved, const wchar_t** target)
{
    *target = path;
    if (!path)
        return NtLeftOut;
    // A path too long for the copy cannot be judged and is not scheduled.
    wchar_t upper[MAX_PATH];
    if (!BoundedCopy(upper, MAX_PATH, path))
        return NtLeftOut;
    UppercaseAscii(upper);
    const wchar_t* component = NULL;
    LastComponent(upper, FALSE, &component);

    BOOL passOver = IsOwnProgramFile(dlg, path) || !PathFileExistsW(path) || wcsstr(component, kBrandWordUpper)
                    || (ownFolder[0] && wcsstr(component, ownFolder));
    if (passOver)
        return IsRemovalLogOpen() && PathFileExistsW(path) ? NtKept : NtLeftOut;
    path = PathToScheduleAtRestart(dlg, path, moved, MAX_PATH);
    if (!path)
        return NtLeftOut;
    *target = path;
    wchar_t ntPath[kPendingPathChars];
    if (!GetPendingOperationPath(path, ntPath, kPendingPathChars))
        *bySystem = TRUE;
    else if (pending->IsDeletionPending(ntPath))
        return NtAlreadyPending;
    if (!*bySystem && !pending->AddDeletion(ntPath))
        *bySystem = TRUE;
    return *bySystem ? NtBySystem : NtAdded;
}

void ActForNt(const wchar_t* path, NtDecision decision)
{
    switch (decision) {
    case NtKept:
        LogRemoval(ActionKept, KindFile, path, RuleNotScheduledOwnOrBrand);
        break;
    case NtAdded:
        LogRemoval(ActionScheduled, KindFile, path);
        break;
    case NtAlreadyPending:
        LogRemoval(ActionScheduled, KindFile, path, L"already pending");
        break;
    case NtBySystem:
        if (MoveFileExW(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT))
            LogRemoval(ActionScheduled, KindFile, path);
        else
            LogRemovalFailure(KindFile, path, GetLastError());
        break;
    default:
        break;
    }
}

void ScheduleForNt(CUnInstallDlg* dlg, PendingListWriteCall write)
{
    wchar_t ownPath[MAX_PATH] = L"";
    DWORD length = GetModuleFileNameW(NULL, ownPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        ownPath[0] = L'\0';
    UppercaseAscii(ownPath);
    const wchar_t* ownFolder = NULL;
    LastComponent(ownPath, TRUE, &ownFolder);

    // The system's list is read once and written once; where it cannot be
    // rewritten as it stands, MoveFileExW adds each path as before.
    CPendingFileOperations pending;
    BOOL bySystem = !pending.Load();
    int count = dlg->pendingDeletions.GetCount();
    // Each entry's decision and, for one that moved, its new place (where no
    // copy could be made, the entry names it as queued), by the entry's
    // index; without room for them each entry is acted on at once.
    CHeapBlock decisionBlock;
    CHeapBlock movedBlock;
    BYTE* decisions = count > 0 ? decisionBlock.Allocate(count) : NULL;
    wchar_t** movedTo = decisions ? reinterpret_cast<wchar_t**>(movedBlock.Allocate(count * sizeof(wchar_t*))) : NULL;
    if (!movedTo)
        decisions = NULL;
    BOOL scheduled = FALSE;
    for (int i = 0; i < count; ++i) {
        const wchar_t* path = static_cast<const wchar_t*>(dlg->pendingDeletions.GetAt(i));
        if (!decisions)
            bySystem = TRUE;
        wchar_t moved[MAX_PATH];
        const wchar_t* target = path;
        NtDecision decision = DecideForNt(dlg, path, ownFolder, &pending, &bySystem, moved, &target);
        scheduled = scheduled || CountsAsScheduled(decision);
        if (!decisions) {
            ActForNt(target, decision);
            continue;
        }
        decisions[i] = static_cast<BYTE>(decision);
        if (target != path)
            movedTo[i] = DuplicateHeapText(target);
    }
    if (decisions) {
        // A list that could not be written leaves the system to add its paths.
        BOOL written = pending.Write(write) == ERROR_SUCCESS;
        for (int i = 0; i < count; ++i) {
            NtDecision decision = static_cast<NtDecision>(decisions[i]);
            if (decision == NtAdded && !written)
                decision = NtBySystem;
            const wchar_t* target = movedTo[i];
            ActForNt(target ? target : static_cast<const wchar_t*>(dlg->pendingDeletions.GetAt(i)), decision);
            FreeHeapText(movedTo[i]);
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
const char kDeleteKey[] = "NUL=";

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
    lstrcpyA(line, kDeleteKey);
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

// The path of a "NUL=" line as written (bytes up to the line's end), as the
// key that compares it: wide and upper-cased, since the file system ignores
// the letters' case. FALSE when it does not convert into the buffer.
BOOL DeleteLineKey(const char* value, wchar_t* key, int capacity)
{
    int length = 0;
    while (value[length] && value[length] != '\r' && value[length] != '\n')
        ++length;
    int chars = length ? MultiByteToWideChar(CP_ACP, 0, value, length, key, capacity - 1) : 0;
    if (chars <= 0)
        return FALSE;
    key[chars] = L'\0';
    CharUpperBuffW(key, chars);
    return TRUE;
}

// Writes bytes at the end of the open file.
BOOL AppendBytes(HANDLE file, const char* bytes, DWORD count)
{
    if (SetFilePointer(file, 0, NULL, FILE_END) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        return FALSE;
    DWORD written = 0;
    return WriteFile(file, bytes, count, &written, NULL) && written == count;
}

// Reads an existing wininit.ini: the paths its "[rename]" sections already
// delete go into deleted. TRUE when its last section is "[rename]", so that
// lines appended at its end belong to that section.
BOOL ReadWininit(HANDLE file, BOOL* endsWithLineBreak, CTextSet* deleted)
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
        wchar_t key[kLineBytes];
        if (*line == '[')
            inRename = _strnicmp(line, "[rename]", 8) == 0;
        else if (inRename && _strnicmp(line, kDeleteKey, 4) == 0 && DeleteLineKey(line + 4, key, kLineBytes))
            deleted->Add(key);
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

    // The paths that wininit.ini deletes already, and those written here.
    CTextSet deleted(TextCaseAscii);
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
            if (!ReadWininit(file.Get(), &endsWithLineBreak, &deleted)) {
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
            LogRemoval(ActionKept, KindFile, path, RuleNoExactShortForm);
            continue;
        }
        scheduled = TRUE;
        // A path that a "NUL=" line names already is not named twice.
        wchar_t key[kLineBytes];
        BOOL known = FALSE;
        BOOL keyed = DeleteLineKey(line + 4, key, kLineBytes);
        if (keyed && deleted.Contains(key, &known) && known) {
            LogRemoval(ActionScheduled, KindFile, path, L"already pending");
            continue;
        }
        CHandleOwner file(CreateFileW(iniPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, NULL));
        if (file.IsValid() && AppendBytes(file.Get(), line, lstrlenA(line))) {
            LogRemoval(ActionScheduled, KindFile, path);
            if (keyed)
                deleted.Add(key);
        } else {
            LogRemovalFailure(KindFile, path, GetLastError());
        }
    }
    FreePendingDeletions(dlg);
    if (scheduled)
        dlg->restartNeeded = TRUE;
}

} // namespace

void ScheduleDeferredDeletions(CUnInstallDlg* dlg, PendingListWriteCall write)
{
    if (!dlg)
        return;
    if (IsWin9xFamily())
        ScheduleFor9x(dlg);
    else
        ScheduleForNt(dlg, write);
}
