#include "remoteaccess/AgentServiceControl.h"
#include "filesystem/TrustedFile.h"
#include "util/AnsiText.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "util/SystemFolder.h"

namespace {

const int kCommandChars = MAX_PATH + 64;

// The service manager and a service in it, opened with the access asked for;
// both are closed with the object.
class COpenedService {
public:
    COpenedService(const wchar_t* serviceName, DWORD access)
        : manager(OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS))
    {
        if (manager.IsOpen())
            service.Reset(OpenServiceW(manager.Get(), serviceName, access));
    }
    BOOL IsOpen() const { return service.IsOpen(); }
    SC_HANDLE Get() const { return service.Get(); }
private:
    CServiceHandle manager;
    CServiceHandle service;
};

} // namespace

BOOL CanRemoveService(const wchar_t* serviceName)
{
    COpenedService service(serviceName, DELETE);
    return service.IsOpen();
}

void StartNetStop(const wchar_t* serviceName)
{
    // The removal moves the current folder around, and a "net.exe" there or
    // beside the program must never be the one that runs.
    wchar_t net[MAX_PATH];
    if (!GetSystemFilePath(L"net.exe", net, MAX_PATH))
        return;
    // Held by the trust check until it has been started, as every program is.
    CTrustedFile netProgram;
    if (!netProgram.Acquire(net, NoCopy))
        return;
    wchar_t command[kCommandChars];
    BOOL fitted = BoundedCopy(command, kCommandChars, L"\"");
    fitted = BoundedAppend(command, kCommandChars, netProgram.RunPath()) && fitted;
    fitted = BoundedAppend(command, kCommandChars, L"\" stop ") && fitted;
    fitted = BoundedAppend(command, kCommandChars, serviceName) && fitted;
    if (!fitted)
        return;
    // WinExec takes a narrow command line; a command with no exact narrow
    // form is not started. Multi-byte code pages (UTF-8 among them) take up
    // to 4 bytes a character.
    char narrow[kCommandChars * 4];
    if (ToExactAnsi(command, narrow, sizeof(narrow)) && WinExec(narrow, SW_HIDE) > 31)
        LogRemoval(ActionRan, KindProgram, command);
}

BOOL SendServiceStop(const wchar_t* serviceName)
{
    COpenedService service(serviceName, SERVICE_STOP);
    if (!service.IsOpen())
        return FALSE;
    SERVICE_STATUS status;
    ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
    return TRUE;
}

BOOL DeleteServiceByName(const wchar_t* serviceName)
{
    COpenedService service(serviceName, DELETE);
    if (!service.IsOpen())
        return FALSE;
    if (DeleteService(service.Get()))
        LogRemoval(ActionRemoved, KindService, serviceName);
    else
        LogRemovalFailure(KindService, serviceName, GetLastError());
    return TRUE;
}

BOOL StopAndDeleteService(const wchar_t* serviceName)
{
    if (!SendServiceStop(serviceName))
        return FALSE;
    DeleteServiceByName(serviceName);
    return TRUE;
}
