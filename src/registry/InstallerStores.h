#pragma once
// Where Windows Installer keeps its records, and the small pieces that the
// walkers and the product-family steps share.
#include <windows.h>
#include "registry/RegWalk.h"
class CUnInstallDlg;

const int kInstallerPathChars = 512;

const wchar_t kUserAdvertisePath[] = L"Software\\Microsoft\\Installer";          // below HKCU
const wchar_t kMachineAdvertisePath[] = L"SOFTWARE\\Classes\\Installer";          // below HKLM
const wchar_t kClassesAdvertisePath[] = L"Installer";                             // below HKCR
const wchar_t kMachineInstallerPath[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer";
const wchar_t kUserDataPath[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData";
const wchar_t kUninstallPath[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The SID under which per-machine installations are recorded.
const wchar_t kMachineSid[] = L"S-1-5-18";

// One store key: a hive, a path and the view it is opened in (0: a plain open).
struct InstallerStore {
    HKEY hive;
    const wchar_t* path;
    REGSAM view;
};

// Stores and records are opened with OpenRegKeyUnlinked (registry/RegWalk.h):
// a store or record that is a link is not opened.

// first\second, and \third when third is given, into a kInstallerPathChars
// buffer. FALSE when the path did not fit (then it must not be used).
BOOL JoinInstallerPath(wchar_t* path, const wchar_t* first, const wchar_t* second, const wchar_t* third);

// Calls visit for every SID below UserData, in index order. Empty and cut names are passed over.
void ForEachInstallerSid(void (*visit)(const wchar_t* sid, void* context), void* context);

// DeleteRegTree of each of keys below the store key, in order.
void DeleteTreesBelow(CUnInstallDlg* dlg, const InstallerStore& store, const wchar_t* const* keys, int keyCount);

// DeleteTreesBelow in the per-user and then the per-machine advertise store.
void DeleteTreesInAdvertiseStores(CUnInstallDlg* dlg, const wchar_t* const* keys, int keyCount);

// The Add/Remove Programs key braced below hive, in the 32-bit view and then
// the 64-bit view: as a whole tree, or with the plain deletion.
void DeleteUninstallKeyInBothViews(CUnInstallDlg* dlg, HKEY hive, const wchar_t* braced, BOOL wholeTree);
