#include "filesystem/InstallRecords.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/InstallRecordTree.h"
#include "filesystem/KeptFileKeys.h"
#include "filesystem/Locations.h"
#include "remoteaccess/AgentDriverService.h"
#include "shell/Platform.h"
#include "shell/ProgramState.h"
#include "suitedata/SuiteData.h"
#include "util/BoundedText.h"
#include "util/HeapText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "util/TickSource.h"
#include "wizard/UnInstallDlg.h"
#include "wizard/resource.h"
#include <wchar.h>

namespace {

const DWORD kWalkWindowMs = 20000;
const int kLogRecordPathChars = 1100;

BOOL WindowPassed(DWORD start)
{
    return ReadTickCount() - start > kWalkWindowMs;
}

void LoadResourceString(UINT id, wchar_t* text, int capacity, const wchar_t* fallback)
{
    if (!LoadProgramText(id, text, capacity))
        BoundedCopy(text, capacity, fallback);
}

BOOL IsRecord319(const wchar_t* name) { return lstrcmpiW(name, L"319") == 0; }
BOOL IsRecord350(const wchar_t* name) { return lstrcmpiW(name, L"350") == 0; }

// Records whose files the current filter deletes.
BOOL IsSelectedForDeletion(int recordFilterMode, const wchar_t* recordName)
{
    switch (recordFilterMode) {
    case 1: return !IsRecord319(recordName);
    case 2: return IsRecord319(recordName);
    default: return FALSE;
    }
}

// Records that stay under the current filter, for the sharing test.
BOOL CountsAsStaying(int recordFilterMode, const wchar_t* recordName)
{
    switch (recordFilterMode) {
    case 1: return IsRecord319(recordName) || IsRecord350(recordName);
    case 2: return !IsRecord319(recordName);
    default: return FALSE;
    }
}

void AppendInstallLocation(CUnInstallDlg* dlg, const wchar_t* folder)
{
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

void CollectFromTree(CUnInstallDlg* dlg, const CRecordTree& tree)
{
    if (!tree.IsRootOpened())
        return;
    wchar_t outlook[MAX_PATH];
    LoadResourceString(IDS_OUTLOOK, outlook, MAX_PATH, L"outlook");

    DWORD groupStart = ReadTickCount();
    for (int g = 0; g < tree.GetGroupCount(); ++g) {
        const RecordKey* group = tree.GetGroup(g);
        if (!group->opened)
            return;
        DWORD setStart = ReadTickCount();
        for (int s = 0; s < group->children.GetCount(); ++s) {
            const RecordKey* set = CRecordTree::ChildAt(group, s);
            if (lstrcmpiW(set->name, outlook) == 0)
                continue;   // passed over before the time check
            if (WindowPassed(setStart))
                break;
            if (!set->opened)
                return;
            DWORD recordStart = ReadTickCount();
            for (int r = 0; r < set->children.GetCount(); ++r) {
                const RecordKey* record = CRecordTree::ChildAt(set, r);
                dlg->defaultInstallDir[0] = L'\0';
                if (!record->opened)
                    return;
                if (record->hasDefInstallDir) {
                    BoundedCopy(dlg->defaultInstallDir, kPathChars, record->defInstallDir);
                    AppendInstallLocation(dlg, record->defInstallDir);
                }
                if (WindowPassed(recordStart))
                    break;
            }
        }
        if (WindowPassed(groupStart))
            break;
    }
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
    LogRemovalKey(ActionKept, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, path, L"time window ran out");
}

// The sharing test could not read every record that stays: the rest of the
// level named by group, set and record (the lower ones NULL) was not read in
// time, and every file counts as listed.
void KeepEveryFile(CKeptFileKeys* kept, const RecordKey* group, const RecordKey* set, const RecordKey* record)
{
    LogRecordWindowRanOut(group, set, record);
    kept->KeepEverything();
}

// Processes one record's values: remembers its folder and deletes its files.
// Returns 1 when the record's window ran out before its last value.
BOOL RemoveRecordFiles(CUnInstallDlg* dlg, const CRecordTree& tree, CKeptFileKeys* kept, const RecordKey* record,
                       const wchar_t* defInstallDir)
{
    DWORD start = ReadTickCount();
    for (int v = 0; v < record->values.GetCount(); ++v) {
        const RecordValue* value = CRecordTree::ValueAt(record, v);
        // Data longer than the buffer ends this record's values: its path is never used cut.
        if (!value->dataRead)
            break;
        if (EqualsIgnoreCaseInvariant(value->name, defInstallDir)) {
            BoundedCopy(dlg->defaultInstallDir, kPathChars, value->data);
        } else if (IsKeptFileKey(dlg, tree, kept, value->name)) {
            LogRemoval(ActionKept, KindFile, value->data,
                       kept->KeepsEverything() ? L"records that stay not all read" : L"listed by a record that stays");
        } else if (EqualsIgnoreCaseInvariant(value->name, L"qxasnt40.dll")
                   || EqualsIgnoreCaseInvariant(value->name, L"qxnetspy.dll")) {
            LogRemoval(ActionKept, KindFile, value->data, L"never deleted from the install records");
        } else {
            // The driver's service goes first, so that its file is no longer in use.
            if (EqualsIgnoreCaseInvariant(value->name, L"qxnt40k.sys"))
                RemoveAgentDriverService();
            // A record names its files by full path; anything else would be
            // resolved against whatever the current folder is, and is left alone.
            if (IsFullPathLocation(value->data))
                DeleteInstalledFile(dlg, value->data);
        }
        if (WindowPassed(start))
            return v + 1 < record->values.GetCount();
    }
    return FALSE;
}

void RemoveFromTree(CUnInstallDlg* dlg, const CRecordTree& tree)
{
    if (!tree.IsRootOpened())
        return;
    wchar_t outlook[MAX_PATH];
    LoadResourceString(IDS_OUTLOOK, outlook, MAX_PATH, L"outlook");
    wchar_t defInstallDir[MAX_PATH];
    LoadResourceString(IDS_DEF_INSTALL_DIR, defInstallDir, MAX_PATH, L"DefInstallDir");
    CKeptFileKeys kept;
    CollectKeptFileKeys(dlg, tree, &kept);

    DWORD groupStart = ReadTickCount();
    for (int g = 0; g < tree.GetGroupCount(); ++g) {
        const RecordKey* group = tree.GetGroup(g);
        if (!group->opened)
            return;
        DWORD setStart = ReadTickCount();
        for (int s = 0; s < group->children.GetCount(); ++s) {
            const RecordKey* set = CRecordTree::ChildAt(group, s);
            if (lstrcmpiW(set->name, outlook) == 0) {
                dlg->outlookRecordSeen = TRUE;
            } else {
                if (!set->opened)
                    return;
                DWORD recordStart = ReadTickCount();
                for (int r = 0; r < set->children.GetCount(); ++r) {
                    const RecordKey* record = CRecordTree::ChildAt(set, r);
                    if (IsSelectedForDeletion(dlg->recordFilterMode, record->name)) {
                        dlg->defaultInstallDir[0] = L'\0';
                        if (!record->opened)
                            return;
                        if (RemoveRecordFiles(dlg, tree, &kept, record, defInstallDir))
                            LogRecordWindowRanOut(group, set, record);
                    }
                    if (WindowPassed(recordStart)) {
                        if (r + 1 < set->children.GetCount())
                            LogRecordWindowRanOut(group, set, NULL);
                        break;
                    }
                }
            }
            if (WindowPassed(setStart)) {
                if (s + 1 < group->children.GetCount())
                    LogRecordWindowRanOut(group, NULL, NULL);
                break;
            }
        }
        if (WindowPassed(groupStart)) {
            if (g + 1 < tree.GetGroupCount())
                LogRecordWindowRanOut(NULL, NULL, NULL);
            break;
        }
    }
}

BOOL OpensWithFullAccess(HKEY root, const wchar_t* path, BOOL view64)
{
    CRegKey key;
    LONG result = view64 ? RegOpenKey64View(KEY_ALL_ACCESS, root, path, key.Receive())
                         : RegOpenKeyExW(root, path, 0, KEY_ALL_ACCESS, key.Receive());
    return result == ERROR_SUCCESS;
}

} // namespace

void CollectInstallLocations(CUnInstallDlg* dlg)
{
    if (!dlg)
        return;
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
    DWORD start = ReadTickCount();
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;   // ".", ".." and subfolders
        // An install location's path tells what it holds; "Document Suite" does not count here.
        BOOL* flag = ContentsFlagOf(contents, ClassifySuiteFolderName(folder, FALSE));
        *(flag ? flag : &dlg->nbrPlayerFound) = TRUE;
        return;
    } while (!WindowPassed(start) && FindNextFileW(find.Get(), &entry));
}

