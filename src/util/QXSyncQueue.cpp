#include "util/QXSyncQueue.h"

CQXSyncQueue::CQXSyncQueue()
    : count(0), semaphore(CreateSemaphoreW(NULL, 0, 0x7FFFFFFF, NULL))
{
}

CQXSyncQueue::~CQXSyncQueue()
{
    if (semaphore)
        CloseHandle(semaphore);
}

int CQXSyncQueue::Push(void* item)
{
    {
        CQXLock guard(lock);
        // Not listed, so nothing is announced and no Pop waits for it.
        if (!entries.PushBack(item))
            return 0;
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
    if (entries.IsEmpty())
        return NULL;
    --count;
    return entries.PopFront();
}

int CQXSyncQueue::Count()
{
    CQXLock guard(lock);
    return count;
}
