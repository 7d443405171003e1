#include "util/QXThread.h"

CQXThread::CQXThread()
    : stopEvent(CreateEventW(NULL, TRUE, FALSE, NULL)), thread(NULL), threadId(0)
{
}

CQXThread::~CQXThread()
{
    if (thread)
        CloseHandle(thread);
    if (stopEvent)
        CloseHandle(stopEvent);
}

DWORD WINAPI CQXThread::ThreadProc(LPVOID param)
{
    return static_cast<CQXThread*>(param)->Run();
}

BOOL CQXThread::StartThread()
{
    // Started suspended, so that the thread finds `thread` and `threadId` set
    // (Stop compares the caller with threadId).
    thread = CreateThread(NULL, 0, ThreadProc, this, CREATE_SUSPENDED, &threadId);
    if (!thread)
        return FALSE;
    ResumeThread(thread);
    return TRUE;
}

DWORD CQXThread::Stop(DWORD timeout)
{
    // A thread cannot wait for its own end.
    if (GetCurrentThreadId() == threadId && timeout == INFINITE)
        return 0;
    if (!thread)
        return 1;
    SetEvent(stopEvent);
    DWORD result = 1;
    if (WaitForSingleObject(thread, timeout) == WAIT_TIMEOUT) {
        TerminateThread(thread, 1);
        result = 0;
    }
    CloseHandle(thread);
    thread = NULL;
    return result;
}
