// The COM self-unregistration of the agent's programs, folder by folder, with
// recording copies under the agent's file names: the panel and the print
// spooler record their command line and current folder, the DLLs record the
// call of their unregistration export.
#include <gtest/gtest.h>
#include "AgentTestSupport.h"
#include "SuppliedTrust.h"
#include "TestSupport.h"
#include "remoteaccess/AgentComponents.h"
#include "shell/ProgramState.h"
#include "wizard/UnInstallDlg.h"

using namespace qxtest;
using namespace agenttest;

namespace {

enum Contents { WithoutPanel, WithPanel };

// What a folder gets, in the order it must happen: a file name, and whether
// it is a program launched with "-UnRegServer" (else a DLL's unregistration).
struct Expected {
    int folder;
    const wchar_t* file;
    bool program;
};

class AgentComponents : public ::testing::Test {
protected:
    AgentComponents() : root(L"agentcomponents"), wasUnattended(g_bUnattended) {}
    void SetUp() override
    {
        ClearRecordedCalls();
        dlg = new CUnInstallDlg;
    }
    void TearDown() override
    {
        delete dlg;
        g_bUnattended = wasUnattended;
        ClearRecordedCalls();
    }
    // An agent folder with the DLLs and the print spooler, and the panel when asked.
    std::wstring MakeFolder(const std::wstring& name, Contents contents)
    {
        std::wstring folder = root / name;
        const wchar_t* dlls[] = {L"qxasuicom.dll", L"raFBDoer.dll", L"raFBDoerps.dll"};
        for (size_t i = 0; i < sizeof(dlls) / sizeof(dlls[0]); ++i)
            EXPECT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), folder + L"\\" + dlls[i]));
        EXPECT_TRUE(CopyFileTo(TestBinFile(L"recordingexe.exe"), folder + L"\\ZnqPrintSpooler.exe"));
        if (contents == WithPanel)
            EXPECT_TRUE(CopyFileTo(TestBinFile(L"recordingexe.exe"), folder + L"\\RaPanel.exe"));
        return folder;
    }
    void ExpectCalls(const std::vector<std::wstring>& folders, const Expected* expected, size_t count)
    {
        std::vector<RecordedCall> calls = RecordedCalls();
        ASSERT_EQ(count, calls.size()) << Describe(calls);
        for (size_t i = 0; i < count; ++i) {
            const std::wstring& folder = folders[expected[i].folder];
            std::wstring file = folder + L"\\" + expected[i].file;
            EXPECT_TRUE(EqualsIgnoreCase(file, calls[i].module)) << i << ": " << Describe(calls);
            if (expected[i].program) {
                EXPECT_TRUE(EqualsIgnoreCase(expected[i].file, calls[i].what)) << i;
                EXPECT_NE(std::wstring::npos, calls[i].commandLine.find(L" -UnRegServer")) << i;
                EXPECT_TRUE(EqualsIgnoreCase(folder, calls[i].directory)) << i << ": " << Describe(calls);
            } else {
                EXPECT_EQ(L"DllUnregisterServer", calls[i].what) << i;
            }
        }
    }
    static std::string Describe(const std::vector<RecordedCall>& calls)
    {
        std::string text;
        for (size_t i = 0; i < calls.size(); ++i) {
            std::wstring line = calls[i].what + L" " + calls[i].module + L" in " + calls[i].directory;
            text += std::string(line.begin(), line.end()) + "\n";
        }
        return text;
    }

    // Wine's token is split and its files are the user's: a token that is not
    // split lets the agent's programs and DLLs run in place.
    SuppliedTrust supplied;
    ScratchFolder root;
    BOOL wasUnattended;
    CUnInstallDlg* dlg;
};

// Folder 0 has no panel, folders 1 and 2 have one. The first folder still
// gets the DLL's unregistration, the folder with the panel gets the launch,
// every folder after it gets nothing.
const Expected kAttended[] = {
    {0, L"qxasuicom.dll", false},
    {1, L"RaPanel.exe", true},
    {1, L"qxasuicom.dll", false},
};

// Unattended, the print spooler and the two "raFBDoer" DLLs follow in each
// folder that is handled. (Wine treats the verb "runas" like "open", so the
// verb itself cannot be seen here.)
const Expected kUnattended[] = {
    {0, L"qxasuicom.dll", false},
    {0, L"ZnqPrintSpooler.exe", true},
    {0, L"raFBDoer.dll", false},
    {0, L"raFBDoerps.dll", false},
    {1, L"RaPanel.exe", true},
    {1, L"qxasuicom.dll", false},
    {1, L"ZnqPrintSpooler.exe", true},
    {1, L"raFBDoer.dll", false},
    {1, L"raFBDoerps.dll", false},
};

