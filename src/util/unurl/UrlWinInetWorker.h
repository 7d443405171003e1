#pragma once
// The request worker: one thread that takes queued requests one at a time and
// executes them through the run-time bound WinInet.
#include <windows.h>
#include <wininet.h>
#include "util/QXLock.h"
#include "util/QXSyncQueue.h"
#include "util/QXThread.h"
#include "util/unurl/UrlWorker.h"

class CUrlMgr;
class CUrlRequest;

enum {
    kErrorReportUrlBufferSize = 256,
    kRememberedCredentialSize = 128,
    kResponseChunkSize = 8192,
    // Connect, send and receive time-outs of each request: a little above the
    // client's 30-second wait. Closing the handles does not abort a blocked
    // send everywhere, so these bound how long Stop waits for the thread.
    // They cannot bound a name lookup, nor a peer that trickles its headers a
    // byte at a time; a trickled body ends at the next chunk once cancelled.
    kRequestTimeoutMs = 35000
};

class CUrlWinInetWorker : public CUrlWorker, public CQXThread {
public:
    explicit CUrlWinInetWorker(CUrlMgr* owner);
    virtual ~CUrlWinInetWorker();

    // Opens the root handle ("ZenqoRA", preconfigured access) and starts the
    // thread. 0 (with an Error trace) when the root handle cannot be opened.
    virtual DWORD Start();
    // Sets the stop event, cancels the request in progress, waits for the
    // thread to end and closes every handle. Requests still queued are
    // released without being executed.
    virtual void Stop();
    virtual DWORD Submit(CUrlRequest* request);
    virtual void Cancel(CUrlRequest* request);

    virtual DWORD Run();

private:
    struct Credentials {
        char proxyUser[kRememberedCredentialSize];
        char proxyPassword[kRememberedCredentialSize];
        char serverUser[kRememberedCredentialSize];
        char serverPassword[kRememberedCredentialSize];
    };

    void ProcessRequest(CUrlRequest* request, Credentials* remembered);
    DWORD Exchange(CUrlRequest* request, Credentials* remembered);
    DWORD ReadResponse(CUrlRequest* request, HINTERNET handle);
    void SetCredentials(HINTERNET handle, Credentials* remembered);
    // Stores a handle just obtained, unless the request was cancelled: then
    // the handle is closed at once and FALSE returned.
    BOOL StoreHandle(HINTERNET* slot, HINTERNET handle);
    BOOL IsCancelled();
    // Closes and clears hRequest and hConnect; called under `lock`.
    void CloseRequestHandles();
    void ReleaseQueued();

    CUrlMgr* manager;
    CQXCriticalSection lock;   // guards current, cancelled, hRequest and hConnect
    CQXSyncQueue queue;
    HINTERNET hInternet;
    HINTERNET hConnect;
    HINTERNET hRequest;
    CUrlRequest* current;
    BOOL cancelled;
    char errorReportUrl[kErrorReportUrlBufferSize];
};
