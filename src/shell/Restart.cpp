/*
 * Enables the shutdown privilege in the process token, then asks Windows to reboot. A failed
 * privilege step does not prevent the request.
 */
#include "shell/Restart.h"
#include "util/Owners.h"

void RestartComputer()
{
    HANDLE rawToken = NULL;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &rawToken)) {
        CHandleOwner token(rawToken);
        TOKEN_PRIVILEGES privileges;
        ZeroMemory(&privileges, sizeof(privileges));
        if (LookupPrivilegeValueW(NULL, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
            privileges.PrivilegeCount = 1;
            privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
            // A token holds this privilege disabled by default, and ExitWindowsEx needs it
            // enabled, so this comes first.
            AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, NULL, NULL);
        }
    }
    ExitWindowsEx(EWX_REBOOT, 0);
}