struct RunCase {
    const char* name;
    BOOL unattended;
    const Expected* expected;
    size_t count;
};

const RunCase kRunCases[] = {
    {"Attended", FALSE, kAttended, sizeof(kAttended) / sizeof(kAttended[0])},
    {"Unattended", TRUE, kUnattended, sizeof(kUnattended) / sizeof(kUnattended[0])},
};

class AgentComponentRuns : public AgentComponents, public ::testing::WithParamInterface<RunCase> {};

TEST_P(AgentComponentRuns, UnregisterUntilTheFirstFolderWithThePanel)
{
    const RunCase& c = GetParam();
    g_bUnattended = c.unattended;
    std::vector<std::wstring> folders;
    folders.push_back(MakeFolder(L"first", WithoutPanel));
    folders.push_back(MakeFolder(L"second", WithPanel));
    folders.push_back(MakeFolder(L"third", WithPanel));

    UnregisterAgentComponents(folders[0].c_str(), dlg);
    EXPECT_TRUE(dlg->agentPanelUnregPending);
    UnregisterAgentComponents(folders[1].c_str(), dlg);
    EXPECT_FALSE(dlg->agentPanelUnregPending);
    UnregisterAgentComponents(folders[2].c_str(), dlg);

    ExpectCalls(folders, c.expected, c.count);
}

INSTANTIATE_TEST_SUITE_P(Runs, AgentComponentRuns, ::testing::ValuesIn(kRunCases),
                         [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

TEST_F(AgentComponents, NothingRunsOnceThePanelIsDone)
{
    g_bUnattended = TRUE;
    std::wstring folder = MakeFolder(L"done", WithPanel);
    dlg->agentPanelUnregPending = FALSE;

    UnregisterAgentComponents(folder.c_str(), dlg);

    EXPECT_TRUE(RecordedCalls().empty());
}

TEST_F(AgentComponents, AnEmptyFolderKeepsThePanelPending)
{
    g_bUnattended = TRUE;
    UnregisterAgentComponents(L"", dlg);
    UnregisterAgentComponents(NULL, dlg);

    EXPECT_TRUE(dlg->agentPanelUnregPending);
    EXPECT_TRUE(RecordedCalls().empty());
}

// The panel's unregistration is waited for three seconds at most: a panel
// that lingers for six does not hold the removal for longer.
TEST_F(AgentComponents, ALingeringPanelIsWaitedForThreeSeconds)
{
    g_bUnattended = FALSE;
    std::wstring folder = MakeFolder(L"lingering", WithPanel);
    ASSERT_TRUE(WritePrivateProfileStringW(L"recording", L"LingerMs", L"6000",
                                           (folder + L"\\RaPanel.exe.ini").c_str()));

    DWORD start = GetTickCount();
    UnregisterAgentComponents(folder.c_str(), dlg);
    DWORD elapsed = GetTickCount() - start;

    EXPECT_GE(elapsed, 2700u);
    EXPECT_LT(elapsed, 5000u);
    ASSERT_FALSE(RecordedCalls().empty());
    EXPECT_TRUE(EqualsIgnoreCase(L"RaPanel.exe", RecordedCalls()[0].what));
}

// A program or DLL that fails the trust check (here: someone has it open for
// writing, so what would run is not what was checked) is not run but deleted.
TEST_F(AgentComponents, AnUntrustedComponentIsDeletedInsteadOfRun)
{
    g_bUnattended = FALSE;
    std::wstring folder = MakeFolder(L"untrusted", WithPanel);
    std::wstring panel = folder + L"\\RaPanel.exe";
    std::wstring component = folder + L"\\qxasuicom.dll";
    const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE panelWriter = CreateFileW(panel.c_str(), GENERIC_WRITE, shareAll, NULL, OPEN_EXISTING, 0, NULL);
    HANDLE componentWriter = CreateFileW(component.c_str(), GENERIC_WRITE, shareAll, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, panelWriter);
    ASSERT_NE(INVALID_HANDLE_VALUE, componentWriter);

    UnregisterAgentComponents(folder.c_str(), dlg);
    CloseHandle(panelWriter);
    CloseHandle(componentWriter);

    EXPECT_TRUE(RecordedCalls().empty()) << Describe(RecordedCalls());
    EXPECT_FALSE(FileExists(panel));
    EXPECT_FALSE(FileExists(component));
    EXPECT_FALSE(dlg->agentPanelUnregPending);
}

} // namespace
