// The rig part of the agent's folders: what it lays is there, and the agent
// components' unregistration finds its recording copies.
#include <gtest/gtest.h>
#include "AgentTestSupport.h"
#include "SuppliedTrust.h"
#include "Rig.h"
#include "TestSupport.h"
#include "remoteaccess/AgentComponents.h"
#include "shell/ProgramState.h"
#include "wizard/UnInstallDlg.h"

namespace rig {
// Lays the rig's agent folders, confirms through the inventory that each trace is present, and
// then runs the agent components' unregistration on two of them. The copies laid there record how
// they are called, and the test reads that record back. The install has to come first, and the
// record is emptied before and after each test.
extern const RigPart kAgentPart;
}

using namespace qxtest;
using namespace agenttest;

namespace {

class RigAgent : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearRecordedCalls();
        wasUnattended = g_bUnattended;
    }
    void TearDown() override
    {
        g_bUnattended = wasUnattended;
        RemoveTree(rig::SuiteFolder());
        ClearRecordedCalls();
    }
    BOOL wasUnattended;
    // Wine's token is split and its files are the user's: a token that is not
    // split lets the agent's programs and DLLs run in place.
    SuppliedTrust supplied;
};

TEST_F(RigAgent, ItsFoldersRecordTheUnregistrations)
{
    ASSERT_TRUE(rig::kAgentPart.install());
    std::vector<rig::Trace> traces;
    rig::kAgentPart.inventory(&traces);
    for (size_t i = 0; i < traces.size(); ++i)
        EXPECT_TRUE(traces[i].present) << std::string(traces[i].what.begin(), traces[i].what.end());

    g_bUnattended = FALSE;
    CUnInstallDlg dlg;
    const std::wstring older = rig::SuiteFolder() + L"\\Zenqo\\319";
    const std::wstring agent = rig::SuiteFolder() + L"\\319";
    UnregisterAgentComponents(older.c_str(), &dlg);
    UnregisterAgentComponents(agent.c_str(), &dlg);

    std::vector<RecordedCall> calls = RecordedCalls();
    // The older folder accounts for the first call only; the agent folder gives two, with
    // RaPanel.exe run before the library is unregistered.
    ASSERT_EQ(3u, calls.size());
    EXPECT_TRUE(EqualsIgnoreCase(older + L"\\qxasuicom.dll", calls[0].module));
    EXPECT_TRUE(EqualsIgnoreCase(L"RaPanel.exe", calls[1].what));
    EXPECT_TRUE(EqualsIgnoreCase(agent, calls[1].directory));
    EXPECT_TRUE(EqualsIgnoreCase(agent + L"\\qxasuicom.dll", calls[2].module));
}

} // namespace
