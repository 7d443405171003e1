#include "remoteaccess/AgentServiceControl.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "util/SystemFolder.h"

namespace {

const int kCommandChars = MAX_PATH + 64;

} // namespace

BOOL CanRemoveService(const wchar_t* serviceName)
{
    CServiceHandle manager(OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS));
    if (!manager.IsOpen())
        return FALSE;
    CServiceHandle service(OpenServiceW(manager.Get(), serviceName, DELETE));
    return service.IsOpen();
}

void StartNetStop(const wchar_t* serviceName)
{
    // The removal moves the current folder around, and a "net.exe" there or
    // beside the program must never be the one that runs.
    wchar_t net[MAX_PATH];
    if (!GetSystemFilePath(L"net.exe", net, MAX_PATH))
        return;
    wchar_t command[kCommandChars];
    BOOL fitted = BoundedCopy(command, kCommandChars, L"\"");
    fitted = BoundedAppend(command, kCommandChars, net) && fitted;
    fitted = BoundedAppend(command, kCommandChars, L"\" stop ") && fitted;
    fitted = BoundedAppend(command, kCommandChars, serviceName) && fitted;
    if (!fitted)
        return;
    // WinExec takes a narrow command line.
    char narrow[kCommandChars * 2];
    BOOL lossy = FALSE;
    int bytes = WideCharToMultiByte(CP_ACP, 0, command, -1, narrow, sizeof(narrow), NULL, &lossy);
    if (bytes <= 0 || lossy)
        return;
    WinExec(narrow, SW_HIDE);
}

BOOL StopAndDeleteService(const wchar_t* serviceName)
{
    CServiceHandle manager(OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS));
    if (!manager.IsOpen())
        return FALSE;
    CServiceHandle service(OpenServiceW(manager.Get(), serviceName, SERVICE_STOP | DELETE));
    if (!service.IsOpen())
        return FALSE;
    SERVICE_STATUS status;
    ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
    if (DeleteService(service.Get()))
        LogRemoval(ActionRemoved, KindService, serviceName);
    else
        LogRemovalFailure(KindService, serviceName, GetLastError());
    return TRUE;
}
