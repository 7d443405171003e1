// The request manager and its WinInet worker against the fake web service.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "FakeWebService.h"
#include "TestSupport.h"
#include "SuppliedTrust.h"
#include "TraceLog.h"
#include "UrlTestSupport.h"
#include "suitedata/ServiceEndpoints.h"
#include "util/TraceLibrary.h"
#include "util/WinInetBinding.h"
#include "util/unurl/UrlMgr.h"

using qxtest::Completions;
using qxtest::FakeWebOptions;
using qxtest::FakeWebRequest;
using qxtest::FakeWebService;
using qxtest::RunRequest;

namespace {

const char kUnregisterPath[] = "/zenqo/unreg.php?WID=host%201&WPW=0a1b2c&RAHID=4000000000";

std::string Url(const std::string& address, const std::string& path = kUnregisterPath)
{
    return "http://" + address + path;
}

// What every request of the service looks like on the wire.
void ExpectPlainGet(const FakeWebRequest& seen, const std::string& target)
{
    EXPECT_EQ("GET", seen.method);
    EXPECT_EQ(target, seen.target);
    EXPECT_EQ("HTTP/1.0", seen.version);
    EXPECT_EQ("ZenqoRA", seen.Header("User-Agent"));
    EXPECT_EQ(80, seen.port);
    EXPECT_FALSE(seen.tls);
}

struct AnswerCase {
    const char* name;
    const char* address;
    const char* mode;
    int status;
    const char* body;
    int size;
    bool callbackSucceeds;    // value is the body length and data is given
    DWORD value;
    const char* data;         // NULL: not compared
};

class Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, EachAnswerReachesTheCallbackOnceOnThePumpingThread)
{
    const AnswerCase& c = GetParam();
    FakeWebOptions options(c.address, c.mode);
    options.status = c.status;
    if (c.body)
        options.body = c.body;
    if (c.size)
        options.size = c.size;
    FakeWebService service(c.name, options);
    ASSERT_TRUE(service.IsReady());

    CUrlMgr manager;
    CUrlRequest* submitted = NULL;
    ASSERT_EQ(0u, RunRequest(manager, Url(c.address), FALSE, 15000, &submitted));
    ASSERT_EQ(1u, Completions().size());
    const qxtest::Completion& done = Completions()[0];
    EXPECT_EQ(submitted, done.request);
    if (c.callbackSucceeds) {
        EXPECT_EQ(c.value, done.value);
        EXPECT_EQ(c.value != 0, done.hasData);
        if (done.hasData)
            EXPECT_TRUE(done.spareByteWritable);
        if (c.data)
            EXPECT_EQ(c.data, done.data);
    } else {
        EXPECT_EQ(c.value, done.value);
        EXPECT_FALSE(done.hasData);
    }
    std::vector<FakeWebRequest> seen = service.Requests();
    ASSERT_LE(1u, seen.size());
    ExpectPlainGet(seen[0], kUnregisterPath);
}

std::string PatternBody(int size)
{
    std::string block;
    for (int c = 32; c < 127; ++c)
        block += static_cast<char>(c);
    std::string body;
    while ((int)body.size() < size)
        body += block;
    return body.substr(0, size);
}

const std::string kBody8192 = PatternBody(8192);
const std::string kBodyLong = PatternBody(300000);

