#pragma once
// Run-time binding of WININET.DLL for the request service, and the remote-
// access proxy step. Every call goes through a wrapper that tests its entry
// point: a missing library or export makes the call fail (FALSE or NULL, with
// ERROR_PROC_NOT_FOUND as the last error) instead of crashing.
#include <windows.h>
#include <wininet.h>

struct WinInetApi {
    HMODULE module;
    BOOL loadedByUs;   // this program loaded the library (it was not in the process)
    // The 13 entry points, in resolution order.
    HINTERNET (WINAPI* internetOpenA)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD);
    HINTERNET (WINAPI* internetConnectA)(HINTERNET, LPCSTR, INTERNET_PORT, LPCSTR, LPCSTR, DWORD, DWORD, DWORD_PTR);
    HINTERNET (WINAPI* httpOpenRequestA)(HINTERNET, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPCSTR*, DWORD, DWORD_PTR);
    BOOL (WINAPI* httpSendRequestA)(HINTERNET, LPCSTR, DWORD, LPVOID, DWORD);
    BOOL (WINAPI* internetCloseHandle)(HINTERNET);
    BOOL (WINAPI* httpQueryInfoA)(HINTERNET, DWORD, LPVOID, LPDWORD, LPDWORD);
    BOOL (WINAPI* internetQueryDataAvailable)(HINTERNET, LPDWORD, DWORD, DWORD_PTR);
    BOOL (WINAPI* internetReadFile)(HINTERNET, LPVOID, DWORD, LPDWORD);
    BOOL (WINAPI* httpAddRequestHeadersA)(HINTERNET, LPCSTR, DWORD, DWORD);
    BOOL (WINAPI* internetSetOptionA)(HINTERNET, DWORD, LPVOID, DWORD);
    DWORD (WINAPI* internetErrorDlg)(HWND, HINTERNET, DWORD, DWORD, LPVOID*);
    HINTERNET (WINAPI* internetOpenUrlA)(HINTERNET, LPCSTR, LPCSTR, DWORD, DWORD, DWORD_PTR);
    BOOL (WINAPI* internetGetConnectedState)(LPDWORD, DWORD);
};

extern WinInetApi g_WinInet;

// Binds the library (taking it when already in the process, loading it
// otherwise), resolves the entry points and applies the remote-access proxy
// setting to the process. Returns at once when already bound.
void BindWinInet();

// How BindWinInet looks up each entry point in the library: GetProcAddress
// unless replaced (a test puts a recorder in place of an entry point); NULL
// puts GetProcAddress back. Returns the lookup used until now.
typedef FARPROC (WINAPI* EntryPointLookupFn)(HMODULE module, LPCSTR name);
EntryPointLookupFn ReplaceWinInetEntryPointLookup(EntryPointLookupFn lookup);

// Frees the library when this program loaded it (after a 300 ms pause that
// lets its own threads settle) and forgets the module and every entry point.
// A library that was in the process before is only forgotten.
void UnbindWinInet();

// The proxy information the proxy step sets: access type PROXY, the server
// text, and no bypass list (NULL, not an empty text) when bypass is empty.
void BuildProxyInfo(const char* server, const char* bypass, INTERNET_PROXY_INFO* info);

// Applies the configured proxy setting process-wide (option 38 on no handle).
// Returns TRUE when a proxy is configured and the option was accepted.
// Called by BindWinInet.
BOOL ApplyRaProxySetting();

// Wrappers: each yields failure when its entry point is missing.
HINTERNET WinInetOpen(LPCSTR agent, DWORD accessType);
HINTERNET WinInetConnect(HINTERNET internet, LPCSTR host, INTERNET_PORT port);
// Version "HTTP/1.0", no referrer, no accept types, context 1.
HINTERNET WinInetOpenRequest(HINTERNET connect, LPCSTR verb, LPCSTR object, DWORD flags);
BOOL WinInetSendRequest(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID body, DWORD bodyLength);
BOOL WinInetQueryInfo(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength);
BOOL WinInetReadFile(HINTERNET request, LPVOID buffer, DWORD toRead, LPDWORD read);
BOOL WinInetSetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength);
BOOL WinInetCloseHandle(HINTERNET handle);
