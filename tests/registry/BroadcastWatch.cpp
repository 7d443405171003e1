/*
 * Starts a helper process, waits on an event whose name it passes along, and later filters that
 * helper's broadcasts out of the shared recorded calls.
 */
#include "BroadcastWatch.h"

using namespace qxtest;

BroadcastWatch::BroadcastWatch() : ready(false)
{
    ClearRecordedCalls();
    std::wstring event = L"QxBroadcastWatch-" + std::to_wstring(GetCurrentProcessId());
    HANDLE readyEvent = CreateEventW(NULL, TRUE, FALSE, event.c_str());
    if (!readyEvent)
        return;
    if (watcher.Start(Quote(TestBinFile(L"broadcastwatch.exe")) + L" " + event + L" 120")) {
        HANDLE waits[2] = {readyEvent, watcher.Handle()};
        // The process handle ends the wait early if the helper exits first, leaving ready false.
        ready = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
    }
    CloseHandle(readyEvent);
}

std::vector<std::wstring> BroadcastWatch::Texts() const
{
    const std::wstring kWhat = L"wininichange";
    std::vector<std::wstring> texts;
    for (const RecordedCall& call : RecordedCalls()) {
        // Skips one separator, so "wininichange windows" yields "windows"; a bare prefix must
        // avoid substr, which would throw past the end.
        if (call.what.compare(0, kWhat.size(), kWhat) == 0)
            texts.push_back(call.what.size() > kWhat.size() ? call.what.substr(kWhat.size() + 1) : L"");
    }
    return texts;
}
