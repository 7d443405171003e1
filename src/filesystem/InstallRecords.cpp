#include "filesystem/InstallRecords.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/InstallRecordTree.h"
#include "filesystem/KeptFileKeys.h"
#include "filesystem/Locations.h"
#include "registry/RegView.h"
#include "registry/RegWalk.h"
#include "remoteaccess/AgentDriverService.h"
#include "shell/Platform.h"
#include "shell/ProgramState.h"
#include "suitedata/RecordFilter.h"
#include "suitedata/SuiteData.h"
#include "suitedata/SuiteWords.h"
#include "util/BoundedText.h"
#include "util/HeapText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "util/WalkWindow.h"
#include "wizard/UnInstallDlg.h"
#include "wizard/resource.h"
#include <wchar.h>

namespace {

const int kLogRecordPathChars = 1100;

void LoadResourceString(UINT id, wchar_t* text, int capacity, const wchar_t* fallback)
{
    if (!LoadProgramText(id, text, capacity))
        BoundedCopy(text, capacity, fallback);
}

void AppendInstallLocation(CUnInstallDlg* dlg, const wchar_t* folder)
{
    // Zeroed memory gives the five content flags their starting value of 0. Once Add succeeds the
    // list holds the item; before that, a failure frees both the text and the item here, and the
    // caller is not told.
    InstallLocation* location =
        static_cast<InstallLocation*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(InstallLocation)));
    if (!location)
        return;
    location->path = DuplicateHeapText(folder);
    if (!location->path || !dlg->installLocations.Add(location)) {
        FreeHeapText(location->path);
        HeapFree(GetProcessHeap(), 0, location);
    }
}

// The install locations: every record's "DefInstallDir", the Outlook record
// set passed over (before its window is asked), a key that was not opened
// ending the walk.
class CLocationCollector : public CRecordTreeVisitor {
public:
    explicit CLocationCollector(CUnInstallDlg* dlg) : dlg(dlg)
    {
        LoadResourceString(IDS_OUTLOOK, outlook, MAX_PATH, L"outlook");
    }
    RecordStep Visit(RecordLevel level, const RecordKey* const* path, const RecordValue*) override
    {
        const RecordKey* key = path[level];
        switch (level) {
        case RecordGroupLevel:
            return key->opened ? RecordDescend : RecordStop;
        case RecordSetLevel:
            return lstrcmpiW(key->name, outlook) == 0 ? RecordNext : RecordDescend;
        case RecordLevelOfRecords:
            dlg->defaultInstallDir[0] = L'\0';
            if (!key->opened)
                return RecordStop;
            if (key->hasDefInstallDir) {
                BoundedCopy(dlg->defaultInstallDir, kPathChars, key->defInstallDir);
                AppendInstallLocation(dlg, key->defInstallDir);
            }
            return RecordNext;
        case RecordValueLevel:
            break;
        }
        return RecordNext;
    }
    BOOL WindowBeforeEntry(RecordLevel level) override { return level == RecordSetLevel; }
    RecordStep Enter(RecordLevel level, const RecordKey* const* path) override
    {
        return path[level]->opened ? RecordDescend : RecordStop;
    }

private:
    CUnInstallDlg* dlg;
    wchar_t outlook[MAX_PATH];
};

void CollectFromTree(CUnInstallDlg* dlg, const CRecordTree& tree)
{
    if (!tree.IsRootOpened())
        return;
    CLocationCollector collector(dlg);
    WalkRecordTree(tree, &collector);
}

// The sharing test of one file during a pass. Short forms of relative names
// depend on the current folder: when something the pass called moved it, the
// set is collected again there.
BOOL IsKeptFileKey(CUnInstallDlg* dlg, const CRecordTree& tree, CKeptFileKeys* kept, const wchar_t* fileKey)
{
    if (kept->IsStale())
        CollectKeptFileKeys(dlg, tree, kept);
    return kept->Lists(fileKey);
}

