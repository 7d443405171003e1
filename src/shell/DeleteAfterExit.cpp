#include "shell/DeleteAfterExit.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/Locations.h"
#include "filesystem/PathGuards.h"
#include "suitedata/SuiteWords.h"
#include "util/BoundedText.h"
#include "util/RemovalLog.h"
#include "wizard/UnInstallDlg.h"
#include <new>
#include <stdlib.h>

namespace {

const DWORD kReleaseWaitMs = 500;
const DWORD kFolderRetryMs = 1000;
const int kFieldChars = 64;
const int kFolderLevels = 3;

} // namespace

BOOL ParseDeleteAfterExit(const wchar_t* commandLine, long* handleValue, wchar_t* path, int capacity)
{
    *handleValue = 0;
    if (capacity > 0)
        path[0] = L'\0';
    if (!commandLine)
        return FALSE;
    // A missing space makes the field run to the end, and the next field is
    // the same text again: "/d 1234" has the path "1234", which is no full path.
    const wchar_t* fields = wcschr(commandLine, L' ');
    fields = fields ? fields + 1 : commandLine;
    const wchar_t* space = wcschr(fields, L' ');
    const wchar_t* pathField = space ? space + 1 : fields;
    wchar_t handleText[kFieldChars];
    int handleChars = space ? static_cast<int>(space - fields) : lstrlenW(fields);
    if (handleChars >= kFieldChars)
        handleChars = kFieldChars - 1;
    memcpy(handleText, fields, handleChars * sizeof(wchar_t));
    handleText[handleChars] = L'\0';
    *handleValue = wcstol(handleText, NULL, 10);

    wchar_t given[kDeleteAfterExitPathChars];
    if (!IsFullPathLocation(pathField) || !BoundedCopy(given, kDeleteAfterExitPathChars, pathField))
        return FALSE;
    // Folders are judged by the path as the system resolves it: "..\" must not
    // lead the folder removal out of the brand folders.
    DWORD length = GetFullPathNameW(given, capacity, path, NULL);
    if (length == 0 || length >= static_cast<DWORD>(capacity)) {
        if (capacity > 0)
            path[0] = L'\0';
        return FALSE;
    }
    return TRUE;
}

int BrandFoldersAbove(const wchar_t* path, wchar_t folders[3][kDeleteAfterExitPathChars], BOOL retry[3])
{
    wchar_t folder[kDeleteAfterExitPathChars];
    if (!BoundedCopy(folder, kDeleteAfterExitPathChars, path))
        return 0;
    int count = 0;
    for (int level = 0; level < kFolderLevels; ++level) {
        if (!CutAtLastBackslash(folder))
            break;
        // The outermost level needs the brand word as a folder name's start,
        // so that "C:\Program Files" above "C:\Program Files\Zenqo" stays.
        const wchar_t* word = level < 2 ? kBrandWord : kBrandFolderStart;
        if (!wcsstr(folder, word))
            continue;
        BoundedCopy(folders[count], kDeleteAfterExitPathChars, folder);
        retry[count] = level < 2;
        ++count;
    }
    return count;
}

void DeleteAfterExit(const wchar_t* commandLine)
{
    // The mode's lines in the removal log.
    SetRemovalLogStage(-3);
    long handleValue = 0;
    wchar_t path[kDeleteAfterExitPathChars];
    if (!ParseDeleteAfterExit(commandLine, &handleValue, path, kDeleteAfterExitPathChars))
        return;
    // Negative values are the pseudo-handles of this process and thread, which
    // would never be signalled; 0 is no handle. Both go on without waiting.
    if (handleValue > 0) {
        HANDLE process = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(handleValue));
        WaitForSingleObject(process, INFINITE);
        CloseHandle(process);
    }
    // The process has ended but may not have let go of its file yet.
    SleepPrescribed(kReleaseWaitMs);

    // The deletion primitives work on a run's state object; here it only
    // names this program, which is never deleted, and collects what could
    // not go, which this mode leaves where it is.
    CUnInstallDlg* run = new (std::nothrow) CUnInstallDlg;
    if (!run)
        return;
    DeleteInstalledFile(run, path);
    wchar_t folders[kFolderLevels][kDeleteAfterExitPathChars];
    BOOL retry[kFolderLevels];
    int count = BrandFoldersAbove(path, folders, retry);
    for (int i = 0; i < count; ++i) {
        // A folder goes only when it is empty.
        DeleteInstalledFile(run, folders[i]);
        if (retry[i] && IsFolderPath(folders[i])) {
            SleepPrescribed(kFolderRetryMs);
            DeleteInstalledFile(run, folders[i]);
        }
    }
    delete run;
}
