#include "util/SystemFolder.h"
#include "util/BoundedText.h"

BOOL GetSystemFilePath(const wchar_t* fileName, wchar_t* path, int capacity)
{
    if (!path || capacity <= 0)
        return FALSE;
    path[0] = L'\0';
    wchar_t folder[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return FALSE;
    if (!JoinPath(path, capacity, folder, fileName)) {
        path[0] = L'\0';
        return FALSE;
    }
    return TRUE;
}

HMODULE LoadSystemLibrary(const wchar_t* fileName)
{
    wchar_t path[MAX_PATH];
    if (!GetSystemFilePath(fileName, path, MAX_PATH))
        return NULL;
    return LoadLibraryExW(path, NULL, OwnFolderSearchFlags());
}

HMODULE LoadProgramFolderLibrary(const wchar_t* fileName)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return NULL;
    if (!CutAtLastBackslash(path))
        return NULL;
    if (!BoundedAppend(path, MAX_PATH, L"\\") || !BoundedAppend(path, MAX_PATH, fileName))
        return NULL;
    return LoadLibraryExW(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
}

BOOL SystemLimitsLibrarySearch()
{
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel && GetProcAddress(kernel, "SetDefaultDllDirectories") != NULL;
}

DWORD OwnFolderSearchFlags()
{
    if (SystemLimitsLibrarySearch())
        return LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
    return LOAD_WITH_ALTERED_SEARCH_PATH;
}