// Logs that the rest of a level of the records stays because its window ran
// out: the records' root, a group, a set or a record (the lower levels NULL).
void LogRecordWindowRanOut(const RecordKey* group, const RecordKey* set, const RecordKey* record)
{
    if (!IsRemovalLogOpen())
        return;
    wchar_t path[kLogRecordPathChars];
    BoundedCopy(path, kLogRecordPathChars, kInstallRecordRoot);
    const RecordKey* levels[] = {group, set, record};
    for (int i = 0; i < ArraySize(levels) && levels[i]; ++i) {
        BoundedAppend(path, kLogRecordPathChars, L"\\");
        BoundedAppend(path, kLogRecordPathChars, levels[i]->name);
    }
    CWalkWindow::LogRestKeptKey(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, path);
}

// The sharing test could not read every record that stays: the rest of the
// level named by group, set and record (the lower ones NULL) was not read in
// time, and every file counts as listed.
void KeepEveryFile(CKeptFileKeys* kept, const RecordKey* group, const RecordKey* set, const RecordKey* record)
{
    LogRecordWindowRanOut(group, set, record);
    kept->KeepEverything();
}

// The sharing test's collection: the value names of every record that stays
// under the filter. A level that may hold such records and was not read to
// its end (a key not read whole in the copy, or a window that ran out here)
// keeps every file.
class CStayingRecordCollector : public CRecordTreeVisitor {
public:
    CStayingRecordCollector(CUnInstallDlg* dlg, CKeptFileKeys* kept) : dlg(dlg), kept(kept) {}
    RecordStep Visit(RecordLevel level, const RecordKey* const* path, const RecordValue* value) override
    {
        const RecordKey* key = level == RecordValueLevel ? NULL : path[level];
        switch (level) {
        case RecordGroupLevel:
            if (!key->opened)
                return RecordNext;
            if (!key->complete)
                return KeepAll(path[0], NULL, NULL);
            return RecordDescend;
        case RecordSetLevel:
            // A record set that cannot be read might list any file: they all stay.
            if (!key->opened) {
                kept->KeepEverything();
                return RecordStop;
            }
            return key->complete ? RecordDescend : KeepAll(path[0], path[1], NULL);
        case RecordLevelOfRecords:
            if (!FilterCountsRecordAsStaying(dlg->recordFilterMode, key->name) || !key->opened)
                return RecordNext;
            return key->complete ? RecordDescend : KeepAll(path[0], path[1], path[2]);
        case RecordValueLevel:
            kept->Add(value->name);
            break;
        }
        return RecordNext;
    }
    BOOL RanOut(RecordLevel level, const RecordKey* const* path, BOOL more) override
    {
        if (!more)
            return FALSE;
        KeepAll(level > RecordGroupLevel ? path[0] : NULL, level > RecordSetLevel ? path[1] : NULL,
                level > RecordLevelOfRecords ? path[2] : NULL);
        return TRUE;
    }

private:
    RecordStep KeepAll(const RecordKey* group, const RecordKey* set, const RecordKey* record)
    {
        KeepEveryFile(kept, group, set, record);
        return RecordStop;
    }

    CUnInstallDlg* dlg;
    CKeptFileKeys* kept;
};

