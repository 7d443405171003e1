#pragma once
// Locks of the HTTP request service: a lock interface, its critical-section
// implementation and a scoped guard. Locks are recursive for the owning thread.
#include <windows.h>

class CQXLockable {
public:
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual ~CQXLockable() {}
};

class CQXCriticalSection : public CQXLockable {
public:
    CQXCriticalSection() { InitializeCriticalSection(&criticalSection); }
    virtual ~CQXCriticalSection() { DeleteCriticalSection(&criticalSection); }
    virtual void Lock() { EnterCriticalSection(&criticalSection); }
    virtual void Unlock() { LeaveCriticalSection(&criticalSection); }
private:
    CQXCriticalSection(const CQXCriticalSection&);
    CQXCriticalSection& operator=(const CQXCriticalSection&);
    CRITICAL_SECTION criticalSection;
};

// Holds its lockable from construction to destruction, so every way out of a
// locked block unlocks.
class CQXLock {
public:
    explicit CQXLock(CQXLockable& held) : lockable(held) { lockable.Lock(); }
    virtual ~CQXLock() { lockable.Unlock(); }
private:
    CQXLock(const CQXLock&);
    CQXLock& operator=(const CQXLock&);
    CQXLockable& lockable;
};
