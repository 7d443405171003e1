// Deleting single files and queuing what cannot go now, on the prefix's real
// file system.
#include <gtest/gtest.h>
#include <memory>
#include "FsTestSupport.h"
#include "SuppliedTrust.h"
#include "filesystem/ComRegistration.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/SystemFileProtection.h"
#include "wizard/UnInstallDlg.h"

using namespace qxtest;
using namespace fstest;

// The component stand-ins run in place only under a token that is not split
// (SuppliedTrust): Wine's token is split, and its files are the user's.

namespace {

enum Fixture {
    NoFile,
    NoParentFolder,
    PlainFile,
    ReadOnlyFile,
    LockedFileFixture,
    EmptyFolder,
    FolderWithFile,
};

struct DeleteCase {
    const char* name;
    Fixture fixture;
    BOOL result;
    bool remains;
    bool queued;
};

const DeleteCase kDeleteCases[] = {
    {"MissingFileIsNeitherRetriedNorQueued", NoFile, FALSE, false, false},
    {"MissingFolderIsNotQueued", NoParentFolder, FALSE, false, false},
    {"PlainFileGoes", PlainFile, TRUE, false, false},
    {"ReadOnlyFileStaysReadOnlyAndIsQueued", ReadOnlyFile, FALSE, true, true},
    {"LockedFileIsQueued", LockedFileFixture, FALSE, true, true},
    {"EmptyFolderGoesAndIsStillQueued", EmptyFolder, FALSE, false, true},
    {"FolderWithAFileStaysAndIsQueued", FolderWithFile, FALSE, true, true},
};

class DeleteTable : public ::testing::TestWithParam<DeleteCase> {
protected:
    PrefixStateGuard state;
};

TEST_P(DeleteTable, DeletesOrQueues)
{
    const DeleteCase& c = GetParam();
    ScratchFolder scratch(L"delete");
    std::wstring path = scratch / L"Halvex\\target.dll";
    MakeFolders(scratch / L"Halvex");
    std::unique_ptr<LockedFile> locked;
    switch (c.fixture) {
    case NoFile:
        break;
    case NoParentFolder:
        path = scratch / L"Missing\\target.dll";
        break;
    case PlainFile:
        WriteTextFile(path, "x");
        break;
    case ReadOnlyFile:
        WriteTextFile(path, "x");
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        break;
    case LockedFileFixture:
        locked.reset(new LockedFile(path));
        ASSERT_TRUE(locked->IsHeld());
        break;
    case EmptyFolder:
        MakeFolders(path);
        break;
    case FolderWithFile:
        WriteTextFile(path + L"\\inner.txt", "x");
        break;
    }

    CUnInstallDlg dlg;
    EXPECT_EQ(c.result, DeleteInstalledFile(&dlg, path.c_str()));
    EXPECT_EQ(c.remains, PathExists(path));
    std::vector<std::wstring> queued = Queued(dlg);
    if (c.queued) {
        ASSERT_EQ(1u, queued.size());
        EXPECT_EQ(path, queued[0]);
    } else {
        EXPECT_TRUE(queued.empty());
    }
    if (c.fixture == ReadOnlyFile)
        EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteTable, ::testing::ValuesIn(kDeleteCases),
                         [](const ::testing::TestParamInfo<DeleteCase>& info) { return info.param.name; });

TEST(DeleteInstalledFile, NullPathDoesNothing)
{
    CUnInstallDlg dlg;
    EXPECT_FALSE(DeleteInstalledFile(&dlg, NULL));
    QueueDeferredDeletion(&dlg, NULL);
    EXPECT_FALSE(IsQueuedForDeletion(&dlg, NULL));
    EXPECT_EQ(0, dlg.pendingDeletions.GetCount());
}

// The running program's own file, however it is spelt, is reported as deleted
// and stays: it is neither deleted nor queued nor unregistered.
TEST(DeleteInstalledFile, OwnProgramFileInAnySpellingStays)
{
    CUnInstallDlg dlg;
    std::wstring own = dlg.ownModulePath;
    ASSERT_FALSE(own.empty());
    const std::wstring spellings[] = {own, ToUpperAscii(own), ShortPath(own)};
    for (size_t i = 0; i < sizeof(spellings) / sizeof(spellings[0]); ++i) {
        SCOPED_TRACE(::testing::Message() << "spelling " << i);
        EXPECT_TRUE(IsOwnProgramFile(&dlg, spellings[i].c_str()));
        EXPECT_TRUE(DeleteInstalledFile(&dlg, spellings[i].c_str()));
        EXPECT_TRUE(UnregisterInstalledFile(&dlg, spellings[i].c_str()));
    }
    EXPECT_TRUE(FileExists(own));
    EXPECT_EQ(0, dlg.pendingDeletions.GetCount());
    EXPECT_FALSE(IsOwnProgramFile(&dlg, TestBinFile(L"filelocker.exe").c_str()));
}

TEST(DeleteInstalledFile, LockedFileIsQueuedOnceInAnyLetterCase)
{
    PrefixStateGuard state;
    ScratchFolder scratch(L"lockedonce");
    std::wstring path = scratch / L"Halvex\\Core.dll";
    MakeFolders(scratch / L"Halvex");
    LockedFile locked(path);
    ASSERT_TRUE(locked.IsHeld());

    CUnInstallDlg dlg;
    EXPECT_FALSE(DeleteInstalledFile(&dlg, path.c_str()));
    EXPECT_FALSE(DeleteInstalledFile(&dlg, ToUpperAscii(path).c_str()));
    std::wstring lower = path;
    for (size_t i = 0; i < lower.size(); ++i)
        lower[i] = static_cast<wchar_t>(towlower(lower[i]));
    EXPECT_FALSE(DeleteInstalledFile(&dlg, lower.c_str()));
    QueueDeferredDeletion(&dlg, ToUpperAscii(path).c_str());

    std::vector<std::wstring> queued = Queued(dlg);
    ASSERT_EQ(1u, queued.size());
    EXPECT_EQ(path, queued[0]);
    EXPECT_TRUE(IsQueuedForDeletion(&dlg, lower.c_str()));
    EXPECT_FALSE(IsQueuedForDeletion(&dlg, (path + L"x").c_str()));
    EXPECT_TRUE(FileExists(path));
}

// A suite component is unregistered from its own folder before it is deleted,
// and the current directory is given back so that the folder can go.
TEST(DeleteInstalledFile, UnregistersASuiteComponentFromItsFolderFirst)
{
    PrefixStateGuard state;
    SuppliedTrust supplied;
    ScratchFolder scratch(L"component");
    std::wstring folder = scratch / L"Halvex";
    std::wstring component = folder + L"\\QxDocView.dll";
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), component));
    std::wstring before = CurrentDirectory();

    CUnInstallDlg dlg;
    EXPECT_TRUE(DeleteInstalledFile(&dlg, component.c_str()));

    EXPECT_FALSE(PathExists(component));
    EXPECT_EQ(before, CurrentDirectory());
    EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(L"DllUnregisterServer", calls[0].what);
    EXPECT_TRUE(SameText(component, calls[0].module)) << calls[0].module;
    EXPECT_TRUE(SameText(folder, calls[0].directory)) << calls[0].directory;
}

