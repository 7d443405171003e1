// The deployment mode ("/quiet") as a deployment tool meets it: the run shows
// its dialogs, presses nothing for a person to press, ends by itself and says
// with Windows Installer's exit codes how it went, also in the removal log's
// summary. The same runs without the mode end as before, with 0.
#include <gtest/gtest.h>
#include "Rig.h"
#include "ScenarioSupport.h"
#include "ControlIds.h"
#include <sddl.h>

using namespace qxtest;
using scenario::Busy;
using scenario::BusyProgram;
using scenario::LockedFile;
using scenario::UninstallerRun;

namespace {

const wchar_t kDeployment[] = L"v_meet /quiet";
const int kOk = 1;
const int kRestartLater = 2;
const Busy kInMeeting = {L"event", L"Global\\$#ZenqoRQInMeeting#$", NULL};

// Lets everyone read the key and nobody change it: Wine checks a key's access
// list (it keeps none for files).
bool MakeKeyReadOnly(HKEY root, const wchar_t* path, REGSAM view)
{
    HKEY key = NULL;
    if (RegOpenKeyExW(root, path, 0, WRITE_DAC | view, &key) != ERROR_SUCCESS)
        return false;
    PSECURITY_DESCRIPTOR descriptor = NULL;
    bool set = ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KR;;;WD)", SDDL_REVISION_1,
                                                                    &descriptor, NULL)
               && RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
    LocalFree(descriptor);
    RegCloseKey(key);
    return set;
}

// What a run in the deployment mode did.
struct QuietRun {
    bool mainPageShown;
    bool restartPromptShown;
    DWORD exitCode;
};

class DeploymentMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig::InstallPart(L"uninstaller"));
        folder = rig::SuiteFolder() + L"\\Halvex";
        recorded = folder + L"\\qxmeetcore.dll";
        log = TestBinFile(L"deployment-removal.log");
        SetEnvironmentVariableW(L"QXCLIUN_LOG", log.c_str());
    }
    void TearDown() override { SetEnvironmentVariableW(L"QXCLIUN_LOG", NULL); }

    // The suite's file and the record that lists it (again), a new log and no
    // pending renames.
    void Lay()
    {
        if (!FileExists(recorded))
            ASSERT_TRUE(WriteTextFile(recorded, "core"));
        scenario::WriteInstallRecord(L"Halvex", L"Meeting", L"500", folder, {recorded});
        DeleteFileW(log.c_str());
        ClearPendingFileRenames();
    }

    // Runs with "/quiet" and waits for the program to end by itself.
    QuietRun RunQuiet(bool mainPageExpected)
    {
        QuietRun seen = {false, false, 0};
        UninstallerRun run;
        EXPECT_TRUE(run.Start(kDeployment));
        if (mainPageExpected)
            seen.mainPageShown = run.WaitMainPage(60000) != NULL;
        bool ended = WaitUntil([&]() {
            seen.restartPromptShown = seen.restartPromptShown || FindUninstallerDialog(run.Pid(), RestartPrompt);
            return !run.IsRunning();
        }, 180000);
        EXPECT_TRUE(ended) << "the run waits for a person";
        seen.exitCode = ended ? run.ExitCode() : 0xFFFFFFFF;
        EXPECT_FALSE(seen.restartPromptShown) << "the restart is left to the deployment tool";
        return seen;
    }

    // Runs with "v_meet" alone: "Finish" pressed, the restart prompt answered
    // "Restart Later" when it comes within promptWaitMs. Returns the exit code.
    DWORD RunAsBefore(DWORD promptWaitMs, bool* promptShown)
    {
        UninstallerRun run;
        HWND prompt = run.FinishUnattended(L"v_meet", promptWaitMs);
        *promptShown = prompt != NULL;
        if (prompt)
            PressButton(prompt, kRestartLater);
        EXPECT_TRUE(run.Wait(30000));
        return run.ExitCode();
    }

    std::string Log() const { return ReadTextFile(log); }
    // The summary's first line.
    std::string Summary() const
    {
        std::string text = Log();
        size_t at = text.find("# summary: ");
        return at == std::string::npos ? "" : text.substr(at, text.find("\r\n", at) - at);
    }

    std::wstring folder;
    std::wstring recorded;
    std::wstring log;
};

TEST_F(DeploymentMode, ARunThatRemovesEverythingEndsWithZero)
{
    Lay();
    QuietRun quiet = RunQuiet(true);
    EXPECT_TRUE(quiet.mainPageShown);
    EXPECT_EQ(0u, quiet.exitCode);
    EXPECT_FALSE(FileExists(recorded));
    EXPECT_NE(std::string::npos, Summary().find("failed 0, restart needed: no, exit code 0")) << Log();

    Lay();
    bool prompt = true;
    EXPECT_EQ(0u, RunAsBefore(3000, &prompt));
    EXPECT_FALSE(prompt);
    EXPECT_FALSE(FileExists(recorded));
}

