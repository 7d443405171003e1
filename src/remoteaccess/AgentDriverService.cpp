#include "remoteaccess/AgentDriverService.h"
#include "shell/Platform.h"
#include "util/AnsiText.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/SystemFolder.h"

namespace {

const wchar_t kDriverService[] = L"QXNT40K";
const DWORD kStopGraceMs = 2000;
const int kCommandChars = MAX_PATH + 32;

// Starts, hidden and without waiting, "net stop qxnt40k" with "net" named by
// its full path in the system folder: the removal moves the current folder
// around, and a "net.exe" there or beside the program must never be the one
// that runs. WinExec takes a narrow command line; a system path that has no
// exact narrow form is not started at all.
void StartNetStop()
{
    wchar_t net[MAX_PATH];
    if (!GetSystemFilePath(L"net.exe", net, MAX_PATH))
        return;
    wchar_t command[kCommandChars];
    BOOL fitted = BoundedCopy(command, kCommandChars, L"\"");
    fitted = BoundedAppend(command, kCommandChars, net) && fitted;
    fitted = BoundedAppend(command, kCommandChars, L"\" stop qxnt40k") && fitted;
    if (!fitted)
        return;
    // Multi-byte code pages (UTF-8 among them) take up to 4 bytes a character.
    char narrow[kCommandChars * 4];
    if (ToExactAnsi(command, narrow, sizeof(narrow)))
        WinExec(narrow, SW_HIDE);
}

} // namespace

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

    StartNetStop();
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
