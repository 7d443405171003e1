/*
 * Loads an optional DLL at run time, looks up its exports and keeps them, with the module entry
 * from registration, in one static binding. Loading and unloading take the same lock, and a
 * repeated load finds the binding already filled. TraceText goes through the binding and does
 * nothing while the entry or the function is NULL.
 */
#include "util/TraceLibrary.h"
#include "util/QXLock.h"
#include "util/SystemFolder.h"

// These decorated names encode the calling convention and parameter types, so each must match its
// function typedef; GetProcAddress compares them exactly, including case.
const char kTraceRegisterExport[] = "?STRegisterModule@@YAPAUCModuleTableEntry@@PBDPAUTRACE_MAP_ENTRY@@@Z";
const char kTraceCleanupExport[] = "?STCleanupCurrentProcessEntry@@YAXXZ";
const char kTraceStringExport[] = "?STTraceString@@YAXPAUCModuleTableEntry@@KPBD@Z";
const wchar_t kTraceLibraryName[] = L"QXTRAC32.DLL";
const char kTraceModuleName[] = "RA";

namespace {

struct CModuleTableEntry;
typedef CModuleTableEntry* (__cdecl* RegisterModuleProc)(const char* module, TRACE_MAP_ENTRY* map);
typedef void (__cdecl* CleanupProc)();
typedef void (__cdecl* TraceStringProc)(CModuleTableEntry* entry, DWORD level, const char* text);

// TraceFunction is level 0 as well, so it is the NULL name, not the level, that tells the end
// entry from the first one.
TRACE_MAP_ENTRY traceMap[] = {
    { TraceFunction, "Function", 0 },
    { TraceInformation, "Information", 1 },
    { TraceError, "Error", 1 },
    { 0, NULL, 0 },
};

struct TraceBinding {
    HMODULE library;
    RegisterModuleProc registerModule;
    CleanupProc cleanup;
    TraceStringProc traceString;
    CModuleTableEntry* moduleEntry;
};

TraceBinding binding;

// Guards loading and registration only. A static object, so that it exists
// before the first load and outlives every unload.
CQXCriticalSection& TraceLock()
{
    static CQXCriticalSection lock;
    return lock;
}

void ForgetBinding()
{
    binding.library = NULL;
    binding.registerModule = NULL;
    binding.cleanup = NULL;
    binding.traceString = NULL;
    binding.moduleEntry = NULL;
}

}  // namespace

const TRACE_MAP_ENTRY* TraceMap() { return traceMap; }

BOOL LoadTraceLibrary()
{
    CQXLock guard(TraceLock());
    if (!binding.library) {
        // Only the copy beside the program: the elevated program never binds a
        // library of this name from the current folder or the search path.
        binding.library = LoadProgramFolderLibrary(kTraceLibraryName);
        if (binding.library) {
            binding.registerModule = reinterpret_cast<RegisterModuleProc>(
                GetProcAddress(binding.library, kTraceRegisterExport));
            binding.cleanup = reinterpret_cast<CleanupProc>(
                GetProcAddress(binding.library, kTraceCleanupExport));
            binding.traceString = reinterpret_cast<TraceStringProc>(
                GetProcAddress(binding.library, kTraceStringExport));
            // All or nothing: if one export is absent, the DLL is freed and the binding cleared,
            // so the next LoadTraceLibrary call starts again from the beginning.
            if (binding.registerModule && binding.cleanup && binding.traceString) {
                // A NULL entry still counts as bound: LoadTraceLibrary returns TRUE, but TraceText
                // writes nothing.
                binding.moduleEntry = binding.registerModule(kTraceModuleName, traceMap);
            } else {
                FreeLibrary(binding.library);
                ForgetBinding();
            }
        }
    }
    return binding.library != NULL;
}

void UnloadTraceLibrary()
{
    CQXLock guard(TraceLock());
    // Cleanup has to run while the DLL is still mapped, because this pointer leads into its code.
    // When nothing is bound, both tests fail and the call has no effect.
    if (binding.cleanup)
        binding.cleanup();
    if (binding.library)
        FreeLibrary(binding.library);
    ForgetBinding();
}

void TraceText(DWORD level, const char* text)
{
    // No lock: the library accepts calls from several threads.
    CModuleTableEntry* entry = binding.moduleEntry;
    TraceStringProc traceString = binding.traceString;
    if (entry && traceString && text)
        traceString(entry, level, text);
}
