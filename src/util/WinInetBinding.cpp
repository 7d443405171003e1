#include "util/WinInetBinding.h"
#include "util/RemovalLog.h"
#include "util/SystemFolder.h"
#include "util/UrlSettings.h"

WinInetApi g_WinInet;

namespace {

const wchar_t kWinInetLibrary[] = L"WININET.DLL";
const DWORD kUnloadPauseMs = 300;
const DWORD kHttpOpenContext = 1;

// The entry points in resolution order, each with the member it fills.
struct EntryPointName {
    const char* name;
    // A pointer to member lets one loop fill fields of different function types; the macro below
    // casts each of them to this common type.
    FARPROC WinInetApi::*member;
};

#define QX_ENTRY(name, member) { name, reinterpret_cast<FARPROC WinInetApi::*>(&WinInetApi::member) }
const EntryPointName kEntryPoints[] = {
    QX_ENTRY("InternetOpenA", internetOpenA),
    QX_ENTRY("InternetConnectA", internetConnectA),
    QX_ENTRY("HttpOpenRequestA", httpOpenRequestA),
    QX_ENTRY("HttpSendRequestA", httpSendRequestA),
    QX_ENTRY("InternetCloseHandle", internetCloseHandle),
    QX_ENTRY("HttpQueryInfoA", httpQueryInfoA),
    QX_ENTRY("InternetQueryDataAvailable", internetQueryDataAvailable),
    QX_ENTRY("InternetReadFile", internetReadFile),
    QX_ENTRY("HttpAddRequestHeadersA", httpAddRequestHeadersA),
    QX_ENTRY("InternetSetOptionA", internetSetOptionA),
    QX_ENTRY("InternetErrorDlg", internetErrorDlg),
    QX_ENTRY("InternetOpenUrlA", internetOpenUrlA),
    QX_ENTRY("InternetGetConnectedState", internetGetConnectedState),
};
#undef QX_ENTRY

EntryPointLookupFn g_lookUpEntryPoint = GetProcAddress;

// Returns FALSE so that BOOL wrappers can return it directly; wrappers that yield a handle call it
// for the error code and return NULL themselves.
BOOL Missing()
{
    SetLastError(ERROR_PROC_NOT_FOUND);
    return FALSE;
}

}  // namespace

void BuildProxyInfo(const char* server, const char* bypass, INTERNET_PROXY_INFO* info)
{
    info->dwAccessType = INTERNET_OPEN_TYPE_PROXY;
    // The structure borrows both strings, so they must outlive its use. The casts are needed where
    // LPCTSTR is wide: InternetSetOptionA still reads these fields as char text.
    info->lpszProxy = reinterpret_cast<LPCTSTR>(server);
    info->lpszProxyBypass = (bypass && bypass[0]) ? reinterpret_cast<LPCTSTR>(bypass) : NULL;
}

BOOL ApplyRaProxySetting()
{
    const UrlSettingsSource& source = GetUrlSettingsSource();
    if (!source.readProxySettings || !g_WinInet.internetSetOptionA)
        return FALSE;
    char server[kProxyServerBufferSize] = { 0 };
    char bypass[kProxyBypassBufferSize] = { 0 };
    // When the reader reports no proxy, the process-wide option is left untouched.
    if (!source.readProxySettings(server, bypass))
        return FALSE;
    // Guarantees termination whatever the reader wrote; a value filling all 256 bytes loses its
    // last one.
    server[kProxyServerBufferSize - 1] = '\0';
    bypass[kProxyBypassBufferSize - 1] = '\0';
    INTERNET_PROXY_INFO info;
    BuildProxyInfo(server, bypass, &info);
    // Process-wide: the request service's root handle is opened with the
    // preconfigured access type and takes the setting from here. Callers do
    // not act on a failure: the system's own proxy settings then apply.
    return g_WinInet.internetSetOptionA(NULL, INTERNET_OPTION_PROXY, &info, sizeof(info));
}

