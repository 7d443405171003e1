#include "filesystem/Shortcuts.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/FolderTree.h"
#include "filesystem/HeldChain.h"
#include "filesystem/Locations.h"
#include "filesystem/PathGuards.h"
#include "registry/RegWalk.h"
#include "shell/Platform.h"
#include "shell/ProgramState.h"
#include "suitedata/BrandWord.h"
#include "suitedata/ShortcutTable.h"
#include "suitedata/SuiteWords.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "util/WalkWindow.h"
#include "wizard/SuiteSnapshot.h"
#include "wizard/UnInstallDlg.h"
#include "wizard/resource.h"
#include <shlobj.h>
#include <stdio.h>
#include <wchar.h>

namespace {

const int kProfileNameChars = 128;
const int kShortcutNameChars = 260;
const wchar_t kRemoteAccessRule[] = L"Remote Access ";
const wchar_t kSmtListKey[] = L"SOFTWARE\\Zenqo\\SMTShortcut";

// The four folders searched, in order; the menus also hold a brand folder.
struct ShortcutRoot {
    int csidl;
    BOOL menu;
};
const ShortcutRoot kRoots[] = {
    {CSIDL_COMMON_DESKTOPDIRECTORY, FALSE},
    {CSIDL_DESKTOPDIRECTORY, FALSE},
    {CSIDL_COMMON_PROGRAMS, TRUE},
    {CSIDL_PROGRAMS, TRUE},
};
const int kRootCount = sizeof(kRoots) / sizeof(kRoots[0]);

// The files that count as shortcuts; every other kind stays, whatever its name.
const wchar_t* const kShortcutExtensions[] = {L".lnk", L".url", L".pif"};
const int kExtensionChars = 4;

struct ShortcutWalk {
    CUnInstallDlg* dlg;
    const wchar_t* name;
    const wchar_t* folderName;
    ShortcutMatch match;
    int rootLength;             // the part of a path below it is the walk's own
    BOOL keepAgentShortcuts;    // the "Remote Access " rule spares "Remote Access Agent"
    wchar_t agentShortcut[kShortcutNameChars];
};

// Where a walked folder stands. Below the desktop or menu the walk enters
// only the suite's folders: other vendors' and the user's own are never looked into.
enum WalkedFolder {
    WalkedRoot,             // the desktop or menu itself
    WalkedSuiteFolder,      // a folder whose name holds the brand word
    WalkedRowFolder,        // the folder that the rule's folder fragment names, or one inside it
};

// The rule's text against a shortcut's file name.
BOOL NameMatches(const ShortcutWalk& walk, const wchar_t* fileName)
{
    if (walk.match == MatchNameFragment)
        return wcsstr(fileName, walk.name) != NULL;
    wchar_t stem[MAX_PATH];
    if (!BoundedCopy(stem, MAX_PATH, fileName))
        return FALSE;
    stem[BoundedLength(stem, MAX_PATH) - kExtensionChars] = L'\0';
    return EqualsIgnoreCaseInvariant(stem, walk.name);
}

// The part of path below the desktop or menu holds upperWord (ASCII, any case):
// the user's name or a folder above the walk's root never counts.
BOOL BelowRootHolds(const ShortcutWalk& walk, const wchar_t* path, const wchar_t* upperWord)
{
    wchar_t below[MAX_PATH];
    if (!BoundedCopy(below, MAX_PATH, path + walk.rootLength))
        return FALSE;
    UppercaseAscii(below);
    return wcsstr(below, upperWord) != NULL;
}

void WalkFolder(const ShortcutWalk& walk, const wchar_t* folder, WalkedFolder where);

// The rule's own folder: every shortcut in it goes, and so does the folder
// once nothing else is left in it. What is queued for the restart takes the
// folder with it then.
void RemoveRowFolder(const ShortcutWalk& walk, const wchar_t* folder)
{
    int queuedBefore = walk.dlg->pendingDeletions.GetCount();
    WalkFolder(walk, folder, WalkedRowFolder);
    if (walk.dlg->pendingDeletions.GetCount() > queuedBefore) {
        DeleteInstalledFile(walk.dlg, folder);
        return;
    }
    // The door still holds the folder of the shortcuts it deleted.
    ReleaseDoorFolders(walk.dlg);
    if (RemoveDirectoryW(folder))
        LogRemoval(ActionRemoved, KindFolder, folder);
    else if (GetLastError() == ERROR_DIR_NOT_EMPTY)
        LogRemoval(ActionKept, KindFolder, folder, RuleNotSuiteShortcut);
    else
        LogRemovalFailure(KindFolder, folder, GetLastError());
}

void WalkSubfolder(const ShortcutWalk& walk, const wchar_t* child, const wchar_t* name, WalkedFolder where)
{
    if (where == WalkedRowFolder) {
        if (BelowRootHolds(walk, child, kConnectWord))
            LogRemoval(ActionKept, KindFolder, child, RuleConnect);
        else
            RemoveRowFolder(walk, child);
        return;
    }
    // Without a folder fragment the walk stays at the top.
    if (!walk.folderName)
        return;
    BOOL suiteFolder = NameHoldsBrandWord(name, BoundedLength(name, MAX_PATH));
    if (wcsstr(name, walk.folderName)) {
        // A "Help" folder counts only inside a folder of the suite or with the brand word in its own name.
        if (where == WalkedSuiteFolder || suiteFolder)
            RemoveRowFolder(walk, child);
        else
            LogRemoval(ActionKept, KindFolder, child, RuleNoBrandShortcutFolder);
    } else if (suiteFolder) {
        WalkFolder(walk, child, WalkedSuiteFolder);
    }
}

void WalkFolder(const ShortcutWalk& walk, const wchar_t* folder, WalkedFolder where)
{
    wchar_t pattern[MAX_PATH];
    if (!JoinPath(pattern, MAX_PATH, folder, L"*.*"))
        return;
    WIN32_FIND_DATAW entry;
    CFindHandle find(FindFirstFileW(pattern, &entry));
    if (!find.IsValid())
        return;
    do {
        TreeEntryKind kind = ClassifyTreeEntry(entry);
        wchar_t child[MAX_PATH];
        // An entry whose path does not fit is never acted on.
        if (kind == TreeEntrySkip || !JoinPath(child, MAX_PATH, folder, entry.cFileName))
            continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Links are never entered: they could lead the walk anywhere.
            if (kind == TreeEntryFolder)
                WalkSubfolder(walk, child, entry.cFileName, where);
            continue;
        }
        if (!IsShortcutEntry(entry))
            continue;
        if (where == WalkedRowFolder) {
            if (BelowRootHolds(walk, child, kConnectWord))
                LogRemoval(ActionKept, KindFile, child, RuleConnect);
            else
                DeleteInstalledFile(walk.dlg, child);
        } else if (NameMatches(walk, entry.cFileName)
                   && !(walk.keepAgentShortcuts && wcsstr(entry.cFileName, walk.agentShortcut))) {
            DeleteInstalledFile(walk.dlg, child);
        }
    } while (FindNextFileW(find.Get(), &entry));
}

} // namespace

