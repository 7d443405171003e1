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

BOOL GetProgramFolderFilePath(const wchar_t* fileName, wchar_t* path, int capacity)
{
    if (!path || capacity <= 0)
        return FALSE;
    path[0] = L'\0';
    wchar_t program[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || !CutAtLastBackslash(program)
        || !JoinPath(path, capacity, program, fileName)) {
        path[0] = L'\0';
        return FALSE;
    }
    return TRUE;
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

NtQueryKeyCall BoundNtQueryKey()
{
    static NtQueryKeyCall query = NULL;
    static BOOL looked = FALSE;
    if (!looked) {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        if (ntdll)
            query = reinterpret_cast<NtQueryKeyCall>(GetProcAddress(ntdll, "NtQueryKey"));
        looked = TRUE;
    }
    return query;
}
