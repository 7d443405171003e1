// The agent shutdown's own steps: the wait for the agent's processes and the
// 9x family's start entry.
#include <gtest/gtest.h>
#include <string>
#include "TestSupport.h"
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
