#include "util/QXSyncQueue.h"
#include <new>

CQXSyncQueue::CQXSyncQueue()
    : count(0), head(NULL), tail(NULL), semaphore(CreateSemaphoreW(NULL, 0, 0x7FFFFFFF, NULL))
{
}

CQXSyncQueue::~CQXSyncQueue()
{
    while (head) {
        Entry* next = head->next;
        delete head;
        head = next;
    }
    if (semaphore)
        CloseHandle(semaphore);
}

int CQXSyncQueue::Push(void* item)
{
    Entry* entry = new (std::nothrow) Entry;
    if (!entry)
        return 1;  // nothing announced, so no Pop waits for it
    entry->item = item;
    entry->next = NULL;
    {
        CQXLock guard(lock);
        if (tail)
            tail->next = entry;
        else
            head = entry;
        tail = entry;
        ++count;
    }
    // Announced only after the lock is left, so a woken consumer never waits on it.
    ReleaseSemaphore(semaphore, 1, NULL);
    return 1;
}

void* CQXSyncQueue::Pop(HANDLE extraHandle)
{
    if (extraHandle) {
        // The extra handle comes first: when it is signalled the wait reports it even
        // while items are announced, and no semaphore unit is taken.
        HANDLE handles[2] = { extraHandle, semaphore };
        if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
            return NULL;
    } else if (WaitForSingleObject(semaphore, INFINITE) != WAIT_OBJECT_0) {
        return NULL;
    }
    CQXLock guard(lock);
    Entry* entry = head;
    if (!entry)
        return NULL;
    head = entry->next;
    if (!head)
        tail = NULL;
    --count;
    void* item = entry->item;
    delete entry;
    return item;
}

int CQXSyncQueue::Count()
{
    CQXLock guard(lock);
    return count;
}
