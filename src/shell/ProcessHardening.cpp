#include "shell/ProcessHardening.h"
#include <windows.h>

namespace {

// PROCESS_MITIGATION_POLICY value and policy record of the redirection trust
// mitigation; older SDK headers do not declare them.
const int kProcessRedirectionTrustPolicy = 16;

struct RedirectionTrustPolicy {
    DWORD flags;  // bit 0: enforce redirection trust, bit 1: audit only
};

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
