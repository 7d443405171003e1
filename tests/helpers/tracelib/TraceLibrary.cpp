// A stand-in for the optional trace library QXTRAC32.DLL. It exports the three
// entry points by their decorated names (see TraceLibrary.def) and writes
// every call to QXTRAC32.log beside the program that loaded it (where the
// library itself lies, unless the program runs it from a copy), one line per call:
//   register|<module>|<level>=<name>/<flag>,...
//   trace|<module>|<level name or number>|<level>|<text>
//   cleanup
#include <windows.h>
#include <stdio.h>
#include <string.h>

// Formats each trace call as a line of text and appends it to the log. Registration fills the one
// shared module slot and returns its address, which the caller passes back with each trace call so
// that the module name and level names can be looked up. DllMain must run first, since it sets the
// module handle and the lock that logging uses.
struct TRACE_MAP_ENTRY {
    DWORD level;
    const char* name;
    DWORD flag;
};

namespace {

struct ModuleEntry {
    char module[64];
    const TRACE_MAP_ENTRY* map;
};

ModuleEntry moduleEntry;
CRITICAL_SECTION logLock;

void WriteLogLine(const char* line)
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
    char* slash = strrchr(path, '\\');
    if (length == 0 || length >= MAX_PATH || !slash || slash - path + 14 >= MAX_PATH)
        return;
    strcpy(slash + 1, "QXTRAC32.log");
    EnterCriticalSection(&logLock);
    FILE* log = fopen(path, "ab");
    if (log) {
        fputs(line, log);
        fputs("\r\n", log);
        fclose(log);
    }
    LeaveCriticalSection(&logLock);
}

const char* LevelName(const ModuleEntry* entry, DWORD level)
{
    // The table ends at the first entry with a null name; a null table yields "?".
    for (const TRACE_MAP_ENTRY* e = entry->map; e && e->name; ++e)
        if (e->level == level)
            return e->name;
    return "?";
}

}  // namespace

extern "C" {

void* __cdecl TraceRegisterModule(const char* module, TRACE_MAP_ENTRY* map)
{
    lstrcpynA(moduleEntry.module, module ? module : "", sizeof(moduleEntry.module));
    // Only the pointer is kept, so the caller's table must outlive later TraceString calls.
    moduleEntry.map = map;
    char line[1024];
    int used = snprintf(line, sizeof(line), "register|%s|", moduleEntry.module);
    // snprintf returns the untruncated length, so checking used against 960 first keeps the
    // remaining size from wrapping below zero.
    for (const TRACE_MAP_ENTRY* e = map; e && e->name && used < (int)sizeof(line) - 64; ++e)
        used += snprintf(line + used, sizeof(line) - used, "%s%lu=%s/%lu", e == map ? "" : ",",
                         (unsigned long)e->level, e->name, (unsigned long)e->flag);
    WriteLogLine(line);
    return &moduleEntry;
}

void __cdecl TraceCleanup()
{
    WriteLogLine("cleanup");
}

void __cdecl TraceString(void* entry, DWORD level, const char* text)
{
    const ModuleEntry* module = static_cast<const ModuleEntry*>(entry);
    char line[1200];
    snprintf(line, sizeof(line), "trace|%s|%s|%lu|%s", module->module, LevelName(module, level),
             (unsigned long)level, text ? text : "(null)");
    WriteLogLine(line);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        InitializeCriticalSection(&logLock);
    } else if (reason == DLL_PROCESS_DETACH) {
        DeleteCriticalSection(&logLock);
    }
    return TRUE;
}

}  // extern "C"
