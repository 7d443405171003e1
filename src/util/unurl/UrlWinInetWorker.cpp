#include "util/unurl/UrlWinInetWorker.h"
#include <stdio.h>
#include <string.h>
#include "suitedata/ServiceEndpoints.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/TraceLine.h"
#include "util/UrlSettings.h"
#include "util/WinInetBinding.h"
#include "util/unurl/UrlMgr.h"
#include "util/unurl/UrlRequest.h"

namespace {

const char kHttpScheme[] = "http://";
const char kHttpsScheme[] = "https://";
const char kTraceInfoMarker[] = "&traceinfo=";
const char kPostHeaders[] = "Content-Type: application/octet-stream\r\nContent-Length: ";
const char kAuthDebugLine[] = "***HTTP Status==HTTP_STATUS_PROXY_AUTH_REQ or HTTP_STATUS_DENIED\n";
// The override counts only when it is longer than this.
const size_t kMinErrorReportUrlLength = 4;
const size_t kPostHeaderCapacity = 128;

BOOL StartsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// Sets a user-name / password option pair on the request handle.
void SetCredentialPair(HINTERNET handle, DWORD userOption, DWORD passwordOption, char* user, char* password)
{
    WinInetSetOption(handle, userOption, user, static_cast<DWORD>(strlen(user) + 1));
    WinInetSetOption(handle, passwordOption, password, static_cast<DWORD>(strlen(password) + 1));
}

// Reads one stored pair with reader and sets it, remembering it for later
// requests of this thread; without a stored pair the remembered one is set.
void ApplyCredentials(HINTERNET handle, ReadCredentialsProc reader, DWORD userOption, DWORD passwordOption,
                      char* rememberedUser, char* rememberedPassword)
{
    char user[kCredentialBufferSize] = { 0 };
    char password[kCredentialBufferSize] = { 0 };
    if (reader && reader(user, password)) {
        user[kCredentialBufferSize - 1] = '\0';
        password[kCredentialBufferSize - 1] = '\0';
        SetCredentialPair(handle, userOption, passwordOption, user, password);
        BoundedCopyA(rememberedUser, kRememberedCredentialSize, user);
        BoundedCopyA(rememberedPassword, kRememberedCredentialSize, password);
    } else if (rememberedUser[0]) {
        SetCredentialPair(handle, userOption, passwordOption, rememberedUser, rememberedPassword);
    }
    SecureZeroMemory(user, sizeof(user));
    SecureZeroMemory(password, sizeof(password));
}

// Traces the failure of a WinInet call with the place where it was noticed;
// returns the call's error.
DWORD TraceCallFailure(const char* call, int line)
{
    DWORD error = GetLastError();
    TraceLine().Append("RAUrl ").Append(call).Append(" call failed with ").AppendNumber(static_cast<long>(error))
        .AppendPlace(line).Write(TraceError);
    return error;
}

// Reads the fault-report address override of the current user (empty when absent).
void ReadErrorReportUrl(char* buffer)
{
    buffer[0] = '\0';
    CRegKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kErrorReportUrlKey, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return;
    DWORD type = 0;
    DWORD size = kErrorReportUrlBufferSize;
    if (RegQueryValueExA(key.Get(), kErrorReportUrlValue, NULL, &type, reinterpret_cast<BYTE*>(buffer), &size)
            != ERROR_SUCCESS || type != REG_SZ) {
        buffer[0] = '\0';
        return;
    }
    // A REG_SZ may lack its terminator; an address that does not fit whole
    // counts as absent rather than cut.
    if (size < kErrorReportUrlBufferSize)
        buffer[size] = '\0';
    else if (buffer[kErrorReportUrlBufferSize - 1] != '\0')
        buffer[0] = '\0';
}

}  // namespace

CUrlWinInetWorker::CUrlWinInetWorker(CUrlMgr* owner)
    : manager(owner), hInternet(NULL), hConnect(NULL), hRequest(NULL), current(NULL), cancelled(FALSE)
{
    errorReportUrl[0] = '\0';
}

CUrlWinInetWorker::~CUrlWinInetWorker()
{
    Stop();
}

DWORD CUrlWinInetWorker::Start()
{
    if (!hInternet)
        hInternet = WinInetOpen(kUrlAgentName, INTERNET_OPEN_TYPE_PRECONFIG);
    if (!hInternet) {
        TraceLine().Append("RAUrl initialization failed").TRACE_PLACE().Write(TraceError);
        return 0;
    }
    if (thread)
        CQXThread::Stop(10000);
    if (!StartThread()) {
        WinInetCloseHandle(hInternet);
        hInternet = NULL;
        TraceLine().Append("RAUrl initialization failed").TRACE_PLACE().Write(TraceError);
        return 0;
    }
    TraceLine().Append("RAUrl initialization succeeded").Write(TraceInformation);
    return 1;
}