const AnswerCase kAnswerCases[] = {
    { "ok", "127.0.0.40", "ok", 200, "registered", 0, true, 10, "registered" },
    { "notfound", "127.0.0.41", "status", 404, "missing here", 0, true, 12, "missing here" },
    { "empty", "127.0.0.42", "empty", 200, NULL, 0, true, 0, "" },
    { "denied", "127.0.0.43", "auth", 200, NULL, 0, false, 401, NULL },
    { "exactly8192", "127.0.0.44", "big", 200, NULL, 8192, true, 8192, kBody8192.c_str() },
    { "longbody", "127.0.0.45", "big", 200, NULL, 300000, true, 300000, kBodyLong.c_str() },
};
INSTANTIATE_TEST_SUITE_P(FakeWeb, Answers, ::testing::ValuesIn(kAnswerCases),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// Answers that are not proper HTTP: the request still finishes, once.
TEST(UrlMgr, BrokenAnswersFinishTheRequest)
{
    struct Case {
        const char* address;
        const char* mode;
    } cases[] = { { "127.0.0.46", "garbage" }, { "127.0.0.47", "cutheaders" } };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        FakeWebService service(cases[i].mode, FakeWebOptions(cases[i].address, cases[i].mode));
        ASSERT_TRUE(service.IsReady());
        CUrlMgr manager;
        ASSERT_EQ(0u, RunRequest(manager, Url(cases[i].address), FALSE));
        EXPECT_EQ(1u, Completions().size()) << cases[i].mode;
        EXPECT_LE(1u, service.Requests().size()) << cases[i].mode;
    }
}

TEST(UrlMgr, TheHostEndsAtTheFirstSlashAndTheObjectDefaultsToTheRoot)
{
    const char address[] = "127.0.0.48";
    FakeWebService service("forms", FakeWebOptions(address, "ok"));
    ASSERT_TRUE(service.IsReady());
    struct Case {
        std::string url;
        std::string target;
    } cases[] = {
        { std::string(address) + "/zenqo/a.php?x=1", "/zenqo/a.php?x=1" },
        { std::string("http://") + address, "/" },
        { std::string("http://") + address + "/", "/" },
        // The object keeps the slash that follows the host's own.
        { std::string("http://") + address + "//double", "/double" },
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        CUrlMgr manager;
        ASSERT_EQ(0u, RunRequest(manager, cases[i].url, FALSE)) << cases[i].url;
        ASSERT_EQ(1u, Completions().size()) << cases[i].url;
        EXPECT_EQ("OK", Completions()[0].data) << cases[i].url;
        std::vector<FakeWebRequest> seen = service.Requests();
        ASSERT_EQ(i + 1, seen.size()) << cases[i].url;
        ExpectPlainGet(seen[i], cases[i].target);
    }
}

TEST(UrlMgr, SecureRequestsGoToPort443WhateverTheScheme)
{
    FakeWebOptions options("127.0.0.1", "ok");
    options.tls = true;
    FakeWebService service("tls", options);
    ASSERT_TRUE(service.IsReady());
    ASSERT_TRUE(qxtest::ImportFakeWebCa());
    struct Case {
        const char* url;
        BOOL secure;
        const char* target;
    } cases[] = {
        { "https://localhost", FALSE, "/" },
        { "http://localhost/zenqo/s.php?a=b", TRUE, "/zenqo/s.php?a=b" },
        { "localhost/zenqo/t.php", TRUE, "/zenqo/t.php" },
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        CUrlMgr manager;
        ASSERT_EQ(0u, RunRequest(manager, cases[i].url, cases[i].secure)) << cases[i].url;
        ASSERT_EQ(1u, Completions().size()) << cases[i].url;
        EXPECT_EQ("OK", Completions()[0].data) << cases[i].url;
        std::vector<FakeWebRequest> seen = service.Requests();
        ASSERT_EQ(i + 1, seen.size()) << cases[i].url;
        EXPECT_EQ(443, seen[i].port) << cases[i].url;
        EXPECT_TRUE(seen[i].tls) << cases[i].url;
        EXPECT_EQ(cases[i].target, seen[i].target) << cases[i].url;
    }
}

// Sets the current user's fault-report address override while it lives.
class ErrorReportOverride {
public:
    explicit ErrorReportOverride(const std::wstring& value)
    {
        qxtest::SetRegString(HKEY_CURRENT_USER, L"Software\\Norvalink\\Config", L"ErrorReportUrl", value);
    }
    ~ErrorReportOverride()
    {
        qxtest::DeleteRegValue(HKEY_CURRENT_USER, L"Software\\Norvalink\\Config", L"ErrorReportUrl");
    }
};

