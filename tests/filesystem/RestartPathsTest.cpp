// What stage 10 hands to the system: only what no other user can steer. A
// queued file in a folder that others could swap for a link is moved into
// the program's own folder and scheduled there; one that cannot move is
// scheduled by its path only once the suite's folders on its way are the
// administrators' own; a link on the way, or a folder above the suite's that
// another user could replace, leaves it for the next run. Each case is
// carried through the simulated restart.
#include <gtest/gtest.h>
#include <memory>
#include "LogCapture.h"
#include "FsTestSupport.h"
#include "filesystem/DeferredDeletion.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/RestartPaths.h"
#include "wizard/UnInstallDlg.h"

using namespace qxtest;
using namespace fstest;

namespace {

// ---- the decision for an entry that cannot move ------------------------------------

struct SecureCase {
    const char* name;
    std::vector<WayFolder> way;   // from the first folder a user could have made down
    int first;
};

const SecureCase kSecureCases[] = {
    // C:\ZENQO\Halvex: the suite's folder is the first on the way.
    {"FromTheSuiteFolder", {{TRUE, TRUE}, {FALSE, TRUE}}, 0},
    // Program Files under Wine (only the running user may change it), then the suite's folders.
    {"AboveItOnlyTheRunningUser", {{FALSE, FALSE}, {TRUE, TRUE}, {FALSE, TRUE}}, 1},
    // C:\Data\Zenqo: another user's folder above the suite's cannot be taken from them.
    {"AboveItAnotherUsersFolder", {{FALSE, TRUE}, {TRUE, TRUE}}, -1},
    // A profile's plug-in folder: no folder of the suite, another user's all the way.
    {"AnotherUsersProfile", {{FALSE, TRUE}, {FALSE, TRUE}, {FALSE, TRUE}}, -1},
    // Folders only the running user may change, none of the suite's: nothing to secure.
    {"NoSuiteFolderNoOtherUser", {{FALSE, FALSE}, {FALSE, FALSE}}, 2},
    {"NothingOnTheWay", {}, 0},
};

class SecureTable : public ::testing::TestWithParam<SecureCase> {};

TEST_P(SecureTable, SecuresTheSuitesFoldersOrNothing)
{
    const SecureCase& c = GetParam();
    EXPECT_EQ(c.first, FirstFolderToSecure(c.way.empty() ? NULL : &c.way[0], static_cast<int>(c.way.size())));
}

INSTANTIATE_TEST_SUITE_P(Ways, SecureTable, ::testing::ValuesIn(kSecureCases),
                         [](const ::testing::TestParamInfo<SecureCase>& info) { return std::string(info.param.name); });

// ---- through the restart ------------------------------------------------------------

class RestartPaths : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (size_t i = 0; i < links.size(); ++i)
            RemoveFolderLink(links[i]);
        locked.reset();
    }
    // The pending deletions of the registry, those in the program's own folders aside.
    static std::vector<std::wstring> PendingOutsidePrivateFolders()
    {
        std::vector<std::wstring> outside;
        for (const std::wstring& path : PendingDeletes()) {
            if (path.find(L"\\qxcliun-private.") == std::wstring::npos)
                outside.push_back(path);
        }
        return outside;
    }
    // Holds file open without sharing (its folders made first).
    bool Hold(const std::wstring& file)
    {
        MakeFolders(file.substr(0, file.find_last_of(L'\\')));
        locked.reset(new LockedFile(file));
        return locked->IsHeld();
    }

    PrefixStateGuard state;
    std::vector<std::wstring> links;
    std::unique_ptr<LockedFile> locked;
};

// A file that could not go now in a folder others could swap (every folder
// under Wine) is moved into the program's own folder; its folder, empty then,
// goes at once; the restart deletes the moved file and the program's folder.
TEST_F(RestartPaths, AFileThatCanMoveIsScheduledFromTheProgramsOwnFolder)
{
    ScratchFolder scratch(L"rpmove");
    std::wstring folder = scratch / L"Zenqo\\Halvex";
    MakeTree(folder, {L"app.exe"});
    CUnInstallDlg dlg;
    QueueDeferredDeletion(&dlg, (folder + L"\\app.exe").c_str());
    QueueDeferredDeletion(&dlg, folder.c_str());

    std::string log = qxtest::RemovalLogDuring([&]() { ScheduleDeferredDeletions(&dlg); });

    EXPECT_TRUE(dlg.restartNeeded);
    EXPECT_FALSE(PathExists(folder)) << "moved out, and its empty folder gone at once";
    EXPECT_TRUE(PendingOutsidePrivateFolders().empty());
    std::vector<std::wstring> pending = PendingDeletes();
    ASSERT_EQ(2u, pending.size());
    EXPECT_TRUE(FileExists(pending[0]));
    EXPECT_EQ(pending[0].substr(0, pending[0].find_last_of(L'\\')), pending[1]) << "the file first, then its folder";
    EXPECT_TRUE(LogHas(log, "moved", folder + L"\\app.exe", pending[0].c_str())) << log;
    EXPECT_TRUE(LogHas(log, "removed", folder)) << log;

    ASSERT_TRUE(SimulateRestart());
    EXPECT_FALSE(PathExists(pending[1]));
}