BOOL IsShortcutEntry(const WIN32_FIND_DATAW& entry)
{
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !(entry.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE))
        return FALSE;
    int length = BoundedLength(entry.cFileName, MAX_PATH);
    if (length <= kExtensionChars)
        return FALSE;
    for (int i = 0; i < ArraySize(kShortcutExtensions); ++i) {
        if (EqualsIgnoreCaseInvariant(entry.cFileName + length - kExtensionChars, kShortcutExtensions[i]))
            return TRUE;
    }
    return FALSE;
}

namespace {

// Walks one root that is resolved and held.
void WalkHeldRoot(CUnInstallDlg* dlg, const wchar_t* root, const wchar_t* name, const wchar_t* folderName,
                  ShortcutMatch match)
{
    ShortcutWalk walk;
    walk.dlg = dlg;
    walk.name = name;
    walk.folderName = folderName && folderName[0] ? folderName : NULL;
    walk.match = match;
    walk.rootLength = BoundedLength(root, MAX_PATH);
    walk.keepAgentShortcuts = EqualsIgnoreCaseInvariant(name, kRemoteAccessRule);
    LoadProgramText(IDS_REMOTE_ACCESS_AGENT, walk.agentShortcut, kShortcutNameChars);
    // Without the string nothing could be told apart: every such shortcut stays.
    if (walk.keepAgentShortcuts && !walk.agentShortcut[0])
        return;
    WalkFolder(walk, root, WalkedRoot);
}

// The four folders searched, each resolved to where it leads (a desktop or
// menu relocated by a link is walked there: a link at or above it is no
// reason to stay; links below it are never entered) and held, once for all
// the rules of one pass.
class CShortcutRoots {
public:
    CShortcutRoots()
    {
        for (int i = 0; i < kRootCount; ++i) {
            wchar_t shellFolder[kPathChars];
            held[i] = GetShellFolder(kRoots[i].csidl, shellFolder)
                      && ResolveFolderLinks(shellFolder, paths[i], kPathChars)
                      && chains[i].HoldDownTo(paths[i]) == ChainHeld;
        }
    }
    // The rule's shortcuts in every root, then each menu's "ZENQO" folder emptied.
    void Remove(CUnInstallDlg* dlg, const wchar_t* name, const wchar_t* folderName, ShortcutMatch match) const
    {
        for (int i = 0; i < kRootCount; ++i) {
            if (!held[i])
                continue;
            if (name && name[0])
                WalkHeldRoot(dlg, paths[i], name, folderName, match);
            wchar_t brandFolder[kPathChars];
            if (kRoots[i].menu && JoinLocation(brandFolder, kPathChars, paths[i], kBrandWordUpper)
                && GetFileAttributesW(brandFolder) != INVALID_FILE_ATTRIBUTES)
                RemoveFolderTree(dlg, brandFolder, KeepBrandFolders);
        }
    }

private:
    CHeldChain chains[kRootCount];
    wchar_t paths[kRootCount][kPathChars];
    BOOL held[kRootCount];
};

} // namespace

