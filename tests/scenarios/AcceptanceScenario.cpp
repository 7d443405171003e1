// The whole suite against one run, as an administrator and a user meet it:
// the complete rig, the uninstaller run to its end, the simulated restart, and
// snapshots of the whole machine before the installation, after it, after the
// run and after the restart. Nothing of the suite may remain but what a rule
// keeps (the comparison names the rule, from the removal log), and no canary
// and nothing else of the machine may change.
// Wine ends only windowed programs on a restart and reports a Windows version
// without changing anything else, so each version runs the same machine.
#include <gtest/gtest.h>
#include "AcceptanceSupport.h"
#include "FakeWebService.h"
#include "InventoryDiff.h"
#include "Rig.h"
#include "RigAgentSettings.h"
#include "RigSpooler.h"
#include "RigSystemPath.h"
#include "ScenarioSupport.h"
#include "ControlIds.h"
#include <functional>
#include <memory>

using namespace qxtest;
using namespace acceptance;
using scenario::LockedFile;
using scenario::ProgressWatch;
using scenario::UninstallerRun;

namespace {


// The four snapshots of one installation and its removal, and their comparison.
class MachineRecord {
public:
    void Before() { before = inventory::TakeSnapshot(); }
    void Installed() { installed = inventory::TakeSnapshot(); }
    void AfterRun() { afterRun = inventory::TakeSnapshot(); }
    void AfterRestart() { afterRestart = inventory::TakeSnapshot(); }
    // Canaries that a test lays beside the rig's own.
    void AddCanary(const std::wstring& path) { extraCanaries.push_back(path); }

    inventory::Comparison Compare(const std::string& log) const
    {
        std::vector<std::wstring> canaries = extraCanaries, suite;
        RigTraceLists(&canaries, &suite);
        return inventory::CompareSnapshots(before, installed, afterRun, afterRestart, canaries, suite, log);
    }

    inventory::Snapshot before, installed, afterRun, afterRestart;

private:
    std::vector<std::wstring> extraCanaries;
};

// The rig lays the suite as its installers do on the NT family. On the 9x
// family they put the agent's Path entries into autoexec.bat, the printer
// driver into the "Windows 4.0" environment, and no kernel-driver service.
// Wine reports 98 to the uninstaller only, so the test lays those forms itself,
// on a machine that has what a 98 machine has before: an autoexec.bat and the
// spooler's keys of its environment.
void PrepareWindows9xMachine()
{
    ASSERT_TRUE(WriteTextFile(rig::AutoexecPath(), "@echo off\r\nset temp=C:\\TEMP\r\nrem end\r\n"));
    ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE,
                             L"System\\CurrentControlSet\\Control\\Print\\Environments\\Windows 4.0\\Drivers\\Version-0",
                             KEY_WOW64_64KEY));
}

void LayWindows9xForms()
{
    unsigned long type = 0;
    std::wstring path = rig::ReadMachinePath(&type);
    size_t agent = path.find(L";" + rig::AgentPathEntries());
    ASSERT_NE(std::wstring::npos, agent);
    path.erase(agent, rig::AgentPathEntries().size() + 1);
    ASSERT_TRUE(rig::WriteMachinePath(type, path));
    ASSERT_TRUE(rig::InstallAutoexec(rig::AutoexecWithAgentLine()));
    rig::DeleteDriverIfPresent(rig::kDocumentPrinter);
    ASSERT_TRUE(rig::AddDriver(rig::kDocumentPrinter, L"Windows 4.0"));
    DeleteServiceIfPresent(L"QXNT40K");
}

// Takes the leftovers that a rule of the platform explains out of the unexplained ones.
void DropLeftovers(inventory::Comparison* comparison, const std::function<bool(const std::wstring&)>& explained)
{
    std::vector<std::wstring>& left = comparison->unexplained;
    for (size_t i = 0; i < left.size();) {
        if (explained(left[i]))
            left.erase(left.begin() + i);
        else
            ++i;
    }
}

// The snapshot holds a wininit.ini line that deletes path at the restart.
bool NamedInWininit(const inventory::Snapshot& snapshot, const std::wstring& path)
{
    std::wstring line = L"|NUL=" + ToUpperAscii(ShortPath(path));
    for (const auto& entry : snapshot) {
        std::wstring id = ToUpperAscii(entry.first);
        if (id.compare(0, 4, L"INI|") == 0 && id.size() >= line.size()
            && id.compare(id.size() - line.size(), line.size(), line) == 0)
            return true;
    }
    return false;
}

