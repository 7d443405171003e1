// The thread, lock and queue primitives of the request service.
#include <gtest/gtest.h>
#include <windows.h>
#include <vector>
#include "util/QXCharStr.h"
#include "util/QXLock.h"
#include "util/QXSyncQueue.h"
#include "util/QXThread.h"

namespace {

int items[8];

TEST(QXSyncQueue, PopWithSignalledExtraHandleLeavesTheItemsForALaterPop)
{
    CQXSyncQueue queue;
    queue.Push(&items[0]);
    queue.Push(&items[1]);
    HANDLE stop = CreateEventW(NULL, TRUE, TRUE, NULL);
    EXPECT_EQ(NULL, queue.Pop(stop));
    EXPECT_EQ(NULL, queue.Pop(stop));
    EXPECT_EQ(2, queue.Count());
    ResetEvent(stop);
    // Both items are still announced: neither Pop blocks, and the order holds.
    EXPECT_EQ(&items[0], queue.Pop(stop));
    EXPECT_EQ(&items[1], queue.Pop(NULL));
    EXPECT_EQ(0, queue.Count());
    CloseHandle(stop);
}

void* NoListNode(SIZE_T)
{
    return NULL;
}

// Without a list node the item is not queued: Push says so, and nothing is
// announced for it (the next item pushed is the next taken).
TEST(QXSyncQueue, APushWithoutAListNodeFails)
{
    CQXSyncQueue queue;
    PointerListAllocFn heap = ReplacePointerListAllocator(NoListNode);
    int pushed = queue.Push(&items[2]);
    ReplacePointerListAllocator(heap);
    EXPECT_EQ(0, pushed);
    EXPECT_EQ(0, queue.Count());
    EXPECT_EQ(1, queue.Push(&items[3]));
    EXPECT_EQ(&items[3], queue.Pop(NULL));
    EXPECT_EQ(0, queue.Count());
}

struct ProducerArgs {
    CQXSyncQueue* queue;
    int first;
};

DWORD WINAPI Produce(LPVOID param)
{
    ProducerArgs* args = static_cast<ProducerArgs*>(param);
    for (int i = 0; i < 500; ++i)
        args->queue->Push(reinterpret_cast<void*>(static_cast<INT_PTR>(args->first + i)));
    return 0;
}

TEST(QXSyncQueue, EveryPushedItemIsTakenExactlyOnceInItsProducersOrder)
{
    CQXSyncQueue queue;
    ProducerArgs args[2] = { { &queue, 1 }, { &queue, 100001 } };
    HANDLE producers[2];
    for (int i = 0; i < 2; ++i)
        producers[i] = CreateThread(NULL, 0, Produce, &args[i], 0, NULL);
    std::vector<INT_PTR> lastSeen(2, 0);
    for (int taken = 0; taken < 1000; ++taken) {
        INT_PTR value = reinterpret_cast<INT_PTR>(queue.Pop(NULL));
        int producer = value > 100000 ? 1 : 0;
        ASSERT_GT(value, lastSeen[producer]);
        lastSeen[producer] = value;
    }
    WaitForMultipleObjects(2, producers, TRUE, INFINITE);
    EXPECT_EQ(500, lastSeen[0]);
    EXPECT_EQ(100500, lastSeen[1]);
    EXPECT_EQ(0, queue.Count());
    CloseHandle(producers[0]);
    CloseHandle(producers[1]);
}

// A thread whose body is chosen by the test.
class TestThread : public CQXThread {
public:
    enum Body { IgnoresStop, HonoursStop, StopsItself };
    explicit TestThread(Body chosen) : body(chosen), selfStopResult(99) {}
    BOOL Begin() { return StartThread(); }
    HANDLE ThreadHandle() const { return thread; }
    virtual DWORD Run()
    {
        switch (body) {
        case IgnoresStop:
            for (;;)
                Sleep(50);
        case HonoursStop:
            WaitForSingleObject(stopEvent, INFINITE);
            return 7;
        case StopsItself:
            selfStopResult = Stop(INFINITE);
            return 0;
        }
        return 0;
    }
    Body body;
    DWORD selfStopResult;
};

DWORD ExitCodeOf(HANDLE thread)
{
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    return code;
}

TEST(QXThread, StopEndsACooperativeThreadAndTerminatesOneThatIgnoresTheStopEvent)
{
    struct Case {
        TestThread::Body body;
        DWORD expectedResult;
        DWORD expectedExitCode;
    } cases[] = {
        { TestThread::HonoursStop, 1, 7 },
        { TestThread::IgnoresStop, 0, 1 },
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        TestThread worker(cases[i].body);
        ASSERT_TRUE(worker.Begin());
        HANDLE copy = NULL;
        DuplicateHandle(GetCurrentProcess(), worker.ThreadHandle(), GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        EXPECT_EQ(cases[i].expectedResult, worker.Stop(500)) << i;
        EXPECT_EQ(NULL, worker.ThreadHandle()) << i;
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(copy, 5000)) << i;
        EXPECT_EQ(cases[i].expectedExitCode, ExitCodeOf(copy)) << i;
        CloseHandle(copy);
        // Stopped: nothing left to wait for.
        EXPECT_EQ(1u, worker.Stop(500)) << i;
    }
}

TEST(QXThread, AThreadCannotWaitForeverForItsOwnEnd)
{
    TestThread worker(TestThread::StopsItself);
    ASSERT_TRUE(worker.Begin());
    HANDLE thread = worker.ThreadHandle();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
    EXPECT_EQ(0u, worker.selfStopResult);
    EXPECT_FALSE(worker.IsStopRequested());
    EXPECT_EQ(1u, worker.Stop(INFINITE));
}

TEST(QXThread, StopWithoutAThreadSucceeds)
{
    TestThread never(TestThread::HonoursStop);
    EXPECT_EQ(1u, never.Stop(INFINITE));
}

DWORD WINAPI TryLock(LPVOID param)
{
    CQXCriticalSection* lock = static_cast<CQXCriticalSection*>(param);
    CQXLock guard(*lock);
    return 0;
}

TEST(QXLock, TheGuardUnlocksWhenItsScopeEnds)
{
    CQXCriticalSection lock;
    HANDLE other;
    {
        CQXLock outer(lock);
        CQXLock inner(lock);   // recursive for the owner
        other = CreateThread(NULL, 0, TryLock, &lock, 0, NULL);
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(other, 200));
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(other, 10000));
    CloseHandle(other);
}

TEST(QXCharStr, SetCopiesReplacesAndEmptiesOnNull)
{
    CQXCharStr holder;
    EXPECT_EQ(NULL, holder.Text());
    char source[] = "http://host/a?b=c";
    ASSERT_TRUE(holder.Set(source));
    source[0] = 'X';
    EXPECT_STREQ("http://host/a?b=c", holder.Text());
    EXPECT_EQ(17u, holder.Length());
    ASSERT_TRUE(holder.Set(""));
    EXPECT_STREQ("", holder.Text());
    EXPECT_EQ(0u, holder.Length());
    holder.Set(NULL);
    EXPECT_EQ(NULL, holder.Text());
    EXPECT_EQ(0u, holder.Length());
}

}  // namespace
