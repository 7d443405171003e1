#include "filesystem/ProductFolders.h"
#include "filesystem/ComponentFiles.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/FolderTree.h"
#include "filesystem/LoadScope.h"
#include "filesystem/Locations.h"
#include "filesystem/PathGuards.h"
#include "filesystem/Shortcuts.h"
#include "registry/ToolUninstallers.h"
#include "remoteaccess/AgentComponents.h"
#include "shell/Platform.h"
#include "shell/ProgramState.h"
#include "suitedata/SuiteWords.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "wizard/SuiteSnapshot.h"
#include "wizard/UnInstallDlg.h"
#include "wizard/resource.h"
#include <shlobj.h>
#include <wchar.h>

namespace {

const int kSuiteFolderChars = 256;
const wchar_t* const kBrandFolder = kBrandWordUpper;
const wchar_t kAgentFolder[] = L"ZENQO\\319";
const wchar_t kNestedAgentFolder[] = L"ZENQO\\ZENQO\\319";

BOOL IsFolder(const wchar_t* path)
{
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The agent's components in the folder are unregistered, then the folder goes.
// Nothing is started from a folder reached through a link.
void RemoveAgentFolder(CUnInstallDlg* dlg, const wchar_t* folder)
{
    if (IsFolder(folder)) {
        if (IsReachedThroughLink(folder))
            LogRemoval(ActionKept, KindFolder, folder, RuleThroughLinkNothingStarted);
        else
            UnregisterAgentComponents(folder, dlg);
    }
    RemoveFolderTree(dlg, folder, RemoveWhole);
}

void RemoveAgentFolderBelow(CUnInstallDlg* dlg, const wchar_t* location, const wchar_t* below)
{
    wchar_t folder[kPathChars];
    if (JoinLocation(folder, kPathChars, location, below))
        RemoveAgentFolder(dlg, folder);
}

void RemoveTreeBelow(CUnInstallDlg* dlg, const wchar_t* location, const wchar_t* below, TreeMode mode,
                     int capacity)
{
    wchar_t folder[kPathChars];
    if (JoinLocation(folder, capacity, location, below))
        RemoveFolderTree(dlg, folder, mode);
}

// The suite's component files in a folder that exists and is reached without a link.
void RemoveComponentFilesIn(CUnInstallDlg* dlg, const wchar_t* folder)
{
    if (!folder || !folder[0] || !IsFolder(folder))
        return;
    if (IsReachedThroughLink(folder))
        LogRemoval(ActionKept, KindFolder, folder, RuleThroughLinkFilesLeft);
    else
        RemoveComponentFiles(dlg, folder);
}

void RemoveComponentFilesBelow(CUnInstallDlg* dlg, const wchar_t* location, const wchar_t* below)
{
    wchar_t folder[kSuiteFolderChars];
    if (JoinLocation(folder, kSuiteFolderChars, location, below))
        RemoveComponentFilesIn(dlg, folder);
}

// A "CONFLICT.n" folder of the download cache holds other vendors' controls too.
void RemoveConflictFolder(CUnInstallDlg* dlg, const wchar_t* cache, const wchar_t* name)
{
    wchar_t folder[kPathChars];
    if (!JoinLocation(folder, kPathChars, cache, name) || !IsFolder(folder))
        return;
    if (IsReachedThroughLink(folder)) {
        LogRemoval(ActionKept, KindFolder, folder, RuleReachedThroughLink);
        return;
    }
    RemoveComponentFiles(dlg, folder);
    RemoveTreeBelow(dlg, folder, kBrandFolder, RemoveWhole, kPathChars);
    // Only when nothing else is left in it (and no longer held by the door).
    ReleaseDoorFolders(dlg);
    if (RemoveDirectoryW(folder))
        LogRemoval(ActionRemoved, KindFolder, folder);
    else
        LogRemoval(ActionKept, KindFolder, folder, RuleOtherVendorsControls);
}

// A path that a per-user value names (the user may have written anything
// there): it goes only below a folder of the suite, now or not at all. A
// folder goes only when it is empty.
void DeleteNamedByUserValue(CUnInstallDlg* dlg, const wchar_t* path)
{
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    BOOL folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!IsSuitePath(path, BrandAbovePath)) {
        LogRemoval(ActionKept, folder ? KindFolder : KindFile, path, RuleNotBelowSuiteFolder);
        return;
    }
    if (!folder) {
        DeleteFileWithoutQueue(dlg, path);
        return;
    }
    ReleaseDoorFolders(dlg);
    if (PathIsLink(path))
        LogRemoval(ActionKept, KindFolder, path, RuleLink);
    else if (RemoveDirectoryW(path))
        LogRemoval(ActionRemoved, KindFolder, path);
    else
        LogRemovalFailure(KindFolder, path, GetLastError());
}

// Stage 3's treatment of a location: its brand folder whole, then the
// component files in the location itself.
void RemoveBrandFolderAndComponents(CUnInstallDlg* dlg, const wchar_t* location)
{
    if (!location[0])
        return;
    RemoveTreeBelow(dlg, location, kBrandFolder, RemoveWhole, kSuiteFolderChars);
    RemoveComponentFilesIn(dlg, location);
}

// Stage 3's treatment where the components live in the brand folder itself.
void RemoveComponentsAndBrandFolder(CUnInstallDlg* dlg, const wchar_t* location)
{
    if (!location[0])
        return;
    RemoveComponentFilesBelow(dlg, location, kBrandFolder);
    RemoveTreeBelow(dlg, location, kBrandFolder, RemoveWhole, kSuiteFolderChars);
}

void LoadText(UINT id, wchar_t* buffer)
{
    if (LoadStringW(g_hInstance, id, buffer, kPathChars) <= 0)
        buffer[0] = L'\0';
}

BOOL AnyMozillaHas(CUnInstallDlg* dlg, BOOL LocationContents::*flag)
{
    return dlg->mozillaPluginContents1.*flag || dlg->mozillaPluginContents2.*flag
           || dlg->mozillaPluginContents3.*flag;
}

// A product location record, the lookup that finds its location and the
// buffer the lookup leaves it in.
struct FoundLocation {
    LocationContents CUnInstallDlg::*record;
    void (*find)(CUnInstallDlg* dlg);
    wchar_t (CUnInstallDlg::*buffer)[kPathChars];
};

#define QX_LOCATION(record, find, buffer) {&CUnInstallDlg::record, find, &CUnInstallDlg::buffer}

// The locations that stages 1 and 2 take in the same way, in their order.
const FoundLocation kDownloadCache[] = {
    QX_LOCATION(activeXCacheContents, FindActiveXCacheFolder, folderBuf1),
};
const FoundLocation kLocalAppData[] = {
    QX_LOCATION(localAppDataContents, FindLocalAppDataFolder, folderBuf1),
};
const FoundLocation kPluginFoldersAndDrive[] = {
    QX_LOCATION(navigatorPluginContents1, FindNavigatorPluginFolders, folderBuf1),
    QX_LOCATION(navigatorPluginContents2, FindNavigatorPluginFolders, folderBuf2),
    QX_LOCATION(navigatorPluginContents3, FindNavigatorPluginFolders, folderBuf3),
    QX_LOCATION(netscape6PluginContents, FindNetscape6PluginFolder, folderBuf1),
    QX_LOCATION(netscapePluginContents, FindNetscapeLatestPluginFolder, folderBuf1),
    QX_LOCATION(systemDriveContents, FindSystemDriveRoot, folderBuf1),
};
const FoundLocation kCommonAppData[] = {
    QX_LOCATION(commonAppDataContents, FindCommonAppDataFolder, folderBuf1),
};
const FoundLocation kClientFolders[] = {
    QX_LOCATION(chromePluginContents, FindChromePluginFolder, folderBuf1),
    QX_LOCATION(meetingClientContents, FindMeetingClientFolder, folderBuf1),
};

#undef QX_LOCATION

typedef void (*LocationAction)(CUnInstallDlg* dlg, const wchar_t* location);

// For each location whose record has the flag: its lookup, then the action on
// what it found (nothing when it found nothing).
template <int N>
void ForEachFlaggedLocation(CUnInstallDlg* dlg, const FoundLocation (&table)[N], BOOL LocationContents::*flag,
                            LocationAction action)
{
    for (int i = 0; i < N; ++i) {
        if (!((dlg->*table[i].record).*flag))
            continue;
        table[i].find(dlg);
        const wchar_t* location = dlg->*table[i].buffer;
        if (location[0])
            action(dlg, location);
    }
}

// The same for the three Mozilla folders, found by one lookup when any of their records has the flag.
void ForEachMozillaLocation(CUnInstallDlg* dlg, BOOL LocationContents::*flag, LocationAction action)
{
    if (!AnyMozillaHas(dlg, flag))
        return;
    FindMozillaPluginFolders(dlg);
    const wchar_t* buffers[] = {dlg->folderBuf1, dlg->folderBuf2, dlg->folderBuf3};
    for (int i = 0; i < ArraySize(buffers); ++i) {
        if (buffers[i][0])
            action(dlg, buffers[i]);
    }
}

void RemoveAgentFolderOf(CUnInstallDlg* dlg, const wchar_t* location)
{
    RemoveAgentFolderBelow(dlg, location, kAgentFolder);
}

void EmptyBrandFolderOf(CUnInstallDlg* dlg, const wchar_t* location)
{
    RemoveTreeBelow(dlg, location, kBrandFolder, KeepBrandFolders, kPathChars);
}

} // namespace

