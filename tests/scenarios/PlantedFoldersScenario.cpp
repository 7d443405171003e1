// What a standard user of another account can plant in the folders that any
// signed-in user may create (the root of the system drive) against the
// elevated run, each attack run against the real program: the canary
// survives, the log names the rule.
#include <gtest/gtest.h>
#include "FsTestSupport.h"
#include "Rig.h"
#include "ScenarioSupport.h"

using namespace qxtest;
using scenario::LockedFile;
using scenario::UninstallerRun;

namespace {

const int kRestartLater = 2;

bool AnyPrivateFolderLeft()
{
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(L"C:\\qxcliun-private.*", &entry);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

// A suite program still runs from a folder below C:\ZENQO when the run ends,
// so its file waits for the next start. After the run the user puts a link
// in place of that folder, to another user's folder that holds a file of the
// same name. The restart deletes the suite's file and nothing the link leads to.
TEST(PlantedFolders, AFolderSwappedForALinkAfterTheRunLeadsNowhereAtTheRestart)
{
    ASSERT_TRUE(rig::InstallPart(L"uninstaller"));
    const std::wstring folder = L"C:\\Zenqo\\Halvex";
    const std::wstring program = folder + L"\\qxhalvex.exe";
    const std::wstring victim = L"C:\\QxAnotherUser\\Documents";
    ASSERT_TRUE(WriteTextFile(victim + L"\\qxhalvex.exe", "another user's file"));
    ASSERT_TRUE(MakeFolders(folder));
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"filelocker.exe"), program));
    ScratchFolder scratch(L"planted-running");
    std::wstring ready = L"QxPlantedRunning" + std::to_wstring(GetCurrentProcessId());
    HANDLE readyEvent = CreateEventW(NULL, TRUE, FALSE, ready.c_str());
    BackgroundProcess running;
    ASSERT_TRUE(running.Start(Quote(program) + L" " + Quote(scratch / L"held.txt") + L" " + ready + L" 300"));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(readyEvent, 20000));
    CloseHandle(readyEvent);

    scenario::RemovalLogFile log(L"planted-removal.log");
    UninstallerRun run;
    HWND prompt = run.FinishUnattended(L"v_meet", 20000);
    ASSERT_TRUE(prompt != NULL) << "the running program's file waits for the restart";
    PressButton(prompt, kRestartLater);
    ASSERT_TRUE(run.Wait(20000));
    EXPECT_TRUE(fstest::LogHas(log.Text(), "moved", program)) << log.Text();

    // The user's swap: what is at the folder's place goes aside, a link takes it.
    if (FolderExists(folder)) {
        ASSERT_TRUE(fstest::StartHostProgram(L"/bin/mv", {fstest::HostPath(folder), fstest::HostPath(folder) + ".aside"}));
        ASSERT_TRUE(WaitUntil([&]() { return !PathExists(folder); }, 10000));
    }
    ASSERT_TRUE(fstest::MakeFolderLink(folder, victim)) << "this system can make no folder link";
    // A restart ends the program first.
    running.Kill();
    ASSERT_TRUE(WaitUntil([&]() { return !running.IsRunning(); }, 10000));
    ASSERT_TRUE(SimulateRestart());

    EXPECT_TRUE(FileExists(victim + L"\\qxhalvex.exe")) << "the restart deleted what the link leads to";
    EXPECT_FALSE(AnyPrivateFolderLeft()) << "the suite's file and the program's own folder go at the restart";
    EXPECT_TRUE(PendingFileRenames().empty());
    fstest::RemoveFolderLink(folder);
}

// The user replaced C:\ZENQO\Meetings with a link to another vendor's folder
// and holds C:\ZENQO open, so that the folder stages cannot list it. The
// record that names C:\ZENQO\Meetings\qxmeet.dll leaves the vendor's file
// alone: the folders on its way cannot be held, and one is a link.
TEST(PlantedFolders, ARecordedPathThroughALinkedFolderIsRefused)
{
    ASSERT_TRUE(rig::InstallPart(L"uninstaller"));
    const std::wstring vendor = rig::ProgramFilesX86() + L"\\QxPlantedVendor\\Meet";
    ASSERT_TRUE(WriteTextFile(vendor + L"\\qxmeet.dll", "another vendor's library"));
    ASSERT_TRUE(MakeFolders(L"C:\\Zenqo"));
    ASSERT_TRUE(fstest::MakeFolderLink(L"C:\\Zenqo\\Meetings", vendor)) << "this system can make no folder link";
    scenario::WriteInstallRecord(L"Zenqo Meetings", L"Meeting", L"500", L"C:\\Zenqo\\Meetings",
                                 {L"C:\\Zenqo\\Meetings\\qxmeet.dll"});

    scenario::RemovalLogFile log(L"planted-removal.log");
    {
        LockedFile hold(L"C:\\Zenqo");
        ASSERT_TRUE(hold.IsHeld());
        UninstallerRun run;
        HWND prompt = run.FinishUnattended(L"v_meet", 5000);
        if (prompt)
            PressButton(prompt, kRestartLater);
        ASSERT_TRUE(run.Wait(20000));
    }

    EXPECT_TRUE(FileExists(vendor + L"\\qxmeet.dll"));
    EXPECT_TRUE(fstest::LogHas(log.Text(), "kept", L"C:\\Zenqo\\Meetings\\qxmeet.dll", L"its folder could not be held"))
        << log.Text();
    ASSERT_TRUE(SimulateRestart());
    EXPECT_TRUE(FileExists(vendor + L"\\qxmeet.dll"));
    fstest::RemoveFolderLink(L"C:\\Zenqo\\Meetings");
}

} // namespace
