#pragma once
// One HTTP request of the request service, shared by the client thread and the
// worker and reference-counted: the count starts at 1 and the object destroys
// itself when Release drops it to 0.
#include <windows.h>
#include "util/QXCharStr.h"
#include "util/QXLock.h"
#include "util/QXRefControl.h"

class CUrlRequest;

// Completion callback, run on the thread that pumps the manager. On success
// value is the body length and data the body (NULL when it is empty; the
// buffer has one spare byte behind the body, so the callback may terminate it
// in place); on failure value is the result code and data is NULL.
typedef void (*UrlRequestCallback)(CUrlRequest* request, DWORD value, BYTE* data);

enum {
    kUrlCapacity = 2048,          // a URL holds at most 2047 characters
    kUrlDataGrowth = 8192         // the body buffer grows in these steps
};

class CUrlRequest : public IQXRefControl {
public:
    CUrlRequest(const char* requestUrl, BOOL secureConnection, UrlRequestCallback completion);

    virtual void AddRef();
    virtual void Release();

    // FALSE when the URL could not be copied.
    BOOL IsValid() const { return url.Text() != NULL; }

    // Appends count bytes, growing the buffer to a multiple of 8192 that keeps
    // one spare byte behind the data. Returns 0 (nothing changed) when the
    // buffer cannot grow.
    BOOL AppendData(const BYTE* bytes, DWORD count);

    const char* Url() const { return url.Text(); }
    BOOL IsSecure() const { return secure != 0; }
    UrlRequestCallback Callback() const { return callback; }
    // 0 = success; otherwise a Win32/WinInet error code or the HTTP status 401 or 407.
    DWORD Result() const { return result; }
    void SetResult(DWORD value) { result = value; }
    BYTE* Data() const { return data; }
    DWORD DataLength() const { return dataLength; }
    DWORD DataCapacity() const { return dataCapacity; }

protected:
    virtual ~CUrlRequest();

private:
    CUrlRequest(const CUrlRequest&);
    CUrlRequest& operator=(const CUrlRequest&);

    CQXCriticalSection lock;   // guards refCount
    CQXCharStr url;
    int secure;
    UrlRequestCallback callback;
    DWORD result;
    BYTE* data;
    DWORD dataLength;
    DWORD dataCapacity;
    LONG refCount;
};
