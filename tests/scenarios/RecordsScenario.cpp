// A whole run on a machine with the suite's install records: the files only
// the records name go (also outside every suite folder), shared ones stay,
// the agent's driver service goes before its driver file, and a file in use
// waits for the next start.
#include <gtest/gtest.h>
#include "Rig.h"
#include "RigLargeRecords.h"
#include "ScenarioSupport.h"

using namespace qxtest;
using scenario::LockedFile;
using scenario::UninstallerRun;

namespace {

TEST(InstallRecordsRun, RemovesWhatOnlyTheRecordsNameAndTheDriverServiceFirst)
{
    ASSERT_TRUE(rig::InstallPart(L"uninstaller"));
    ASSERT_TRUE(rig::InstallPart(L"installrecords"));
    const std::wstring shared = rig::ProgramFilesX86() + L"\\Common Files\\Norvalink";
    const std::wstring driver = SystemFolder() + L"\\drivers\\qxnt40k.sys";
    const std::wstring inUse = rig::InUseFile();
    ASSERT_FALSE(inUse.empty());
    ASSERT_TRUE(ServiceExists(L"QXNT40K"));

    // Watches whether the driver file goes while its service is still there.
    ClearRecordedCalls();
    BackgroundProcess watcher;
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, L"QxRecordsRunWatcher");
    ASSERT_TRUE(watcher.Start(Quote(TestBinFile(L"raorderwatch.exe")) + L" " + Quote(driver)
                              + L" QXNT40K QxRecordsRunWatcher 120"));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready, 20000));
    CloseHandle(ready);
    // A meeting program that is still running holds its executable.
    LockedFile hold(inUse);
    ASSERT_TRUE(hold.IsHeld());

    UninstallerRun run;
    HWND prompt = run.FinishUnattended(L"v_meet", 20000);
    ASSERT_TRUE(prompt != NULL);
    PressButton(prompt, 2);
    ASSERT_TRUE(run.Wait(20000));

    // Only a record names these, one outside every suite folder.
    EXPECT_FALSE(FileExists(shared + L"\\nvrecord.dll"));
    EXPECT_FALSE(FileExists(shared + L"\\nvraconf.dll"));
    // The driver's service went first, then its file.
    EXPECT_FALSE(ServiceExists(L"QXNT40K"));
    EXPECT_FALSE(FileExists(driver));
    ASSERT_TRUE(watcher.Wait(20000));
    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(L"file-gone-after-service", calls[0].what);

    // What stays: a file a "350" record shares, the Outlook component's file,
    // the two system files the records never delete.
    EXPECT_TRUE(FileExists(shared + L"\\nvshared.dll"));
    EXPECT_TRUE(FileExists(shared + L"\\nvoladdin.dll"));
    EXPECT_TRUE(FileExists(SystemFolder() + L"\\qxasnt40.dll"));
    EXPECT_TRUE(FileExists(SystemFolder() + L"\\qxnetspy.dll"));

    // The file in use waits for the next start.
    EXPECT_TRUE(FileExists(inUse));
    std::vector<std::wstring> pending = PendingFileRenames();
    ASSERT_FALSE(pending.empty());
    EXPECT_EQ(ToUpperAscii(L"\\??\\" + inUse), ToUpperAscii(pending[0]));
    hold.Release();
    ASSERT_TRUE(SimulateRestart());
    EXPECT_FALSE(FileExists(inUse));
    EXPECT_TRUE(FileExists(shared + L"\\nvshared.dll"));
}

// A large installation, removed unattended as an administrator would: every
// file that only the removed records list is gone, every shared one stays, and
// nothing is left for a restart.
TEST(InstallRecordsRun, LeavesNothingThatShouldGoAtFiveThousandFileValues)
{
    ASSERT_TRUE(rig::InstallPart(L"uninstaller"));
    rig::LargeRecordTree tree;
    ASSERT_TRUE(rig::InstallLargeRecordTree(5000, &tree));

    UninstallerRun run;
    HWND prompt = run.FinishUnattended(L"v_meet", 3000);
    EXPECT_TRUE(prompt == NULL) << "a restart was offered";
    if (prompt)
        PressButton(prompt, 2);
    ASSERT_TRUE(run.Wait(20000));

    size_t left = 0;
    for (size_t i = 0; i < tree.removed.size(); ++i)
        left += FileExists(tree.removed[i]);
    EXPECT_EQ(0u, left) << "of " << tree.removed.size() << " files left behind";
    // The suite folder itself goes whole with the folder stages, shared files
    // or not: the record passes' sharing shows in the files outside it.
    size_t lost = 0;
    const std::wstring suite = ToUpperAscii(rig::SuiteFolder() + L"\\");
    for (size_t i = 0; i < tree.kept.size(); ++i)
        lost += ToUpperAscii(tree.kept[i]).compare(0, suite.size(), suite) != 0 && !FileExists(tree.kept[i]);
    EXPECT_EQ(0u, lost) << "of " << tree.kept.size() << " shared files deleted";
    EXPECT_TRUE(PendingFileRenames().empty());
}

} // namespace
