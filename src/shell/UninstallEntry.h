#pragma once
// "/R": writes the suite's Add/Remove Programs entry, pointing at this program.
#include <windows.h>

// Machine-wide when HKEY_LOCAL_MACHINE can be written (per-user copies are
// then deleted), else for the current user unless a machine-wide entry with a
// "DisplayName" exists.
void RegisterUninstallEntry(HINSTANCE instance);
// The same with the group of the user who writes it supplied: RegisterUninstallEntry
// passes GetUserGroup (under Wine always 544, an administrator).
void RegisterUninstallEntryAs(HINSTANCE instance, DWORD userGroup);

// ---- the pieces, for the tests -----------------------------------------------

// The values of the entry, computed from the program's path.
struct UninstallEntryValues {
    wchar_t uninstallString[512];   // the folder + "\qxcliun.exe", in double quotes
    wchar_t displayIcon[512];       // the same path, unquoted, + ",-103"
    wchar_t contact[260];           // string 1056
    DWORD installerGroup;           // 544, 547 or 545
};

// FALSE when the program's folder cannot be taken from programPath or a value
// does not fit: no entry is better than one that runs something else.
BOOL ComputeUninstallEntryValues(HINSTANCE instance, const wchar_t* programPath, DWORD installerGroup,
                                 UninstallEntryValues* values);

// Writes the values in the order of g_uninstallEntryValues. Write failures are ignored.
void WriteUninstallEntryValues(HKEY entry, const UninstallEntryValues& values);

// The decisions after the machine-wide key was (machineEntry != NULL) or was
// not created: delete the per-user copies and write it, or fall back to the
// current user's key unless a machine-wide entry already shows a name.
void RegisterUninstallEntryWith(HKEY machineEntry, const UninstallEntryValues& values);

// The folder of an "UninstallString": the quoted path's folder when the
// command starts with a double quote, else the text before its last backslash.
// FALSE when there is no folder or it does not fit.
BOOL GetUninstallCommandFolder(const wchar_t* command, wchar_t* folder, int capacity);
