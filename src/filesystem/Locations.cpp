/*
 * Works out where browsers, the meeting client and Windows keep the folders the removal looks
 * into, from registry values and shell calls. The Find functions report through the dialog's
 * folderBuf1 to folderBuf3, clearing the buffers they use first, so an empty buffer means not
 * found. Since they share folderBuf1, a result must be used or copied before the next Find call.
 * Values read as locations count only when they fit and are full paths. IsSuitePath and
 * IsReachedThroughLink judge a path before it is acted on, and RemoveProfileMozillaPlugins goes on
 * to remove files itself, profile by profile.
 */
#include "filesystem/Locations.h"
#include "filesystem/ComponentFiles.h"
#include "filesystem/LoadScope.h"
#include "filesystem/PathGuards.h"
#include "registry/RegWalk.h"
#include "shell/Platform.h"
#include "shell/UninstallEntry.h"
#include "suitedata/BrandWord.h"
#include "suitedata/SuiteWords.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/SystemFolder.h"
#include "util/WalkWindow.h"
#include "wizard/UnInstallDlg.h"
#include <shlwapi.h>
#include <wchar.h>

namespace {

const int kSubKeyChars = 260;
const int kMaxBrowserFolders = 3;

const wchar_t kInternetSettingsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const wchar_t kNavigatorKey[] = L"Software\\Netscape\\Netscape Navigator";
const wchar_t kMozillaKey[] = L"Software\\Mozilla";
const wchar_t kChromeUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Google Chrome";
const wchar_t kMeetingClientKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvalinkMeetingClient";
const wchar_t kSfcKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\SFC";
const wchar_t kChromePlugins[] = L"Google\\Chrome\\Application\\Plugins";

// Zeroes kPathChars characters whatever the buffer's real size, so every buffer passed in must be
// that large, including the one a caller gives to GetMeetingClientFolder.
void ClearBuffer(wchar_t* buffer)
{
    ZeroMemory(buffer, kPathChars * sizeof(wchar_t));
}

// Reads a value that must fit a location buffer (260 characters with the
// terminator); one that would have to be cut counts as missing.
BOOL ReadLocationText(HKEY key, const wchar_t* name, wchar_t* out)
{
    return ReadRegText(key, name, out, kPathChars, RegAnyType, TooLongIsMissing) == RegTextFitted;
}

// A location value: read, a full path, and fits.
BOOL ReadRegLocation(HKEY key, const wchar_t* name, wchar_t* out)
{
    if (ReadLocationText(key, name, out) && IsFullPathLocation(out))
        return TRUE;
    // Emptying out matters because the text may already have been read and then failed the
    // full-path test; a relative path must not stay behind in a dialog buffer.
    out[0] = L'\0';
    return FALSE;
}

BOOL ReadLocationBelow(HKEY parent, const wchar_t* subKey, const wchar_t* piece, const wchar_t* name,
                       wchar_t* out)
{
    // The longest name the callers enumerate has 259 characters; with a backslash, "Extensions"
    // and the terminator that makes 271, within the 292 available.
    wchar_t path[kSubKeyChars + 32];
    if (!JoinPath(path, ArraySize(path), subKey, piece))
        return FALSE;
    CRegKey key;
    if (RegOpenKeyExW(parent, path, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return FALSE;
    return ReadRegLocation(key.Get(), name, out);
}

// Fills the three browser buffers in order from the values "piece\name" below
// each subkey of key; the walk ends when maxFound values were seen, and a
// value found beyond the third buffer is dropped.
void CollectBrowserFolders(CUnInstallDlg* dlg, HKEY key, const wchar_t* piece, const wchar_t* name, int maxFound)
{
    wchar_t* buffers[kMaxBrowserFolders] = {dlg->folderBuf1, dlg->folderBuf2, dlg->folderBuf3};
    int found = 0;
    // index counts subkeys and found counts values, so subkeys without a value leave no gap: with
    // values below subkeys 1 and 3 only, the first two buffers are filled and the third stays
    // empty.
    for (DWORD index = 0; found < maxFound; ++index) {
        wchar_t subKey[kSubKeyChars];
        DWORD chars = kSubKeyChars;
        LONG result = RegEnumKeyExW(key, index, subKey, &chars, NULL, NULL, NULL, NULL);
        // A name too long for the buffer is passed over; any other failure, the normal end of the
        // keys included, ends the walk.
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        wchar_t value[kPathChars];
        if (!ReadLocationBelow(key, subKey, piece, name, value))
            continue;
        if (found < kMaxBrowserFolders)
            BoundedCopy(buffers[found], kPathChars, value);
        ++found;
    }
}

typedef HRESULT(WINAPI* KnownFolderPathFn)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
typedef HRESULT(WINAPI* FolderPathFn)(HWND, int, HANDLE, DWORD, LPWSTR);

// SHGetFolderPathW, bound at each use: systems without it find nothing.
int GetFolderPathBound(int csidl, wchar_t* buffer)
{
    buffer[0] = L'\0';
    CLibrary shell(LoadSystemLibrary(L"shell32.dll"));
    if (!shell.IsLoaded())
        return 0;
    FolderPathFn getFolderPath = reinterpret_cast<FolderPathFn>(GetProcAddress(shell.Get(), "SHGetFolderPathW"));
    if (!getFolderPath)
        return 0;
    wchar_t path[MAX_PATH] = L"";
    // Comparing with S_OK also refuses S_FALSE, the answer for a valid folder that does not exist,
    // which a SUCCEEDED test would let through.
    if (getFolderPath(NULL, csidl, NULL, 0, path) != S_OK || !path[0] || !BoundedCopy(buffer, kPathChars, path)) {
        buffer[0] = L'\0';
        return 0;
    }
    return 1;
}

// The shell folder joined with piece, when that folder exists.
BOOL ExistingFolderBelow(int csidl, const wchar_t* piece, wchar_t* out)
{
    wchar_t base[kPathChars];
    if (!GetShellFolder(csidl, base) || !JoinLocation(out, kPathChars, base, piece))
        return FALSE;
    // When the path does not exist, out is emptied again, so FindChromePluginFolder can try its
    // second place without a leftover from the first.
    if (PathFileExistsW(out))
        return TRUE;
    out[0] = L'\0';
    return FALSE;
}

// Forms profile\AppData\Roaming\Mozilla\Plugins into out, testing every folder
// from the profile down: FALSE when one is a link, is missing or the path does not fit.
BOOL ProfilePluginFolder(const wchar_t* root, const wchar_t* profile, wchar_t* out)
{
    // The path grows by one piece per turn and is tested at each length, because a link at any
    // level would lead the removal out of the profile. On FALSE out may hold a partial path, so
    // callers must not use it.
    static const wchar_t* const kPieces[] = {L"AppData", L"Roaming", L"Mozilla", L"Plugins"};
    if (!JoinLocation(out, kPathChars, root, profile) || PathIsLink(out))
        return FALSE;
    for (int i = 0; i < ArraySize(kPieces); ++i) {
        if (!BoundedAppend(out, kPathChars, L"\\") || !BoundedAppend(out, kPathChars, kPieces[i]))
            return FALSE;
        if (!IsFolderPath(out) || PathIsLink(out))
            return FALSE;
    }
    return TRUE;
}

} // namespace

BOOL IsProfileEntry(const WIN32_FIND_DATAW& entry)
{
    // A hidden folder is not taken for a profile, even when ClassifyTreeEntry calls it a folder.
    return ClassifyTreeEntry(entry) == TreeEntryFolder && !(entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
}

BOOL IsFullPathLocation(const wchar_t* path)
{
    if (!path)
        return FALSE;
    // "C:\x" passes, while "C:x" and "\x" depend on the current folder or drive and do not.
    // "\\server" and "\\server\" fail for want of a share name. "\\?\C:\x" passes through the
    // second test, with "?" in the server's place.
    BOOL letter = (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
    if (letter && path[1] == L':' && path[2] == L'\\')
        return TRUE;
    // "\\server\share": both names present.
    if (path[0] != L'\\' || path[1] != L'\\' || !path[2] || path[2] == L'\\')
        return FALSE;
    const wchar_t* share = wcschr(path + 2, L'\\');
    return share && share[1] && share[1] != L'\\';
}

BOOL JoinLocation(wchar_t* dst, int capacity, const wchar_t* location, const wchar_t* piece)
{
    if (!dst || capacity <= 0)
        return FALSE;
    // dst is emptied before location is read, so the two must not be the same buffer.
    dst[0] = L'\0';
    if (!location || !location[0])
        return FALSE;
    int length = BoundedLength(location, capacity);
    BOOL fitted = BoundedCopy(dst, capacity, location);
    // A backslash is added only where location has none: "C:\" and "C:\App" joined with "Plugins"
    // give "C:\Plugins" and "C:\App\Plugins". Carrying fitted along keeps a later append that
    // succeeds from hiding an earlier step that did not, and the caller gets an empty dst, never a
    // cut path.
    if (location[length - 1] != L'\\')
        fitted = BoundedAppend(dst, capacity, L"\\") && fitted;
    fitted = BoundedAppend(dst, capacity, piece) && fitted;
    if (!fitted)
        dst[0] = L'\0';
    return fitted;
}

BOOL IsSuitePath(const wchar_t* path, BrandPlace place)
{
    if (!IsFullPathLocation(path) || !ResolvedPathContains(path, kBrandWordUpper))
        return FALSE;
    // The word is looked for again in the resolved path, since a folder named on the way may drop
    // out: "C:\word\..\Temp" resolves to "C:\Temp". With BrandInPath the whole path may hold the
    // word, otherwise the folder above must.
    wchar_t resolved[MAX_PATH];
    DWORD length = GetFullPathNameW(path, MAX_PATH, resolved, NULL);
    if (length == 0 || length >= MAX_PATH || HasDotComponent(resolved))
        return FALSE;
    return place == BrandInPath ? PathHoldsBrandWord(resolved) : FolderAbovePathHoldsBrandWord(resolved);
}

BOOL IsReachedThroughLink(const wchar_t* folder)
{
    // A missing or empty folder counts as reached through a link, so a caller that refuses links
    // refuses it as well.
    return !folder || !folder[0] || PathIsLink(folder) || ParentCrossesLink(folder);
}

BOOL GetShellFolder(int csidl, wchar_t* buffer)
{
    buffer[0] = L'\0';
    LPITEMIDLIST list = NULL;
    if (FAILED(SHGetSpecialFolderLocation(NULL, csidl, &list)) || !list)
        return FALSE;
    wchar_t path[MAX_PATH] = L"";
    BOOL found = SHGetPathFromIDListW(list, path) && path[0];
    // The item list belongs to this function and is freed before the result is judged, so both
    // ways out release it.
    CoTaskMemFree(list);
    if (!found || !BoundedCopy(buffer, kPathChars, path)) {
        buffer[0] = L'\0';
        return FALSE;
    }
    return TRUE;
}

void FindActiveXCacheFolder(CUnInstallDlg* dlg)
{
    ClearBuffer(dlg->folderBuf1);
    CRegKey key;
    if (RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, kInternetSettingsKey, key.Receive()) == ERROR_SUCCESS)
        ReadRegLocation(key.Get(), L"ActiveXCache", dlg->folderBuf1);
}

void FindNavigatorPluginFolders(CUnInstallDlg* dlg)
{
    ClearBuffer(dlg->folderBuf1);
    ClearBuffer(dlg->folderBuf2);
    ClearBuffer(dlg->folderBuf3);
    CRegKey key;
    if (RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, kNavigatorKey, key.Receive()) != ERROR_SUCCESS)
        return;
    // A fourth installation with the value ends the walk; its folder is dropped.
    CollectBrowserFolders(dlg, key.Get(), L"Main", L"Plugins Directory", kMaxBrowserFolders + 1);
}

void FindMozillaPluginFolders(CUnInstallDlg* dlg)
{
    ClearBuffer(dlg->folderBuf1);
    ClearBuffer(dlg->folderBuf2);
    ClearBuffer(dlg->folderBuf3);
    CRegKey key;
    // The user's key is asked only when the machine's cannot be opened. A machine key that opens
    // but holds no plug-in values leaves the buffers empty.
    if (RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, kMozillaKey, key.Receive()) != ERROR_SUCCESS
        && RegOpenKeyExW(HKEY_CURRENT_USER, kMozillaKey, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return;
    CollectBrowserFolders(dlg, key.Get(), L"Extensions", L"Plugins", kMaxBrowserFolders);
}

void FindNetscapePluginFolder(CUnInstallDlg* dlg, const wchar_t* productKey)
{
    ClearBuffer(dlg->folderBuf1);
    CRegKey key;
    if (!productKey
        || RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, productKey, key.Receive()) != ERROR_SUCCESS)
        return;
    wchar_t subKey[kSubKeyChars];
    DWORD chars = kSubKeyChars;
    // Only the first subkey is looked at. When it has no usable "Install Directory", folderBuf1
    // stays empty, whatever later subkeys hold.
    if (RegEnumKeyExW(key.Get(), 0, subKey, &chars, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
        return;
    wchar_t installFolder[kPathChars];
    if (ReadLocationBelow(key.Get(), subKey, L"Main", L"Install Directory", installFolder))
        JoinLocation(dlg->folderBuf1, kPathChars, installFolder, L"Plugins");
}

void FindNetscape6PluginFolder(CUnInstallDlg* dlg)
{
    FindNetscapePluginFolder(dlg, L"Software\\Netscape\\Netscape 6");
}

void FindNetscapeLatestPluginFolder(CUnInstallDlg* dlg)
{
    FindNetscapePluginFolder(dlg, L"Software\\Netscape\\Netscape");
}

void FindChromePluginFolder(CUnInstallDlg* dlg)
{
    ClearBuffer(dlg->folderBuf1);
    CRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kChromeUninstallKey, 0, KEY_READ, key.Receive()) == ERROR_SUCCESS
        || RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, kChromeUninstallKey, key.Receive()) == ERROR_SUCCESS) {
        // With an uninstall entry its location decides, also when it is missing.
        wchar_t installFolder[kPathChars];
        if (ReadRegLocation(key.Get(), L"InstallLocation", installFolder))
            JoinLocation(dlg->folderBuf1, kPathChars, installFolder, L"Plugins");
        return;
    }
    // Without an uninstall entry the usual places are tried, the user's own before the machine's,
    // and a path is taken only when it exists. A location from the registry is not tested for
    // that.
    if (!ExistingFolderBelow(CSIDL_LOCAL_APPDATA, kChromePlugins, dlg->folderBuf1))
        ExistingFolderBelow(CSIDL_PROGRAM_FILES, kChromePlugins, dlg->folderBuf1);
}

void FindMeetingClientFolder(CUnInstallDlg* dlg)
{
    GetMeetingClientFolder(dlg->folderBuf1);
}

BOOL GetMeetingClientFolder(wchar_t* folder)
{
    ClearBuffer(folder);
    CRegKey key;
    if (RegOpenKey32View(KEY_READ, HKEY_LOCAL_MACHINE, kMeetingClientKey, key.Receive()) != ERROR_SUCCESS
        && RegOpenKeyExW(HKEY_CURRENT_USER, kMeetingClientKey, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return FALSE;
    // The folder of the command, quoted (as the entry is written now) or not.
    wchar_t command[kPathChars];
    // The command is read without the full-path test, because a quoted one starts with a quotation
    // mark and would fail it. The test is applied to the folder taken out of the command instead.
    if (!ReadLocationText(key.Get(), L"UninstallString", command) || !GetUninstallCommandFolder(command, folder, kPathChars)
        || !IsFullPathLocation(folder)) {
        ClearBuffer(folder);
        return FALSE;
    }
    return TRUE;
}

void FindCommonAppDataFolder(CUnInstallDlg* dlg)
{
    ClearBuffer(dlg->folderBuf1);
    GetCommonAppDataFolder(dlg->folderBuf1);
}

void FindLocalAppDataFolder(CUnInstallDlg* dlg)
{
    ClearBuffer(dlg->folderBuf1);
    wchar_t longPath[kPathChars];
    if (!GetShellFolder(CSIDL_LOCAL_APPDATA, longPath))
        return;
    // The result is the short form, which needs the folder to exist. A return of 0 is a failure
    // and one of kPathChars or more is the size needed; both leave the buffer cleared.
    DWORD length = GetShortPathNameW(longPath, dlg->folderBuf1, kPathChars);
    if (length == 0 || length >= static_cast<DWORD>(kPathChars))
        ClearBuffer(dlg->folderBuf1);
}

void FindSystemDriveRoot(CUnInstallDlg* dlg)
{
    ClearBuffer(dlg->folderBuf1);
    wchar_t system[kPathChars];
    UINT length = GetSystemDirectoryW(system, kPathChars);
    if (length == 0 || length >= static_cast<UINT>(kPathChars))
        return;
    wchar_t* colon = wcschr(system, L':');
    if (!colon || colon == system)
        return;
    // "C:\Windows\system32" is cut to "C:". The result has no trailing backslash, and by itself
    // "C:" means the current folder of that drive, so whoever uses it has to add one.
    colon[1] = L'\0';
    BoundedCopy(dlg->folderBuf1, kPathChars, system);
}

void FindProgramFilesFolder(CUnInstallDlg* dlg)
{
    ClearBuffer(dlg->folderBuf1);
    if (IsWin9xFamily()) {
        CRegKey key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSfcKey, 0, KEY_READ, key.Receive()) == ERROR_SUCCESS)
            ReadRegLocation(key.Get(), L"ProgramFilesDir", dlg->folderBuf1);
    } else {
        GetShellFolder(CSIDL_PROGRAM_FILES, dlg->folderBuf1);
    }
    // One trailing backslash is dropped, so a drive root such as "D:\" would come out as "D:". The
    // length test keeps an empty buffer from being indexed at -1.
    int length = BoundedLength(dlg->folderBuf1, kPathChars);
    if (length > 0 && dlg->folderBuf1[length - 1] == L'\\')
        dlg->folderBuf1[length - 1] = L'\0';
}

int GetKnownFolder(REFKNOWNFOLDERID id, wchar_t* buffer)
{
    CLibrary shell(LoadSystemLibrary(L"shell32.dll"));
    if (!shell.IsLoaded())
        return 1;
    KnownFolderPathFn getKnownFolderPath =
        reinterpret_cast<KnownFolderPathFn>(GetProcAddress(shell.Get(), "SHGetKnownFolderPath"));
    if (!getKnownFolderPath)
        return 1;
    PWSTR path = NULL;
    HRESULT result = getKnownFolderPath(id, 0, NULL, &path);
    if (path) {
        // The path goes through a local copy so that one that does not fit leaves buffer as it
        // was. The return value is 1 on every way out, so callers must empty buffer beforehand and
        // look at it afterwards.
        wchar_t copy[kPathChars];
        if (SUCCEEDED(result) && BoundedCopy(copy, kPathChars, path))
            BoundedCopy(buffer, kPathChars, copy);
        CoTaskMemFree(path);
    }
    return 1;
}

int GetLocalAppDataLowFolder(wchar_t* buffer)
{
    buffer[0] = L'\0';
    GetKnownFolder(FOLDERID_LocalAppDataLow, buffer);
    return buffer[0] ? 1 : 0;
}

int GetCommonAppDataFolder(wchar_t* buffer)
{
    return GetFolderPathBound(CSIDL_COMMON_APPDATA, buffer);
}

int GetRoamingAppDataFolder(wchar_t* buffer)
{
    return GetFolderPathBound(CSIDL_APPDATA, buffer);
}

void RemoveProfileMozillaPlugins(CUnInstallDlg* dlg)
{
    wchar_t root[kPathChars] = L"";
    GetKnownFolder(FOLDERID_UserProfiles, root);
    // Without a profiles root there is nothing to search: an empty root would
    // list the current drive's root, or a network path once "\" is added.
    wchar_t pattern[kPathChars];
    if (!IsFullPathLocation(root) || !JoinLocation(pattern, kPathChars, root, L"*.*"))
        return;
    WIN32_FIND_DATAW entry;
    CFindHandle find(FindFirstFileW(pattern, &entry));
    if (!find.IsValid())
        return;
    // Nothing found in a profile is ever run: any signed-in user owns the
    // plug-in folder of a profile, whatever owner its files show.
    CNoLoadScope noLoad;
    // The window is tested after an entry has been handled, so the first one is dealt with in any
    // case. Once time has run out, the remaining profiles are left as they are.
    CWalkWindow window;
    do {
        wchar_t plugins[kPathChars];
        // The order of the tests matters: plugins holds a complete, link-tested path only after
        // ProfilePluginFolder has returned TRUE.
        if (IsProfileEntry(entry) && ProfilePluginFolder(root, entry.cFileName, plugins))
            RemoveComponentFiles(dlg, plugins);
    } while (!window.HasRunOut() && FindNextFileW(find.Get(), &entry));
}