// The removal of the recorded files: the records that the filter selects,
// each record's values up to the first whose data did not fit (its path is
// never used cut). A value remembers the record's folder or names a file,
// which goes unless a record that stays lists it too. What a window leaves
// is logged.
class CRecordedFileRemover : public CRecordTreeVisitor {
public:
    CRecordedFileRemover(CUnInstallDlg* dlg, const CRecordTree& tree) : dlg(dlg), tree(tree)
    {
        LoadResourceString(IDS_OUTLOOK, outlook, MAX_PATH, L"outlook");
        LoadResourceString(IDS_DEF_INSTALL_DIR, defInstallDir, MAX_PATH, L"DefInstallDir");
        CollectKeptFileKeys(dlg, tree, &kept);
    }
    RecordStep Visit(RecordLevel level, const RecordKey* const* path, const RecordValue* value) override
    {
        switch (level) {
        case RecordGroupLevel:
            return path[level]->opened ? RecordDescend : RecordStop;
        case RecordSetLevel:
            if (lstrcmpiW(path[level]->name, outlook) == 0) {
                dlg->outlookRecordSeen = TRUE;
                return RecordNext;
            }
            return path[level]->opened ? RecordDescend : RecordStop;
        case RecordLevelOfRecords:
            if (!FilterDeletesRecordFiles(dlg->recordFilterMode, path[level]->name))
                return RecordNext;
            dlg->defaultInstallDir[0] = L'\0';
            return path[level]->opened ? RecordDescend : RecordStop;
        case RecordValueLevel:
            if (!value->dataRead)
                return RecordEndLevel;
            RemoveValueFile(value);
            break;
        }
        return RecordNext;
    }
    BOOL RanOut(RecordLevel level, const RecordKey* const* path, BOOL more) override
    {
        if (more)
            LogRecordWindowRanOut(level > RecordGroupLevel ? path[0] : NULL, level > RecordSetLevel ? path[1] : NULL,
                                  level > RecordLevelOfRecords ? path[2] : NULL);
        return FALSE;
    }

private:
    void RemoveValueFile(const RecordValue* value)
    {
        if (EqualsIgnoreCaseInvariant(value->name, defInstallDir)) {
            BoundedCopy(dlg->defaultInstallDir, kPathChars, value->data);
        } else if (IsKeptFileKey(dlg, tree, &kept, value->name)) {
            LogRemoval(ActionKept, KindFile, value->data,
                       kept.KeepsEverything() ? RuleStayingRecordsUnread : RuleListedByStayingRecord);
        } else if (EqualsIgnoreCaseInvariant(value->name, L"qxasnt40.dll")
                   || EqualsIgnoreCaseInvariant(value->name, L"qxnetspy.dll")) {
            LogRemoval(ActionKept, KindFile, value->data, RuleNeverDeletedFromRecords);
        } else {
            // The driver's service goes first, so that its file is no longer in use.
            if (EqualsIgnoreCaseInvariant(value->name, L"qxnt40k.sys"))
                RemoveAgentDriverService();
            // A record names its files by full path; anything else would be
            // resolved against whatever the current folder is, and is left alone.
            if (IsFullPathLocation(value->data))
                DeleteInstalledFile(dlg, value->data);
        }
    }

    CUnInstallDlg* dlg;
    const CRecordTree& tree;
    CKeptFileKeys kept;
    wchar_t outlook[MAX_PATH];
    wchar_t defInstallDir[MAX_PATH];
};

void RemoveFromTree(CUnInstallDlg* dlg, const CRecordTree& tree)
{
    if (!tree.IsRootOpened())
        return;
    CRecordedFileRemover remover(dlg, tree);
    WalkRecordTree(tree, &remover);
}

BOOL OpensWithFullAccess(HKEY root, const wchar_t* path, RegView view)
{
    CRegKey key;
    return OpenRegKeyInView(view, KEY_ALL_ACCESS, root, path, key.Receive()) == ERROR_SUCCESS;
}

} // namespace

void CollectInstallLocations(CUnInstallDlg* dlg)
{
    if (!dlg)
        return;
    // Takes a fresh copy each time, even when the dialog holds a snapshot. The list is not emptied
    // first, so a second call appends the folders again.
    CRecordTree tree;
    tree.Capture();
    CollectFromTree(dlg, tree);
}

void ClassifyInstallLocation(const wchar_t* folder, CUnInstallDlg* dlg, LocationContents* contents)
{
    if (!folder || !dlg || !contents)
        return;
    wchar_t pattern[256];
    if (!BoundedCopy(pattern, 256, folder) || !BoundedAppend(pattern, 256, L"\\*.*"))
        return;
    WIN32_FIND_DATAW entry;
    CFindHandle find(FindFirstFileW(pattern, &entry));
    if (!find.IsValid())
        return;
    CWalkWindow window;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;   // ".", ".." and subfolders
        // An install location's path tells what it holds; "Document Suite" does not count here.
        BOOL* flag = ContentsFlagOf(contents, ClassifySuiteFolderName(folder, FALSE));
        *(flag ? flag : &dlg->nbrPlayerFound) = TRUE;
        return;
    } while (!window.HasRunOut() && FindNextFileW(find.Get(), &entry));
}

void RemoveRecordedFiles(CUnInstallDlg* dlg)
{
    if (!dlg)
        return;
    // With a snapshot, both the files to delete and the sharing test come from the records as they
    // were when it was taken, whatever the registry holds now.
    if (dlg->suiteSnapshot.IsTaken()) {
        RemoveFromTree(dlg, dlg->suiteSnapshot.records);
        return;
    }
    CRecordTree tree;
    tree.Capture();
    RemoveFromTree(dlg, tree);
}

