/*
 * Starts the uninstaller and helper programs as separate processes and turns what they do into
 * conditions a scenario can wait for with a time limit. A run goes from Start to the question or
 * the main page, and from there to an enabled "Finish"; the waits look at windows from outside by
 * process id. Helpers report through named events: the file locker and the busy program signal one
 * created here before they start, while the test agent's event is polled until it exists and is
 * set. ProgressWatch samples the bar on its own thread and shares its list of values under a lock.
 */
#include "ScenarioSupport.h"
#include "Rig.h"
#include "ControlIds.h"

using namespace qxtest;

namespace scenario {

RemovalLogFile::RemovalLogFile(const std::wstring& name) : path(qxtest::TestBinFile(name))
{
    // Without this, Text() could return the lines of an earlier run when the new one writes no
    // log.
    DeleteFileW(path.c_str());
    // A child gets its copy of the environment when it is created, so this object must exist
    // before the run starts.
    SetEnvironmentVariableW(L"QXCLIUN_LOG", path.c_str());
}

RemovalLogFile::~RemovalLogFile()
{
    SetEnvironmentVariableW(L"QXCLIUN_LOG", NULL);
}

std::string RemovalLogFile::Text() const
{
    return qxtest::ReadTextFile(path);
}

bool UninstallerRun::Start(const std::wstring& arguments)
{
    return StartCopy(rig::UninstallerPath(), arguments);
}

bool UninstallerRun::StartCopy(const std::wstring& program, const std::wstring& arguments)
{
    std::wstring line = Quote(program);
    // The arguments follow as typed, without quoting, because the scenarios test how the raw
    // command line is read.
    if (!arguments.empty())
        line += L" " + arguments;
    return process.Start(line, program.substr(0, program.find_last_of(L'\\')));
}

HWND UninstallerRun::ConfirmAndGetMainPage()
{
    HWND question = WaitForUninstallerDialog(Pid(), MessageBox109, 20000);
    if (!question)
        return NULL;
    PressButton(question, 1);
    return WaitMainPage();
}

HWND UninstallerRun::WaitMainPage(DWORD timeoutMs)
{
    return WaitForUninstallerDialog(Pid(), MainPage, timeoutMs);
}

bool UninstallerRun::WaitFinished(HWND mainPage, DWORD timeoutMs)
{
    return WaitUntil([&]() { return ControlEnabled(mainPage, IDC_FINISH); }, timeoutMs);
}

// Answers no question, so the arguments must select an unattended run; one that asks first only
// uses up the wait for the main page and yields NULL.
HWND UninstallerRun::FinishUnattended(const std::wstring& arguments, DWORD promptWaitMs)
{
    if (!Start(arguments))
        return NULL;
    HWND page = WaitMainPage(120000);
    if (!page || !WaitFinished(page, 120000))
        return NULL;
    PressButton(page, IDC_FINISH);
    return WaitForUninstallerDialog(Pid(), RestartPrompt, promptWaitMs);
}

HWND PressCancelWhenProgressReaches(UninstallerRun* run, HWND mainPage, ProgressWatch* watch, int atLeast)
{
    // The bar is sampled, so it may already be past atLeast: with 30 asked and readings 28 then
    // 34, "Cancel" is pressed at 34.
    if (!WaitUntil([&]() { return watch->Last() >= atLeast; }, 30000))
        return NULL;
    PressButton(mainPage, IDC_CANCEL);
    return WaitForUninstallerDialog(run->Pid(), MessageBox109, 10000);
}

ProgressWatch::ProgressWatch(HWND page) : mainPage(page), thread(NULL), stop(0)
{
    // The lock must be ready before the thread exists, since Run may enter it at once.
    InitializeCriticalSection(&lock);
    thread = CreateThread(NULL, 0, Run, this, 0, NULL);
}

ProgressWatch::~ProgressWatch()
{
    InterlockedExchange(&stop, 1);
    if (thread) {
        // The thread reaches the lock and the list through its pointer to this object, so its end
        // is awaited before either goes.
        WaitForSingleObject(thread, 35000);
        CloseHandle(thread);
    }
    DeleteCriticalSection(&lock);
}

DWORD WINAPI ProgressWatch::Run(LPVOID parameter)
{
    ProgressWatch* self = static_cast<ProgressWatch*>(parameter);
    while (!self->stop) {
        int value = ReadProgress(self->mainPage);
        // A negative reading while the window still exists is skipped and tried again; only a
        // vanished page ends the loop early.
        if (value >= 0) {
            EnterCriticalSection(&self->lock);
            // Readings 0, 0, 5, 5, 3 are kept as 0, 5, 3, so a step backwards stays visible.
            if (self->values.empty() || self->values.back() != value)
                self->values.push_back(value);
            LeaveCriticalSection(&self->lock);
        } else if (!IsWindow(self->mainPage)) {
            break;
        }
        Sleep(2);
    }
    return 0;
}

std::vector<int> ProgressWatch::Values()
{
    EnterCriticalSection(&lock);
    std::vector<int> copy = values;
    LeaveCriticalSection(&lock);
    return copy;
}

int ProgressWatch::Last()
{
    std::vector<int> copy = Values();
    // Only readings from 0 up are stored, so -1 can mean nothing else than "no reading yet".
    return copy.empty() ? -1 : copy.back();
}

LockedFile::LockedFile(const std::wstring& path) : held(false)
{
    std::wstring event = L"QxScenarioLocked" + std::to_wstring(GetTickCount());
    // Created before the helper starts and manual-reset, so a signal given before the wait begins
    // is not lost.
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, event.c_str());
    if (locker.Start(Quote(TestBinFile(L"filelocker.exe")) + L" " + Quote(path) + L" " + event + L" 300"))
        held = WaitForSingleObject(ready, 20000) == WAIT_OBJECT_0;
    CloseHandle(ready);
}

