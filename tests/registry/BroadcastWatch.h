#pragma once
// What a running program receives of the settings broadcasts: the window of
// broadcastwatch.exe records each WM_WININICHANGE with its text.
#include <string>
#include <vector>
#include "TestSupport.h"

class BroadcastWatch {
public:
    // Starts the watching window and forgets earlier recorded calls.
    BroadcastWatch();
    bool IsReady() const { return ready; }
    // The texts of the broadcasts received since the start, in order ("" for none).
    std::vector<std::wstring> Texts() const;
private:
    qxtest::BackgroundProcess watcher;
    bool ready;
};
