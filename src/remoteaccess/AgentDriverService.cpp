#include "remoteaccess/AgentDriverService.h"
#include "remoteaccess/AgentServiceControl.h"
#include "shell/Platform.h"
#include "util/RemovalLog.h"

namespace {

const wchar_t kDriverService[] = L"QXNT40K";
const DWORD kStopGraceMs = 2000;

} // namespace

void RemoveAgentDriverService()
{
    if (IsWin9xFamily())
        return;
    if (!CanRemoveService(kDriverService))
        return;
    // "net stop" first (hidden, not waited for), a grace period, then the
    // service manager stops and deletes what is still there.
    StartNetStop(L"qxnt40k");
    SleepPrescribed(kStopGraceMs);
    StopAndDeleteService(kDriverService);
}
