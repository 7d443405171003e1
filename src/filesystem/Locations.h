#pragma once
// Where the suite's pieces live in folders that belong to other software: the
// browser's ActiveX download cache, the browsers' plug-in folders, the
// application-data folders, Program Files and the system drive's root.
//
// Each Find lookup first clears every location buffer it writes (folderBuf1,
// and for the browsers with several installations folderBuf2 and folderBuf3)
// and leaves a buffer empty when its location is not found: callers test the
// first character. Lookups only read. A location read from the registry counts
// only as a full path (a drive and its root, or "\\server\share"): an empty or
// rooted-relative value would name the current drive's root or, once a piece
// is appended, a network path. A value that does not fit its buffer counts as
// missing; nothing is ever used in cut form.
#include <windows.h>
#include <shlobj.h>

class CUnInstallDlg;

void FindActiveXCacheFolder(CUnInstallDlg* dlg);
// Up to three "Plugins Directory" values, in the order of the installations.
void FindNavigatorPluginFolders(CUnInstallDlg* dlg);
// "Install Directory" of the first installation below productKey, + "\Plugins".
void FindNetscapePluginFolder(CUnInstallDlg* dlg, const wchar_t* productKey);
// The same for "Software\Netscape\Netscape 6" and "Software\Netscape\Netscape".
void FindNetscape6PluginFolder(CUnInstallDlg* dlg);
void FindNetscapeLatestPluginFolder(CUnInstallDlg* dlg);
// Up to three Mozilla "Plugins" values.
void FindMozillaPluginFolders(CUnInstallDlg* dlg);
// The uninstall entry's "InstallLocation" + "\Plugins"; without an entry, the
// per-user or per-machine "Google\Chrome\Application\Plugins" that exists.
void FindChromePluginFolder(CUnInstallDlg* dlg);
// The folder part of the suite's Add/Remove Programs "UninstallString".
void FindMeetingClientFolder(CUnInstallDlg* dlg);
// The same into folder (kPathChars); FALSE and an empty folder when there is none.
BOOL GetMeetingClientFolder(wchar_t* folder);
void FindCommonAppDataFolder(CUnInstallDlg* dlg);
// The user's local application data, in its short form.
void FindLocalAppDataFolder(CUnInstallDlg* dlg);
// The system folder's drive letter and ":" ("C:").
void FindSystemDriveRoot(CUnInstallDlg* dlg);
// Program Files without a trailing "\".
void FindProgramFilesFolder(CUnInstallDlg* dlg);

// A known folder's path into buffer (kPathChars). Always 1; the buffer stays
// as it was when the system lacks known folders or the path does not fit.
int GetKnownFolder(REFKNOWNFOLDERID id, wchar_t* buffer);
// Each 1 when a path was copied into buffer (kPathChars), else 0 and buffer empty.
int GetLocalAppDataLowFolder(wchar_t* buffer);
int GetCommonAppDataFolder(wchar_t* buffer);
int GetRoamingAppDataFolder(wchar_t* buffer);

// A shell folder by CSIDL (SHGetSpecialFolderLocation); FALSE and an empty
// buffer (kPathChars) when it cannot be resolved.
BOOL GetShellFolder(int csidl, wchar_t* buffer);

// The suite's component files in every user profile's Roaming Mozilla plug-in
// folder. Hidden profiles and links are passed over, and nothing found there
// is loaded or started: the files only go.
void RemoveProfileMozillaPlugins(CUnInstallDlg* dlg);
// An entry of the profiles root that names a profile: a folder, no link, not hidden.
BOOL IsProfileEntry(const WIN32_FIND_DATAW& entry);

// ---- paths below a location ----------------------------------------------

// location + "\" + piece into dst, without doubling a separator the location
// ends with. FALSE (and nothing to act on) when the location is empty or the
// result does not fit.
BOOL JoinLocation(wchar_t* dst, int capacity, const wchar_t* location, const wchar_t* piece);

// TRUE for "X:\..." and "\\server\share..." paths.
BOOL IsFullPathLocation(const wchar_t* path);

// Where the brand word must stand in a path for the path to be the suite's.
enum BrandPlace {
    BrandInPath,        // in any component: a folder of the suite, or below one
    BrandAbovePath,     // in a folder above the last component: below a folder of the suite
};

// 1 when path is a full path that passes the brand-word guard of the folder
// walks (ResolvedPathContains) and, as the system resolves it, holds the
// brand word as a word (NameHoldsBrandWord) where place says. A path that
// cannot be resolved within MAX_PATH characters, or that still holds "." or
// ".." components once resolved, never passes.
BOOL IsSuitePath(const wchar_t* path, BrandPlace place);

// TRUE when the folder itself, or a folder on the way to it from the first
// one a user could have planted, is a link (PathIsLink), or the path cannot be tested.
BOOL IsReachedThroughLink(const wchar_t* folder);
