#pragma once
// Binding of the optional in-house trace library "QXTRAC32.DLL". When it is
// absent, or lacks one of its three exports, tracing silently does nothing.
#include <windows.h>

enum TraceLevel {
    TraceFunction = 0,
    TraceInformation = 1,
    TraceError = 2
};

// One entry of the trace map handed to the library at registration: level,
// the level's name and a flag whose meaning is the library's own. The map
// ends with an all-zero entry.
struct TRACE_MAP_ENTRY {
    DWORD level;
    const char* name;
    DWORD flag;
};

// The library's exports, by their decorated names (cdecl, C++ linkage).
extern const char kTraceRegisterExport[];
extern const char kTraceCleanupExport[];
extern const char kTraceStringExport[];
extern const wchar_t kTraceLibraryName[];
extern const char kTraceModuleName[];   // "RA"

// Loads the library once, from the program's own folder, and registers the
// module "RA" with the trace map. It goes through the trust check as every
// library the program loads: in place when its folder is protected, else from
// a copy of its own; refused, it is not loaded (the refusal is logged).
// Returns 1 when the library is bound (now or before), 0 otherwise.
BOOL LoadTraceLibrary();

// Lets the library clean up, frees it and forgets the module entry and every
// entry point, so a later TraceText does nothing; a copy goes with it.
void UnloadTraceLibrary();

// Writes text at level when the library is bound. Callable from any thread.
void TraceText(DWORD level, const char* text);

// The map registered with the library (static; lives for the whole run).
const TRACE_MAP_ENTRY* TraceMap();
