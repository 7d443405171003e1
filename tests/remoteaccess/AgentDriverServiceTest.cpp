// Removal of the agent's kernel-driver service "QXNT40K", registered for real
// through the service manager, with a recording stand-in for "net".
#include <gtest/gtest.h>
#include "AgentTestSupport.h"
#include "TestSupport.h"
#include "remoteaccess/AgentDriverService.h"

using namespace qxtest;
using namespace agenttest;

namespace {

class DriverService : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteServiceIfPresent(kDriverService);
        ClearRecordedCalls();
        ASSERT_TRUE(net.IsInPlace());
    }
    void TearDown() override
    {
        DeleteServiceIfPresent(kDriverService);
        ClearRecordedCalls();
    }
    RecordingNetCommand net;
};

TEST_F(DriverService, IsStoppedAndDeletedWithNetFromTheSystemFolder)
{
    ASSERT_TRUE(CreateDriverService(kDriverService, L"system32\\drivers\\qxnt40k.sys"));

    RemoveAgentDriverService();

    EXPECT_FALSE(ServiceExists(kDriverService));
    // "net" is started without waiting for it, two seconds before the service goes.
    ASSERT_TRUE(WaitUntil([this]() { return !net.CommandLines().empty(); }, 10000));
    std::vector<std::wstring> lines = net.CommandLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_TRUE(EqualsIgnoreCase(Quote(SystemFolder() + L"\\net.exe") + L" stop qxnt40k", lines[0]))
        << std::string(lines[0].begin(), lines[0].end());
}

TEST_F(DriverService, WithoutTheServiceNothingIsStarted)
{
    ASSERT_FALSE(ServiceExists(kDriverService));

    RemoveAgentDriverService();

    // Give a wrongly started command the time to show up.
    Sleep(1500);
    EXPECT_TRUE(net.CommandLines().empty());
    EXPECT_FALSE(ServiceExists(kDriverService));
}

TEST_F(DriverService, StaysOnWindows98)
{
    ASSERT_TRUE(CreateDriverService(kDriverService, L"system32\\drivers\\qxnt40k.sys"));
    ProcessResult result = RunHelperAsVersion(L"raprobe.exe", L"raprobedrv98.exe", L"win98", L"driver");
    ASSERT_TRUE(result.finished);
    ASSERT_NE(std::string::npos, result.output.find("done"));

    EXPECT_TRUE(ServiceExists(kDriverService));
    // Had the probe gone on, "net" would have run during its two-second pause.
    EXPECT_TRUE(net.CommandLines().empty());
}

} // namespace