TEST(UrlMgr, AUrlOfTheFaultReportAddressIsPostedWithItsTraceInfoAsTheBody)
{
    const char address[] = "127.0.0.49";
    FakeWebService service("post", FakeWebOptions(address, "ok"));
    ASSERT_TRUE(service.IsReady());
    std::string url = Url(address, "/report/upload.php?id=7&traceinfo=abc");
    {
        ErrorReportOverride local(L"127.0.0.49/report/upload.php");
        CUrlMgr manager;
        ASSERT_EQ(0u, RunRequest(manager, url, FALSE));
    }
    {
        // Four characters are too short to count: the built-in endpoint applies.
        ErrorReportOverride tooShort(L"127.");
        CUrlMgr manager;
        ASSERT_EQ(0u, RunRequest(manager, url, FALSE));
    }
    std::vector<FakeWebRequest> seen = service.Requests();
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("POST", seen[0].method);
    EXPECT_EQ("/report/upload.php?id=7", seen[0].target);
    EXPECT_EQ("abc", seen[0].body);
    EXPECT_EQ("3", seen[0].Header("Content-Length"));
    EXPECT_EQ("application/octet-stream", seen[0].Header("Content-Type"));
    ExpectPlainGet(seen[1], "/report/upload.php?id=7&traceinfo=abc");
}

TEST(UrlMgr, AUrlIsSentWholeOrNotAtAll)
{
    const char address[] = "127.0.0.50";
    FakeWebService service("long", FakeWebOptions(address, "ok"));
    ASSERT_TRUE(service.IsReady());
    std::string prefix = Url(address, "/zenqo/x.php?TK=");
    std::string longest = prefix + std::string(kUrlCapacity - 1 - prefix.size(), 't');
    ASSERT_EQ(2047u, longest.size());
    CUrlMgr manager;
    EXPECT_EQ(0u, RunRequest(manager, longest, FALSE));
    EXPECT_EQ(static_cast<DWORD>(URL_ERR_BAD_ARGS), RunRequest(manager, longest + "t", FALSE));
    std::vector<FakeWebRequest> seen = service.Requests();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(longest.substr(strlen("http://") + strlen(address)), seen[0].target);
}

TEST(UrlMgr, SubmissionFailures)
{
    CUrlMgr manager;
    CUrlRequest* request = NULL;
    EXPECT_EQ(static_cast<DWORD>(URL_ERR_BAD_ARGS), manager.SubmitUrl(&request, NULL, FALSE));
    EXPECT_EQ(static_cast<DWORD>(URL_ERR_BAD_ARGS), manager.SubmitUrl(NULL, "http://127.0.0.51/", FALSE));
    // Without WinInet the worker cannot start, so nothing is queued.
    qxtest::TraceLog log;
    qxtest::SuppliedTrust supplied;  // Wine's split token would refuse the library beside the test program
    ASSERT_TRUE(LoadTraceLibrary());
    UnbindWinInet();
    EXPECT_EQ(0u, manager.Start());
    EXPECT_FALSE(manager.IsRunning());
    EXPECT_EQ(static_cast<DWORD>(URL_ERR_NOT_QUEUED), manager.SubmitUrl(&request, "http://127.0.0.51/", FALSE));
    UnloadTraceLibrary();
    std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find("trace|RA|Error|2|RAUrl initialization failed at file .\\util\\unurl, line "))
        << text;
}

}  // namespace

