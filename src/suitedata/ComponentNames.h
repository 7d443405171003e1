#pragma once
// The file names of the suite's components that the uninstaller deletes by
// name from every folder the suite installed into: its own folders, the
// browser's plug-in folders and download cache, and application-data folders
// that other software shares. So every name here is one that only the suite
// uses; a generic name ("setup.log", a runtime library) would delete another
// program's file. A test checks the counts, the groups and the names' form.
#include <windows.h>

extern const wchar_t g_pluginDllFile[];       // "ieqxgpc.dll", the browser plug-in
extern const wchar_t g_pluginInfFile[];       // "ieqxgpc.inf", its information file
extern const wchar_t g_bootDllFile[];         // "qxbootie.dll", the plug-in's boot DLL

// The plug-in's companions: the boot DLL's ".inf" and ".ini" files, the
// suite's ".ini" named after the brand word and two further plug-in DLLs.
extern const wchar_t* const g_pluginCompanionFiles[];
extern const int g_pluginCompanionFileCount;

// The common component list, 44 names in groups: 5 executables (the
// uninstaller's own file among them), 13 DLLs, 1 compressed DLL, 2 ".tmp",
// 5 ".ini", 2 ".inc", 1 ".iss", 13 ".php" (the plug-in's web pages in their
// languages), 1 ".log" and 1 ".bat" file.
extern const wchar_t* const g_commonComponentFiles[];
extern const int g_commonComponentFileCount;
