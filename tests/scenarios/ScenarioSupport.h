#pragma once
// Runs the installed uninstaller as a user or an administrator would, and
// watches it from outside: its dialogs, its progress bar, its end.
#include <windows.h>
#include <string>
#include <vector>
#include "TestSupport.h"
#include "UiDriver.h"

namespace scenario {

// The removal log of the runs the test starts (they inherit its environment),
// in a file of that name beside the test programs; emptied when made, and
// the runs started after it went write none.
class RemovalLogFile {
public:
    explicit RemovalLogFile(const std::wstring& name = L"acceptance-removal.log");
    virtual ~RemovalLogFile();
    const std::wstring& Path() const { return path; }
    std::string Text() const;
private:
    RemovalLogFile(const RemovalLogFile&);
    RemovalLogFile& operator=(const RemovalLogFile&);
    std::wstring path;
};

// The uninstaller started from the suite folder with a command line.
class UninstallerRun {
public:
    bool Start(const std::wstring& arguments);
    // The same with another copy of the program, started from its own folder.
    bool StartCopy(const std::wstring& program, const std::wstring& arguments);
    DWORD Pid() const { return process.Id(); }
    bool Wait(DWORD timeoutMs) { return process.Wait(timeoutMs); }
    DWORD ExitCode() const { return process.ExitCode(); }
    bool IsRunning() const { return process.IsRunning(); }
    // Ends the program where it stands (TerminateProcess).
    void Kill() { process.Kill(); }

    // Waits for the confirmation question, answers "Yes" and returns the main page.
    HWND ConfirmAndGetMainPage();
    HWND WaitMainPage(DWORD timeoutMs = 20000);
    // Waits until "Finish" is enabled (the removal ended).
    bool WaitFinished(HWND mainPage, DWORD timeoutMs = 60000);
    // Starts an unattended run, waits for its end and presses "Finish".
    // Returns the restart prompt when one comes within promptWaitMs, else NULL
    // (also when the run did not get that far).
    HWND FinishUnattended(const std::wstring& arguments, DWORD promptWaitMs);

private:
    qxtest::BackgroundProcess process;
};

// Reads the progress bar every few milliseconds in the background and keeps
// each value that differs from the one before.
class ProgressWatch {
public:
    explicit ProgressWatch(HWND mainPage);
    ~ProgressWatch();
    std::vector<int> Values();
    int Last();
private:
    static DWORD WINAPI Run(LPVOID self);
    HWND mainPage;
    HANDLE thread;
    volatile LONG stop;
    CRITICAL_SECTION lock;
    std::vector<int> values;
};

// Waits until the bar reached atLeast, presses "Cancel" and returns the question it brings.
HWND PressCancelWhenProgressReaches(UninstallerRun* run, HWND mainPage, ProgressWatch* watch, int atLeast);

// A file of the suite held open without sharing by a helper process.
class LockedFile {
public:
    explicit LockedFile(const std::wstring& path);
    ~LockedFile();
    bool IsHeld() const { return held; }
    void Release();
private:
    qxtest::BackgroundProcess locker;
    bool held;
};

// One busy program: a window with a class and a title ("-" for none), or a held event.
struct Busy {
    const wchar_t* kind;    // "window" or "event"
    const wchar_t* first;   // class, or the event's name
    const wchar_t* second;  // title (windows only)
};

// A program (busywindow.exe) that shows a busy sign until the object goes.
class BusyProgram {
public:
    BusyProgram();
    // Ends the program and waits until its window or event is really gone, so
    // that the next case does not meet it.
    ~BusyProgram();
    bool Start(const Busy& sign);
    bool SignIsThere() const;
private:
    qxtest::BackgroundProcess process;
    Busy busy;
};

// Writes one install record (32-bit view of HKEY_LOCAL_MACHINE) that lists files.
void WriteInstallRecord(const std::wstring& group, const std::wstring& set, const std::wstring& record,
                        const std::wstring& installDir, const std::vector<std::wstring>& files);

// Waits until the test agent in that mode ("service", "app", "panel") says it runs.
bool WaitForTestAgent(const wchar_t* mode, DWORD timeoutMs);
// The test agent registered as the agent's service (serviceName) and started.
bool StartTestAgentService(const wchar_t* serviceName);

// The agent application and its panel, as copies of the test agent under
// their names ("RAAGTAPP.EXE", "RAPANEL.EXE"), each ending lingerMs after it
// is told to exit.
class TestAgentProcesses {
public:
    TestAgentProcesses();
    bool Start(DWORD lingerMs);
private:
    qxtest::ScratchFolder folder;
    qxtest::BackgroundProcess app;
    qxtest::BackgroundProcess panel;
};

} // namespace scenario