BOOL IsListedByKeptRecord(CUnInstallDlg* dlg, const wchar_t* fileKey)
{
    if (!dlg)
        return FALSE;
    if (dlg->suiteSnapshot.IsTaken())
        return IsListedByKeptRecord(dlg, dlg->suiteSnapshot.records, fileKey);
    // Without a snapshot each call reads the whole live tree again, which is costly for a long
    // list of files.
    CRecordTree tree;
    tree.Capture();
    return IsListedByKeptRecord(dlg, tree, fileKey);
}

BOOL IsListedByKeptRecord(CUnInstallDlg* dlg, const CRecordTree& tree, const wchar_t* fileKey)
{
    if (!dlg || !fileKey)
        return FALSE;
    // Builds the whole set for a single lookup; a pass over many files should keep one
    // CKeptFileKeys instead, as RemoveFromTree does.
    CKeptFileKeys kept;
    CollectKeptFileKeys(dlg, tree, &kept);
    return kept.Lists(fileKey);
}

// One walk of the tree collects the value names of every record that stays,
// with the windows of the sharing test; each file's test is then one lookup.
// A record that stays and was not read might list any file: a level left
// unread, here because a window ran out or in the copy, keeps them all.
void CollectKeptFileKeys(CUnInstallDlg* dlg, const CRecordTree& tree, CKeptFileKeys* kept)
{
    kept->Begin();
    if (!tree.IsRootOpened())
        return;
    if (!tree.AreGroupsComplete()) {
        KeepEveryFile(kept, NULL, NULL, NULL);
        return;
    }
    CStayingRecordCollector collector(dlg, kept);
    WalkRecordTree(tree, &collector);
}

BOOL IsMsiProductRegistered(const wchar_t* productKeyName)
{
    if (!productKeyName)
        return FALSE;
    wchar_t path[256];

    CRegKey perUser;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Installer\\", 0, KEY_READ, perUser.Receive())
        == ERROR_SUCCESS) {
        perUser.Close();
        if (BoundedCopy(path, 256, L"SOFTWARE\\Microsoft\\Installer\\") && BoundedAppend(path, 256, productKeyName)
            && OpensWithFullAccess(HKEY_CURRENT_USER, path, RegViewDefault))
            return TRUE;
    }

    for (DWORD index = 0;; ++index) {
        wchar_t profile[256];
        DWORD profileChars = 256;
        if (RegEnumKeyExW(HKEY_USERS, index, profile, &profileChars, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        BOOL fitted = BoundedCopy(path, 256, profile);
        fitted = BoundedAppend(path, 256, L"\\SOFTWARE\\Microsoft\\Installer\\") && fitted;
        fitted = BoundedAppend(path, 256, productKeyName) && fitted;
        if (fitted && OpensWithFullAccess(HKEY_USERS, path, RegViewDefault))
            return TRUE;
    }

    CRegKey perMachine;
    if (RegOpenKey64View(KEY_READ, HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Installer\\", perMachine.Receive())
        == ERROR_SUCCESS) {
        perMachine.Close();
        if (BoundedCopy(path, 256, L"SOFTWARE\\Classes\\Installer\\") && BoundedAppend(path, 256, productKeyName)
            && OpensWithFullAccess(HKEY_LOCAL_MACHINE, path, RegView64))
            return TRUE;
    }
    return FALSE;
}

BOOL IsNbrPlayerInstalled()
{
    for (int i = 0; i < g_nbrPlayerProductKeyCount; ++i) {
        if (IsMsiProductRegistered(g_nbrPlayerProductKeys[i]))
            return TRUE;
    }
    CRegKey key;
    if (RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, L"Software\\Zenqo\\Uninstall\\", key.Receive())
            != ERROR_SUCCESS
        && RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Zenqo\\Uninstall\\", 0, KEY_READ, key.Receive())
               != ERROR_SUCCESS)
        return FALSE;
    wchar_t value[MAX_PATH + 1];
    return ReadRegText(key.Get(), L"NBR", value, ArraySize(value), RegAnyType, TooLongIsMissing) == RegTextFitted
        && lstrcmpiW(value, L"Installed") == 0;
}
