#pragma once
// Thread-safe FIFO of item pointers, announced by a counting semaphore. The
// queue does not own its items: it never releases or deletes them, not even
// when it is destroyed, so the owner drains it first.
#include <windows.h>
#include "util/QXLock.h"
#include "util/QXPointerList.h"

class CQXSyncQueue {
public:
    CQXSyncQueue();
    virtual ~CQXSyncQueue();

    // Appends item at the back. 1, or 0 when no list node can be allocated
    // (the item is not queued and stays the caller's).
    int Push(void* item);

    // Waits for an item (and, when extraHandle is given, for that handle too,
    // whichever comes first) and takes the front item. Returns NULL when the
    // extra handle was signalled or the wait failed (the queue is left as it
    // was), or when the list is empty.
    void* Pop(HANDLE extraHandle);

    int Count();

private:
    CQXSyncQueue(const CQXSyncQueue&);
    CQXSyncQueue& operator=(const CQXSyncQueue&);

    int count;
    CQXPointerList entries;
    CQXCriticalSection lock;
    HANDLE semaphore;
};
