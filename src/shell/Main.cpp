// Entry point of qxcliun.exe: the Windows GUI entry with the wide command line.
#include <windows.h>
#include "remoteaccess/ProcessLookup.h"
#include "shell/EntryFlow.h"
#include "shell/ProcessHardening.h"
#include "util/RemovalLog.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int)
{
    EnableRedirectionGuard();
    OpenRemovalLog();
    RunProgram(instance, commandLine);
    ReleaseProcessLookup();
    CloseRemovalLog();
    return 0;
}
