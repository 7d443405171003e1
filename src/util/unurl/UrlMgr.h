#pragma once
// The process-wide request manager: the client submits a URL, the worker
// thread executes it, and the client's Pump delivers the result to the
// completion callback on the client's own thread.
//
// Calling order: register the callback (SetCallback) and the settings readers
// (util/UrlSettings.h), BindWinInet, Start, SubmitUrl, Pump until the callback
// has run or the client gives up, Shutdown, UnbindWinInet.
#include <windows.h>
#include "util/QXLock.h"
#include "util/QXPointerList.h"
#include "util/unurl/UrlRequest.h"

class CUrlWorker;

// Result codes of SubmitUrl.
enum {
    URL_ERR_BAD_ARGS = 7001,     // no URL, no place for the request pointer, or a URL over 2047 characters
    URL_ERR_NO_REQUEST = 7002,   // the request object cannot be created
    URL_ERR_NOT_QUEUED = 7003    // no worker, or the worker refused the request
};

class CUrlMgr {
public:
    CUrlMgr();
    // Shuts down and frees the finished list.
    virtual ~CUrlMgr();

    // The callback every request gets; registered once, before Start.
    void SetCallback(UrlRequestCallback completion) { callback = completion; }

    // Creates and starts the WinInet worker. 1 when it runs (also when it
    // already ran), 0 otherwise.
    DWORD Start();

    // Queues url. On 0 *request identifies the request; the caller holds no
    // reference and never dereferences it after the callback.
    DWORD SubmitUrl(CUrlRequest** request, const char* url, BOOL secure);

    // Called by the worker thread for every request it took.
    void Complete(CUrlRequest* request);
    // Oldest finished request, or NULL.
    CUrlRequest* PopCompleted();
    // Delivers every finished request to its callback, then releases it.
    void Pump();
    // Stops and deletes the worker, then releases the finished requests
    // without calling their callbacks.
    void Shutdown();

    BOOL IsRunning() const { return worker != NULL; }

private:
    CUrlMgr(const CUrlMgr&);
    CUrlMgr& operator=(const CUrlMgr&);

    CQXCriticalSection lock;   // guards completed
    CUrlWorker* worker;
    CQXPointerList completed;  // finished requests, oldest first
    UrlRequestCallback callback;
};

extern CUrlMgr g_UrlMgr;
