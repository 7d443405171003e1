#pragma once
// Abstract worker of the request manager: executes submitted requests and
// hands each finished one back to its manager.
#include <windows.h>

class CUrlRequest;

class CUrlWorker {
public:
    virtual ~CUrlWorker() {}
    // 1 when the worker runs.
    virtual DWORD Start() { return 1; }
    virtual void Stop() {}
    // Idle hook, called by the manager's Pump on the client thread.
    virtual void Poll() {}
    // 1 when the request was accepted.
    virtual DWORD Submit(CUrlRequest* request) { return 1; }
    // Aborts the request in progress when it is request (or request is NULL).
    virtual void Cancel(CUrlRequest* request) {}
};
