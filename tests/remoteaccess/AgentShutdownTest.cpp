// The agent shutdown's own steps: the wait for the agent's processes, the
// order of the lookup and the first signals, and the 9x family's start entry.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "TestSupport.h"
#include "remoteaccess/AgentEvents.h"
#include "remoteaccess/AgentShutdown.h"
#include "wizard/UnInstallDlg.h"

using namespace qxtest;

namespace {

const wchar_t kRunServicesKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices";

struct WaitCase {
    const char* name;
    DWORD panelMs;   // 0: no panel process
    DWORD appMs;     // 0: no agent application process
};

class WaitForAgentProcessesCases : public ::testing::TestWithParam<WaitCase> {};

// Whichever processes are there have ended when the wait returns (they end
// well within its five seconds): the wait is on each present one, and on all.
TEST_P(WaitForAgentProcessesCases, WaitsForEveryProcessThatIsThere)
{
    const WaitCase& c = GetParam();
    BackgroundProcess panel;
    BackgroundProcess app;
    CUnInstallDlg dlg;
    if (c.panelMs) {
        ASSERT_TRUE(panel.Start(Quote(TestBinFile(L"testagent.exe")) + L" linger " + std::to_wstring(c.panelMs)));
        dlg.hAgentPanelProcess = panel.Handle();
    }
    if (c.appMs) {
        ASSERT_TRUE(app.Start(Quote(TestBinFile(L"testagent.exe")) + L" linger " + std::to_wstring(c.appMs)));
        dlg.hAgentAppProcess = app.Handle();
    }

    WaitForAgentProcesses(&dlg);

    if (c.panelMs)
        EXPECT_FALSE(panel.IsRunning());
    if (c.appMs)
        EXPECT_FALSE(app.IsRunning());
    // The handles are the caller's: still open (the dialog object must not close them too).
    if (c.panelMs)
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(dlg.hAgentPanelProcess, 0));
    if (c.appMs)
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(dlg.hAgentAppProcess, 0));
    dlg.hAgentPanelProcess = NULL;
    dlg.hAgentAppProcess = NULL;
}

