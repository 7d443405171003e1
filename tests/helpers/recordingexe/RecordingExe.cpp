// A stand-in for the programs the uninstaller starts (the agent panel, the
// authoring tools' uninstallers): records its command line and current
// directory, then ends with exit code 0.
//   recordingexe.exe [args...]        record and end at once
// When an argument "--linger-ms=N" is present the program waits N ms before it ends.
//
// A copy started with a command line it cannot choose (an uninstaller's) reads
// its settings from a file beside it, named like the program with ".ini"
// added ("tool.exe.ini"), section [recording]:
//   LingerMs=N        wait N ms after recording, before ending
//   PingClass=Name    before recording, send a message to the top-level window
//                     of that class (10 s time-out) and add ";ping=<reply>" to
//                     the record, or ";ping=timeout" / ";ping=nowindow"
//   ServiceProbe=Name add ";service=present" or ";service=absent" to the
//                     record: whether that service existed when the program ran
//
// Built twice: as a GUI program (recordingexe.exe) and as a console program
// (recordingconsole.exe). The console form adds to its record whether it has
// a console of its own (";console=own", or ";console=shared" when it shares
// its parent's, ";console=none" without one) and whether that console has a
// window (";window=yes" or ";window=no").
//
// Built as recordingdepexe.exe it imports "qxdep.dll" by name, as the suite's
// programs import their companion libraries: without one found it does not start.
#include <windows.h>
#include <wchar.h>
#include <stdlib.h>
#include "../common/CallRecorder.h"
#include "../common/QxDepImport.h"

namespace {

const UINT kPingMessage = WM_APP + 0x51;

void AppendText(wchar_t* text, size_t capacity, const wchar_t* more)
{
    size_t length = wcslen(text);
    if (length + 1 < capacity) {
        wcsncpy(text + length, more, capacity - length - 1);
        text[capacity - 1] = L'\0';
    }
}

void Ping(const wchar_t* windowClass, wchar_t* what, size_t capacity)
{
    HWND target = FindWindowW(windowClass, NULL);
    if (!target) {
        AppendText(what, capacity, L";ping=nowindow");
        return;
    }
    DWORD_PTR reply = 0;
    if (!SendMessageTimeoutW(target, kPingMessage, 0, 0, SMTO_NORMAL, 10000, &reply)) {
        AppendText(what, capacity, L";ping=timeout");
        return;
    }
    wchar_t text[48];
    _snwprintf(text, 47, L";ping=%lu", static_cast<unsigned long>(reply));
    text[47] = L'\0';
    AppendText(what, capacity, text);
}

void ProbeService(const wchar_t* name, wchar_t* what, size_t capacity)
{
    SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_CONNECT);
    SC_HANDLE service = manager ? OpenServiceW(manager, name, SERVICE_QUERY_STATUS) : NULL;
    AppendText(what, capacity, service ? L";service=present" : L";service=absent");
    if (service)
        CloseServiceHandle(service);
    if (manager)
        CloseServiceHandle(manager);
}

#ifdef QX_RECORDING_CONSOLE
void DescribeConsole(wchar_t* what, size_t capacity)
{
    DWORD processes[8];
    DWORD count = GetConsoleProcessList(processes, 8);
    if (count == 0)
        AppendText(what, capacity, GetStdHandle(STD_OUTPUT_HANDLE) ? L";console=shared" : L";console=none");
    else
        AppendText(what, capacity, count == 1 ? L";console=own" : L";console=shared");
    AppendText(what, capacity, GetConsoleWindow() ? L";window=yes" : L";window=no");
}
#endif

int Run()
{
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(NULL, self, MAX_PATH);
    const wchar_t* name = wcsrchr(self, L'\\');
    wchar_t what[512] = L"";
    AppendText(what, 512, name ? name + 1 : self);

    wchar_t settings[MAX_PATH + 8] = L"";
    AppendText(settings, MAX_PATH + 8, self);
    AppendText(settings, MAX_PATH + 8, L".ini");
    DWORD lingerMs = GetPrivateProfileIntW(L"recording", L"LingerMs", 0, settings);
    wchar_t pingClass[128] = L"";
    GetPrivateProfileStringW(L"recording", L"PingClass", L"", pingClass, 128, settings);

    wchar_t serviceProbe[128] = L"";
    GetPrivateProfileStringW(L"recording", L"ServiceProbe", L"", serviceProbe, 128, settings);

    if (pingClass[0])
        Ping(pingClass, what, 512);
    if (serviceProbe[0])
        ProbeService(serviceProbe, what, 512);
#ifdef QX_RECORDING_CONSOLE
    DescribeConsole(what, 512);
#endif
    RecordCall(what, NULL);
    QX_USE_QXDEP();

    const wchar_t* linger = wcsstr(GetCommandLineW(), L"--linger-ms=");
    if (linger)
        Sleep(wcstoul(linger + 12, NULL, 10));
    if (lingerMs)
        Sleep(lingerMs);
    return 0;
}

} // namespace

#ifdef QX_RECORDING_CONSOLE
int wmain()
{
    return Run();
}
#else
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return Run();
}
#endif