struct VersionCase {
    const char* name;
    const wchar_t* version;
    bool fromCopy;      // the uninstaller started from a copy outside the suite folder
    bool secondRun;     // a second run on the clean machine afterwards
    bool family9x;      // the suite laid in its 9x forms
    const char* webAddress;  // the agent runs (service, application, panel) registered with a web service here; NULL: no agent running
};

const VersionCase kVersions[] = {
    {"Windows10", L"win10", false, false, false, "127.0.0.122"},
    {"Windows7", L"win7", false, true, false, "127.0.0.123"},
    {"WindowsXp", L"winxp", true, false, false, NULL},
    {"Windows98", L"win98", false, false, true, NULL},
};

class UnattendedAcceptance : public ::testing::TestWithParam<VersionCase> {};

TEST_P(UnattendedAcceptance, LeavesNothingButWhatARuleKeepsAndTouchesNothingElse)
{
    const VersionCase& param = GetParam();
    if (param.family9x)
        PrepareWindows9xMachine();
    MachineRecord machine;
    machine.Before();
    ASSERT_TRUE(rig::InstallAll());
    std::wstring copy;
    if (param.fromCopy) {
        copy = L"C:\\qxt\\elsewhere\\qxcliun.exe";
        ASSERT_TRUE(CopyFileTo(rig::UninstallerPath(), copy));
        machine.AddCanary(copy);
    }
    if (param.family9x)
        LayWindows9xForms();
    // The running agent: its service, its application and panel, registered
    // with a web service that answers; stage 0 tells them to exit and waits.
    std::unique_ptr<FakeWebService> web;
    scenario::TestAgentProcesses agentProcesses;
    if (param.webAddress) {
        web.reset(new FakeWebService(std::string("acceptance-") + param.name, FakeWebOptions(param.webAddress, "ok")));
        ASSERT_TRUE(web->IsReady());
        std::string address = param.webAddress;
        ASSERT_TRUE(rig::WriteAgentSettings(rig::RegisteredHost(std::wstring(address.begin(), address.end()))));
        ASSERT_TRUE(scenario::StartTestAgentService(L"qxnthost"));
        ASSERT_TRUE(agentProcesses.Start(500));
    }
    SetReportedVersion(L"qxcliun.exe", param.version);
    machine.Installed();

    RemovalLogFile log;
    {
        std::vector<std::unique_ptr<LockedFile>> held;
        for (const std::wstring& file : HeldFiles()) {
            held.emplace_back(new LockedFile(file));
            ASSERT_TRUE(held.back()->IsHeld()) << ToUtf8(file);
        }
        bool prompt = false;
        RunUnattendedToTheEnd(copy, &prompt);
        EXPECT_EQ(!held.empty(), prompt) << "the restart prompt follows exactly when files wait for the restart";
        machine.AfterRun();
    }
    if (web)
        EXPECT_EQ(1u, web->Requests().size()) << "the host unregistration is sent once";
    ASSERT_TRUE(SimulateRestart());
    machine.AfterRestart();

    inventory::Comparison comparison = machine.Compare(log.Text());
    if (std::string(param.name) == "Windows10")
        KeepComparison(std::wstring(L"unattended-") + param.version, comparison, log.Text());
    if (param.family9x) {
        // wininit.ini deletes files only: a folder it names stays after the
        // restart, empty, as on Windows 9x itself.
        DropLeftovers(&comparison, [&](const std::wstring& entry) {
            return entry.compare(0, 4, L"dir|") == 0 && NamedInWininit(machine.afterRun, entry.substr(4));
        });
    }
    ExpectClean(comparison);
    ExpectTheSummaryMatches(comparison, log.Text());
    EXPECT_GT(comparison.removedByRun, 0u);

    if (param.secondRun) {
        // The machine is clean now: a second run breaks nothing and removes nothing else.
        bool prompt = false;
        RunUnattendedToTheEnd(L"", &prompt);
        EXPECT_FALSE(prompt);
        inventory::Snapshot again = inventory::TakeSnapshot();
        std::vector<std::wstring> changed;
        for (const auto& entry : machine.afterRestart) {
            auto now = again.find(entry.first);
            if (now == again.end() || now->second != entry.second)
                changed.push_back(entry.first);
        }
        for (const auto& entry : again) {
            if (!machine.afterRestart.count(entry.first))
                changed.push_back(entry.first + L" (appeared)");
        }
        EXPECT_TRUE(changed.empty()) << "the second run changed:\n" << Lines(changed);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, UnattendedAcceptance, ::testing::ValuesIn(kVersions),
                         [](const ::testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

// A busy meeting window refuses the first "Uninstall"; a person closes the
// meeting, presses "Uninstall" again, presses "Cancel" in the middle and "No",
// "Finish", and "Yes" at the restart prompt. Wine ends the windowed programs
// and carries out the pending deletions; the next start of the prefix finds
// nothing left to do.
TEST(InteractiveAcceptance, EveryDialogAsAPersonMeetsIt)
{
    MachineRecord machine;
    machine.Before();
    ASSERT_TRUE(rig::InstallAll());
    machine.Installed();
    RemovalLogFile log;

    BackgroundProcess meeting;
    std::wstring ready = L"QxAcceptanceMeeting" + std::to_wstring(GetCurrentProcessId());
    HANDLE readyEvent = CreateEventW(NULL, TRUE, FALSE, ready.c_str());
    ASSERT_TRUE(meeting.Start(Quote(TestBinFile(L"busywindow.exe")) +
                              L" window - 09334AB1-AE2F-11d5-B672-00500411925B " + ready + L" 300"));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(readyEvent, 20000));
    CloseHandle(readyEvent);

    std::vector<std::unique_ptr<LockedFile>> held;
    for (const std::wstring& file : HeldFiles()) {
        held.emplace_back(new LockedFile(file));
        ASSERT_TRUE(held.back()->IsHeld());
    }
    ASSERT_FALSE(held.empty());

    UninstallerRun run;
    ASSERT_TRUE(run.Start(L""));
    HWND question = WaitForUninstallerDialog(run.Pid(), MessageBox109, 20000);
    ASSERT_TRUE(question != NULL);
    EXPECT_EQ(L"Are you sure you want to uninstall \"Zenqo Software\"?", ControlText(question, IDC_MESSAGE_TEXT));
    PressButton(question, 1);
    HWND page = run.WaitMainPage();
    ASSERT_TRUE(page != NULL);

    // The meeting is busy: a message with one "OK", and nothing starts.
    PressButton(page, IDC_UNINSTALL);
    HWND refusal = WaitForUninstallerDialog(run.Pid(), MessageBox109, 20000);
    ASSERT_TRUE(refusal != NULL);
    EXPECT_NE(std::wstring::npos, ControlText(refusal, IDC_MESSAGE_TEXT).find(L"a meeting is currently in progress"));
    PressButton(refusal, 1);
    ASSERT_TRUE(WaitUntil([&]() { return FindUninstallerDialog(run.Pid(), MessageBox109) == NULL; }, 10000));
    EXPECT_EQ(0, ReadProgress(page));
    EXPECT_TRUE(ControlEnabled(page, IDC_UNINSTALL));

    meeting.Kill();
    ASSERT_TRUE(WaitUntil([&]() { return FindWindowW(NULL, L"09334AB1-AE2F-11d5-B672-00500411925B") == NULL; },
                          10000));
    ProgressWatch watch(page);
    PressButton(page, IDC_UNINSTALL);
    HWND cancel = scenario::PressCancelWhenProgressReaches(&run, page, &watch, 40);
    ASSERT_TRUE(cancel != NULL);
    EXPECT_EQ(L"Are you sure you want to exit Uninstall?", ControlText(cancel, IDC_MESSAGE_TEXT));
    PressButton(cancel, 2);   // "No": the run resumes where it stood
    ASSERT_TRUE(run.WaitFinished(page, 180000));
    EXPECT_EQ(100, ReadProgress(page));
    PressButton(page, IDC_FINISH);

    HWND prompt = WaitForUninstallerDialog(run.Pid(), RestartPrompt, 20000);
    ASSERT_TRUE(prompt != NULL);
    machine.AfterRun();
    // The programs that held files end with the session.
    held.clear();
    PressButton(prompt, IDC_RESTART_YES);
    ASSERT_TRUE(run.Wait(30000));
    EXPECT_EQ(0u, run.ExitCode());
    for (const std::wstring& file : HeldFiles())
        EXPECT_TRUE(WaitUntil([&]() { return !FileExists(file); }, 10000)) << ToUtf8(file);

    // The next start of the prefix has nothing left to carry out.
    ASSERT_TRUE(SimulateRestart());
    EXPECT_TRUE(PendingFileRenames().empty());
    machine.AfterRestart();
    ExpectClean(machine.Compare(log.Text()));
}

// Install records that are not what the suite's installers write: values of
// the wrong type, without terminator or longer than every buffer, paths longer
// than 260 characters, and records that point outside the suite, at the
// system folder or out of the suite through "..". The run ends cleanly, and
// nothing they point at outside the suite is touched.
TEST(BadInputAcceptance, BrokenInstallRecordsEndInACleanRun)
{
    MachineRecord machine;
    machine.Before();
    ASSERT_TRUE(rig::InstallAll());

    const std::wstring suite = rig::SuiteFolder();
    // Folders that records name as their install folder, with files of other owners in them.
    const std::wstring outside = L"C:\\QxOutside\\Keep";
    const std::wstring inSystem = SystemFolder() + L"\\qxsyskeep.dll";
    ASSERT_TRUE(MakeFolders(outside));
    ASSERT_TRUE(WriteTextFile(outside + L"\\keep.txt", "not the suite's"));
    ASSERT_TRUE(WriteTextFile(inSystem, "not the suite's"));
    machine.AddCanary(outside + L"\\keep.txt");
    machine.AddCanary(inSystem);
    // Files of the suite that each broken record lists besides.
    std::vector<std::wstring> listed;
    for (int i = 1; i <= 4; ++i) {
        listed.push_back(suite + L"\\Halvex\\broken50" + std::to_wstring(i) + L".dll");
        ASSERT_TRUE(WriteTextFile(listed.back(), "suite"));
    }

    // A file below a path longer than 260 characters in the suite folder.
    std::wstring deep = suite + L"\\Halvex";
    while (deep.size() < 300)
        deep += L"\\a-folder-name-of-some-length";
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + suite + L"\\Halvex").c_str(), NULL) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    for (size_t at = (suite + L"\\Halvex\\").size(); at != std::wstring::npos; at = deep.find(L'\\', at + 1))
        CreateDirectoryW((L"\\\\?\\" + deep.substr(0, at)).c_str(), NULL);
    CreateDirectoryW((L"\\\\?\\" + deep).c_str(), NULL);
    HANDLE file = CreateFileW((L"\\\\?\\" + deep + L"\\deep.dll").c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);

    const std::wstring records = L"Software\\NORVALINK\\Deinstall\\Zenqo Meetings";
    scenario::WriteInstallRecord(L"Zenqo Meetings", L"Broken", L"501", outside, {listed[0]});
    scenario::WriteInstallRecord(L"Zenqo Meetings", L"Broken", L"502", SystemFolder(), {listed[1]});
    // Upper-cased, this folder holds the brand word, and it names Program Files.
    scenario::WriteInstallRecord(L"Zenqo Meetings", L"Broken", L"503", suite + L"\\Halvex\\..\\..", {listed[2]});
    scenario::WriteInstallRecord(L"Zenqo Meetings", L"Broken", L"504", deep, {deep + L"\\deep.dll", listed[3]});
    HKEY key = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, (records + L"\\Broken\\505").c_str(), 0, NULL,
                                             0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, NULL, &key, NULL));
    DWORD number = 7;
    RegSetValueExW(key, L"DefInstallDir", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    RegSetValueExW(key, L"binary.dll", 0, REG_BINARY, reinterpret_cast<const BYTE*>("\x43\x00\x3a\x00"), 4);
    // Eight bytes of a longer text: a string value without its terminator.
    RegSetValueExW(key, L"unterminated.dll", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"C:\\QxOutside"), 8);
    std::wstring longValue = L"C:\\QxOutside\\" + std::wstring(3000, L'x');
    RegSetValueExW(key, L"long.dll", 0, REG_SZ, reinterpret_cast<const BYTE*>(longValue.c_str()),
                   static_cast<DWORD>((longValue.size() + 1) * sizeof(wchar_t)));
    RegSetValueExW(key, std::wstring(300, L'n').c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(L"x"), 4);
    RegCloseKey(key);
    machine.Installed();

    RemovalLogFile log;
    bool prompt = false;
    RunUnattendedToTheEnd(L"", &prompt);
    machine.AfterRun();
    ASSERT_TRUE(SimulateRestart());
    machine.AfterRestart();

    inventory::Comparison comparison = machine.Compare(log.Text());
    EXPECT_TRUE(comparison.changedCanaries.empty()) << Lines(comparison.changedCanaries);
    EXPECT_TRUE(comparison.changedOutside.empty()) << Lines(comparison.changedOutside);
    // Nothing is ever done on a path cut to fit a buffer: the over-long folder
    // may stay; everything else of the suite goes.
    std::vector<std::wstring> unexplained;
    for (const std::wstring& entry : comparison.unexplained) {
        if (ToUpperAscii(entry).find(L"A-FOLDER-NAME-OF-SOME-LENGTH") == std::wstring::npos)
            unexplained.push_back(entry);
    }
    EXPECT_TRUE(unexplained.empty()) << Lines(unexplained);
    EXPECT_TRUE(FileExists(outside + L"\\keep.txt"));
    EXPECT_TRUE(FileExists(inSystem));
    EXPECT_TRUE(FileExists(rig::ProgramFilesX86() + L"\\QxOtherVendor\\Meet\\othermeet.exe"));
    for (const std::wstring& path : listed)
        EXPECT_FALSE(FileExists(path)) << ToUtf8(path);
}

