/*
 * Keeps a request's URL, result and growing response body alive by a reference count. The lock
 * covers the count alone, so the body and result must have one user at a time: the worker until it
 * calls Complete, then the pumping thread.
 */
#include "util/unurl/UrlRequest.h"
#include <new>
#include <string.h>
#include "util/TraceLine.h"

CUrlRequest::CUrlRequest(const char* requestUrl, BOOL secureConnection, UrlRequestCallback completion)
    : secure(secureConnection ? 1 : 0), callback(completion), result(0), data(NULL), dataLength(0),
      dataCapacity(0), refCount(1)
{
    url.Set(requestUrl);
}

CUrlRequest::~CUrlRequest()
{
    delete[] data;
    TraceLine().Append("Destroy CUrlRequest object ").AppendPointer(this).Write(TraceInformation);
    url.Clear();
}

void CUrlRequest::AddRef()
{
    CQXLock guard(lock);
    ++refCount;
}

void CUrlRequest::Release()
{
    BOOL last;
    {
        CQXLock guard(lock);
        last = --refCount == 0;
    }
    // Destroyed after the lock is left: the lock is part of the object.
    if (last)
        delete this;
}

BOOL CUrlRequest::AppendData(const BYTE* bytes, DWORD count)
{
    // Room for one byte behind the data, which the callback may set to zero.
    DWORD needed = dataLength + count + 1;
    if (needed < dataLength)
        return FALSE;
    if (needed > dataCapacity) {
        // Rounds up to whole steps: 8191 body bytes need 8192 and get 8192, while 8192 need 8193
        // and get 16384.
        DWORD capacity = (needed + kUrlDataGrowth - 1) / kUrlDataGrowth * kUrlDataGrowth;
        // Close to 4 GB the rounding wraps to a small number.
        if (capacity < needed)
            return FALSE;
        BYTE* grown = new (std::nothrow) BYTE[capacity];
        if (!grown)
            return FALSE;
        if (dataLength)
            memcpy(grown, data, dataLength);
        // The old buffer goes only after the copy, so a failed allocation leaves the body intact.
        delete[] data;
        data = grown;
        dataCapacity = capacity;
    }
    if (count)
        memcpy(data + dataLength, bytes, count);
    dataLength += count;
    data[dataLength] = 0;
    return TRUE;
}
