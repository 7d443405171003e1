// Stage 0 as a whole program runs it: the remote-access agent (a test agent
// registered as the "qxnthost" service, plus "RAAGTAPP.EXE" and "RAPANEL.EXE"
// processes) is told to exit and waited for, and the host registration is
// withdrawn from a fake web service on a loopback address of the test's own.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include "FakeWebService.h"
#include "Rig.h"
#include "RigAgentSettings.h"
#include "RigScrambledText.h"
#include "ScenarioSupport.h"
#include "ControlIds.h"

using namespace qxtest;
using scenario::UninstallerRun;

namespace {

const wchar_t kAgentService[] = L"qxnthost";
const wchar_t kSafeBootKey[] = L"SYSTEM\\CurrentControlSet\\Control\\SafeBoot\\Network\\qxnthost";
const wchar_t kRunServicesKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices";
// How long the agent's processes take to end once told: within the 5-second
// wait, but beyond the 2 s that follow "net stop", after which a shutdown
// that does not wait ends stage 0; and where no wait is expected, far beyond.
const DWORD kAgentEndsWithinTheWaitMs = 4000;
const DWORD kAgentEndsLateMs = 8000;
// The scenarios of the request itself run as Windows XP, which neither looks
// up nor waits for the agent's processes: the request does not depend on the
// version, and each run is five seconds shorter.
const wchar_t kRequestVersion[] = L"winxp";

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

bool WaitForReady(const wchar_t* mode, DWORD timeoutMs)
{
    return scenario::WaitForTestAgent(mode, timeoutMs);
}

// The test agent registered and started as the agent's service.
bool StartAgentService()
{
    return scenario::StartTestAgentService(kAgentService);
}

using AgentProcesses = scenario::TestAgentProcesses;

// The index of the first recorded call named what (its part before "|"), or -1.
int CallIndex(const std::vector<RecordedCall>& calls, const std::wstring& what)
{
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].what == what)
            return static_cast<int>(i);
    }
    return -1;
}

std::string Unscrambled(const std::string& text)
{
    std::string plain;
    EXPECT_TRUE(rig::UnscrambleForTest(text, &plain)) << text;
    return plain;
}

bool SettingsPresent()
{
    return RegKeyExists(HKEY_LOCAL_MACHINE, rig::kRaGeneralKey, KEY_WOW64_32KEY)
           && RegKeyExists(HKEY_LOCAL_MACHINE, rig::kRaApplicationsKey, KEY_WOW64_32KEY);
}

class AgentScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig::InstallPart(L"uninstaller"));
        ClearRecordedCalls();
    }
    void TearDown() override
    {
        SetReportedVersion(L"qxcliun.exe", L"");
        SetEnvironmentVariableW(L"QXCLIUN_LOG", NULL);
    }

    // The runs that follow write the removal log.
    void KeepRemovalLog()
    {
        logPath = TestBinFile(L"agent-removal-log.txt");
        DeleteFileW(logPath.c_str());
        SetEnvironmentVariableW(L"QXCLIUN_LOG", logPath.c_str());
    }
    std::string RemovalLog() const { return ReadTextFile(logPath); }

    // Runs the uninstaller unattended under version to "Finish" and presses it.
    // Notes whether the agent's settings were still there when stage 0 had ended.
    void RunToFinish(const std::wstring& version)
    {
        SetReportedVersion(L"qxcliun.exe", version);
        UninstallerRun run;
        ASSERT_TRUE(run.Start(L"v_ra"));
        HWND page = run.WaitMainPage();
        ASSERT_TRUE(page != NULL);
        scenario::ProgressWatch watch(page);
        DWORD start = GetTickCount();
        // Stage 0 ends with the bar at 10; the next stage that touches the
        // store comes at least one timer tick later.
        ASSERT_TRUE(WaitUntil([&]() { return watch.Last() >= 10; }, 120000));
        stageZeroMs = GetTickCount() - start;
        settingsAfterStageZero = SettingsPresent();
        callsAfterStageZero = RecordedCalls();
        traceAfterStageZero = ReadTextFile(rig::SuiteFolder() + L"\\QXTRAC32.log");
        ASSERT_TRUE(run.WaitFinished(page, 120000));
        PressButton(page, IDC_FINISH);
        // The suite folder that holds the uninstaller is left for the restart.
        HWND prompt = WaitForUninstallerDialog(run.Pid(), RestartPrompt, 5000);
        if (prompt)
            PressButton(prompt, 2);
        ASSERT_TRUE(run.Wait(30000));
        EXPECT_EQ(0u, run.ExitCode());
    }

    // The agent's settings went in stage 0, and only they: the "test"
    // subkey too, while the store of another vendor with the same layout stays.
    void ExpectOnlyTheAgentSettingsDeleted()
    {
        EXPECT_FALSE(settingsAfterStageZero);
        EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, rig::kRaTestKey, KEY_WOW64_32KEY));
        EXPECT_EQ(canarySite, GetRegString(HKEY_LOCAL_MACHINE, rig::kRaCanaryGeneralKey, L"SURL", KEY_WOW64_32KEY));
    }

    // The test trace library, under the name the program loads from its own folder.
    void InstallTraceLibrary()
    {
        ASSERT_TRUE(CopyFileTo(TestBinFile(L"qxtrac32.dll"), rig::SuiteFolder() + L"\\QXTRAC32.DLL"));
    }

    // Under Wine the trace library beside the program is the user's own file
    // and the program's token is split: the trust check refuses it, and nothing
    // is traced (the removal log names the rule where it is kept). What the
    // lines carry, and that no query or credential is among them, is shown
    // with the library bound under a supplied token
    // (UrlMgr.TraceLinesNameThePlacesButNoQueryOrCredential).
    void ExpectTheTraceLibraryRefused()
    {
        EXPECT_TRUE(traceAfterStageZero.empty()) << traceAfterStageZero;
        if (!logPath.empty())
            EXPECT_NE(std::string::npos, RemovalLog().find("\trefused\tfile\t" + ToUtf8(rig::SuiteFolder())
                                                           + "\\QXTRAC32.DLL\towner not trusted\r\n"))
                << RemovalLog();
    }

    void WriteSettings(const rig::AgentSettings& settings)
    {
        ASSERT_TRUE(rig::WriteAgentSettings(settings));
        canarySite = settings.siteUrl;
    }

    DWORD stageZeroMs = 0;
    bool settingsAfterStageZero = false;
    std::vector<RecordedCall> callsAfterStageZero;
    std::string traceAfterStageZero;   // what the test trace library beside the program was given
    std::wstring canarySite;
    std::wstring logPath;
};

// ---- the agent ------------------------------------------------------------------

class AgentOnVista : public AgentScenario, public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(AgentOnVista, IsToldToExitStoppedDeletedUnregisteredAndWaitedFor)
{
    FakeWebService web("agentweb", FakeWebOptions("127.0.0.91", "ok"));
    ASSERT_TRUE(web.IsReady());
    WriteSettings(rig::RegisteredHost(L"127.0.0.91"));
    ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, kSafeBootKey));
    ASSERT_TRUE(StartAgentService());
    AgentProcesses agent;
    ASSERT_TRUE(agent.Start(kAgentEndsWithinTheWaitMs));

    RunToFinish(GetParam());

    // All of it before stage 0 ended: the agent's processes had ended too.
    for (const wchar_t* what : {L"message-100-0", L"exitx-event", L"exit-event", L"service-stop", L"app-exit",
                                L"panel-exit"})
        EXPECT_LE(0, CallIndex(callsAfterStageZero, what)) << std::wstring(what);
    EXPECT_FALSE(ServiceExists(kAgentService));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kSafeBootKey));
    ASSERT_EQ(1u, web.Requests().size());
    EXPECT_EQ("GET", web.Requests()[0].method);
    ExpectOnlyTheAgentSettingsDeleted();
}

INSTANTIATE_TEST_SUITE_P(Versions, AgentOnVista, ::testing::Values(L"win7", L"win10"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                             std::wstring name(info.param);
                             return std::string(name.begin(), name.end());
                         });

