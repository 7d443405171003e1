#pragma once
// Base of a class that owns one worker thread with a manual-reset stop event.
#include <windows.h>

class CQXThread {
public:
    CQXThread();
    // Closes the stop event and the thread handle; it does not stop a running
    // thread, so owners stop it first.
    virtual ~CQXThread();

    // The thread body; its result is the thread's exit code.
    virtual DWORD Run() { return 0; }

    // Sets the stop event and waits at most timeout ms for the thread to end;
    // a thread that does not end in time is terminated (exit code 1).
    // Returns 1 when the thread ended in time or there was none; 0 when it had
    // to be terminated, or when the thread itself asks to wait forever for its
    // own end (refused, nothing done).
    DWORD Stop(DWORD timeout);

    // Thread entry in the form CreateThread expects; param is the CQXThread.
    static DWORD WINAPI ThreadProc(LPVOID param);

    HANDLE StopEvent() const { return stopEvent; }
    BOOL IsStopRequested() const { return WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0; }

protected:
    // Starts ThreadProc on this object; the handle goes to `thread`, the id to
    // `threadId`. Returns FALSE when the thread cannot be created.
    BOOL StartThread();

    HANDLE stopEvent;
    HANDLE thread;
    DWORD threadId;

private:
    CQXThread(const CQXThread&);
    CQXThread& operator=(const CQXThread&);
};
