#include "filesystem/ProductFolders.h"
#include "filesystem/ComponentFiles.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/FolderTree.h"
#include "filesystem/LoadScope.h"
#include "filesystem/Locations.h"
#include "filesystem/PathGuards.h"
#include "filesystem/ProductLocations.h"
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

// The agent's components in the folder are unregistered, then the folder goes.
// Nothing is started from a folder reached through a link.
void RemoveAgentFolder(CUnInstallDlg* dlg, const wchar_t* folder)
{
    if (IsFolderPath(folder)) {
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
    // JoinLocation refuses an empty location, so a buffer that a lookup left empty can be passed
    // in without a test.
    if (JoinLocation(folder, kPathChars, location, below))
        RemoveAgentFolder(dlg, folder);
}

// The capacity sets how long the joined path may get. It must not exceed kPathChars, the size of
// the local buffer.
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
    if (!folder || !folder[0] || !IsFolderPath(folder))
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
    if (!JoinLocation(folder, kPathChars, cache, name) || !IsFolderPath(folder))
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


// ---- the steps of stages 1 to 3 on the product locations -----------------

void RemoveAgentFolderOf(CUnInstallDlg* dlg, const ProductLocation&, const wchar_t* location)
{
    RemoveAgentFolderBelow(dlg, location, kAgentFolder);
}

// Here the agent lives one level deeper than elsewhere.
void RemoveNestedAgentFolderOf(CUnInstallDlg* dlg, const ProductLocation&, const wchar_t* location)
{
    RemoveAgentFolderBelow(dlg, location, kNestedAgentFolder);
}

void RemoveProgramFilesAgentFolders(CUnInstallDlg* dlg, const ProductLocation&, const wchar_t* location)
{
    RemoveAgentFolderBelow(dlg, location, kAgentFolder);
    RemoveAgentFolderBelow(dlg, location, kNestedAgentFolder);
    // The suite folder goes too once it is empty.
    wchar_t suite[kPathChars];
    if (JoinLocation(suite, kPathChars, location, kBrandFolder))
        DeleteInstalledFile(dlg, suite);
}

void EmptyBrandFolderOf(CUnInstallDlg* dlg, const ProductLocation&, const wchar_t* location)
{
    RemoveTreeBelow(dlg, location, kBrandFolder, KeepBrandFolders, kPathChars);
}

void EmptyDownloadCache(CUnInstallDlg* dlg, const ProductLocation&, const wchar_t* location)
{
    RemoveConflictFolder(dlg, location, L"CONFLICT.1");
    RemoveConflictFolder(dlg, location, L"CONFLICT.2");
    RemoveTreeBelow(dlg, location, kBrandFolder, KeepBrandFolders, kPathChars);
}

void EmptyProgramFilesSuite(CUnInstallDlg* dlg, const ProductLocation&, const wchar_t* location)
{
    wchar_t suite[kPathChars];
    if (JoinLocation(suite, kPathChars, location, kBrandFolder)) {
        RemoveFolderTree(dlg, suite, KeepBrandFolders);
        DeleteInstalledFile(dlg, suite);
    }
}

void RemoveBrandFolderAndComponentsOf(CUnInstallDlg* dlg, const ProductLocation&, const wchar_t* location)
{
    RemoveBrandFolderAndComponents(dlg, location);
}

// Stage 3's treatment where the components live in the brand folder itself.
void RemoveComponentsAndBrandFolder(CUnInstallDlg* dlg, const ProductLocation&, const wchar_t* location)
{
    RemoveComponentFilesBelow(dlg, location, kBrandFolder);
    RemoveTreeBelow(dlg, location, kBrandFolder, RemoveWhole, kSuiteFolderChars);
}

void RemoveProgramFilesSuite(CUnInstallDlg* dlg, const ProductLocation& row, const wchar_t* location)
{
    RemoveComponentsAndBrandFolder(dlg, row, location);
    wchar_t suite[kSuiteFolderChars];
    if (JoinLocation(suite, kSuiteFolderChars, location, kBrandFolder))
        DeleteInstalledFile(dlg, suite);
}

// Stage 1, where detection found the agent's folder.
const LocationStep kAgentFolderSteps[] = {
    {LocationActiveXCache, RemoveAgentFolderOf, ScopeOwnRecord},
    {LocationNavigatorPlugins1, RemoveAgentFolderOf, ScopeOwnRecord},
    {LocationNavigatorPlugins2, RemoveAgentFolderOf, ScopeOwnRecord},
    {LocationNavigatorPlugins3, RemoveAgentFolderOf, ScopeOwnRecord},
    {LocationNetscape6Plugins, RemoveAgentFolderOf, ScopeOwnRecord},
    {LocationNetscapePlugins, RemoveAgentFolderOf, ScopeOwnRecord},
    {LocationSystemDrive, RemoveAgentFolderOf, ScopeOwnRecord},
    {LocationProgramFiles, RemoveProgramFilesAgentFolders, ScopeOwnRecord},
    {LocationMozillaPlugins1, RemoveAgentFolderOf, ScopeWholeLookup},
    {LocationCommonAppData, RemoveNestedAgentFolderOf, ScopeOwnRecord},
    {LocationChromePlugins, RemoveAgentFolderOf, ScopeOwnRecord},
    {LocationMeetingClient, RemoveAgentFolderOf, ScopeOwnRecord},
};

// Stage 2, where detection found suite content.
const LocationStep kProductFolderSteps[] = {
    {LocationActiveXCache, EmptyDownloadCache, ScopeOwnRecord},
    {LocationLocalAppData, EmptyBrandFolderOf, ScopeOwnRecord},
    {LocationNavigatorPlugins1, EmptyBrandFolderOf, ScopeOwnRecord},
    {LocationNavigatorPlugins2, EmptyBrandFolderOf, ScopeOwnRecord},
    {LocationNavigatorPlugins3, EmptyBrandFolderOf, ScopeOwnRecord},
    {LocationNetscape6Plugins, EmptyBrandFolderOf, ScopeOwnRecord},
    {LocationNetscapePlugins, EmptyBrandFolderOf, ScopeOwnRecord},
    {LocationSystemDrive, EmptyBrandFolderOf, ScopeOwnRecord},
    {LocationProgramFiles, EmptyProgramFilesSuite, ScopeOwnRecord},
    {LocationMozillaPlugins1, EmptyBrandFolderOf, ScopeWholeLookup},
    {LocationCommonAppData, EmptyBrandFolderOf, ScopeOwnRecord},
    {LocationChromePlugins, EmptyBrandFolderOf, ScopeOwnRecord},
    {LocationMeetingClient, EmptyBrandFolderOf, ScopeOwnRecord},
};

// Stage 3, every location that exists: those before the low-integrity
// application data, then those after it.
const LocationStep kSuiteFolderSteps[] = {
    {LocationActiveXCache, RemoveBrandFolderAndComponentsOf, ScopeOwnRecord},
    {LocationNavigatorPlugins1, RemoveBrandFolderAndComponentsOf, ScopeOwnRecord},
    {LocationNavigatorPlugins2, RemoveBrandFolderAndComponentsOf, ScopeOwnRecord},
    {LocationNavigatorPlugins3, RemoveBrandFolderAndComponentsOf, ScopeOwnRecord},
    {LocationNetscape6Plugins, RemoveBrandFolderAndComponentsOf, ScopeOwnRecord},
    {LocationNetscapePlugins, RemoveBrandFolderAndComponentsOf, ScopeOwnRecord},
    {LocationSystemDrive, RemoveComponentsAndBrandFolder, ScopeOwnRecord},
    {LocationProgramFiles, RemoveProgramFilesSuite, ScopeOwnRecord},
    {LocationMozillaPlugins1, RemoveBrandFolderAndComponentsOf, ScopeOwnRecord},
    {LocationMozillaPlugins2, RemoveBrandFolderAndComponentsOf, ScopeOwnRecord},
    {LocationMozillaPlugins3, RemoveBrandFolderAndComponentsOf, ScopeOwnRecord},
    {LocationCommonAppData, RemoveComponentsAndBrandFolder, ScopeOwnRecord},
};
const LocationStep kClientFolderSteps[] = {
    {LocationChromePlugins, RemoveBrandFolderAndComponentsOf, ScopeOwnRecord},
    {LocationMeetingClient, RemoveBrandFolderAndComponentsOf, ScopeOwnRecord},
};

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
    TakeFlaggedLocations(dlg, kAgentFolderSteps, ArraySize(kAgentFolderSteps), &LocationContents::has319);

    wchar_t agent[kPathChars];
    wchar_t agentFolder[kPathChars];
    wchar_t configure[kPathChars];
    LoadProgramText(IDS_ROAMLINK_AGENT, agent, kPathChars);
    LoadProgramText(IDS_ROAMLINK_FOLDER, agentFolder, kPathChars);
    LoadProgramText(IDS_REMOTE_ACCESS_CONFIGURE, configure, kPathChars);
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
    TakeFlaggedLocations(dlg, kProductFolderSteps, ArraySize(kProductFolderSteps), &LocationContents::hasOtherContent);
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
            if (IsFolderPath(path))
                LogRemoval(ActionKept, KindFolder, path, RuleNoBrandWord);
            continue;
        }
        RemoveFolderTree(dlg, path, RemoveWhole);
        // The folder above keeps everything but the suite's component files.
        if (CutAtLastBackslash(path) && IsSuitePath(path, BrandInPath))
            RemoveComponentFilesIn(dlg, path);
    }

    TakeLocations(dlg, kSuiteFolderSteps, ArraySize(kSuiteFolderSteps));
    if (GetLocalAppDataLowFolder(dlg->folderBuf1)) {
        // Low-integrity programs write here: its files only go, none is run.
        CNoLoadScope noLoad;
        RemoveBrandFolderAndComponents(dlg, dlg->folderBuf1);
    }
    TakeLocations(dlg, kClientFolderSteps, ArraySize(kClientFolderSteps));
    if (GetRoamingAppDataFolder(dlg->folderBuf1))
        RemoveBrandFolderAndComponents(dlg, dlg->folderBuf1);
}