void RemoveShortcutsInFolder(CUnInstallDlg* dlg, const wchar_t* folder, const wchar_t* name,
                             const wchar_t* folderName, ShortcutMatch match)
{
    if (!dlg || !folder || !folder[0] || !name || !name[0])
        return;
    wchar_t root[kPathChars];
    CHeldChain held;
    if (!ResolveFolderLinks(folder, root, kPathChars) || held.HoldDownTo(root) != ChainHeld)
        return;
    WalkHeldRoot(dlg, root, name, folderName, match);
}

void RemoveShortcuts(const wchar_t* name, CUnInstallDlg* dlg, const wchar_t* folderName, ShortcutMatch match)
{
    if (!dlg)
        return;
    CShortcutRoots roots;
    roots.Remove(dlg, name, folderName, match);
}

void RemoveSuiteShortcuts(CUnInstallDlg* dlg)
{
    if (!dlg)
        return;
    CShortcutRoots roots;
    for (int i = 0; i < g_suiteShortcutRuleCount; ++i)
        roots.Remove(dlg, g_suiteShortcutRules[i].name, g_suiteShortcutRules[i].folder, MatchNameFragment);
}

void RemoveSmtShortcuts(CUnInstallDlg* dlg)
{
    if (!dlg)
        return;
    SmtShortcutValues live;
    live.titleRead = FALSE;
    live.title[0] = L'\0';
    const SmtShortcutValues* values = &dlg->suiteSnapshot.smt;
    if (!dlg->suiteSnapshot.IsTaken()) {
        ReadSmtShortcutValues(&live);
        values = &live;
    }
    // Without the title the list is left alone.
    if (!values->titleRead) {
        FreeSmtShortcutValues(&live);
        return;
    }
    // The title names one shortcut: "." or "Notes" never match a document.
    if (values->title[0])
        RemoveShortcuts(values->title, dlg, NULL, MatchWholeName);

    // The extra shortcut files go directly, never queued for the restart; the
    // list holds what came before the first missing number.
    CRegKey list;
    RegOpenKey32View(KEY_READ | KEY_WRITE, HKEY_LOCAL_MACHINE, kSmtListKey, list.Receive());
    for (int i = 0; i < values->files.GetCount(); ++i) {
        const wchar_t* file = static_cast<const wchar_t*>(values->files.GetAt(i));
        if (file && file[0])
            DeleteFileWithoutQueue(dlg, file);
        wchar_t valueName[32];
        swprintf(valueName, 32, L"Short-Cut%d", i + 1);
        if (list.IsOpen() && RegDeleteValueW(list.Get(), valueName) == ERROR_SUCCESS)
            LogRemovalValue(ActionRemoved, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, kSmtListKey, valueName);
    }
    FreeSmtShortcutValues(&live);
    if (!list.IsOpen())
        return;
    dlg->EmptyRegKey(list.Get());
    list.Close();
    CRegKey suite;
    if (RegOpenKey32View(KEY_READ | KEY_WRITE, HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zenqo", suite.Receive())
            == ERROR_SUCCESS
        && RegDeleteKeyW(suite.Get(), L"SMTShortcut") == ERROR_SUCCESS)
        LogRemovalKey(ActionRemoved, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, kSmtListKey);
}

void RemoveAgentShortcuts(CUnInstallDlg* dlg)
{
    if (!dlg)
        return;
    wchar_t agent[kShortcutNameChars];
    wchar_t folder[kShortcutNameChars];
    LoadProgramText(IDS_REMOTE_ACCESS_AGENT, agent, kShortcutNameChars);
    LoadProgramText(IDS_REMOTE_ACCESS_FOLDER, folder, kShortcutNameChars);
    RemoveShortcuts(agent, dlg, folder);
    dlg->RemoveAgentInstallerRecords();
}

void RemoveStartupShortcuts9x(CUnInstallDlg* dlg)
{
    if (!dlg)
        return;
    wchar_t shortcut[kShortcutNameChars];
    LoadProgramText(IDS_ROAMLINK_AGENT, shortcut, kShortcutNameChars);
    if (!shortcut[0] || !BoundedAppend(shortcut, kShortcutNameChars, L".LNK"))
        return;

    // The default user's Startup folder; without it there is nothing to delete
    // (an empty folder part would name the current drive's root).
    CRegKey folders;
    if (RegOpenKeyExW(HKEY_USERS, L".DEFAULT\\SOFTWARE\\Microsoft\\windows\\CurrentVersion\\Explorer\\shell folders",
                      0, KEY_READ, folders.Receive()) == ERROR_SUCCESS) {
        wchar_t startup[kPathChars + 1];
        if (ReadRegText(folders.Get(), L"Startup", startup, ArraySize(startup), RegAnyType, TooLongIsMissing)
            == RegTextFitted) {
            wchar_t path[kPathChars];
            if (IsFullPathLocation(startup) && JoinLocation(path, kPathChars, startup, shortcut))
                DeleteInstalledFile(dlg, path);
        }
    }

    wchar_t windows[kPathChars];
    UINT length = GetWindowsDirectoryW(windows, kPathChars);
    wchar_t profilesFolder[kPathChars];
    if (length == 0 || length >= static_cast<UINT>(kPathChars)
        || !JoinPath(profilesFolder, kPathChars, windows, L"Profiles"))
        return;
    CRegKey profiles;
    const wchar_t kProfileList[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\ProfileList";
    if (RegOpenKey32View(KEY_ENUMERATE_SUB_KEYS, HKEY_LOCAL_MACHINE, kProfileList, profiles.Receive())
            != ERROR_SUCCESS
        && RegOpenKey64View(KEY_ENUMERATE_SUB_KEYS, HKEY_LOCAL_MACHINE, kProfileList, profiles.Receive())
               != ERROR_SUCCESS)
        return;
    CWalkWindow window;
    for (DWORD index = 0;; ++index) {
        if (window.HasRunOut()) {
            CWalkWindow::LogRestKept(KindFolder, profilesFolder);
            break;
        }
        wchar_t profile[kProfileNameChars];
        LONG result = RegEnumKeyW(profiles.Get(), index, profile, kProfileNameChars);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        wchar_t path[kPathChars];
        BOOL fitted = JoinPath(path, kPathChars, profilesFolder, profile);
        fitted = fitted && BoundedAppend(path, kPathChars, L"\\Start Menu\\Programs\\StartUp\\");
        fitted = fitted && BoundedAppend(path, kPathChars, shortcut);
        if (fitted)
            DeleteInstalledFile(dlg, path);
    }
}