LockedFile::~LockedFile()
{
    Release();
}

void LockedFile::Release()
{
    // The helper's handle keeps the file locked, and Windows closes it when the process ends.
    locker.Kill();
    held = false;
}

BusyProgram::BusyProgram() : busy()
{
}

BusyProgram::~BusyProgram()
{
    process.Kill();
    WaitUntil([&]() { return !SignIsThere(); }, 10000);
}

bool BusyProgram::SignIsThere() const
{
    // The constructor zeroes busy, so an object that was never started has no sign and its
    // destructor does not wait.
    if (!busy.kind)
        return false;
    if (wcscmp(busy.kind, L"event") == 0) {
        HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, busy.first);
        // An open handle keeps a named event alive; held here, it would make the sign outlast the
        // program.
        if (event)
            CloseHandle(event);
        return event != NULL;
    }
    // NULL matches any class or title in FindWindowW, so "-" with the title "Player" finds any
    // top-level window of that title. A window sign needs a non-null second, "-" when the title
    // does not matter.
    const wchar_t* className = wcscmp(busy.first, L"-") == 0 ? NULL : busy.first;
    const wchar_t* title = wcscmp(busy.second, L"-") == 0 ? NULL : busy.second;
    return FindWindowW(className, title) != NULL;
}

bool BusyProgram::Start(const Busy& sign)
{
    // Copies the pointers only: the strings must outlive this object, whose destructor compares
    // them again.
    busy = sign;
    static int counter = 0;
    // A new name for each start, such as QxBusyReady1234-2 for the second one in process 1234,
    // keeps an earlier program's signal from counting for this one.
    std::wstring ready = L"QxBusyReady" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
    HANDLE event = CreateEventW(NULL, TRUE, FALSE, ready.c_str());
    std::wstring line = Quote(TestBinFile(L"busywindow.exe")) + L" " + busy.kind + L" " + Quote(busy.first);
    if (busy.second)
        line += L" " + Quote(busy.second);
    line += L" " + ready + L" 300";
    bool ok = process.Start(line) && WaitForSingleObject(event, 20000) == WAIT_OBJECT_0;
    CloseHandle(event);
    return ok;
}

void WriteInstallRecord(const std::wstring& group, const std::wstring& set, const std::wstring& record,
                        const std::wstring& installDir, const std::vector<std::wstring>& files)
{
    std::wstring key = L"Software\\NORVALINK\\Deinstall\\" + group + L"\\" + set + L"\\" + record;
    SetRegString(HKEY_LOCAL_MACHINE, key, L"DefInstallDir", installDir, KEY_WOW64_32KEY);
    for (size_t i = 0; i < files.size(); ++i) {
        // The value is named after the file and holds its full path, so two files of the same name
        // in one record overwrite each other. Without a backslash, npos + 1 wraps to 0 and the
        // whole text becomes the name.
        size_t slash = files[i].find_last_of(L'\\');
        SetRegString(HKEY_LOCAL_MACHINE, key, files[i].substr(slash + 1), files[i], KEY_WOW64_32KEY);
    }
}

bool WaitForTestAgent(const wchar_t* mode, DWORD timeoutMs)
{
    // The Global prefix makes the event visible across sessions, which the service needs as it
    // runs outside the user's.
    std::wstring name = std::wstring(L"Global\\QxTestAgentReady-") + mode;
    return WaitUntil([&]() {
        HANDLE ready = OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
        if (!ready)
            return false;
        bool set = WaitForSingleObject(ready, 0) == WAIT_OBJECT_0;
        CloseHandle(ready);
        return set;
    }, timeoutMs);
}

bool StartTestAgentService(const wchar_t* serviceName)
{
    SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (!manager)
        return false;
    std::wstring binary = Quote(TestBinFile(L"testagent.exe")) + L" service";
    SC_HANDLE service = CreateServiceW(manager, serviceName, L"Zenqo Remote Access Host", SERVICE_ALL_ACCESS,
                                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                       binary.c_str(), NULL, NULL, NULL, NULL, NULL);
    // Creation fails when the name is already registered, and the result is then false. Closing
    // the handles later leaves the service registered and running.
    bool started = service && StartServiceW(service, 0, NULL);
    if (service)
        CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return started && WaitForTestAgent(L"service", 20000);
}

TestAgentProcesses::TestAgentProcesses() : folder(L"agentprocs")
{
}

bool TestAgentProcesses::Start(DWORD lingerMs)
{
    const std::wstring linger = std::to_wstring(lingerMs);
    // Each step runs only if the one before succeeded, and the panel starts only after the
    // application has reported ready.
    return CopyFileTo(TestBinFile(L"testagent.exe"), folder / L"RAAGTAPP.EXE")
           && CopyFileTo(TestBinFile(L"testagent.exe"), folder / L"RAPANEL.EXE")
           && app.Start(Quote(folder / L"RAAGTAPP.EXE") + L" app " + linger, folder.Path())
           && WaitForTestAgent(L"app", 20000)
           && panel.Start(Quote(folder / L"RAPANEL.EXE") + L" panel " + linger, folder.Path())
           && WaitForTestAgent(L"panel", 20000);
}

} // namespace scenario
