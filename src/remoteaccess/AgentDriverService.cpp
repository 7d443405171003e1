#include "remoteaccess/AgentDriverService.h"
#include "shell/Platform.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/SystemFolder.h"

namespace {
const wchar_t kDriverService[] = L"QXNT40K";
const DWORD kStopGraceMs = 2000;
}

void RemoveAgentDriverService()
{
    if (IsWin9xFamily())
        return;
    {
        CServiceHandle manager(OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS));
        if (!manager.IsOpen())
            return;
        CServiceHandle service(OpenServiceW(manager.Get(), kDriverService, DELETE));
        if (!service.IsOpen())
            return;
    }

    // "net" by its full path in the system folder, never through the search path.
    wchar_t net[MAX_PATH];
    if (GetSystemFilePath(L"net.exe", net, MAX_PATH)) {
        char command[MAX_PATH + 32];
        if (WideCharToMultiByte(CP_ACP, 0, net, -1, command, MAX_PATH, NULL, NULL) > 0) {
            char quoted[MAX_PATH + 48] = "\"";
            BoundedAppendA(quoted, sizeof(quoted), command);
            if (BoundedAppendA(quoted, sizeof(quoted), "\" stop qxnt40k"))
                WinExec(quoted, SW_HIDE);
        }
    }
    Sleep(kStopGraceMs);

    CServiceHandle manager(OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS));
    if (!manager.IsOpen())
        return;
    CServiceHandle service(OpenServiceW(manager.Get(), kDriverService, SERVICE_STOP | DELETE));
    if (service.IsOpen()) {
        SERVICE_STATUS status;
        ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
        DeleteService(service.Get());
    }
}
