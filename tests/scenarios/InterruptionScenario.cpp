// A removal that ends part-way, then one more whole run and a restart: the
// complete rig, a first unattended run ended at one moment of the sequence
// (TerminateProcess, or "Cancel" and "Yes"), a second run from the suite
// folder or from a copy elsewhere, and the comparison of the whole machine
// against what the installation laid. Whatever the first run removed and
// whatever it left, nothing of the suite may remain but what a rule keeps, and
// no canary may change.
//
// Every test starts from a copy of one prefix that RiggedPrefix.LaysTheSuite
// laid for the run (tests/wine-run.sh, "rigged"): the rig with the agent's
// service, a data folder large enough that stage 2's walk flushes the removal
// log several times, and a record that lists as many files outside every
// suite folder for stage 4, with snapshots taken before and after. Each test
// registers the host with a web service of its own, which must be asked to
// withdraw it exactly once over both runs.
//
// A moment just after a stage is held exactly: "Cancel" is pressed while the
// stage runs, so the question comes up when it has ended and before the next
// one begins; the run is then ended there by TerminateProcess or by "Yes". A
// moment inside a walk is taken from the log: its buffer is written out when
// it is full, so lines of the walk without the stage's closing line mean the
// walk is under way.
#include <gtest/gtest.h>
#include "AcceptanceSupport.h"
#include "FakeWebService.h"
#include "InventoryDiff.h"
#include "Rig.h"
#include "RigAgentSettings.h"
#include "ScenarioSupport.h"
#include "ControlIds.h"
#include <commctrl.h>
#include <shlobj.h>
#include <functional>
#include <memory>
#include <set>

using namespace qxtest;
using namespace acceptance;
using scenario::LockedFile;
using scenario::UninstallerRun;

namespace {

const int kYes = 1;
const int kNo = 2;

const wchar_t kBeforeSnapshot[] = L"rigged-before.snapshot";
const wchar_t kInstalledSnapshot[] = L"rigged-installed.snapshot";

// The data folder that stage 2 empties file by file, and the record whose files stage 4 deletes.
const int kWalkFiles = 1200;
const int kRecordFiles = 800;
const char kWalkFolderInLog[] = "\\Zenqo\\Interrupted\\";
const char kRecordFileInLog[] = "\\Norvalink\\qxinterrupted";
const wchar_t kRecordKey[] = L"Software\\NORVALINK\\Deinstall\\Zenqo Meetings\\Interrupted\\600";

std::wstring WalkFolder()
{
    return ShellFolderPath(CSIDL_COMMON_APPDATA) + L"\\Zenqo\\Interrupted";
}

std::wstring WalkFile(int n)
{
    return WalkFolder() + L"\\f" + std::to_wstring(10000 + n) + L".dat";
}

std::wstring RecordFileName(int n)
{
    return L"qxinterrupted" + std::to_wstring(10000 + n) + L".dll";
}

std::wstring RecordFile(int n)
{
    return rig::ProgramFilesX86() + L"\\Common Files\\Norvalink\\" + RecordFileName(n);
}

// How many of count files (by number) are still there.
int FilesLeft(std::wstring (*file)(int), int count)
{
    int left = 0;
    for (int n = 0; n < count; ++n)
        left += FileExists(file(n)) ? 1 : 0;
    return left;
}

TEST(RiggedPrefix, LaysTheSuite)
{
    ASSERT_TRUE(inventory::SaveSnapshot(inventory::TakeSnapshot(), TestBinFile(kBeforeSnapshot)));
    ASSERT_TRUE(rig::InstallAll());
    ASSERT_TRUE(scenario::StartTestAgentService(L"qxnthost"));
    ASSERT_TRUE(MakeFolders(WalkFolder()));
    for (int n = 0; n < kWalkFiles; ++n)
        ASSERT_TRUE(WriteTextFile(WalkFile(n), "data of the suite"));
    for (int n = 0; n < kRecordFiles; ++n) {
        ASSERT_TRUE(WriteTextFile(RecordFile(n), "installed by the suite"));
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRecordKey, RecordFileName(n), RecordFile(n), KEY_WOW64_32KEY));
    }
    ASSERT_TRUE(inventory::SaveSnapshot(inventory::TakeSnapshot(), TestBinFile(kInstalledSnapshot)));
}

