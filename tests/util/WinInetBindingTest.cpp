// The run-time binding of WinInet and the proxy step.
#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>
#include <string.h>
#include "UrlTestSupport.h"
#include "util/WinInetBinding.h"

namespace {

// The two halves differ in who loaded the library first. The opening check is a precondition: had
// anything else in the process loaded WinInet, the first half could not show that unbinding
// unloads it.
TEST(WinInetBinding, FreesOnlyALibraryItLoadedItself)
{
    // This test program does not link WinInet: the first bind loads it.
    ASSERT_EQ(NULL, GetModuleHandleW(L"wininet.dll"));
    BindWinInet();
    ASSERT_TRUE(g_WinInet.module != NULL);
    EXPECT_TRUE(g_WinInet.loadedByUs);
    EXPECT_TRUE(g_WinInet.internetOpenA && g_WinInet.internetGetConnectedState && g_WinInet.internetSetOptionA);
    UnbindWinInet();
    // GetModuleHandleW adds no reference, so a null result means the binding's own reference was
    // the last one.
    EXPECT_EQ(NULL, GetModuleHandleW(L"wininet.dll"));
    EXPECT_EQ(NULL, g_WinInet.internetOpenA);

    // Already in the process: forgotten, never freed.
    HMODULE ours = LoadLibraryW(L"wininet.dll");
    ASSERT_TRUE(ours != NULL);
    BindWinInet();
    EXPECT_EQ(ours, g_WinInet.module);
    EXPECT_FALSE(g_WinInet.loadedByUs);
    UnbindWinInet();
    // The reference taken by LoadLibraryW above is what keeps the module here. One FreeLibrary too
    // many in the unbinding would have unloaded it and made this null.
    EXPECT_EQ(ours, GetModuleHandleW(L"wininet.dll"));
    EXPECT_EQ(NULL, g_WinInet.module);
    FreeLibrary(ours);
}

TEST(WinInetBinding, CallsThroughMissingEntryPointsFail)
{
    // Clears the entry points whatever ran before, and the zeroed error code ensures that the
    // value read below was set by the failing call.
    UnbindWinInet();
    SetLastError(0);
    EXPECT_EQ(NULL, WinInetOpen("ZenqoRA", INTERNET_OPEN_TYPE_PRECONFIG));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
    // The value 1 is no real handle; the call has to fail before anything could use it.
    EXPECT_FALSE(WinInetCloseHandle(reinterpret_cast<HINTERNET>(1)));
    EXPECT_FALSE(WinInetSetOption(NULL, INTERNET_OPTION_PROXY, NULL, 0));
}

// Records the proxy option set through the binding: Wine accepts the
// process-wide option but lets later sessions take the registry's settings
// instead, so the call itself is what can be checked here.
struct ProxyOptionCall {
    int calls;
    HINTERNET handle;
    DWORD option;
    DWORD size;
    DWORD accessType;
    std::string server;
    bool hasBypass;
    std::string bypass;
} proxyCall;

BOOL WINAPI RecordSetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD size)
{
    ++proxyCall.calls;
    proxyCall.handle = handle;
    proxyCall.option = option;
    proxyCall.size = size;
    // The structure declares its strings with the build's character type, while the A entry point
    // takes bytes, hence the casts. The text is copied during the call, so the record doesn't
    // depend on the caller's buffers afterwards.
    const INTERNET_PROXY_INFO* info = static_cast<const INTERNET_PROXY_INFO*>(buffer);
    proxyCall.accessType = info->dwAccessType;
    proxyCall.server = reinterpret_cast<const char*>(info->lpszProxy);
    // A null bypass is recorded apart from an empty one, since both would leave the same empty
    // string in the record.
    proxyCall.hasBypass = info->lpszProxyBypass != NULL;
    proxyCall.bypass = proxyCall.hasBypass ? reinterpret_cast<const char*>(info->lpszProxyBypass) : "";
    return TRUE;
}

TEST(WinInetBinding, TheConfiguredProxyIsSetProcessWide)
{
    qxtest::UrlSettings settings;
    BindWinInet();
    ASSERT_TRUE(g_WinInet.internetSetOptionA != NULL);
    // Has to follow BindWinInet, which fills this pointer. The unbinding at the end drops the
    // replacement again.
    g_WinInet.internetSetOptionA = RecordSetOption;
    struct Case {
        bool configured;
        const char* server;
        const char* bypass;
        int calls;
        // An empty bypass setting is expected to arrive as a null pointer, not as an empty string.
        bool hasBypass;
    } cases[] = {
        // Enabled but no server value: the store reports no proxy.
        { false, "", "", 0, false },
        { true, "127.0.0.9:8080", "", 1, false },
        { true, "127.0.0.9:8080", "<local>;*.zenqo.com;10.*;192.168.*", 1, true },
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        // Starts each row with a zero count, so calls from an earlier row don't add up.
        proxyCall = ProxyOptionCall();
        settings.proxyConfigured = cases[i].configured;
        settings.proxyServer = cases[i].server;
        settings.proxyBypass = cases[i].bypass;
        // The result must be true exactly when the option was set: false for the first row, true
        // for the other two.
        EXPECT_EQ(cases[i].calls == 1, ApplyRaProxySetting() != FALSE) << i;
        ASSERT_EQ(cases[i].calls, proxyCall.calls) << i;
        if (!proxyCall.calls)
            continue;
        // A null handle makes the option apply to the whole process and not to one session.
        EXPECT_EQ(NULL, proxyCall.handle) << i;
        EXPECT_EQ(static_cast<DWORD>(INTERNET_OPTION_PROXY), proxyCall.option) << i;
        // One DWORD and two pointers of 4 bytes each, which holds for a 32-bit build.
        EXPECT_EQ(12u, proxyCall.size) << i;
        EXPECT_EQ(static_cast<DWORD>(INTERNET_OPEN_TYPE_PROXY), proxyCall.accessType) << i;
        EXPECT_EQ(cases[i].server, proxyCall.server) << i;
        EXPECT_EQ(cases[i].hasBypass, proxyCall.hasBypass) << i;
        EXPECT_EQ(cases[i].bypass, proxyCall.bypass) << i;
    }
    UnbindWinInet();
}

FARPROC WINAPI LookUpWithOptionRecorder(HMODULE module, LPCSTR name)
{
    if (strcmp(name, "InternetSetOptionA") == 0)
        return reinterpret_cast<FARPROC>(RecordSetOption);
    return GetProcAddress(module, name);
}

// Binding applies the proxy of the agent's store by itself, so that a machine
// whose proxy is set there alone sends the request through it. Wine ignores
// the process-wide option, so what is checked is the call the binding makes.
TEST(WinInetBinding, BindingSetsTheStoresProxy)
{
    qxtest::UrlSettings settings;
    settings.proxyConfigured = true;
    settings.proxyServer = "127.0.0.9:8080";
    UnbindWinInet();
    proxyCall = ProxyOptionCall();
    EntryPointLookupFn previous = ReplaceWinInetEntryPointLookup(LookUpWithOptionRecorder);
    BindWinInet();
    ReplaceWinInetEntryPointLookup(previous);
    ASSERT_EQ(1, proxyCall.calls);
    EXPECT_EQ(NULL, proxyCall.handle);
    EXPECT_EQ(static_cast<DWORD>(INTERNET_OPTION_PROXY), proxyCall.option);
    EXPECT_EQ("127.0.0.9:8080", proxyCall.server);
    UnbindWinInet();
}

}  // namespace
