#include "util/TraceLibrary.h"
#include "filesystem/TrustedFile.h"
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

// The library while it is bound: held by the trust check, or its copy.
CTrustedFile& TraceFile()
{
    static CTrustedFile file;
    return file;
}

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
        // Only the one beside the program: the elevated program never binds a
        // library of this name from the current folder or the search path. It
        // is loaded as the trust check allows, as the suite's components are:
        // in place when no one else may change its folder, else from a copy of
        // its own that lives as long as the process; one that fails the check
        // is not loaded, and the program runs without traces.
        wchar_t path[MAX_PATH];
        if (GetProgramFolderFilePath(kTraceLibraryName, path, MAX_PATH) && TraceFile().Acquire(path, CopyApart)) {
            CRunFolderScope folder(TraceFile().RunFolder());
            if (folder.Entered())
                binding.library = TraceFile().Load();
        }
        if (binding.library) {
            binding.registerModule = reinterpret_cast<RegisterModuleProc>(
                GetProcAddress(binding.library, kTraceRegisterExport));
            binding.cleanup = reinterpret_cast<CleanupProc>(
                GetProcAddress(binding.library, kTraceCleanupExport));
            binding.traceString = reinterpret_cast<TraceStringProc>(
                GetProcAddress(binding.library, kTraceStringExport));
            if (binding.registerModule && binding.cleanup && binding.traceString) {
                TraceFile().LogRan(KindFile, path, L"trace library");
                binding.moduleEntry = binding.registerModule(kTraceModuleName, traceMap);
            } else {
                FreeLibrary(binding.library);
                ForgetBinding();
            }
        }
        if (!binding.library)
            TraceFile().Release();
    }
    return binding.library != NULL;
}

void UnloadTraceLibrary()
{
    CQXLock guard(TraceLock());
    if (binding.cleanup)
        binding.cleanup();
    if (binding.library)
        FreeLibrary(binding.library);
    ForgetBinding();
    TraceFile().Release();
}

void TraceText(DWORD level, const char* text)
{
    // No lock: the library accepts calls from several threads.
    CModuleTableEntry* entry = binding.moduleEntry;
    TraceStringProc traceString = binding.traceString;
    if (entry && traceString && text)
        traceString(entry, level, text);
}