void RemoveAgentFolders(CUnInstallDlg* dlg)
{
    if (!dlg)
        return;
    for (int i = 0; i < dlg->installLocations.GetCount(); ++i) {
        const InstallLocation* location = static_cast<const InstallLocation*>(dlg->installLocations.GetAt(i));
        if (location && location->path && location->contents.has319)
            RemoveAgentFolder(dlg, location->path);
    }
    ForEachFlaggedLocation(dlg, kDownloadCache, &LocationContents::has319, RemoveAgentFolderOf);
    ForEachFlaggedLocation(dlg, kPluginFoldersAndDrive, &LocationContents::has319, RemoveAgentFolderOf);
    if (dlg->programFilesContents.has319) {
        FindProgramFilesFolder(dlg);
        if (dlg->folderBuf1[0]) {
            RemoveAgentFolderBelow(dlg, dlg->folderBuf1, kAgentFolder);
            RemoveAgentFolderBelow(dlg, dlg->folderBuf1, kNestedAgentFolder);
            // The suite folder goes too once it is empty.
            wchar_t suite[kPathChars];
            if (JoinLocation(suite, kPathChars, dlg->folderBuf1, kBrandFolder))
                DeleteInstalledFile(dlg, suite);
        }
    }
    ForEachMozillaLocation(dlg, &LocationContents::has319, RemoveAgentFolderOf);
    if (dlg->commonAppDataContents.has319) {
        // Here the agent lives one level deeper than elsewhere.
        FindCommonAppDataFolder(dlg);
        RemoveAgentFolderBelow(dlg, dlg->folderBuf1, kNestedAgentFolder);
    }
    ForEachFlaggedLocation(dlg, kClientFolders, &LocationContents::has319, RemoveAgentFolderOf);

    wchar_t agent[kPathChars];
    wchar_t agentFolder[kPathChars];
    wchar_t configure[kPathChars];
    LoadText(IDS_ROAMLINK_AGENT, agent);
    LoadText(IDS_ROAMLINK_FOLDER, agentFolder);
    LoadText(IDS_REMOTE_ACCESS_CONFIGURE, configure);
    RemoveShortcuts(agent, dlg, agentFolder);
    RemoveShortcuts(configure, dlg, NULL);

    // The suite's all-users menu folder, only when nothing is left in it.
    wchar_t menu[kPathChars];
    wchar_t menuFolder[kPathChars];
    ReleaseDoorFolders(dlg);
    if (GetShellFolder(CSIDL_COMMON_PROGRAMS, menu) && JoinLocation(menuFolder, kPathChars, menu, kBrandWord)
        && RemoveDirectoryW(menuFolder))
        LogRemoval(ActionRemoved, KindFolder, menuFolder);

    if (IsWin9xFamily())
        RemoveStartupShortcuts9x(dlg);
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, NULL, NULL);
}

