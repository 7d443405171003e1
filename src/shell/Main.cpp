// Entry point of qxcliun.exe: the Windows GUI entry with the wide command line.
#include <windows.h>
#include "remoteaccess/ProcessLookup.h"
#include "shell/EntryFlow.h"
#include "shell/ProcessHardening.h"
#include "util/RemovalLog.h"
#include "util/TraceLibrary.h"
#include "util/WinInetBinding.h"
#include "util/unurl/UrlMgr.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int)
{
    EnableRedirectionGuard();
    OpenRemovalLog(commandLine);
    LoadTraceLibrary();
    int exitCode = RunProgram(instance, commandLine);
    ReleaseProcessLookup();
    // The request service goes before the libraries it calls into.
    g_UrlMgr.Shutdown();
    UnbindWinInet();
    UnloadTraceLibrary();
    // The summary closes the log with the exit code.
    CloseRemovalLog(static_cast<DWORD>(exitCode));
    return exitCode;
}
