// A stand-in for the programs the uninstaller starts (the agent panel, the
// authoring tools' uninstallers): records its command line and current
// directory, then ends with exit code 0.
//   recordingexe.exe [args...]        record and end at once
// When an argument "--linger-ms=N" is present the program waits N ms before it ends.
#include <windows.h>
#include <wchar.h>
#include <stdlib.h>
#include "../common/CallRecorder.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(NULL, self, MAX_PATH);
    const wchar_t* name = wcsrchr(self, L'\\');
    RecordCall(name ? name + 1 : self, NULL);
    const wchar_t* linger = wcsstr(GetCommandLineW(), L"--linger-ms=");
    if (linger)
        Sleep(wcstoul(linger + 12, NULL, 10));
    return 0;
}