DWORD CUrlWinInetWorker::Submit(CUrlRequest* request)
{
    return queue.Push(request);
}

void CUrlWinInetWorker::CloseRequestHandles()
{
    if (hRequest) {
        WinInetCloseHandle(hRequest);
        hRequest = NULL;
    }
    if (hConnect) {
        WinInetCloseHandle(hConnect);
        hConnect = NULL;
    }
}

void CUrlWinInetWorker::Cancel(CUrlRequest* request)
{
    CQXLock guard(lock);
    if (request && request != current)
        return;
    // The flag covers the moments when the worker holds no handle yet (or a
    // new one it has not stored): it stops the request at its next step.
    if (current || IsStopRequested())
        cancelled = TRUE;
    CloseRequestHandles();
}

BOOL CUrlWinInetWorker::IsCancelled()
{
    CQXLock guard(lock);
    return cancelled;
}

BOOL CUrlWinInetWorker::StoreHandle(HINTERNET* slot, HINTERNET handle)
{
    CQXLock guard(lock);
    if (cancelled) {
        WinInetCloseHandle(handle);
        return FALSE;
    }
    *slot = handle;
    return TRUE;
}

void CUrlWinInetWorker::ReleaseQueued()
{
    // Requests that never ran are dropped without a callback. Each queued item
    // holds one semaphore unit, so these Pops do not block.
    while (queue.Count() > 0) {
        CUrlRequest* request = static_cast<CUrlRequest*>(queue.Pop(NULL));
        if (request)
            request->Release();
    }
}

void CUrlWinInetWorker::Stop()
{
    // The stop event first, so that a request the worker starts from now on
    // is cancelled at once (ProcessRequest takes the flag from the event).
    SetEvent(stopEvent);
    Cancel(NULL);
    if (thread && GetCurrentThreadId() != threadId) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        thread = NULL;
    }
    {
        CQXLock guard(lock);
        current = NULL;
        CloseRequestHandles();
    }
    ReleaseQueued();
    if (hInternet) {
        WinInetCloseHandle(hInternet);
        hInternet = NULL;
    }
}

DWORD CUrlWinInetWorker::Run()
{
    ReadErrorReportUrl(errorReportUrl);
    TraceLine().Append("RAUrl worker thread started running").Write(TraceInformation);
    Credentials remembered;
    ZeroMemory(&remembered, sizeof(remembered));
    if (!IsStopRequested()) {
        for (;;) {
            CUrlRequest* request = static_cast<CUrlRequest*>(queue.Pop(stopEvent));
            if (!request)
                break;
            ProcessRequest(request, &remembered);
            manager->Complete(request);
            if (IsStopRequested())
                break;
        }
    }
    // The credentials this thread remembered do not outlive it.
    SecureZeroMemory(&remembered, sizeof(remembered));
    return 0;
}

void CUrlWinInetWorker::ProcessRequest(CUrlRequest* request, Credentials* remembered)
{
    {
        CQXLock guard(lock);
        current = request;
        cancelled = IsStopRequested();
    }
    request->SetResult(Exchange(request, remembered));
    CQXLock guard(lock);
    current = NULL;
    CloseRequestHandles();
}