TEST(UnregisterComServer, LibraryWithoutTheExportIsOnlyLoaded)
{
    PrefixStateGuard state;
    SuppliedTrust supplied;
    ScratchFolder scratch(L"plaincomponent");
    std::wstring component = scratch / L"Halvex\\QXSVCOBJ.DLL";
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"plaindll.dll"), component));
    std::wstring before = CurrentDirectory();

    UnregisterComServer(component.c_str());

    EXPECT_TRUE(RecordedCalls().empty());
    EXPECT_EQ(before, CurrentDirectory());
    EXPECT_TRUE(DeleteFileW(component.c_str()));  // unloaded again
}

// A component path that names no folder of its own is not loaded through the
// search path, and the current directory stays.
TEST(UnregisterComServer, RelativePathIsNotLoaded)
{
    ScratchFolder scratch(L"relativecomponent");
    PrefixStateGuard state;
    SuppliedTrust supplied;
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), scratch / L"QXMEETCTL.DLL"));
    ASSERT_TRUE(SetCurrentDirectoryW(scratch.Path().c_str()));

    UnregisterComServer(L"QXMEETCTL.DLL");
    UnregisterComServer(L".\\QXMEETCTL.DLL");

    EXPECT_TRUE(RecordedCalls().empty());
    EXPECT_TRUE(SameText(scratch.Path(), CurrentDirectory()));
}

// ---- links ------------------------------------------------------------------------

// A folder link that reaches the deletion door (named like a suite COM server,
// pointing to an empty folder and to one with a recording component) goes as
// a link: nothing is loaded, and the folder it points to stays. Under Wine a
// host link cannot be deleted from Windows code, so it waits for the restart.
TEST(DeleteInstalledFile, AFolderLinkGoesAsALink)
{
    PrefixStateGuard state;
    SuppliedTrust supplied;
    ScratchFolder scratch(L"doorlink");
    std::wstring empty = scratch / L"Empty";
    std::wstring full = scratch / L"Full";
    MakeFolders(empty);
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), full + L"\\QXDOCVIEW.DLL"));
    const std::wstring links[] = {scratch / L"Zenqo\\QXDOCVIEW.DLL", scratch / L"Zenqo\\Data"};
    const std::wstring targets[] = {full, empty};
    MakeFolders(scratch / L"Zenqo");

    CUnInstallDlg dlg;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(MakeFolderLink(links[i], targets[i])) << "this system can make no folder link";
        DeleteInstalledFile(&dlg, links[i].c_str());
        EXPECT_TRUE(FolderExists(targets[i])) << i;
        EXPECT_TRUE(!PathExists(links[i]) || ContainsText(Queued(dlg), links[i])) << i;
        RemoveFolderLink(links[i]);
    }
    EXPECT_TRUE(FileExists(full + L"\\QXDOCVIEW.DLL"));
    EXPECT_TRUE(RecordedCalls().empty());
}