void RemoveRecordedFiles(CUnInstallDlg* dlg)
{
    if (!dlg)
        return;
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
    CRecordTree tree;
    tree.Capture();
    return IsListedByKeptRecord(dlg, tree, fileKey);
}

BOOL IsListedByKeptRecord(CUnInstallDlg* dlg, const CRecordTree& tree, const wchar_t* fileKey)
{
    if (!dlg || !fileKey)
        return FALSE;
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

    DWORD groupStart = ReadTickCount();
    for (int g = 0; g < tree.GetGroupCount(); ++g) {
        const RecordKey* group = tree.GetGroup(g);
        if (group->opened) {
            if (!group->complete) {
                KeepEveryFile(kept, group, NULL, NULL);
                return;
            }
            DWORD setStart = ReadTickCount();
            for (int s = 0; s < group->children.GetCount(); ++s) {
                const RecordKey* set = CRecordTree::ChildAt(group, s);
                // A record set that cannot be read might list any file: they all stay.
                if (!set->opened) {
                    kept->KeepEverything();
                    return;
                }
                if (!set->complete) {
                    KeepEveryFile(kept, group, set, NULL);
                    return;
                }
                DWORD recordStart = ReadTickCount();
                for (int r = 0; r < set->children.GetCount(); ++r) {
                    const RecordKey* record = CRecordTree::ChildAt(set, r);
                    if (CountsAsStaying(dlg->recordFilterMode, record->name) && record->opened) {
                        if (!record->complete) {
                            KeepEveryFile(kept, group, set, record);
                            return;
                        }
                        DWORD valueStart = ReadTickCount();
                        for (int v = 0; v < record->values.GetCount(); ++v) {
                            kept->Add(CRecordTree::ValueAt(record, v)->name);
                            if (WindowPassed(valueStart) && v + 1 < record->values.GetCount()) {
                                KeepEveryFile(kept, group, set, record);
                                return;
                            }
                        }
                    }
                    if (WindowPassed(recordStart) && r + 1 < set->children.GetCount()) {
                        KeepEveryFile(kept, group, set, NULL);
                        return;
                    }
                }
                if (WindowPassed(setStart) && s + 1 < group->children.GetCount()) {
                    KeepEveryFile(kept, group, NULL, NULL);
                    return;
                }
            }
        }
        if (WindowPassed(groupStart) && g + 1 < tree.GetGroupCount()) {
            KeepEveryFile(kept, NULL, NULL, NULL);
            return;
        }
    }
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
            && OpensWithFullAccess(HKEY_CURRENT_USER, path, FALSE))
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
        if (fitted && OpensWithFullAccess(HKEY_USERS, path, FALSE))
            return TRUE;
    }

    CRegKey perMachine;
    if (RegOpenKey64View(KEY_READ, HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Installer\\", perMachine.Receive())
        == ERROR_SUCCESS) {
        perMachine.Close();
        if (BoundedCopy(path, 256, L"SOFTWARE\\Classes\\Installer\\") && BoundedAppend(path, 256, productKeyName)
            && OpensWithFullAccess(HKEY_LOCAL_MACHINE, path, TRUE))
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
    wchar_t value[MAX_PATH + 1] = L"";
    DWORD bytes = MAX_PATH * sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key.Get(), L"NBR", NULL, &type, reinterpret_cast<BYTE*>(value), &bytes) != ERROR_SUCCESS)
        return FALSE;
    value[bytes / sizeof(wchar_t)] = L'\0';
    return lstrcmpiW(value, L"Installed") == 0;
}