// A file held without delete sharing cannot move: it is scheduled by its path
// once the suite's folders on its way are the administrators' own (which Wine
// does not keep), and goes at the restart with the folder that holds it.
TEST_F(RestartPaths, AFileThatCannotMoveIsScheduledByItsPath)
{
    ScratchFolder scratch(L"rplocked");
    std::wstring folder = scratch / L"Zenqo\\Halvex";
    ASSERT_TRUE(Hold(folder + L"\\core.dll"));
    CUnInstallDlg dlg;
    DeleteInstalledFile(&dlg, (folder + L"\\core.dll").c_str());
    DeleteInstalledFile(&dlg, folder.c_str());

    ScheduleDeferredDeletions(&dlg);

    std::vector<std::wstring> expected = {folder + L"\\core.dll", folder};
    EXPECT_EQ(expected, PendingDeletes());
    locked->Release();
    ASSERT_TRUE(SimulateRestart());
    EXPECT_FALSE(PathExists(folder));
}

// Held without delete sharing below a folder that another user could replace
// (their own folder above the suite's): nothing makes the path safe, so the
// file stays for the next run, logged.
TEST_F(RestartPaths, AFileThatCannotMoveBelowAnotherUsersFolderStays)
{
    ScratchFolder scratch(L"rpother");
    std::wstring file = scratch / L"Data\\Zenqo\\core.dll";
    SuppliedDescriptors descriptors;
    descriptors.WritableByOthers(scratch / L"Data");
    ASSERT_TRUE(Hold(file));
    CUnInstallDlg dlg;
    QueueDeferredDeletion(&dlg, file.c_str());

    std::string log = qxtest::RemovalLogDuring([&]() { ScheduleDeferredDeletions(&dlg); });

    EXPECT_TRUE(PendingDeletes().empty());
    EXPECT_FALSE(dlg.restartNeeded);
    EXPECT_TRUE(LogHas(log, "kept", file, L"its folders could be replaced by another user: not scheduled")) << log;
}

// A folder on the way swapped for a link between the queueing and stage 10,
// and a queued link itself: neither is handed over; what the links lead to
// survives the restart.
TEST_F(RestartPaths, LinksAreNeverHandedOver)
{
    ScratchFolder scratch(L"rplink");
    MakeTree(scratch / L"Victim", {L"core.dll", L"Deep\\keep.txt"});
    MakeTree(scratch / L"Zenqo", {L"Sub\\core.dll"});
    CUnInstallDlg dlg;
    QueueDeferredDeletion(&dlg, (scratch / L"Zenqo\\Sub\\core.dll").c_str());
    QueueDeferredDeletion(&dlg, (scratch / L"Zenqo\\Linked").c_str());
    RemoveTree(scratch / L"Zenqo\\Sub");
    links.push_back(scratch / L"Zenqo\\Sub");
    links.push_back(scratch / L"Zenqo\\Linked");
    ASSERT_TRUE(MakeFolderLink(links[0], scratch / L"Victim")) << "this system can make no folder link";
    ASSERT_TRUE(MakeFolderLink(links[1], scratch / L"Victim\\Deep"));

    std::string log = qxtest::RemovalLogDuring([&]() { ScheduleDeferredDeletions(&dlg); });

    EXPECT_TRUE(PendingDeletes().empty());
    EXPECT_TRUE(LogHas(log, "kept", scratch / L"Zenqo\\Sub\\core.dll", L"below a link")) << log;
    EXPECT_TRUE(LogHas(log, "kept", scratch / L"Zenqo\\Linked", L"a link: not scheduled")) << log;
    ASSERT_TRUE(SimulateRestart());
    EXPECT_TRUE(FileExists(scratch / L"Victim\\core.dll"));
    EXPECT_TRUE(FileExists(scratch / L"Victim\\Deep\\keep.txt"));
}

// Nothing moves before stage 10: a run that never gets there leaves every
// queued file where it was, for the next run to find.
TEST_F(RestartPaths, NothingMovesBeforeTheStage)
{
    ScratchFolder scratch(L"rpbefore");
    std::wstring folder = scratch / L"Zenqo\\Halvex";
    ASSERT_TRUE(Hold(folder + L"\\core.dll"));
    {
        CUnInstallDlg dlg;
        DeleteInstalledFile(&dlg, (folder + L"\\core.dll").c_str());
        ASSERT_EQ(1, dlg.pendingDeletions.GetCount());
    }
    EXPECT_TRUE(FileExists(folder + L"\\core.dll"));
    EXPECT_TRUE(PendingDeletes().empty());
}

} // namespace
