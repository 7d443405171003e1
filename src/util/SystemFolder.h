#pragma once
// Paths and libraries that must come from the system folder only. The removal
// moves the current directory around and walks folders that users may write
// to, so nothing the program starts or binds by name is ever looked up through
// the search path or the current folder.
#include <windows.h>

// Writes the system folder + "\" + fileName into path. FALSE when the system
// folder is unknown or the path does not fit.
BOOL GetSystemFilePath(const wchar_t* fileName, wchar_t* path, int capacity);

// Loads a system DLL by its full path in the system folder; NULL when absent.
HMODULE LoadSystemLibrary(const wchar_t* fileName);

// TRUE when the system can limit where libraries are looked for
// (SetDefaultDllDirectories and the LOAD_LIBRARY_SEARCH_* flags: Windows 8,
// and Vista and 7 with their update).
BOOL SystemLimitsLibrarySearch();

// The flags for LoadLibraryExW of a library by its full path whose imports
// may come only from its own folder and the system folder: exactly those two
// where the system can limit the search, else the search that starts in the
// library's own folder (LOAD_WITH_ALTERED_SEARCH_PATH).
DWORD OwnFolderSearchFlags();

// Writes the running program's folder + "\" + fileName into path. FALSE when
// the program's path is unknown or the path does not fit.
BOOL GetProgramFolderFilePath(const wchar_t* fileName, wchar_t* path, int capacity);

// NtQueryKey of ntdll, bound once; NULL where the system has none. Its class
// kKeyNameInformation gives an open key's own name in the registry
// ("\REGISTRY\MACHINE\...").
typedef LONG(WINAPI* NtQueryKeyCall)(HANDLE, int, PVOID, ULONG, PULONG);
const int kKeyNameInformation = 3;
NtQueryKeyCall BoundNtQueryKey();
