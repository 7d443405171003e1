// The host unregistration in this process: for the settings that send no
// request at all, what stays, what goes, and how "SURL" is written back; a
// request that cannot be queued; and the wait that an answer ends.
#include <gtest/gtest.h>
#include <string>
#include "LogCapture.h"
#include "AgentTestSupport.h"
#include "FakeWebService.h"
#include "RigAgentSettings.h"
#include "TestSupport.h"
#include "remoteaccess/HostUnregistration.h"
#include "remoteaccess/RAHost.h"
#include "util/QXPointerList.h"

using namespace qxtest;

namespace {

// Runs UnregisterRemoteAccessHost on settings stored in the 32-bit registry view while a fake web
// service stands ready to record requests. Each row of the table overwrites part of a registered
// host's settings, and the one test body then checks the request list, the keys that remain and
// the two values "SURL" and "SupportSSL". The service must be up and the settings stored before
// the call, which takes no arguments.
const wchar_t kSite[] = L"127.0.0.110";

struct SilentCase {
    const char* name;
    const wchar_t* siteUrl;
    const wchar_t* siteId;
    const wchar_t* hostName;
    const wchar_t* hostNumber;   // NULL: stored as REG_DWORD 5
    const wchar_t* smt;
    const wchar_t* storedSiteAfter;
    const wchar_t* supportSslAfter;   // "": absent
};

class SilentUnregistration : public ::testing::TestWithParam<SilentCase> {
protected:
    // Clears the whole store after each row, so that a "SupportSSL" left by one row cannot satisfy
    // or spoil the next.
    void TearDown() override { DeleteRegTreeIn(HKEY_LOCAL_MACHINE, rig::kRaStoreKey, KEY_WOW64_32KEY); }
};

// No request; "General" and "Applications" stay, "test" goes, and a stored
// scheme is taken off "SURL" ("https://" then lives on in "SupportSSL").
TEST_P(SilentUnregistration, SendsNothingAndKeepsTheSettings)
{
    const SilentCase& c = GetParam();
    FakeWebService web("silent", FakeWebOptions("127.0.0.110", "ok"));
    ASSERT_TRUE(web.IsReady());
    rig::AgentSettings settings = rig::RegisteredHost(kSite);
    settings.siteUrl = c.siteUrl;
    settings.siteId = c.siteId;
    settings.hostName = c.hostName;
    // A std::wstring must not be built from a null pointer, so NULL becomes empty text here and
    // the DWORD follows once the settings are written.
    settings.hostNumber = c.hostNumber ? c.hostNumber : L"";
    settings.smt = c.smt;
    ASSERT_TRUE(rig::WriteAgentSettings(settings));
    if (!c.hostNumber)
        ASSERT_TRUE(SetRegDword(HKEY_LOCAL_MACHINE, rig::kRaGeneralKey, L"HID", 5, KEY_WOW64_32KEY));

    UnregisterRemoteAccessHost();

    EXPECT_TRUE(web.Requests().empty());
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, rig::kRaGeneralKey, KEY_WOW64_32KEY));
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, rig::kRaApplicationsKey, KEY_WOW64_32KEY));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, rig::kRaTestKey, KEY_WOW64_32KEY));
    EXPECT_EQ(std::wstring(c.storedSiteAfter),
              GetRegString(HKEY_LOCAL_MACHINE, rig::kRaGeneralKey, L"SURL", KEY_WOW64_32KEY));
    EXPECT_EQ(std::wstring(c.supportSslAfter),
              GetRegString(HKEY_LOCAL_MACHINE, rig::kRaGeneralKey, L"SupportSSL", KEY_WOW64_32KEY));
}

// The first three rows vary only the kind of host number. The last three hold the usable number
// 12, so there the silence comes from the empty site, site id or host name.
INSTANTIATE_TEST_SUITE_P(
    Table, SilentUnregistration,
    ::testing::Values(
        SilentCase{"HostNumberZero", L"https://127.0.0.110/zenqo", L"site", L"host", L"0", L"0",
                   L"127.0.0.110/zenqo", L"1"},
        SilentCase{"HostNumberStoredAsDword", L"http://127.0.0.110", L"site", L"host", NULL, L"0", L"127.0.0.110",
                   L""},
        SilentCase{"HostNumberNotANumber", L"HTTPS://127.0.0.110", L"site", L"host", L"none", L"0",
                   L"127.0.0.110", L"1"},
        SilentCase{"NoSite", L"", L"site", L"host", L"12", L"0", L"", L""},
        SilentCase{"FirstFormWithoutSiteId", L"127.0.0.110", L"", L"host", L"12", L"0", L"127.0.0.110", L""},
        SilentCase{"FirstFormWithoutHostName", L"ftp://127.0.0.110", L"site", L"", L"12", L"0",
                   L"ftp://127.0.0.110", L""}),
    [](const ::testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.name); });

void* NoListNode(SIZE_T)
{
    return NULL;
}

// The request cannot be queued (no list node for it): nothing is sent,
// nothing is waited for, and the settings stay for a later run.
TEST(HostUnregistration, ARequestThatCannotBeQueuedKeepsTheSettings)
{
    FakeWebService web("notqueued", FakeWebOptions("127.0.0.170", "ok"));
    ASSERT_TRUE(web.IsReady());
    ASSERT_TRUE(rig::WriteAgentSettings(rig::RegisteredHost(L"127.0.0.170")));
    ScratchFolder folder(L"notqueued");
    DWORD elapsed = 0;
    std::string log = qxtest::RemovalLogDuring(folder / L"removal.log", [&]() {
        CRAHost host;
        host.LoadHostSettings();
        PointerListAllocFn heap = ReplacePointerListAllocator(NoListNode);
        DWORD start = GetTickCount();
        host.UnregisterHost();
        elapsed = GetTickCount() - start;
        ReplacePointerListAllocator(heap);
        host.CleanupHost();
    });

    EXPECT_LT(elapsed, 10000u);
    EXPECT_TRUE(web.Requests().empty());
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, rig::kRaGeneralKey, KEY_WOW64_32KEY));
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, rig::kRaApplicationsKey, KEY_WOW64_32KEY));
    EXPECT_NE(std::string::npos,
              log.find("\tkept\tkey\tHKLM(32)\\Software\\Zenqo\\Config\\RA\\General\trequest not sent\r\n"))
        << log;
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, rig::kRaStoreKey, KEY_WOW64_32KEY);
}

// An answer that comes after a few seconds ends the 30-second wait with the
// next pump (every 50 ms); the bound leaves a loaded machine its second.
TEST(HostUnregistration, AnAnswerEndsTheWaitSoonAfterItComes)
{
    const DWORD kAnswerDelayMs = 2000;
    FakeWebOptions options("127.0.0.171", "slow");
    options.delayMs = kAnswerDelayMs;
    FakeWebService web("slowanswer", options);
    ASSERT_TRUE(web.IsReady());
    ASSERT_TRUE(rig::WriteAgentSettings(rig::RegisteredHost(L"127.0.0.171")));
    CRAHost host;
    host.LoadHostSettings();

    DWORD start = GetTickCount();
    host.UnregisterHost();
    DWORD elapsed = GetTickCount() - start;
    int answered = host.done;
    host.CleanupHost();

    EXPECT_EQ(1, answered);
    EXPECT_EQ(1u, web.Requests().size());
    EXPECT_GE(elapsed, kAnswerDelayMs - 20);
    EXPECT_LT(elapsed, kAnswerDelayMs + 1000);
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, rig::kRaGeneralKey, KEY_WOW64_32KEY));
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, rig::kRaStoreKey, KEY_WOW64_32KEY);
}

} // namespace