TEST_F(AgentScenario, WithoutTheServiceNothingIsSentAndTheSettingsStay)
{
    FakeWebService web("noservice", FakeWebOptions("127.0.0.92", "ok"));
    ASSERT_TRUE(web.IsReady());
    WriteSettings(rig::RegisteredHost(L"127.0.0.92"));
    KeepRemovalLog();

    RunToFinish(L"win10");

    EXPECT_TRUE(web.Requests().empty());
    EXPECT_TRUE(settingsAfterStageZero);
    // The removal log says why they stay.
    std::string log = RemovalLog();
    EXPECT_NE(std::string::npos, log.find("\tkept\tkey\tHKLM(32)\\Software\\Zenqo\\Config\\RA\\General"
                                          "\tagent service not installed\r\n")) << log;
    // Neither agent process was found: the shutdown still gave them 5 s.
    EXPECT_GE(stageZeroMs, 5000u);
}

TEST_F(AgentScenario, OnWindowsXpTheAgentIsNotWaitedFor)
{
    FakeWebService web("agentxp", FakeWebOptions("127.0.0.93", "ok"));
    ASSERT_TRUE(web.IsReady());
    WriteSettings(rig::RegisteredHost(L"127.0.0.93"));
    ASSERT_TRUE(StartAgentService());
    AgentProcesses agent;
    ASSERT_TRUE(agent.Start(kAgentEndsLateMs));

    RunToFinish(L"winxp");

    // Stage 0 ended while the agent's processes were still ending.
    ASSERT_LE(0, CallIndex(callsAfterStageZero, L"exit-event"));
    EXPECT_EQ(-1, CallIndex(callsAfterStageZero, L"app-exit"));
    EXPECT_EQ(-1, CallIndex(callsAfterStageZero, L"panel-exit"));
    EXPECT_FALSE(ServiceExists(kAgentService));
    EXPECT_EQ(1u, web.Requests().size());
    ExpectOnlyTheAgentSettingsDeleted();
}

TEST_F(AgentScenario, OnWindows98TheRunServicesEntryGoes)
{
    FakeWebService web("agent98", FakeWebOptions("127.0.0.94", "ok"));
    ASSERT_TRUE(web.IsReady());
    WriteSettings(rig::RegisteredHost(L"127.0.0.94"));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRunServicesKey, L"ZenqoRemoteAccessAgent",
                             L"C:\\Zenqo\\319\\raagent.exe", KEY_WOW64_32KEY));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRunServicesKey, L"CorvantAgent", L"C:\\Corvant\\agent.exe",
                             KEY_WOW64_32KEY));

    RunToFinish(L"win98");

    EXPECT_FALSE(RegValueExists(HKEY_LOCAL_MACHINE, kRunServicesKey, L"ZenqoRemoteAccessAgent", KEY_WOW64_32KEY));
    EXPECT_TRUE(RegValueExists(HKEY_LOCAL_MACHINE, kRunServicesKey, L"CorvantAgent", KEY_WOW64_32KEY));
    // The 9x family has no service to look for: the host is unregistered.
    EXPECT_EQ(1u, web.Requests().size());
    ExpectOnlyTheAgentSettingsDeleted();
}

// ---- the request, as the web service receives it ------------------------------