void BindWinInet()
{
    if (g_WinInet.module)
        return;
    HMODULE module = GetModuleHandleW(kWinInetLibrary);
    BOOL loadedByUs = FALSE;
    if (!module) {
        // From the system folder only, never through the search path.
        module = LoadSystemLibrary(kWinInetLibrary);
        loadedByUs = module != NULL;
    }
    if (!module)
        return;
    g_WinInet.module = module;
    g_WinInet.loadedByUs = loadedByUs;
    for (size_t i = 0; i < sizeof(kEntryPoints) / sizeof(kEntryPoints[0]); ++i)
        g_WinInet.*kEntryPoints[i].member = g_lookUpEntryPoint(module, kEntryPoints[i].name);
    ApplyRaProxySetting();
}

EntryPointLookupFn ReplaceWinInetEntryPointLookup(EntryPointLookupFn lookup)
{
    EntryPointLookupFn previous = g_lookUpEntryPoint;
    g_lookUpEntryPoint = lookup ? lookup : GetProcAddress;
    return previous;
}

void UnbindWinInet()
{
    if (g_WinInet.module && g_WinInet.loadedByUs) {
        SleepPrescribed(kUnloadPauseMs);
        FreeLibrary(g_WinInet.module);
    }
    ZeroMemory(&g_WinInet, sizeof(g_WinInet));
}

HINTERNET WinInetOpen(LPCSTR agent, DWORD accessType)
{
    if (!g_WinInet.internetOpenA) {
        Missing();
        return NULL;
    }
    // No proxy is named here, and zero flags make the handle synchronous: calls on it block until
    // they finish.
    return g_WinInet.internetOpenA(agent, accessType, NULL, NULL, 0);
}

HINTERNET WinInetConnect(HINTERNET internet, LPCSTR host, INTERNET_PORT port)
{
    if (!g_WinInet.internetConnectA) {
        Missing();
        return NULL;
    }
    return g_WinInet.internetConnectA(internet, host, port, NULL, NULL, INTERNET_SERVICE_HTTP, 0,
                                      kHttpOpenContext);
}

HINTERNET WinInetOpenRequest(HINTERNET connect, LPCSTR verb, LPCSTR object, DWORD flags)
{
    if (!g_WinInet.httpOpenRequestA) {
        Missing();
        return NULL;
    }
    // The version is stated because NULL would leave the choice to WinINet.
    return g_WinInet.httpOpenRequestA(connect, verb, object, "HTTP/1.0", NULL, NULL, flags,
                                      kHttpOpenContext);
}

BOOL WinInetSendRequest(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID body, DWORD bodyLength)
{
    if (!g_WinInet.httpSendRequestA)
        return Missing();
    return g_WinInet.httpSendRequestA(request, headers, headersLength, body, bodyLength);
}

BOOL WinInetQueryInfo(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength)
{
    if (!g_WinInet.httpQueryInfoA)
        return Missing();
    // With a NULL index, a header that occurs several times yields its first occurrence. If the
    // buffer is too small, the call fails and bufferLength receives the size needed.
    return g_WinInet.httpQueryInfoA(request, infoLevel, buffer, bufferLength, NULL);
}

BOOL WinInetReadFile(HINTERNET request, LPVOID buffer, DWORD toRead, LPDWORD read)
{
    if (!g_WinInet.internetReadFile)
        return Missing();
    // A TRUE result with zero bytes read marks the end of the data, so callers must check both.
    return g_WinInet.internetReadFile(request, buffer, toRead, read);
}

BOOL WinInetSetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength)
{
    if (!g_WinInet.internetSetOptionA)
        return Missing();
    return g_WinInet.internetSetOptionA(handle, option, buffer, bufferLength);
}

BOOL WinInetCloseHandle(HINTERNET handle)
{
    if (!g_WinInet.internetCloseHandle)
        return Missing();
    return g_WinInet.internetCloseHandle(handle);
}
