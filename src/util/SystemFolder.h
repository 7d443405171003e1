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

// Loads a DLL that ships beside the running program, by its full path; NULL when absent.
HMODULE LoadProgramFolderLibrary(const wchar_t* fileName);