TEST_F(AgentScenario, TheFirstFormCarriesTheSiteAndTheHostPartByPart)
{
    FakeWebService web("formone", FakeWebOptions("127.0.0.95", "ok"));
    ASSERT_TRUE(web.IsReady());
    WriteSettings(rig::RegisteredHost(L"127.0.0.95"));
    ASSERT_TRUE(StartAgentService());
    InstallTraceLibrary();
    ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, kSafeBootKey));
    KeepRemovalLog();

    RunToFinish(kRequestVersion);

    // The removal log names what went and where the request went, without its query.
    std::string log = RemovalLog();
    for (const char* line : {"\tsent\trequest\thttp://127.0.0.95/127/r.php\tstatus 0\r\n",
                             "\tremoved\tservice\tqxnthost\r\n",
                             "\tremoved\tkey\tHKLM\\System\\CurrentControlSet\\Control\\SafeBoot\\Network\\qxnthost\r\n",
                             "\tremoved\tkey\tHKLM(32)\\Software\\Zenqo\\Config\\RA\\test\r\n",
                             "\tremoved\tkey\tHKLM(32)\\Software\\Zenqo\\Config\\RA\\General\r\n",
                             "\tremoved\tkey\tHKLM(32)\\Software\\Zenqo\\Config\\RA\\Applications\r\n"})
        EXPECT_NE(std::string::npos, log.find(line)) << line << log;
    EXPECT_EQ(std::string::npos, log.find("AT=UR")) << log;

    std::vector<FakeWebRequest> requests = web.Requests();
    ASSERT_EQ(1u, requests.size());
    const FakeWebRequest& request = requests[0];
    EXPECT_EQ(80, request.port);
    EXPECT_FALSE(request.tls);
    EXPECT_EQ("GET", request.method);
    // "http://127.0.0.95/zenqo" loses its scheme and its "/zenqo" path and gets its first label.
    ASSERT_EQ(0u, request.target.find("/127/r.php?")) << request.target;
    auto parts = rig::QueryParts(request.target);
    ASSERT_EQ(6u, parts.size()) << request.target;
    EXPECT_EQ(std::make_pair(std::string("AT"), std::string("UR")), parts[0]);
    EXPECT_EQ(std::make_pair(std::string("WID"), std::string("Acme+Corp%2e+%237+%28HQ%29")), parts[1]);
    EXPECT_EQ("WPW", parts[2].first);
    // The stored password's space is dropped when it is unscrambled.
    EXPECT_EQ("site-Pw2", Unscrambled(parts[2].second));
    EXPECT_EQ(std::make_pair(std::string("RAHN"), std::string("Front+desk+%26+lobby%2f2")), parts[3]);
    EXPECT_EQ("RAHP", parts[4].first);
    EXPECT_EQ("h0st!pw", Unscrambled(parts[4].second));
    // 3000000123 as a signed 32-bit number.
    EXPECT_EQ(std::make_pair(std::string("RAHID"), std::string("-1294967173")), parts[5]);
    ExpectOnlyTheAgentSettingsDeleted();
    ExpectTheTraceLibraryRefused();
}

TEST_F(AgentScenario, TheSecondFormCarriesTheHostNumberAndTheToken)
{
    FakeWebService web("formtwo", FakeWebOptions("127.0.0.96", "ok"));
    ASSERT_TRUE(web.IsReady());
    rig::AgentSettings settings = rig::RegisteredHost(L"127.0.0.96");
    settings.siteUrl = L"127.0.0.96/ZENQO";
    settings.siteId = L"";
    settings.smt = L"2";
    WriteSettings(settings);
    ASSERT_TRUE(StartAgentService());
    InstallTraceLibrary();

    RunToFinish(kRequestVersion);

    std::vector<FakeWebRequest> requests = web.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("/127/sc30/smt.php?AT=UR&RAID=3000000123&TK=tk8F3a91c0&RAHID=-1294967173", requests[0].target);
    ExpectOnlyTheAgentSettingsDeleted();
    ExpectTheTraceLibraryRefused();
}

// The proxy and its credentials come from the agent's store. Wine ignores
// the process-wide proxy option that the store's "RAProxyServer" sets, so the
// proxy is reached through the user's Internet settings, which Wine honours;
// the credentials are the store's, unscrambled.
TEST_F(AgentScenario, TheStoresProxyGetsTheRequestWithTheStoresCredentials)
{
    FakeWebOptions options("127.0.0.102", "proxy");
    options.proxyPort = 8080;
    options.http = false;
    FakeWebService proxy("storeproxy", options);
    ASSERT_TRUE(proxy.IsReady());
    const wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    ASSERT_TRUE(SetRegDword(HKEY_CURRENT_USER, kInternetSettings, L"ProxyEnable", 1));
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, kInternetSettings, L"ProxyServer", L"127.0.0.102:8080"));
    WriteSettings(rig::RegisteredHost(L"127.0.0.103"));
    ASSERT_TRUE(SetRegDword(HKEY_LOCAL_MACHINE, rig::kRaGeneralKey, L"RAProxyEnable", 1, KEY_WOW64_32KEY));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, rig::kRaGeneralKey, L"RAProxyServer", L"127.0.0.102:8080",
                             KEY_WOW64_32KEY));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, rig::kRaGeneralKey, L"ProxyUserName", L"px-user", KEY_WOW64_32KEY));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, rig::kRaGeneralKey, L"ProxyPassword",
                             Wide(rig::ScrambleForTest("px pass", 31, 1)), KEY_WOW64_32KEY));
    ASSERT_TRUE(StartAgentService());
    InstallTraceLibrary();

    RunToFinish(kRequestVersion);
    SetRegDword(HKEY_CURRENT_USER, kInternetSettings, L"ProxyEnable", 0);

    std::vector<FakeWebRequest> seen = proxy.Requests();
    ASSERT_FALSE(seen.empty());
    const FakeWebRequest& last = seen.back();
    EXPECT_TRUE(last.hasProxyCredentials);
    EXPECT_EQ("px-user", last.proxyUser);
    // Unscrambling drops the password's space, as the agent's own reading does.
    EXPECT_EQ("pxpass", last.proxyPassword);
    EXPECT_EQ(0u, last.target.find("http://127.0.0.103")) << last.target;
    EXPECT_NE(std::string::npos, last.target.find("/127/r.php?AT=UR&WID=")) << last.target;
    ExpectOnlyTheAgentSettingsDeleted();
    ExpectTheTraceLibraryRefused();
}