// An empty install-record tree: the run ends cleanly and removes the rest.
TEST(BadInputAcceptance, AnEmptyRecordTreeEndsInACleanRun)
{
    MachineRecord machine;
    machine.Before();
    ASSERT_TRUE(rig::InstallPart(L"uninstaller"));
    ASSERT_TRUE(rig::InstallPart(L"canaries"));
    ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, L"Software\\NORVALINK\\Deinstall", KEY_WOW64_32KEY));
    machine.Installed();
    RemovalLogFile log;
    bool prompt = false;
    RunUnattendedToTheEnd(L"", &prompt);
    EXPECT_FALSE(prompt);
    machine.AfterRun();
    ASSERT_TRUE(SimulateRestart());
    machine.AfterRestart();
    ExpectClean(machine.Compare(log.Text()));
}

// The web service answers the host unregistration with garbage, or closes
// the connection in the middle of its headers: the run still ends cleanly.
struct WebCase {
    const char* name;
    const char* mode;       // the fake web service's answer (see fakeweb.py)
    const char* address;
};

const WebCase kWebCases[] = {
    {"NotHttp", "garbage", "127.0.0.120"},
    {"ClosedInTheHeaders", "cutheaders", "127.0.0.121"},
};

class BadAnswerAcceptance : public ::testing::TestWithParam<WebCase> {};