// The removal log of a run as it grows: only whole lines count (the buffer is
// written out when full, which may end in the middle of a line).
class GrowingLog {
public:
    explicit GrowingLog(const std::wstring& file) : path(file) {}

    void Poll()
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  NULL, OPEN_EXISTING, 0, NULL);
        if (file == INVALID_HANDLE_VALUE)
            return;
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(read);
        char buffer[65536];
        DWORD got = 0;
        if (SetFilePointerEx(file, at, NULL, FILE_BEGIN)) {
            while (ReadFile(file, buffer, sizeof(buffer), &got, NULL) && got > 0) {
                pending.append(buffer, got);
                read += got;
            }
        }
        CloseHandle(file);
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            TakeLine(pending.substr(0, end));
    }

    bool StageEnded(int stage) const { return timedStages.count(stage) != 0; }
    int LastEndedStage() const { return timedStages.empty() ? -3 : lastTimed; }
    // A line of that stage that holds fragment.
    bool HasLine(int stage, const char* fragment) const
    {
        for (const auto& line : lines) {
            if (line.first == stage && line.second.find(fragment) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    void TakeLine(const std::string& line)
    {
        int stage = atoi(line.c_str());
        lines.push_back(std::make_pair(stage, line));
        if (line.find("\ttimed\tstage\t") != std::string::npos) {
            timedStages.insert(stage);
            lastTimed = stage;
        }
    }

    std::wstring path;
    size_t read = 0;
    std::string pending;
    std::vector<std::pair<int, std::string>> lines;
    std::set<int> timedStages;
    int lastTimed = -3;
};

// Polls the log until condition holds or timeoutMs passes.
bool WaitForLog(GrowingLog* log, const std::function<bool()>& condition, DWORD timeoutMs)
{
    DWORD begin = GetTickCount();
    for (;;) {
        log->Poll();
        if (condition())
            return true;
        if (GetTickCount() - begin > timeoutMs)
            return false;
        Sleep(1);
    }
}

// A stage runs on the page's thread: the page does not answer at once.
bool PageIsBusy(HWND page)
{
    HWND bar = GetDlgItem(page, IDC_PROGRESS_BAR);
    DWORD_PTR result = 0;
    return bar && !SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_NORMAL, 5, &result);
}

bool RemovalNotStarted(HWND page)
{
    HWND uninstall = GetDlgItem(page, IDC_UNINSTALL);
    return uninstall && IsWindowEnabled(uninstall);
}

// Holds the run just after stage ends (-1: the installer pass) and returns the
// question that holds it, or NULL. "Cancel" is pressed while the stage runs;
// a press that the page took in the pause before the stage (it did not answer
// at once for another reason) holds it a stage early: "No" resumes the run and
// the next try follows.
HWND HoldAfterStage(UninstallerRun* run, HWND page, GrowingLog* log, int stage)
{
    const int before = stage == -1 ? -2 : stage - 1;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!WaitForLog(log, [&]() { return log->StageEnded(before); }, 60000))
            return NULL;
        bool ended = false;
        DWORD begin = GetTickCount();
        // "Cancel" before the removal started would end the run without a
        // question: the page is busy in its set-up too, before the Uninstall
        // command (which disables its button) is taken.
        while (RemovalNotStarted(page) || !PageIsBusy(page)) {
            log->Poll();
            if ((ended = log->StageEnded(stage)) || GetTickCount() - begin > 60000)
                break;
            Sleep(1);
        }
        if (ended) {
            ADD_FAILURE() << "stage " << stage << " ended before it could be held";
            return NULL;
        }
        PressButton(page, IDC_CANCEL);
        HWND question = WaitForUninstallerDialog(run->Pid(), MessageBox109, 30000);
        if (!question)
            return NULL;
        // The question comes after the stage's log was written out.
        log->Poll();
        if (log->LastEndedStage() == stage)
            return question;
        PressButton(question, kNo);
        if (!WaitUntil([&]() { return FindUninstallerDialog(run->Pid(), MessageBox109) == NULL; }, 20000))
            return NULL;
    }
    return NULL;
}