// ---- files that Windows protects ------------------------------------------------
//
// Wine protects no file (its "SfcIsFileProtected" answers "not protected" for
// every path), so the answer is supplied here: for the fixture's path only.

std::wstring g_protectedPath;
bool g_protectedAnswer = false;
bool g_protectionAsked = false;

BOOL SuppliedProtection(const wchar_t* path)
{
    if (lstrcmpiW(path, g_protectedPath.c_str()) != 0)
        return FALSE;
    g_protectionAsked = true;
    return g_protectedAnswer;
}

struct ProtectedCase {
    const char* name;
    bool protectedFile;
    Fixture fixture;       // PlainFile, ReadOnlyFile or LockedFileFixture
    bool component;        // named like a suite COM server (a recording DLL)
    BOOL result;
    bool remains;
    bool queued;
};

const ProtectedCase kProtectedCases[] = {
    {"ProtectedFileStays", true, PlainFile, false, FALSE, true, false},
    {"ProtectedReadOnlyFileIsNotQueued", true, ReadOnlyFile, false, FALSE, true, false},
    {"ProtectedLockedFileIsNotQueued", true, LockedFileFixture, false, FALSE, true, false},
    {"ProtectedComponentIsNotLoaded", true, PlainFile, true, FALSE, true, false},
    {"UnprotectedFileGoes", false, PlainFile, false, TRUE, false, false},
    {"UnprotectedLockedFileIsQueued", false, LockedFileFixture, false, FALSE, true, true},
};

class ProtectedTable : public ::testing::TestWithParam<ProtectedCase> {
protected:
    ProtectedTable() : previous(ReplaceProtectedFileQuery(SuppliedProtection)) {}
    ~ProtectedTable() override { ReplaceProtectedFileQuery(previous); }

    // Lays the case's file below scratch and makes the supplied answer name it.
    void LayFixture(const ScratchFolder& scratch)
    {
        const ProtectedCase& c = GetParam();
        path = scratch / (c.component ? L"system32\\QXDOCVIEW.DLL" : L"system32\\ntcore.dll");
        MakeFolders(scratch / L"system32");
        if (c.fixture == LockedFileFixture) {
            locked.reset(new LockedFile(path));
            ASSERT_TRUE(locked->IsHeld());
        } else {
            ASSERT_TRUE(c.component ? CopyFileTo(TestBinFile(L"recordingdll.dll"), path) : WriteTextFile(path, "x"));
            if (c.fixture == ReadOnlyFile)
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        }
        g_protectedPath = path;
        g_protectedAnswer = c.protectedFile;
        g_protectionAsked = false;
    }

    PrefixStateGuard state;
    ProtectedFileQuery previous;
    SuppliedTrust supplied;
    std::wstring path;
    std::unique_ptr<LockedFile> locked;
};

TEST_P(ProtectedTable, ProtectedFilesAreNeitherDeletedNorQueued)
{
    const ProtectedCase& c = GetParam();
    ScratchFolder scratch(L"protected");
    LayFixture(scratch);
    if (HasFatalFailure())
        return;

    CUnInstallDlg dlg;
    EXPECT_EQ(c.result, DeleteInstalledFile(&dlg, path.c_str()));

    EXPECT_TRUE(g_protectionAsked);
    EXPECT_EQ(c.remains, FileExists(path));
    EXPECT_EQ(c.queued, ContainsText(Queued(dlg), path));
    if (c.component)
        EXPECT_TRUE(RecordedCalls().empty());
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    locked.reset();
}

// The door for files deleted now or never: the same protection, nothing queued, nothing loaded.
TEST_P(ProtectedTable, TheDoorWithoutQueueLeavesTheSameFilesAndQueuesNothing)
{
    const ProtectedCase& c = GetParam();
    ScratchFolder scratch(L"protected-now");
    LayFixture(scratch);
    if (HasFatalFailure())
        return;

    CUnInstallDlg dlg;
    EXPECT_EQ(c.result, DeleteFileWithoutQueue(&dlg, path.c_str()));
    EXPECT_EQ(c.remains, FileExists(path));
    EXPECT_EQ(0, dlg.pendingDeletions.GetCount());
    EXPECT_TRUE(RecordedCalls().empty());
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    locked.reset();
}

INSTANTIATE_TEST_SUITE_P(Cases, ProtectedTable, ::testing::ValuesIn(kProtectedCases),
                         [](const ::testing::TestParamInfo<ProtectedCase>& info) { return info.param.name; });

} // namespace