DWORD CUrlWinInetWorker::Exchange(CUrlRequest* request, Credentials* remembered)
{
    DWORD securityFlags = request->IsSecure() ? INTERNET_FLAG_SECURE : 0;
    TraceLine().Append("RAUrl tried to open url : ").AppendSiteWithoutSecrets(request->Url())
        .Append(" Secure flag : ").AppendNumber(securityFlags ? 1 : 0).Write(TraceInformation);

    // The working copy holds the whole URL: nothing is sent cut. It carries
    // the token, so it is wiped whatever happens.
    struct WorkingCopy {
        char url[kUrlCapacity];
        char object[kUrlCapacity + 1];
        ~WorkingCopy() { SecureZeroMemory(this, sizeof(*this)); }
    } work;
    if (!BoundedCopyA(work.url, kUrlCapacity, request->Url()))
        return ERROR_INSUFFICIENT_BUFFER;

    const char* faultAddress = strlen(errorReportUrl) > kMinErrorReportUrlLength ? errorReportUrl
                                                                                : kFaultReportUploadUrl;
    BOOL postMode = strstr(work.url, faultAddress) != NULL;

    char* host = work.url;
    if (StartsWith(host, kHttpScheme)) {
        host += strlen(kHttpScheme);
    } else if (StartsWith(host, kHttpsScheme)) {
        host += strlen(kHttpsScheme);
        securityFlags |= INTERNET_FLAG_SECURE;
    }
    // The host ends at the first slash; ":port" stays part of the host name.
    const char* object = "/";
    char* slash = strchr(host, '/');
    if (slash) {
        *slash = '\0';
        if (slash[1])
            object = slash + 1;
    }
    TraceLine().Append("RAUrl tried to connect to server ").AppendSiteWithoutSecrets(host).Append(" Secure flag : ")
        .AppendNumber(static_cast<long>(securityFlags)).Append(" object : ").AppendUrlWithoutQuery(object)
        .Write(TraceInformation);

    INTERNET_PORT port = securityFlags ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    HINTERNET connect = WinInetConnect(hInternet, host, port);
    if (!connect)
        return TraceCallFailure("InternetConnect()", __LINE__);
    if (!StoreHandle(&hConnect, connect))
        return ERROR_INTERNET_OPERATION_CANCELLED;

    DWORD requestFlags = securityFlags | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE
                         | INTERNET_FLAG_KEEP_CONNECTION;
    // The object was cut out after the slash: give it its slash back.
    work.object[0] = '\0';
    if (object[0] != '/')
        BoundedCopyA(work.object, sizeof(work.object), "/");
    BoundedAppendA(work.object, sizeof(work.object), object);
    TraceLine().Append("RAUrl tried to retrieve ").AppendUrlWithoutQuery(work.object).Write(TraceInformation);

    const char* verb = "GET";
    const char* body = NULL;
    if (postMode) {
        verb = "POST";
        char* marker = strstr(work.object, kTraceInfoMarker);
        if (marker) {
            *marker = '\0';
            body = marker + strlen(kTraceInfoMarker);
        }
    }

    HINTERNET httpRequest = WinInetOpenRequest(connect, verb, work.object, requestFlags);
    if (!httpRequest)
        return TraceCallFailure("HttpOpenRequest()", __LINE__);
    if (!StoreHandle(&hRequest, httpRequest))
        return ERROR_INTERNET_OPERATION_CANCELLED;

    DWORD timeout = kRequestTimeoutMs;
    WinInetSetOption(httpRequest, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof(timeout));
    WinInetSetOption(httpRequest, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof(timeout));
    WinInetSetOption(httpRequest, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout));
    SetCredentials(httpRequest, remembered);

    if (IsCancelled())
        return ERROR_INTERNET_OPERATION_CANCELLED;
    BOOL sent;
    if (body) {
        char headers[kPostHeaderCapacity];
        DWORD bodyLength = static_cast<DWORD>(strlen(body));
        snprintf(headers, sizeof(headers), "%s%lu\r\n", kPostHeaders, static_cast<unsigned long>(bodyLength));
        sent = WinInetSendRequest(httpRequest, headers, static_cast<DWORD>(-1), const_cast<char*>(body), bodyLength);
    } else {
        sent = WinInetSendRequest(httpRequest, NULL, 0, NULL, 0);
    }
    if (!sent)
        return TraceCallFailure("HttpSendRequest()", __LINE__);

    DWORD status = 0;
    DWORD statusSize = sizeof(status);
    WinInetQueryInfo(httpRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &statusSize);
    if (status == HTTP_STATUS_PROXY_AUTH_REQ || status == HTTP_STATUS_DENIED) {
        OutputDebugStringA(kAuthDebugLine);
        return status;
    }
    return ReadResponse(request, httpRequest);
}

void CUrlWinInetWorker::SetCredentials(HINTERNET handle, Credentials* remembered)
{
    const UrlSettingsSource& source = GetUrlSettingsSource();
    ApplyCredentials(handle, source.readProxyCredentials, INTERNET_OPTION_PROXY_USERNAME,
                     INTERNET_OPTION_PROXY_PASSWORD, remembered->proxyUser, remembered->proxyPassword);
    ApplyCredentials(handle, source.readServerCredentials, INTERNET_OPTION_USERNAME, INTERNET_OPTION_PASSWORD,
                     remembered->serverUser, remembered->serverPassword);
}

DWORD CUrlWinInetWorker::ReadResponse(CUrlRequest* request, HINTERNET handle)
{
    BYTE chunk[kResponseChunkSize];
    for (;;) {
        if (IsCancelled())
            return ERROR_INTERNET_OPERATION_CANCELLED;
        DWORD read = 0;
        if (!WinInetReadFile(handle, chunk, sizeof(chunk), &read))
            return GetLastError();
        if (read == 0)
            return 0;
        // A chunk that does not fit is lost; reading goes on.
        request->AppendData(chunk, read);
    }
}