TEST_P(BadAnswerAcceptance, EndsInACleanRun)
{
    const WebCase& param = GetParam();
    MachineRecord machine;
    machine.Before();
    ASSERT_TRUE(rig::InstallAll());
    FakeWebService web(std::string("acceptance-") + param.mode, FakeWebOptions(param.address, param.mode));
    ASSERT_TRUE(web.IsReady());
    std::string address = param.address;
    ASSERT_TRUE(rig::WriteAgentSettings(rig::RegisteredHost(std::wstring(address.begin(), address.end()))));
    ASSERT_TRUE(scenario::StartTestAgentService(L"qxnthost"));
    // Windows XP sends the same request without waiting for the agent's processes.
    SetReportedVersion(L"qxcliun.exe", L"winxp");
    machine.Installed();

    RemovalLogFile log;
    bool prompt = false;
    RunUnattendedToTheEnd(L"", &prompt);
    machine.AfterRun();
    EXPECT_EQ(1u, web.Requests().size());
    ASSERT_TRUE(SimulateRestart());
    machine.AfterRestart();
    ExpectClean(machine.Compare(log.Text()));
}

INSTANTIATE_TEST_SUITE_P(Answers, BadAnswerAcceptance, ::testing::ValuesIn(kWebCases),
                         [](const ::testing::TestParamInfo<WebCase>& info) { return info.param.name; });

} // namespace