// ---- how the web service answers ------------------------------------------------

struct AnswerCase {
    const char* name;
    const char* mode;
    const char* address;
    const wchar_t* siteUrl;
    const wchar_t* supportSsl;
    bool tls;
    DWORD minimumStageMs;    // the wait lasts at least this long
    const char* status;      // the outcome in the removal log: 0 answered, an error, or 258 no answer in time
};

class ServiceAnswer : public AgentScenario, public ::testing::WithParamInterface<AnswerCase> {};

// Whatever the answer, the wait ends, the settings go and the run reaches "Finish".
TEST_P(ServiceAnswer, EndsTheWaitAndTheSettingsGo)
{
    const AnswerCase& c = GetParam();
    FakeWebOptions options(c.address, c.mode);
    options.tls = c.tls;
    options.http = !c.tls;
    FakeWebService web(std::string("answer-") + c.name, options);
    ASSERT_TRUE(web.IsReady());
    // The first HTTPS service makes the test CA.
    if (c.tls)
        ASSERT_TRUE(ImportFakeWebCa());
    rig::AgentSettings settings = rig::RegisteredHost(Wide(c.address));
    settings.siteUrl = c.siteUrl;
    settings.supportSsl = c.supportSsl;
    WriteSettings(settings);
    ASSERT_TRUE(StartAgentService());
    KeepRemovalLog();

    RunToFinish(kRequestVersion);

    std::string log = RemovalLog();
    EXPECT_NE(std::string::npos, log.find(std::string("\tstatus ") + c.status + "\r\n")) << log;
    std::vector<FakeWebRequest> requests = web.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(c.tls ? 443 : 80, requests[0].port);
    EXPECT_EQ(c.tls, requests[0].tls);
    EXPECT_GE(stageZeroMs, c.minimumStageMs);
    ExpectOnlyTheAgentSettingsDeleted();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServiceAnswer,
    ::testing::Values(
        AnswerCase{"Denied", "auth", "127.0.0.97", L"127.0.0.97", L"", false, 0, "401"},
        AnswerCase{"NoAnswerAtAll", "hang", "127.0.0.98", L"127.0.0.98", L"", false, 30000, "258"},
        AnswerCase{"NotHttp", "garbage", "127.0.0.99", L"127.0.0.99", L"", false, 0, "0"},
        AnswerCase{"ClosedInTheHeaders", "cutheaders", "127.0.0.100", L"127.0.0.100", L"", false, 0, "0"},
        AnswerCase{"HugeBody", "big", "127.0.0.101", L"127.0.0.101", L"", false, 0, "0"},
        AnswerCase{"SupportSslGoesToPort443", "ok", "127.0.0.1", L"localhost/zenqo", L"1", true, 0, "0"},
        // Without "SupportSSL" an "https://" site is still reached over TLS, never in the clear.
        AnswerCase{"HttpsSiteGoesToPort443", "ok", "127.0.0.1", L"https://localhost", L"", true, 0, "0"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

} // namespace