void RemoveProductFolders(CUnInstallDlg* dlg)
{
    if (!dlg)
        return;
    RunOLAuthorUninstaller();
    RunQXASUninstaller();
    dlg->ReleaseInformationKey(InfoQxasTool);

    for (int i = 0; i < dlg->installLocations.GetCount(); ++i) {
        const InstallLocation* location = static_cast<const InstallLocation*>(dlg->installLocations.GetAt(i));
        if (location && location->path && location->contents.hasOtherContent)
            RemoveFolderTree(dlg, location->path, RemoveWhole);
    }
    if (dlg->activeXCacheContents.hasOtherContent) {
        FindActiveXCacheFolder(dlg);
        if (dlg->folderBuf1[0]) {
            RemoveConflictFolder(dlg, dlg->folderBuf1, L"CONFLICT.1");
            RemoveConflictFolder(dlg, dlg->folderBuf1, L"CONFLICT.2");
            RemoveTreeBelow(dlg, dlg->folderBuf1, kBrandFolder, KeepBrandFolders, kPathChars);
        }
    }
    ForEachFlaggedLocation(dlg, kLocalAppData, &LocationContents::hasOtherContent, EmptyBrandFolderOf);
    ForEachFlaggedLocation(dlg, kPluginFoldersAndDrive, &LocationContents::hasOtherContent, EmptyBrandFolderOf);
    if (dlg->programFilesContents.hasOtherContent) {
        FindProgramFilesFolder(dlg);
        wchar_t suite[kPathChars];
        if (JoinLocation(suite, kPathChars, dlg->folderBuf1, kBrandFolder)) {
            RemoveFolderTree(dlg, suite, KeepBrandFolders);
            DeleteInstalledFile(dlg, suite);
        }
    }
    ForEachMozillaLocation(dlg, &LocationContents::hasOtherContent, EmptyBrandFolderOf);
    ForEachFlaggedLocation(dlg, kCommonAppData, &LocationContents::hasOtherContent, EmptyBrandFolderOf);
    ForEachFlaggedLocation(dlg, kClientFolders, &LocationContents::hasOtherContent, EmptyBrandFolderOf);
    RemoveProfileMozillaPlugins(dlg);
    RemoveRecorderPlaybackFiles(dlg);
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, NULL, NULL);
}