namespace {

// The current user's proxy settings, which Wine's WinInet takes for a
// preconfigured session (it ignores the process-wide option), while it lives.
class RegistryProxy {
public:
    explicit RegistryProxy(const std::wstring& server)
    {
        qxtest::SetRegDword(HKEY_CURRENT_USER, kKey, L"ProxyEnable", 1);
        qxtest::SetRegString(HKEY_CURRENT_USER, kKey, L"ProxyServer", server);
    }
    ~RegistryProxy()
    {
        qxtest::SetRegDword(HKEY_CURRENT_USER, kKey, L"ProxyEnable", 0);
        qxtest::DeleteRegValue(HKEY_CURRENT_USER, kKey, L"ProxyServer");
    }
private:
    static const wchar_t kKey[];
};
const wchar_t RegistryProxy::kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

TEST(UrlMgr, TheProxySeesTheRequestAndTheStoredProxyCredentials)
{
    FakeWebOptions options("127.0.0.52", "proxy");
    options.proxyPort = 8080;
    FakeWebService proxy("proxy", options);
    ASSERT_TRUE(proxy.IsReady());
    RegistryProxy viaRegistry(L"127.0.0.52:8080");
    qxtest::UrlSettings settings;
    settings.hasProxyUser = true;
    settings.proxyUser = "px-user";
    settings.proxyPassword = "px pass";

    CUrlMgr manager;
    std::string url = Url("127.0.0.53");
    ASSERT_EQ(0u, RunRequest(manager, url, FALSE));
    ASSERT_EQ(1u, Completions().size());
    std::vector<FakeWebRequest> seen = proxy.Requests();
    ASSERT_LE(1u, seen.size());
    // WinInet answers the proxy's 407 by itself with the credentials set on
    // the request: the first attempt goes without them, the second with.
    ASSERT_EQ(2u, seen.size());
    EXPECT_FALSE(seen[0].hasProxyCredentials);
    EXPECT_TRUE(seen[1].hasProxyCredentials);
    EXPECT_EQ("px-user", seen[1].proxyUser);
    EXPECT_EQ("px pass", seen[1].proxyPassword);
    // The proxy gets the absolute URI, query and all.
    EXPECT_EQ("http://127.0.0.53:80" + std::string(kUnregisterPath), seen[1].target);
    EXPECT_EQ(2u, Completions()[0].value);
    EXPECT_EQ("OK", Completions()[0].data);
}

}  // namespace

namespace {

// A server that never answers: the client gives up, Shutdown cancels the
// request in progress and drops the one still queued, and the program goes
// on. Closing the handles does not abort the blocked send under Wine; the
// request's own time-outs end it a little after the client's 30-second wait.
TEST(UrlMgr, ShutdownEndsAnUnansweredRequestAndDropsTheQueuedOne)
{
    FakeWebService service("hang", FakeWebOptions("127.0.0.55", "hang"));
    ASSERT_TRUE(service.IsReady());
    CUrlMgr manager;
    ASSERT_EQ(1u, qxtest::StartManager(manager));
    CUrlRequest* first = NULL;
    CUrlRequest* second = NULL;
    ASSERT_EQ(0u, manager.SubmitUrl(&first, Url("127.0.0.55").c_str(), FALSE));
    ASSERT_EQ(0u, manager.SubmitUrl(&second, Url("127.0.0.55", "/zenqo/second").c_str(), FALSE));
    ASSERT_TRUE(service.WaitForRequests(1, 10000));
    for (int i = 0; i < 10; ++i) {
        Sleep(50);
        manager.Pump();
    }
    qxtest::StopManager(manager);
    // The request ended by its own time-outs, not because the service gave up.
    EXPECT_TRUE(service.IsRunning());
    EXPECT_TRUE(Completions().empty());
    EXPECT_FALSE(manager.IsRunning());
    std::vector<FakeWebRequest> seen = service.Requests();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(kUnregisterPath, seen[0].target);
}

TEST(UrlMgr, TraceLinesNameThePlacesButNoQueryOrCredential)
{
    FakeWebService service("traced", FakeWebOptions("127.0.0.56", "ok"));
    ASSERT_TRUE(service.IsReady());
    qxtest::UrlSettings settings;
    settings.hasServerUser = true;
    settings.serverUser = "srv-user";
    settings.serverPassword = "srv-secret";
    settings.hasProxyUser = true;
    settings.proxyUser = "px-user";
    settings.proxyPassword = "px-secret";
    qxtest::TraceLog log;
    qxtest::SuppliedTrust supplied;  // Wine's split token would refuse the library beside the test program
    ASSERT_TRUE(LoadTraceLibrary());
    CUrlMgr manager;
    std::string query = "?WID=host&WPW=0a1b2c&TK=tok-secret";
    ASSERT_EQ(0u, RunRequest(manager, Url("127.0.0.56", "/zenqo/unreg.php" + query), FALSE));
    // Nothing listens there: the send fails.
    ASSERT_EQ(0u, RunRequest(manager, Url("127.0.0.57", "/zenqo/unreg.php" + query), FALSE));
    UnloadTraceLibrary();
    ASSERT_EQ(1u, Completions().size());
    EXPECT_NE(0u, Completions()[0].value);

    const char* expected[] = {
        "trace|RA|Information|1|RAUrl initialization succeeded",
        "trace|RA|Information|1|RAUrl worker thread started running",
        "trace|RA|Information|1|Create CUrlRequest object 0x",
        "trace|RA|Information|1|RAUrl tried to open url : http://127.0.0.56/zenqo/unreg.php Secure flag : 0",
        "trace|RA|Information|1|RAUrl tried to connect to server 127.0.0.56 Secure flag : 0 object : zenqo/unreg.php",
        "trace|RA|Information|1|RAUrl tried to retrieve /zenqo/unreg.php",
        "trace|RA|Information|1|Destroy CUrlRequest object 0x",
        "trace|RA|Error|2|RAUrl HttpSendRequest() call failed with ",
    };
    std::vector<std::string> lines = log.Lines();
    std::string text = log.Text();
    for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i) {
        bool found = false;
        for (size_t l = 0; l < lines.size() && !found; ++l)
            found = lines[l].compare(0, strlen(expected[i]), expected[i]) == 0;
        EXPECT_TRUE(found) << expected[i] << "\n" << text;
    }
    for (size_t l = 0; l < lines.size(); ++l) {
        if (lines[l].find("|Error|") != std::string::npos)
            EXPECT_NE(std::string::npos, lines[l].find(" at file .\\util\\unurl, line ")) << lines[l];
    }
    const char* secrets[] = { "?", "WPW", "tok-secret", "srv-user", "srv-secret", "px-user", "px-secret" };
    for (size_t i = 0; i < sizeof(secrets) / sizeof(secrets[0]); ++i)
        EXPECT_EQ(std::string::npos, text.find(secrets[i])) << secrets[i] << "\n" << text;
}

