#include "filesystem/ComponentFiles.h"
#include "filesystem/ComRegistration.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/HeldChain.h"
#include "filesystem/TrustedFile.h"
#include "suitedata/ComponentNames.h"
#include "suitedata/SuiteWords.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "util/SystemFolder.h"
#include "wizard/UnInstallDlg.h"
#include <wchar.h>

namespace {

const int kPluginPathChars = 512;
const int kComponentPathChars = 256;
const int kToolPathChars = 256;
const int kShortPathChars = 256;
const int kToolCommandChars = 1024;

BOOL IsDownloadCache(const wchar_t* folder)
{
    return wcsstr(folder, L"Down") || (wcsstr(folder, L"down") && !wcsstr(folder, kAgentRecordName));
}

// One name of the held folder (the folder is named as given, for the log and the queue).
void DeleteComponent(CUnInstallDlg* dlg, const CHeldChain& held, const wchar_t* folder, const wchar_t* name)
{
    DeleteEntryOfHeldFolder(dlg, held.Folder(), folder, name);
}

enum PluginDeletion {
    PluginDeleted,
    PluginLocked,       // refused with access denied or a sharing violation: queued
    PluginNotDeleted,   // any other failure, a missing file among them
};

PluginDeletion DeletePluginDll(CUnInstallDlg* dlg, const CHeldChain& held, const wchar_t* folder,
                               const wchar_t* path)
{
    if (DeleteEntryOfHeldFolder(dlg, held.Folder(), folder, g_pluginDllFile))
        return PluginDeleted;
    // The deletion queues exactly the files it was refused; a missing one is not queued.
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES && IsQueuedForDeletion(dlg, path))
        return PluginLocked;
    return PluginNotDeleted;
}

// Holds folder with the folders above it that a user could have planted;
// FALSE, logged, when the pass must not run there.
BOOL HoldComponentFolder(CUnInstallDlg* dlg, CHeldChain* held, const wchar_t* folder)
{
    // What the door holds could keep these files' folder from going later.
    ReleaseDoorFolders(dlg);
    ChainResult result = held->HoldDownTo(folder);
    RemovalRule why = WhyNotHeld(result);
    if (why)
        LogRemoval(ActionKept, KindFolder, folder, why);
    return result == ChainHeld;
}

BOOL BuildToolCommand(wchar_t* command, const wchar_t* tool, const wchar_t* dll)
{
    // Both paths quoted: a path with spaces must stay one argument.
    return BoundedCopy(command, kToolCommandChars, L"\"") && BoundedAppend(command, kToolCommandChars, tool)
           && BoundedAppend(command, kToolCommandChars, L"\" /s \"")
           && BoundedAppend(command, kToolCommandChars, dll) && BoundedAppend(command, kToolCommandChars, L"\"");
}

} // namespace

void RemoveComponentFiles(CUnInstallDlg* dlg, const wchar_t* folder)
{
    if (!dlg || !folder || !*folder)
        return;
    // Held through the whole pass, and every name deleted through the held
    // folder: a folder swapped for a link between two names changes nothing.
    CHeldChain held;
    if (!HoldComponentFolder(dlg, &held, folder))
        return;
    BOOL downloadCache = IsDownloadCache(folder);
    wchar_t plugin[kPluginPathChars];
    if (JoinPath(plugin, kPluginPathChars, folder, g_pluginDllFile)) {
        if (downloadCache)
            UnregisterComServer(plugin);
        switch (DeletePluginDll(dlg, held, folder, plugin)) {
        case PluginDeleted:
            if (downloadCache)
                dlg->pluginDllRemoved = TRUE;
            DeleteComponent(dlg, held, folder, g_pluginInfFile);
            break;
        case PluginLocked:
            // The browser that holds it keeps a working plug-in until it lets go.
            if (downloadCache)
                RegisterComServer(plugin);
            dlg->pluginDllRemoved = FALSE;
            break;
        case PluginNotDeleted:
            DeleteComponent(dlg, held, folder, g_pluginInfFile);
            break;
        }
    }

    wchar_t boot[kComponentPathChars];
    if (JoinPath(boot, kComponentPathChars, folder, g_bootDllFile)) {
        UnregisterComServer(boot);
        DeleteComponent(dlg, held, folder, g_bootDllFile);
    }
    for (int i = 0; i < g_pluginCompanionFileCount; ++i)
        DeleteComponent(dlg, held, folder, g_pluginCompanionFiles[i]);
    for (int i = 0; i < g_commonComponentFileCount; ++i)
        DeleteComponent(dlg, held, folder, g_commonComponentFiles[i]);
}

void RegisterComServer(const wchar_t* path)
{
    if (!path || !*path)
        return;
    // A registration records the path it ran from: a copy would leave the
    // browser a registration of a file that is gone. Only in place, then, and
    // held until the tool has ended, so that the file cannot be swapped meanwhile.
    CTrustedFile dll;
    if (!dll.Acquire(path, NoCopy))
        return;
    {
        CRunFolderScope folder(dll.RunFolder());
        CLibrary library(folder.Entered() ? dll.Load() : NULL);
        if (!library.IsLoaded())
            return;
        typedef HRESULT(STDAPICALLTYPE * RegistrationFn)();
        RegistrationFn registerServer =
            reinterpret_cast<RegistrationFn>(GetProcAddress(library.Get(), "DllRegisterServer"));
        if (registerServer) {
            dll.LogRan(KindFile, path, L"DllRegisterServer");
            registerServer();
        }
    }

    wchar_t shortPath[kShortPathChars];
    DWORD length = GetShortPathNameW(path, shortPath, kShortPathChars);
    if (length == 0 || length >= static_cast<DWORD>(kShortPathChars))
        return;
    wchar_t toolPath[kToolPathChars];
    if (!GetSystemFilePath(L"regsvr32.exe", toolPath, kToolPathChars))
        return;
    CTrustedFile tool;
    if (!tool.Acquire(toolPath, NoCopy))
        return;
    wchar_t command[kToolCommandChars];
    if (!BuildToolCommand(command, tool.RunPath(), shortPath))
        return;
    tool.RunToEnd(command, KindProgram);
}
