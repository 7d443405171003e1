// What cannot be deleted during the run is handed to the system, the restart
// prompt follows "Finish", and the next start finishes the removal.
#include <gtest/gtest.h>
#include "Rig.h"
#include "ScenarioSupport.h"
#include "ControlIds.h"

using namespace qxtest;
using scenario::LockedFile;
using scenario::UninstallerRun;

namespace {

class LockedFileRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig::InstallPart(L"uninstaller"));
        folder = rig::SuiteFolder() + L"\\Halvex";
        locked = folder + L"\\qxmeetcore.dll";
        ASSERT_TRUE(WriteTextFile(locked, "core"));
        // Beside the suite folder (the suite's own folders go whole, locked or not).
        canary = rig::ProgramFilesX86() + L"\\Other Vendor\\canary.txt";
        ASSERT_TRUE(MakeFolders(rig::ProgramFilesX86() + L"\\Other Vendor"));
        ASSERT_TRUE(WriteTextFile(canary, "not the suite's"));
        scenario::WriteInstallRecord(L"Halvex", L"Meeting", L"500", folder, {locked});
    }

    std::wstring folder;
    std::wstring locked;
    std::wstring canary;
};

TEST_F(LockedFileRun, IsScheduledAndGoneAfterTheRestart)
{
    LockedFile hold(locked);
    ASSERT_TRUE(hold.IsHeld());
    UninstallerRun run;
    HWND prompt = run.FinishUnattended(L"v_meet", 20000);
    ASSERT_TRUE(prompt != NULL);
    EXPECT_EQ(L"Restart Later", ControlText(prompt, 2));
    PressButton(prompt, 2);
    ASSERT_TRUE(run.Wait(20000));
    EXPECT_EQ(0u, run.ExitCode());

    // The locked file first, then the folders that hold it; deletions all, not renames.
    std::vector<std::wstring> pending = PendingFileRenames();
    ASSERT_GE(pending.size(), 2u);
    ASSERT_EQ(0u, pending.size() % 2);
    EXPECT_EQ(ToUpperAscii(L"\\??\\" + locked), ToUpperAscii(pending[0]));
    for (size_t i = 1; i < pending.size(); i += 2)
        EXPECT_EQ(L"", pending[i]);
    EXPECT_TRUE(FileExists(locked));

    hold.Release();
    ASSERT_TRUE(SimulateRestart());
    EXPECT_FALSE(FileExists(locked));
    EXPECT_TRUE(FileExists(canary));
    EXPECT_TRUE(PendingFileRenames().empty());
}

TEST_F(LockedFileRun, RestartNowFinishesTheRemoval)
{
    LockedFile hold(locked);
    ASSERT_TRUE(hold.IsHeld());
    UninstallerRun run;
    HWND prompt = run.FinishUnattended(L"v_meet", 20000);
    ASSERT_TRUE(prompt != NULL);
    // The program that held the file is gone by the time the machine restarts.
    hold.Release();
    PressButton(prompt, IDC_RESTART_YES);
    ASSERT_TRUE(run.Wait(30000));
    // Wine carries out the pending deletions when Windows is asked to restart.
    EXPECT_TRUE(WaitUntil([&]() { return !FileExists(locked); }, 10000));
}

TEST_F(LockedFileRun, OnWindows98GoesToWininit)
{
    SetReportedVersion(L"qxcliun.exe", L"win98");
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    std::wstring wininit = std::wstring(windows) + L"\\wininit.ini";
    DeleteFileW(wininit.c_str());
    std::wstring shortLocked = ShortPath(locked);

    LockedFile hold(locked);
    ASSERT_TRUE(hold.IsHeld());
    UninstallerRun run;
    HWND prompt = run.FinishUnattended(L"v_meet", 20000);
    ASSERT_TRUE(prompt != NULL);
    PressButton(prompt, 2);
    ASSERT_TRUE(run.Wait(20000));

    std::string text = ReadTextFile(wininit);
    std::string expectedLine(shortLocked.begin(), shortLocked.end());
    EXPECT_EQ(0u, text.find("[rename]\r\n")) << text;
    EXPECT_NE(std::string::npos, text.find("NUL=" + expectedLine + "\r\n")) << text;
    EXPECT_TRUE(PendingFileRenames().empty());

    hold.Release();
    ASSERT_TRUE(SimulateRestart());
    EXPECT_FALSE(FileExists(locked));
    EXPECT_TRUE(FileExists(canary));
}

} // namespace
