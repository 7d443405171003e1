/*
 * Points the log at a file through an environment variable, runs the callback between opening and
 * closing, and returns the text written.
 */
#include "LogCapture.h"
#include "TestSupport.h"
#include "util/RemovalLog.h"

namespace qxtest {

std::string RemovalLogDuring(const std::wstring& logFile, const std::function<void()>& run)
{
    DeleteFileW(logFile.c_str());
    SetEnvironmentVariableW(L"QXCLIUN_LOG", logFile.c_str());
    OpenRemovalLog();
    run();
    // Closed before reading, so the text is complete.
    CloseRemovalLog();
    SetEnvironmentVariableW(L"QXCLIUN_LOG", NULL);
    return ReadTextFile(logFile);
}

std::string RemovalLogDuring(const std::function<void()>& run)
{
    ScratchFolder folder(L"removal-log");
    return RemovalLogDuring(folder / L"removal.log", run);
}

} // namespace qxtest