void RemoveRecorderPlaybackFiles(CUnInstallDlg* dlg)
{
    if (!dlg)
        return;
    RecorderPlaybackValues live;
    const RecorderPlaybackValues* values = &dlg->suiteSnapshot.recorder;
    if (!dlg->suiteSnapshot.IsTaken()) {
        ReadRecorderPlaybackValues(&live);
        values = &live;
    }
    if (!values->keyOpened) {
        dlg->ReleaseInformationKey(InfoRecorderPlayback);
        return;
    }
    // Only full paths: a relative one would be taken from whatever folder is current.
    const SnapshotValue* paths[] = {&values->playerShortcut, &values->startPlayer, &values->startDir};
    for (int i = 0; i < ArraySize(paths); ++i) {
        const SnapshotValue& value = *paths[i];
        if (value.read && BoundedLength(value.text, 2) > 1 && IsFullPathLocation(value.text))
            DeleteNamedByUserValue(dlg, value.text);
    }
    RunMsiAuthorUninstaller();
    // Everything the key names has been taken: it goes before the tool that
    // is started again only while it is still registered.
    dlg->ReleaseInformationKey(InfoRecorderPlayback);
    RunOLAuthorUninstaller();
}

void RemoveSuiteFolders(CUnInstallDlg* dlg)
{
    if (!dlg)
        return;
    for (int i = 0; i < dlg->installLocations.GetCount(); ++i) {
        const InstallLocation* location = static_cast<const InstallLocation*>(dlg->installLocations.GetAt(i));
        wchar_t path[kSuiteFolderChars];
        if (!location || !location->path || !BoundedCopy(path, kSuiteFolderChars, location->path)
            || !IsSuitePath(path, BrandInPath) || !CutAtLastBackslash(path))
            continue;
        // A folder goes only when its path holds the brand word as a word: a
        // user named "ZenqoRoom" keeps the profile that holds an install folder.
        if (!IsSuitePath(path, BrandInPath)) {
            if (IsFolder(path))
                LogRemoval(ActionKept, KindFolder, path, RuleNoBrandWord);
            continue;
        }
        RemoveFolderTree(dlg, path, RemoveWhole);
        // The folder above keeps everything but the suite's component files.
        if (CutAtLastBackslash(path) && IsSuitePath(path, BrandInPath))
            RemoveComponentFilesIn(dlg, path);
    }

    FindActiveXCacheFolder(dlg);
    RemoveBrandFolderAndComponents(dlg, dlg->folderBuf1);
    FindNavigatorPluginFolders(dlg);
    RemoveBrandFolderAndComponents(dlg, dlg->folderBuf1);
    RemoveBrandFolderAndComponents(dlg, dlg->folderBuf2);
    RemoveBrandFolderAndComponents(dlg, dlg->folderBuf3);
    FindNetscape6PluginFolder(dlg);
    RemoveBrandFolderAndComponents(dlg, dlg->folderBuf1);
    FindNetscapeLatestPluginFolder(dlg);
    RemoveBrandFolderAndComponents(dlg, dlg->folderBuf1);

    FindSystemDriveRoot(dlg);
    RemoveComponentsAndBrandFolder(dlg, dlg->folderBuf1);

    FindProgramFilesFolder(dlg);
    if (dlg->folderBuf1[0]) {
        RemoveComponentsAndBrandFolder(dlg, dlg->folderBuf1);
        wchar_t suite[kSuiteFolderChars];
        if (JoinLocation(suite, kSuiteFolderChars, dlg->folderBuf1, kBrandFolder))
            DeleteInstalledFile(dlg, suite);
    }

    FindMozillaPluginFolders(dlg);
    RemoveBrandFolderAndComponents(dlg, dlg->folderBuf1);
    RemoveBrandFolderAndComponents(dlg, dlg->folderBuf2);
    RemoveBrandFolderAndComponents(dlg, dlg->folderBuf3);

    FindCommonAppDataFolder(dlg);
    RemoveComponentsAndBrandFolder(dlg, dlg->folderBuf1);

    if (GetLocalAppDataLowFolder(dlg->folderBuf1)) {
        // Low-integrity programs write here: its files only go, none is run.
        CNoLoadScope noLoad;
        RemoveBrandFolderAndComponents(dlg, dlg->folderBuf1);
    }
    FindChromePluginFolder(dlg);
    RemoveBrandFolderAndComponents(dlg, dlg->folderBuf1);
    FindMeetingClientFolder(dlg);
    RemoveBrandFolderAndComponents(dlg, dlg->folderBuf1);
    if (GetRoamingAppDataFolder(dlg->folderBuf1))
        RemoveBrandFolderAndComponents(dlg, dlg->folderBuf1);
}