enum Interruption {
    KilledAfter,        // TerminateProcess just after the stage
    CancelledAfter,     // "Cancel" and "Yes" just after the stage
    KilledInWalk,       // TerminateProcess while the stage's walk of the data folder runs
    KilledInRecords,    // TerminateProcess while the stage deletes the record's files
    KilledInRequest,    // TerminateProcess while stage 0 waits for the web service's answer
};

struct Moment {
    const char* name;
    Interruption how;
    int stage;
    const wchar_t* version;
    bool secondFromCopy;    // the second run is started from a copy outside the suite folder
    const char* webAddress; // of the web service the host is registered with
};

// Every moment is ended once by TerminateProcess on Windows 10 and once by
// "Cancel" and "Yes" on Windows XP (the two leave the same machine behind);
// of each pair one second run starts from the suite folder and one from a copy.
const Moment kMoments[] = {
    {"KilledAfterInstallerPass", KilledAfter, -1, L"win10", false, "127.0.0.160"},
    {"KilledAfterStage0", KilledAfter, 0, L"win10", true, "127.0.0.161"},
    {"KilledAfterStage1", KilledAfter, 1, L"win10", false, "127.0.0.162"},
    {"KilledInStage2Walk", KilledInWalk, 2, L"win10", false, "127.0.0.163"},
    {"KilledAfterStage2", KilledAfter, 2, L"win10", true, "127.0.0.164"},
    {"KilledAfterStage3", KilledAfter, 3, L"win10", false, "127.0.0.165"},
    {"KilledInStage4Records", KilledInRecords, 4, L"win10", true, "127.0.0.166"},
    {"KilledAfterStage4", KilledAfter, 4, L"win10", true, "127.0.0.167"},
    {"KilledAfterStage5", KilledAfter, 5, L"win10", false, "127.0.0.168"},
    {"KilledAfterStage6", KilledAfter, 6, L"win10", true, "127.0.0.169"},
    {"KilledAfterStage7", KilledAfter, 7, L"win10", false, "127.0.0.170"},
    {"CancelledAfterStage0", CancelledAfter, 0, L"winxp", false, "127.0.0.171"},
    {"CancelledAfterStage1", CancelledAfter, 1, L"winxp", true, "127.0.0.172"},
    {"CancelledAfterStage2", CancelledAfter, 2, L"winxp", false, "127.0.0.173"},
    {"CancelledAfterStage3", CancelledAfter, 3, L"winxp", true, "127.0.0.174"},
    {"CancelledAfterStage4", CancelledAfter, 4, L"winxp", false, "127.0.0.175"},
    {"CancelledAfterStage5", CancelledAfter, 5, L"winxp", true, "127.0.0.176"},
    {"CancelledAfterStage6", CancelledAfter, 6, L"winxp", false, "127.0.0.177"},
    {"CancelledAfterStage7", CancelledAfter, 7, L"winxp", true, "127.0.0.178"},
    {"KilledWhileTheHostIsWithdrawn", KilledInRequest, 0, L"winxp", false, "127.0.0.179"},
};

// Ends the first run at the moment, and checks that it ended there.
void InterruptAt(const Moment& moment, UninstallerRun* run, GrowingLog* log, const FakeWebService& web)
{
    HWND page = run->WaitMainPage(60000);
    ASSERT_TRUE(page != NULL);
    if (moment.how == KilledAfter || moment.how == CancelledAfter) {
        HWND question = HoldAfterStage(run, page, log, moment.stage);
        ASSERT_TRUE(question != NULL) << "the run could not be held after stage " << moment.stage;
        if (moment.how == KilledAfter) {
            run->Kill();
        } else {
            PressButton(question, kYes);
            ASSERT_TRUE(run->Wait(30000));
        }
        return;
    }
    if (moment.how == KilledInRequest) {
        // The web service takes the request and never answers.
        ASSERT_TRUE(web.WaitForRequests(1, 60000));
        run->Kill();
        log->Poll();
        EXPECT_FALSE(log->StageEnded(moment.stage)) << "the run was ended after its request, not in it";
        return;
    }
    const char* fragment = moment.how == KilledInWalk ? kWalkFolderInLog : kRecordFileInLog;
    ASSERT_TRUE(WaitForLog(log, [&]() { return log->HasLine(moment.stage, fragment); }, 120000));
    run->Kill();
    log->Poll();
    EXPECT_FALSE(log->StageEnded(moment.stage)) << "the run was ended after its walk, not in it";
    int left = moment.how == KilledInWalk ? FilesLeft(WalkFile, kWalkFiles) : FilesLeft(RecordFile, kRecordFiles);
    int count = moment.how == KilledInWalk ? kWalkFiles : kRecordFiles;
    EXPECT_GT(left, 0) << "the walk was over when the run ended";
    EXPECT_LT(left, count) << "the walk had not begun when the run ended";
}

