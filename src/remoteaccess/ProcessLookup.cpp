/*
 * Walks the ids of the running processes and hands back an open handle to the first whose
 * executable has the wanted file name. The process-status functions are looked up at run time on
 * the first search and kept in one shared record that later searches reuse. The release step
 * unloads the library and resets that record, so it belongs after the last search; a search after
 * it would bind again.
 */
#include "remoteaccess/ProcessLookup.h"
#include "filesystem/PathGuards.h"
#include "util/BoundedText.h"
#include "util/SystemFolder.h"

namespace {

typedef BOOL(WINAPI * EnumProcessesFn)(DWORD*, DWORD, DWORD*);
typedef BOOL(WINAPI * EnumProcessModulesFn)(HANDLE, HMODULE*, DWORD, DWORD*);
typedef DWORD(WINAPI * GetModuleBaseNameFn)(HANDLE, HMODULE, LPWSTR, DWORD);

struct ProcessStatusBinding {
    BOOL tried;
    HMODULE library;
    EnumProcessesFn enumProcesses;
    EnumProcessModulesFn enumProcessModules;
    GetModuleBaseNameFn getModuleBaseName;
};

ProcessStatusBinding g_processStatus = {FALSE, NULL, NULL, NULL, NULL};

// The attempt is marked before it is made, so a failed load is not repeated by later searches.
// Only a complete set of three pointers counts as bound.
BOOL BindProcessStatus()
{
    if (!g_processStatus.tried) {
        g_processStatus.tried = TRUE;
        g_processStatus.library = LoadSystemLibrary(L"psapi.dll");
        if (g_processStatus.library) {
            g_processStatus.enumProcesses =
                reinterpret_cast<EnumProcessesFn>(GetProcAddress(g_processStatus.library, "EnumProcesses"));
            g_processStatus.enumProcessModules = reinterpret_cast<EnumProcessModulesFn>(
                GetProcAddress(g_processStatus.library, "EnumProcessModules"));
            g_processStatus.getModuleBaseName = reinterpret_cast<GetModuleBaseNameFn>(
                GetProcAddress(g_processStatus.library, "GetModuleBaseNameW"));
        }
    }
    return g_processStatus.enumProcesses && g_processStatus.enumProcessModules
           && g_processStatus.getModuleBaseName;
}

// Room for 4096 / 4 = 1024 ids; any beyond that are not searched.
const DWORD kProcessIdBytes = 4096;
const int kNameChars = 260;

} // namespace

HANDLE FindProcessByName(const wchar_t* exeName)
{
    if (!BindProcessStatus() || !exeName)
        return NULL;
    DWORD ids[kProcessIdBytes / sizeof(DWORD)];
    DWORD bytes = 0;
    if (!g_processStatus.enumProcesses(ids, kProcessIdBytes, &bytes))
        return NULL;
    DWORD count = bytes / sizeof(DWORD);
    for (DWORD i = 0; i < count; ++i) {
        wchar_t name[kNameChars];
        ZeroMemory(name, sizeof(name));
        BoundedCopy(name, kNameChars, L"unknown");
        BOOL nameRead = FALSE;
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]);
        if (process) {
            // The first module of a process is its executable.
            HMODULE firstModule = NULL;
            DWORD needed = 0;
            // Room for a single module is enough: the call still succeeds and puts the size of the
            // full list in needed, which is ignored.
            if (g_processStatus.enumProcessModules(process, &firstModule, sizeof(firstModule), &needed))
                nameRead = g_processStatus.getModuleBaseName(process, firstModule, name, kNameChars) > 0;
        }
        name[kNameChars - 1] = L'\0';
        UppercaseAscii(name);
        // A process whose name could not be read keeps the placeholder and
        // never matches, not even a lookup for the placeholder itself.
        if (nameRead && lstrcmpiW(name, exeName) == 0)
            return process;
        // A handle that is not returned is closed before the next id is tried.
        if (process)
            CloseHandle(process);
    }
    return NULL;
}

void ReleaseProcessLookup()
{
    if (g_processStatus.library)
        FreeLibrary(g_processStatus.library);
    // Resetting tried together with the pointers makes a later search bind afresh instead of
    // calling into the unloaded library.
    g_processStatus.tried = FALSE;
    g_processStatus.library = NULL;
    g_processStatus.enumProcesses = NULL;
    g_processStatus.enumProcessModules = NULL;
    g_processStatus.getModuleBaseName = NULL;
}