// WinInet answers the server's 401 by itself with the stored credentials;
// the worker remembers them for its later requests when the store has none
// any more. The service keeps refusing, so each request ends with 401.
TEST(UrlMgr, StoredServerCredentialsAnswerTheChallengeAndAreRemembered)
{
    FakeWebService service("remember", FakeWebOptions("127.0.0.58", "auth"));
    ASSERT_TRUE(service.IsReady());
    qxtest::UrlSettings settings;
    settings.hasServerUser = true;
    settings.serverUser = "srv-user";
    settings.serverPassword = "srv-pass";
    CUrlMgr manager;
    ASSERT_EQ(1u, qxtest::StartManager(manager));
    CUrlRequest* request = NULL;
    ASSERT_EQ(0u, manager.SubmitUrl(&request, Url("127.0.0.58").c_str(), FALSE));
    ASSERT_TRUE(qxtest::WaitUntil([&] { manager.Pump(); return Completions().size() == 1; }, 15000));
    settings.hasServerUser = false;
    ASSERT_EQ(0u, manager.SubmitUrl(&request, Url("127.0.0.58").c_str(), FALSE));
    ASSERT_TRUE(qxtest::WaitUntil([&] { manager.Pump(); return Completions().size() == 2; }, 15000));
    qxtest::StopManager(manager);
    std::vector<FakeWebRequest> seen = service.Requests();
    ASSERT_EQ(4u, seen.size());
    const char basic[] = "Basic c3J2LXVzZXI6c3J2LXBhc3M=";  // srv-user:srv-pass
    EXPECT_FALSE(seen[0].HasHeader("Authorization"));
    EXPECT_EQ(basic, seen[1].Header("Authorization"));
    EXPECT_EQ(basic, seen[3].Header("Authorization"));
    EXPECT_EQ(401u, Completions()[0].value);
    EXPECT_EQ(401u, Completions()[1].value);
    EXPECT_FALSE(Completions()[1].hasData);
}

}  // namespace
