/*
 * Passes requests from the client thread to a worker and their results back. SubmitUrl creates a
 * request and gives its single reference to the worker; the worker thread returns it through
 * Complete, and Pump runs the callback and drops that reference. Both threads touch the finished
 * list, so it is used only under the lock. The worker pointer has no lock, so Start, SubmitUrl,
 * Pump and Shutdown belong on one thread.
 */
#include "util/unurl/UrlMgr.h"
#include <new>
#include <string.h>
#include "util/TraceLine.h"
#include "util/unurl/UrlWinInetWorker.h"

CUrlMgr g_UrlMgr;

CUrlMgr::CUrlMgr() : worker(NULL), callback(NULL)
{
}

CUrlMgr::~CUrlMgr()
{
    Shutdown();
}

DWORD CUrlMgr::Start()
{
    if (worker)
        return 1;
    CUrlWinInetWorker* created = new (std::nothrow) CUrlWinInetWorker(this);
    if (!created)
        return 0;
    worker = created;
    if (!worker->Start()) {
        // A worker that did not start is not kept, so a non-null pointer means a started one, as
        // IsRunning reports.
        delete worker;
        worker = NULL;
        return 0;
    }
    return 1;
}

DWORD CUrlMgr::SubmitUrl(CUrlRequest** request, const char* url, BOOL secure)
{
    // A URL that does not fit whole is not sent cut.
    if (!request || !url || !url[0] || strlen(url) >= kUrlCapacity)
        return URL_ERR_BAD_ARGS;
    CUrlRequest* created = new (std::nothrow) CUrlRequest(url, secure, callback);
    if (!created)
        return URL_ERR_NO_REQUEST;
    if (!created->IsValid()) {
        created->Release();
        return URL_ERR_NO_REQUEST;
    }
    TraceLine().Append("Create CUrlRequest object ").AppendPointer(created).Write(TraceInformation);
    // Acceptance hands over the creation reference without an AddRef; after a refusal it is still
    // held here and has to be dropped.
    if (!worker || !worker->Submit(created)) {
        created->Release();
        return URL_ERR_NOT_QUEUED;
    }
    *request = created;
    return 0;
}

void CUrlMgr::Complete(CUrlRequest* request)
{
    BOOL listed;
    {
        CQXLock guard(lock);
        listed = completed.PushBack(request);
    }
    // Nobody will deliver it; at least it does not outlive the run.
    if (!listed)
        request->Release();
}

CUrlRequest* CUrlMgr::PopCompleted()
{
    CQXLock guard(lock);
    return static_cast<CUrlRequest*>(completed.PopFront());
}

void CUrlMgr::Pump()
{
    if (worker)
        worker->Poll();
    while (CUrlRequest* request = PopCompleted()) {
        UrlRequestCallback completion = request->Callback();
        if (completion) {
            if (request->Result() == 0)
                completion(request, request->DataLength(), request->Data());
            else
                completion(request, request->Result(), NULL);
        }
        // This frees the body too, so a callback must copy whatever it wants to keep.
        request->Release();
    }
}

void CUrlMgr::Shutdown()
{
    if (worker) {
        // Stop waits for the thread, which may still pass its last request to Complete; draining
        // the list earlier would miss it.
        worker->Stop();
        delete worker;
        worker = NULL;
    }
    while (CUrlRequest* request = PopCompleted())
        request->Release();
}
