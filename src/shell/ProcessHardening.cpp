#include "shell/ProcessHardening.h"
#include <windows.h>

namespace {

// PROCESS_MITIGATION_POLICY value and policy record of the redirection trust
// mitigation; older SDK headers do not declare them.
const int kProcessRedirectionTrustPolicy = 16;

struct RedirectionTrustPolicy {
    DWORD flags;  // bit 0: enforce redirection trust, bit 1: audit only
};

// Limits the library search before every other static object of the program
// is made: those may load libraries (the trace library is loaded at start-up)
// and the libraries they load may load others by name. The imports of the
// program file itself are resolved before any of its code runs: each of them
// is a library that Windows keeps as a known one, loaded from the system
// folder only, or is bound at run time by its full path there.
struct CEarlySearchLimit {
    CEarlySearchLimit() { LimitLibrarySearchToSystemFolder(); }
};

CEarlySearchLimit g_earlySearchLimit __attribute__((init_priority(101)));

} // namespace

void EnableRedirectionGuard()
{
    typedef BOOL(WINAPI * SetPolicyFn)(int, PVOID, SIZE_T);
    HMODULE kernel = GetModuleHandleW(L"kernel32");
    if (!kernel)
        return;
    SetPolicyFn setPolicy =
        reinterpret_cast<SetPolicyFn>(GetProcAddress(kernel, "SetProcessMitigationPolicy"));
    if (!setPolicy)
        return;
    RedirectionTrustPolicy policy;
    policy.flags = 1;
    setPolicy(kProcessRedirectionTrustPolicy, &policy, sizeof(policy));
}

BOOL LimitLibrarySearchToSystemFolder()
{
    typedef BOOL(WINAPI * SetDirectoriesFn)(DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel)
        return FALSE;
    SetDirectoriesFn setDirectories =
        reinterpret_cast<SetDirectoriesFn>(GetProcAddress(kernel, "SetDefaultDllDirectories"));
    return setDirectories && setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}