INSTANTIATE_TEST_SUITE_P(Table, WaitForAgentProcessesCases,
                         ::testing::Values(WaitCase{"PanelOnly", 1500, 0}, WaitCase{"AppOnly", 0, 1500},
                                           WaitCase{"BothTheLaterLast", 300, 2000},
                                           WaitCase{"BothTheLaterFirst", 2000, 300}),
                         [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// An agent that ignores its exit signals for 8 s: the wait gives up after its
// 5 s and leaves it running (bounds wide enough for a loaded machine, apart
// from the 8 s that a wait without end would take).
TEST(WaitForAgentProcesses, GivesUpAfterFiveSeconds)
{
    BackgroundProcess panel;
    BackgroundProcess app;
    ASSERT_TRUE(panel.Start(Quote(TestBinFile(L"testagent.exe")) + L" linger 300"));
    ASSERT_TRUE(app.Start(Quote(TestBinFile(L"testagent.exe")) + L" linger 8000"));
    CUnInstallDlg dlg;
    dlg.hAgentPanelProcess = panel.Handle();
    dlg.hAgentAppProcess = app.Handle();

    DWORD start = GetTickCount();
    WaitForAgentProcesses(&dlg);
    DWORD elapsed = GetTickCount() - start;

    EXPECT_GE(elapsed, 4900u);
    EXPECT_LT(elapsed, 7000u);
    EXPECT_TRUE(app.IsRunning());
    dlg.hAgentPanelProcess = NULL;
    dlg.hAgentAppProcess = NULL;
}

// ---- the order of the shutdown's first steps ---------------------------------

// The agent's window and exit events, owned by this thread, so that whether
// the shutdown has signalled the agent yet can be read at any moment: a
// message posted to a window of this thread waits in its queue.
class AgentSignals {
public:
    AgentSignals() : window(NULL)
    {
        WNDCLASSW windowClass;
        ZeroMemory(&windowClass, sizeof(windowClass));
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(NULL);
        windowClass.lpszClassName = L"znqraagentxhiddenwnd";
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, windowClass.lpszClassName, L"*****znqraagentx*****#####$$$$$", WS_OVERLAPPED,
                                 0, 0, 10, 10, NULL, NULL, windowClass.hInstance, NULL);
        exitX = CreateEventW(NULL, TRUE, FALSE, GetAgentEventName(AgentExitX));
        exit = CreateEventW(NULL, TRUE, FALSE, GetAgentEventName(AgentExit));
    }
    ~AgentSignals()
    {
        if (window)
            DestroyWindow(window);
        UnregisterClassW(L"znqraagentxhiddenwnd", GetModuleHandleW(NULL));
        CloseHandle(exitX);
        CloseHandle(exit);
    }
    bool IsReady() const { return window && exitX && exit; }
    bool MessagePosted() const
    {
        MSG message;
        return PeekMessageW(&message, window, WM_USER + 2, WM_USER + 2, PM_NOREMOVE) && message.wParam == 100;
    }
    bool AnyEventSet() const
    {
        return WaitForSingleObject(exitX, 0) == WAIT_OBJECT_0 || WaitForSingleObject(exit, 0) == WAIT_OBJECT_0;
    }
    bool BothEventsSet() const
    {
        return WaitForSingleObject(exitX, 0) == WAIT_OBJECT_0 && WaitForSingleObject(exit, 0) == WAIT_OBJECT_0;
    }

private:
    HWND window;
    HANDLE exitX;
    HANDLE exit;
};

struct LookupSeen {
    std::wstring exeName;
    bool agentSignalled;   // the window message or an exit event had come by then
};

AgentSignals* g_signals;
HANDLE g_endedProcess;
std::vector<LookupSeen> g_lookups;

// Notes what the agent had been told when the lookup was made, and finds an
// ended process, so that the wait that follows returns at once.
HANDLE ObserveLookup(const wchar_t* exeName)
{
    g_lookups.push_back(LookupSeen{exeName, g_signals->MessagePosted() || g_signals->AnyEventSet()});
    HANDLE copy = NULL;
    DuplicateHandle(GetCurrentProcess(), g_endedProcess, GetCurrentProcess(), &copy, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    return copy;
}

// Both processes are looked up before the agent is told anything: once told,
// they may be gone before they could be waited for.
TEST(StopRemoteAccessAgent, LooksUpTheProcessesBeforeTheFirstSignal)
{
    AgentSignals signals;
    ASSERT_TRUE(signals.IsReady());
    BackgroundProcess ended;
    ASSERT_TRUE(ended.Start(Quote(TestBinFile(L"testagent.exe")) + L" linger 0"));
    ASSERT_TRUE(ended.Wait(20000));
    g_signals = &signals;
    g_endedProcess = ended.Handle();
    g_lookups.clear();
    CUnInstallDlg dlg;

    AgentProcessLookupFn previous = ReplaceAgentProcessLookup(ObserveLookup);
    StopRemoteAccessAgent(&dlg);
    ReplaceAgentProcessLookup(previous);

    ASSERT_EQ(2u, g_lookups.size());
    EXPECT_EQ(L"RAPANEL.EXE", g_lookups[0].exeName);
    EXPECT_EQ(L"RAAGTAPP.EXE", g_lookups[1].exeName);
    for (const LookupSeen& lookup : g_lookups)
        EXPECT_FALSE(lookup.agentSignalled) << std::wstring(lookup.exeName);
    // The agent was told all the same: the observation was not empty.
    EXPECT_TRUE(signals.MessagePosted());
    EXPECT_TRUE(signals.BothEventsSet());
    EXPECT_TRUE(dlg.hAgentPanelProcess == NULL && dlg.hAgentAppProcess == NULL);
}

TEST(RemoveAgentRunServicesEntry, DeletesOnlyTheAgentsValueInTheSuitesView)
{
    const REGSAM k32 = KEY_WOW64_32KEY;
    const REGSAM k64 = KEY_WOW64_64KEY;
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRunServicesKey, L"ZenqoRemoteAccessAgent", L"raagent.exe", k32));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRunServicesKey, L"ZenqoRemoteAccessAgent", L"raagent.exe", k64));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRunServicesKey, L"CorvantAgent", L"agent.exe", k32));

    RemoveAgentRunServicesEntry();

    EXPECT_FALSE(RegValueExists(HKEY_LOCAL_MACHINE, kRunServicesKey, L"ZenqoRemoteAccessAgent", k32));
    EXPECT_TRUE(RegValueExists(HKEY_LOCAL_MACHINE, kRunServicesKey, L"ZenqoRemoteAccessAgent", k64));
    EXPECT_TRUE(RegValueExists(HKEY_LOCAL_MACHINE, kRunServicesKey, L"CorvantAgent", k32));
    DeleteRegValue(HKEY_LOCAL_MACHINE, kRunServicesKey, L"ZenqoRemoteAccessAgent", k64);
    DeleteRegValue(HKEY_LOCAL_MACHINE, kRunServicesKey, L"CorvantAgent", k32);
}

} // namespace