TEST_F(DeploymentMode, ALockedFileEndsWithRestartNeeded)
{
    Lay();
    LockedFile hold(recorded);
    ASSERT_TRUE(hold.IsHeld());
    QuietRun quiet = RunQuiet(true);
    EXPECT_TRUE(quiet.mainPageShown);
    EXPECT_EQ(3010u, quiet.exitCode);
    ASSERT_FALSE(PendingFileRenames().empty());
    EXPECT_EQ(ToUpperAscii(L"\\??\\" + recorded), ToUpperAscii(PendingFileRenames()[0]));
    EXPECT_NE(std::string::npos, Summary().find("failed 0, restart needed: yes, exit code 3010")) << Log();

    // As before: "Finish" brings the restart prompt, and the exit code is 0.
    Lay();
    bool prompt = false;
    EXPECT_EQ(0u, RunAsBefore(20000, &prompt));
    EXPECT_TRUE(prompt);
    EXPECT_FALSE(PendingFileRenames().empty());
}

// The in-meeting event, which any user can create: the refusal stays (nothing
// can tell it from a real meeting), the log names the sign, and the
// deployment mode ends at once instead of waiting on the first page.
TEST_F(DeploymentMode, ABusySignEndsTheRunAtOnceAndIsNamedInTheLog)
{
    Lay();
    BusyProgram meeting;
    ASSERT_TRUE(meeting.Start(kInMeeting));
    DWORD start = GetTickCount();
    QuietRun quiet = RunQuiet(false);
    EXPECT_EQ(1618u, quiet.exitCode);
    EXPECT_LT(GetTickCount() - start, 60000u);
    EXPECT_TRUE(FileExists(recorded));
    std::string text = Log();
    EXPECT_NE(std::string::npos, text.find("\tbusy\tevent\tGlobal\\$#ZenqoRQInMeeting#$\towner ")) << text;
    EXPECT_NE(std::string::npos, Summary().find("removed 0, queued 0, scheduled 0")) << text;
    EXPECT_NE(std::string::npos, Summary().find("exit code 1618")) << text;

    // As before: the refusal waits for "OK" and the page for the user.
    Lay();
    UninstallerRun run;
    ASSERT_TRUE(run.Start(L"v_meet"));
    HWND message = WaitForUninstallerDialog(run.Pid(), MessageBox109, 30000);
    ASSERT_TRUE(message != NULL);
    EXPECT_TRUE(StaysAbsent(run.Pid(), RestartPrompt, 1000));
    EXPECT_TRUE(run.IsRunning());
    PressButton(message, kOk);
    HWND page = run.WaitMainPage();
    ASSERT_TRUE(page != NULL);
    ASSERT_TRUE(WaitUntil([&]() { return FindUninstallerDialog(run.Pid(), MessageBox109) == NULL; }, 10000));
    PressButton(page, IDC_CANCEL);
    ASSERT_TRUE(run.Wait(20000));
    EXPECT_EQ(0u, run.ExitCode());
    EXPECT_TRUE(FileExists(recorded));
    EXPECT_NE(std::string::npos, Log().find("\tbusy\tevent\tGlobal\\$#ZenqoRQInMeeting#$\towner "));
}

// A real failure: the system refuses to take the pending deletions (the
// key that holds them cannot be written), so the locked file can neither go
// now nor at the next start.
TEST_F(DeploymentMode, AFailingStepEndsWithStepFailedAndIsNamed)
{
    Lay();
    LockedFile hold(recorded);
    ASSERT_TRUE(hold.IsHeld());
    ASSERT_TRUE(MakeKeyReadOnly(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager",
                                KEY_WOW64_64KEY));
    QuietRun quiet = RunQuiet(true);
    EXPECT_EQ(1603u, quiet.exitCode);
    EXPECT_TRUE(PendingFileRenames().empty());
    std::string text = Log();
    std::string path = ToUtf8(recorded);
    EXPECT_NE(std::string::npos, text.find("\tfailed\tfile\t" + path + "\terror ")) << text;
    EXPECT_NE(std::string::npos, text.find("# failed: file " + path + ", error ")) << text;
    EXPECT_NE(std::string::npos, Summary().find("exit code 1603")) << text;
    EXPECT_EQ(std::string::npos, Summary().find("failed 0")) << text;

    // As before: 0.
    Lay();
    bool prompt = false;
    EXPECT_EQ(0u, RunAsBefore(5000, &prompt));
}

} // namespace
