// Runs one of the agent helpers in a process of its own, so that a test can
// start it under a Windows version that Wine reports for this file name.
//   raprobe.exe events    prints "<kind>=<name>" for kinds 0 to 4 ("<kind>=" when there is none)
//   raprobe.exe driver    removes the agent's driver service, then prints "done"
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include "remoteaccess/AgentDriverService.h"
#include "remoteaccess/AgentEvents.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    if (wcscmp(argv[1], L"events") == 0) {
        for (int kind = 0; kind <= 4; ++kind) {
            const wchar_t* name = GetAgentEventName(kind);
            printf("%d=%ls\n", kind, name ? name : L"");
        }
        return 0;
    }
    if (wcscmp(argv[1], L"driver") == 0) {
        RemoveAgentDriverService();
        printf("done\n");
        return 0;
    }
    return 2;
}
