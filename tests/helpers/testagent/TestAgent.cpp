// A stand-in for the remote-access agent, recording what the uninstaller
// tells it (HKEY_LOCAL_MACHINE "Software\QxTest\Calls", see CallRecorder.h).
//   testagent.exe service          the "qxnthost" service: records "service-stop"
//                                  when told to stop
//   testagent.exe app <linger-ms>  the agent application (run as RAAGTAPP.EXE):
//                                  owns the hidden window and both exit events,
//                                  records "message-<wParam>-<lParam>" for message
//                                  1026 and "exitx-event" / "exit-event" when they
//                                  are set, then lingers and records "app-exit"
//   testagent.exe panel <linger-ms>  the panel (run as RAPANEL.EXE): waits for the
//                                  exit event, lingers and records "panel-exit"
//   testagent.exe linger <ms>      sleeps that long and ends
// Both processes end by themselves after 90 s at the latest. Each signals the
// named event "QxTestAgentReady-<mode>" once it is ready.
#include <windows.h>
#include <stdlib.h>
#include "../common/CallRecorder.h"

namespace {

const wchar_t kServiceName[] = L"qxnthost";
const wchar_t kWindowClass[] = L"znqraagentxhiddenwnd";
const wchar_t kWindowTitle[] = L"*****znqraagentx*****#####$$$$$";
const wchar_t kExitEvent[] = L"Global\\zenqoraagtexitevent";
const wchar_t kExitXEvent[] = L"Global\\&$#zenqoraagtxexitevent$#*";
const UINT kExitMessage = WM_USER + 2;
const DWORD kLifetimeMs = 90000;

SERVICE_STATUS_HANDLE g_statusHandle = NULL;
SERVICE_STATUS g_status;
HANDLE g_stopEvent = NULL;

void Record(const wchar_t* what)
{
    RecordCall(what, NULL);
}

void SignalReady(const wchar_t* mode)
{
    wchar_t name[64];
    _snwprintf(name, 63, L"Global\\QxTestAgentReady-%ls", mode);
    name[63] = L'\0';
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, name);
    if (ready) {
        SetEvent(ready);
        // Kept open for the process's life, so that the test still finds it set.
    }
}

// ---- the service -------------------------------------------------------------

void SetState(DWORD state)
{
    g_status.dwCurrentState = state;
    g_status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    SetServiceStatus(g_statusHandle, &g_status);
}

DWORD WINAPI ServiceControl(DWORD control, DWORD, LPVOID, LPVOID)
{
    if (control == SERVICE_CONTROL_STOP) {
        Record(L"service-stop");
        SetState(SERVICE_STOP_PENDING);
        SetEvent(g_stopEvent);
    }
    return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, LPWSTR*)
{
    ZeroMemory(&g_status, sizeof(g_status));
    g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    g_statusHandle = RegisterServiceCtrlHandlerExW(kServiceName, ServiceControl, NULL);
    if (!g_statusHandle)
        return;
    g_stopEvent = CreateEventW(NULL, TRUE, FALSE, NULL);
    SetState(SERVICE_RUNNING);
    SignalReady(L"service");
    WaitForSingleObject(g_stopEvent, kLifetimeMs);
    SetState(SERVICE_STOPPED);
}

int RunService()
{
    SERVICE_TABLE_ENTRYW table[] = {{const_cast<wchar_t*>(kServiceName), ServiceMain}, {NULL, NULL}};
    return StartServiceCtrlDispatcherW(table) ? 0 : 3;
}

// ---- the agent application ---------------------------------------------------

struct AppState {
    HANDLE exitEvent;
    HANDLE exitXEvent;
    DWORD lingerMs;
    HWND window;
};

AppState g_app;

LRESULT CALLBACK AgentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kExitMessage) {
        wchar_t what[64];
        _snwprintf(what, 63, L"message-%lu-%ld", static_cast<unsigned long>(wParam), static_cast<long>(lParam));
        what[63] = L'\0';
        Record(what);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Records each exit event as it is set, then lingers and ends the process.
DWORD WINAPI WatchExitEvents(LPVOID)
{
    bool exitX = false;
    bool exit = false;
    DWORD start = GetTickCount();
    while ((!exitX || !exit) && GetTickCount() - start < kLifetimeMs) {
        if (!exitX && WaitForSingleObject(g_app.exitXEvent, 0) == WAIT_OBJECT_0) {
            exitX = true;
            Record(L"exitx-event");
        }
        if (!exit && WaitForSingleObject(g_app.exitEvent, 0) == WAIT_OBJECT_0) {
            exit = true;
            Record(L"exit-event");
        }
        Sleep(5);
    }
    Sleep(g_app.lingerMs);
    Record(L"app-exit");
    ExitProcess(0);
    return 0;
}

int RunApp(DWORD lingerMs)
{
    g_app.lingerMs = lingerMs;
    g_app.exitEvent = CreateEventW(NULL, TRUE, FALSE, kExitEvent);
    g_app.exitXEvent = CreateEventW(NULL, TRUE, FALSE, kExitXEvent);
    if (!g_app.exitEvent || !g_app.exitXEvent)
        return 3;
    WNDCLASSW windowClass;
    ZeroMemory(&windowClass, sizeof(windowClass));
    windowClass.lpfnWndProc = AgentWindowProc;
    windowClass.hInstance = GetModuleHandleW(NULL);
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassW(&windowClass))
        return 4;
    // A top-level window that is never shown: FindWindow finds it, the user never sees it.
    g_app.window = CreateWindowExW(0, kWindowClass, kWindowTitle, WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL,
                                   windowClass.hInstance, NULL);
    if (!g_app.window)
        return 5;
    HANDLE watcher = CreateThread(NULL, 0, WatchExitEvents, NULL, 0, NULL);
    if (!watcher)
        return 6;
    SignalReady(L"app");
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

// ---- the panel ----------------------------------------------------------------

int RunPanel(DWORD lingerMs)
{
    // The agent application owns the event; the panel only waits for it.
    HANDLE exitEvent = NULL;
    DWORD start = GetTickCount();
    while (!exitEvent && GetTickCount() - start < kLifetimeMs) {
        exitEvent = OpenEventW(SYNCHRONIZE, FALSE, kExitEvent);
        if (!exitEvent)
            Sleep(10);
    }
    SignalReady(L"panel");
    if (exitEvent)
        WaitForSingleObject(exitEvent, kLifetimeMs);
    Sleep(lingerMs);
    Record(L"panel-exit");
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    DWORD lingerMs = argc > 2 ? wcstoul(argv[2], NULL, 10) : 0;
    if (lstrcmpW(argv[1], L"service") == 0)
        return RunService();
    if (lstrcmpW(argv[1], L"app") == 0)
        return RunApp(lingerMs);
    if (lstrcmpW(argv[1], L"panel") == 0)
        return RunPanel(lingerMs);
    if (lstrcmpW(argv[1], L"linger") == 0) {
        Sleep(lingerMs);
        return 0;
    }
    return 2;
}