class InterruptedRemoval : public ::testing::TestWithParam<Moment> {};

TEST_P(InterruptedRemoval, OneMoreRunAndARestartLeaveNothingButWhatARuleKeeps)
{
    const Moment& moment = GetParam();
    inventory::Snapshot before, installed;
    ASSERT_TRUE(inventory::LoadSnapshot(TestBinFile(kBeforeSnapshot), &before));
    ASSERT_TRUE(inventory::LoadSnapshot(TestBinFile(kInstalledSnapshot), &installed));
    SetReportedVersion(L"qxcliun.exe", moment.version);
    const std::string webName = std::string("interrupted-") + moment.name;
    const char* firstAnswer = moment.how == KilledInRequest ? "hang" : "ok";
    std::unique_ptr<FakeWebService> web(new FakeWebService(webName, FakeWebOptions(moment.webAddress, firstAnswer)));
    ASSERT_TRUE(web->IsReady());
    // The rig's registered host, at this test's site (the other vendor's store stays as laid).
    std::string address = moment.webAddress;
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, rig::kRaGeneralKey, L"SURL",
                             L"http://" + std::wstring(address.begin(), address.end()) + L"/zenqo", KEY_WOW64_32KEY));
    std::wstring copy;
    if (moment.secondFromCopy) {
        copy = L"C:\\qxt\\elsewhere\\qxcliun.exe";
        ASSERT_TRUE(CopyFileTo(rig::UninstallerPath(), copy));
    }

    std::string secondLog;
    {
        // Running programs of the suite hold their files through both runs.
        std::vector<std::unique_ptr<LockedFile>> held;
        for (const std::wstring& file : HeldFiles()) {
            held.emplace_back(new LockedFile(file));
            ASSERT_TRUE(held.back()->IsHeld()) << ToUtf8(file);
        }
        {
            RemovalLogFile first(L"interrupted-first.log");
            GrowingLog log(first.Path());
            UninstallerRun run;
            ASSERT_TRUE(run.Start(L"v_meet"));
            InterruptAt(moment, &run, &log, *web);
            if (HasFatalFailure())
                return;
        }
        if (moment.how == KilledInRequest) {
            // The request the first run sent was never answered: the service
            // answers from now on, and the next run must ask again.
            web.reset();
            web.reset(new FakeWebService(webName + "-again", FakeWebOptions(moment.webAddress, "ok")));
            ASSERT_TRUE(web->IsReady());
        }
        RemovalLogFile second(L"interrupted-second.log");
        bool prompt = false;
        RunUnattendedToTheEnd(copy, &prompt);
        secondLog = second.Text();
    }
    EXPECT_EQ(1u, web->Requests().size()) << "the host unregistration is sent once over both runs (and asked "
                                              "again after one that was never answered)";
    ASSERT_TRUE(SimulateRestart());
    // One snapshot after the restart stands for the one after the run too:
    // only what is left after the restart is judged.
    inventory::Snapshot after = inventory::TakeSnapshot();

    std::vector<std::wstring> canaries, suite;
    RigTraceLists(&canaries, &suite);
    // Only the second run's log may explain a leftover: what the first run
    // kept, the second one must keep for a reason of its own.
    inventory::Comparison comparison =
        inventory::CompareSnapshots(before, installed, after, after, canaries, suite, secondLog);
    ExpectClean(comparison);
    if (HasFailure())
        KeepComparison(L"interrupted-" + FromUtf8(moment.name), comparison, secondLog);
}

INSTANTIATE_TEST_SUITE_P(Moments, InterruptedRemoval, ::testing::ValuesIn(kMoments),
                         [](const ::testing::TestParamInfo<Moment>& info) { return info.param.name; });

} // namespace
