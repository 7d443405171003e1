#pragma once
// The suite's Add/Remove Programs entry: where it lives, the fixed file name it
// points at, and the vendor settings it shows.
#include <windows.h>

// Below a "Software" key, and below a hive root.
extern const wchar_t kClientUninstallPathBelowSoftware[];
extern const wchar_t kClientUninstallKey[];

// The uninstaller's file name as the entry records it, whatever the running file is called.
extern const wchar_t kUninstallerFileName[];

// Shown in the entry: its name, and the publisher with its two web addresses.
extern const wchar_t kUninstallDisplayName[];
extern const wchar_t kUninstallPublisher[];
extern const wchar_t kUninstallAboutUrl[];
extern const wchar_t kUninstallHelpUrl[];

// Icon resource of the uninstaller that the entry shows (",-103").
extern const wchar_t kUninstallIconSuffix[];

// Where each value of the entry comes from.
enum UninstallValueSource {
    FromDisplayName = 1,
    FromUninstallCommand,   // the quoted path of the uninstaller
    FromIconLocation,
    FromPublisher,
    FromAboutUrl,
    FromHelpUrl,
    FromContactString,      // string 1056
    FromInstallerGroup,     // REG_DWORD, the writer's group
};

// The entry's values, in the order they are written.
struct UninstallEntryValue {
    const wchar_t* name;
    UninstallValueSource source;
};
extern const UninstallEntryValue g_uninstallEntryValues[];
extern const int g_uninstallEntryValueCount;
