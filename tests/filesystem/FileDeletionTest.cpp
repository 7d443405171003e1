// Deleting single files and queuing what cannot go now, on the prefix's real
// file system.
#include <gtest/gtest.h>
#include <memory>
#include "LogCapture.h"
#include "FsTestSupport.h"
#include "SuppliedTrust.h"
#include "filesystem/ComRegistration.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/FolderRule.h"
#include "filesystem/SystemFileProtection.h"
#include "wizard/UnInstallDlg.h"

using namespace qxtest;
using namespace fstest;

// The component stand-ins run in place only under a token that is not split
// (SuppliedTrust): Wine's token is split, and its files are the user's.

namespace {

// What lies at the path when the deletion is tried. NoFile and NoParentFolder both leave nothing
// there and differ in whether the folder above exists.
enum Fixture {
    NoFile,
    NoParentFolder,
    PlainFile,
    ReadOnlyFile,
    LockedFileFixture,
    EmptyFolder,
    FolderWithFile,
};

// The three expectations are checked separately because none follows from the others: the
// EmptyFolder row expects FALSE although the path is gone, and expects it queued as well.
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
    // The suite's read-only file has its attribute cleared and goes at once.
    {"ReadOnlyFileGoesAtOnce", ReadOnlyFile, TRUE, false, false},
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
}

// The name column becomes part of the test name, so a new row needs a unique name made of letters,
// digits and underscores, as gtest requires.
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
    // The counter-case: an answer of TRUE for every path would pass the loop above but fail here.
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
    // Queues directly, without a deletion attempt, to show that the check for duplicates also
    // holds on this way in.
    QueueDeferredDeletion(&dlg, ToUpperAscii(path).c_str());

    std::vector<std::wstring> queued = Queued(dlg);
    ASSERT_EQ(1u, queued.size());
    // The comparison is case-sensitive, so the first of the spellings is the one kept: "Core.dll",
    // not "CORE.DLL" or "core.dll".
    EXPECT_EQ(path, queued[0]);
    EXPECT_TRUE(IsQueuedForDeletion(&dlg, lower.c_str()));
    // One character more than the queued path, so a match on a mere prefix would be caught.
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
    // The door holds the folder until its next deletion elsewhere.
    ReleaseDoorFolders(&dlg);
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
// Shows that the query was reached at all. Without it the unprotected rows would also pass if the
// deletion code never asked.
bool g_protectionAsked = false;

BOOL SuppliedProtection(const wchar_t* path)
{
    // Letter case is ignored, so the path may be asked about in another case. Other paths get
    // FALSE and do not count as asked.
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

// The last two rows are controls. A locked file is expected in the queue when the answer is false,
// and out of it when the answer is true, with the same fixture otherwise.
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
        // The file lies in a system32 folder below scratch, not in the real one, so its protection
        // comes from the supplied answer.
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
        // Set last, so a query made while the fixture is laid is not counted, and the flag left by
        // the previous row is cleared.
        g_protectedPath = path;
        g_protectedAnswer = c.protectedFile;
        g_protectionAsked = false;
    }

    PrefixStateGuard state;
    ProtectedFileQuery previous;
    SuppliedTrust supplied;
    std::wstring path;
    // A member, so that the lock outlives LayFixture and is still held when the test body deletes.
    std::unique_ptr<LockedFile> locked;
};

TEST_P(ProtectedTable, ProtectedFilesAreNeitherDeletedNorQueued)
{
    const ProtectedCase& c = GetParam();
    ScratchFolder scratch(L"protected");
    LayFixture(scratch);
    // A failed ASSERT inside LayFixture returns from that function only, so the test has to stop
    // itself.
    if (HasFatalFailure())
        return;

    CUnInstallDlg dlg;
    EXPECT_EQ(c.result, DeleteInstalledFile(&dlg, path.c_str()));

    EXPECT_TRUE(g_protectionAsked);
    EXPECT_EQ(c.remains, FileExists(path));
    EXPECT_EQ(c.queued, ContainsText(Queued(dlg), path));
    if (c.component)
        EXPECT_TRUE(RecordedCalls().empty());
    // Clears the read-only attribute, which would make Windows refuse to delete the file when the
    // scratch folder is cleaned up. Where the file is already gone the call merely fails.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The scratch folder is a local and is destroyed before the fixture's members, so the lock
    // must be released here, not left to the fixture.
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
    // The same result and remains columns apply, but queued is not read:
    // UnprotectedLockedFileIsQueued expects FALSE and a remaining file here too, yet an empty
    // queue.
    EXPECT_EQ(c.result, DeleteFileWithoutQueue(&dlg, path.c_str()));
    EXPECT_EQ(c.remains, FileExists(path));
    EXPECT_EQ(0, dlg.pendingDeletions.GetCount());
    EXPECT_TRUE(RecordedCalls().empty());
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    locked.reset();
}

INSTANTIATE_TEST_SUITE_P(Cases, ProtectedTable, ::testing::ValuesIn(kProtectedCases),
                         [](const ::testing::TestParamInfo<ProtectedCase>& info) { return info.param.name; });

// ---- the folders above the file ------------------------------------------------
//
// A user who could have made a folder on the way (at the root of the system
// drive anyone may) replaces one below it with a link to another vendor's
// folder: a record's path then names that vendor's file. The door refuses
// every path with a link from the first such folder down; a link above it (a
// relocated Program Files, a mounted volume) is no reason to stay.

struct ParentLinkCase {
    const char* name;
    bool administratorsOnly;   // the folders read as the administrators' (else as Wine has them)
    const wchar_t* link;       // below the scratch folder, a link to "Vendor"
    const wchar_t* file;       // the path given to the door, below the scratch folder
    bool goes;
};

const ParentLinkCase kParentLinkCases[] = {
    {"LinkedFolderInTheSuiteFolder", true, L"Zenqo\\Meetings", L"Zenqo\\Meetings\\qxmeet.dll", false},
    {"LinkedSuiteFolder", true, L"Zenqo", L"Zenqo\\qxmeet.dll", false},
    {"LinkedFolderAnotherUserMayChange", true, L"Data", L"Data\\Zenqo\\qxmeet.dll", false},
    {"LinkAboveTheFoldersAUserCouldPlant", true, L"Programs", L"Programs\\Zenqo\\qxmeet.dll", true},
    {"UnderWineEveryFolderCouldBePlanted", false, L"Programs", L"Programs\\Zenqo\\qxmeet.dll", false},
};

class ParentLinkTable : public ::testing::TestWithParam<ParentLinkCase> {
protected:
    void TearDown() override
    {
        if (!link.empty())
            RemoveFolderLink(link);
    }
    PrefixStateGuard state;
    std::wstring link;
};

TEST_P(ParentLinkTable, ThePathIsRefusedFromTheFirstFolderAUserCouldPlant)
{
    const ParentLinkCase& c = GetParam();
    ScratchFolder scratch(L"parentlink");
    MakeTree(scratch / L"Vendor", {L"qxmeet.dll", L"Zenqo\\qxmeet.dll"});
    std::unique_ptr<SuppliedDescriptors> descriptors;
    if (c.administratorsOnly) {
        descriptors.reset(new SuppliedDescriptors);
        descriptors->WritableByOthers(scratch / L"Data");
    }
    link = scratch / c.link;
    MakeFolders(link.substr(0, link.find_last_of(L'\\')));
    ASSERT_TRUE(MakeFolderLink(link, scratch / L"Vendor")) << "this system can make no folder link";
    std::wstring path = scratch / c.file;
    ASSERT_TRUE(FileExists(path));

    CUnInstallDlg dlg;
    std::string log = qxtest::RemovalLogDuring([&]() { DeleteInstalledFile(&dlg, path.c_str()); });

    EXPECT_EQ(c.goes, !FileExists(path));
    EXPECT_EQ(0, dlg.pendingDeletions.GetCount());
    if (!c.goes)
        EXPECT_TRUE(LogHas(log, "kept", path, L"below a link")) << log;
}

INSTANTIATE_TEST_SUITE_P(Paths, ParentLinkTable, ::testing::ValuesIn(kParentLinkCases),
                         [](const ::testing::TestParamInfo<ParentLinkCase>& info) { return info.param.name; });

// The folders on the way stay held from the check until the file is deleted
// or queued, and (the door's own) until it moves on to another folder.
TEST(DeleteInstalledFile, HoldsTheFoldersOnTheWayUntilItMovesOn)
{
    PrefixStateGuard state;
    ScratchFolder scratch(L"doorholds");
    MakeTree(scratch / L"Zenqo", {L"A\\a.dll", L"B\\b.dll"});
    LockedFile locked(scratch / L"Zenqo\\A\\locked.dll");
    ASSERT_TRUE(locked.IsHeld());

    CUnInstallDlg dlg;
    DeleteInstalledFile(&dlg, (scratch / L"Zenqo\\A\\locked.dll").c_str());
    EXPECT_TRUE(ContainsText(Queued(dlg), scratch / L"Zenqo\\A\\locked.dll"));
    EXPECT_FALSE(MoveFileW((scratch / L"Zenqo\\A").c_str(), (scratch / L"Zenqo\\A-moved").c_str()));
    EXPECT_TRUE(DeleteInstalledFile(&dlg, (scratch / L"Zenqo\\B\\b.dll").c_str()));
    EXPECT_TRUE(MoveFileW((scratch / L"Zenqo\\A").c_str(), (scratch / L"Zenqo\\A-moved").c_str()));
    EXPECT_FALSE(MoveFileW((scratch / L"Zenqo\\B").c_str(), (scratch / L"Zenqo\\B-moved").c_str()));
    ReleaseDoorFolders(&dlg);
    EXPECT_TRUE(MoveFileW((scratch / L"Zenqo\\B").c_str(), (scratch / L"Zenqo\\B-moved").c_str()));
    locked.Release();
}

// ---- whose file is queued ----------------------------------------------------------
//
// A file that waits for the restart is deleted then with the system's rights:
// only the suite's own files are queued. Wine makes every owner the prefix's
// user, so the owners are supplied.

struct QueueOwnerCase {
    const char* name;
    const wchar_t* owner;   // SDDL owner; "U" is the running user
    bool queued;
};

const QueueOwnerCase kQueueOwnerCases[] = {
    {"Administrators", L"BA", true},
    {"System", L"SY", true},
    {"TrustedInstaller", L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", true},
    // The same account could delete its own file itself, on any token.
    {"TheRunningUser", L"U", true},
    {"AnotherUser", L"S-1-5-21-1004336348-1177238915-682003330-1002", false},
};

class QueueOwnerTable : public ::testing::TestWithParam<QueueOwnerCase> {
protected:
    PrefixStateGuard state;
};

TEST_P(QueueOwnerTable, OnlyTheSuitesOwnFilesAreQueued)
{
    const QueueOwnerCase& c = GetParam();
    ScratchFolder scratch(L"owner");
    std::wstring path = scratch / L"Zenqo\\Halvex\\held.dll";
    MakeFolders(scratch / L"Zenqo\\Halvex");
    LockedFile locked(path);
    ASSERT_TRUE(locked.IsHeld());
    SuppliedDescriptors descriptors;
    descriptors.Set(path, std::wstring(L"O:") + c.owner + L"D:(A;;FA;;;BA)(A;;FA;;;SY)");

    CUnInstallDlg dlg;
    std::string log = qxtest::RemovalLogDuring([&]() { EXPECT_FALSE(DeleteInstalledFile(&dlg, path.c_str())); });

    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(c.queued, ContainsText(Queued(dlg), path));
    if (!c.queued)
        EXPECT_TRUE(LogHas(log, "kept", path, L"owned by another user: not queued")) << log;
    locked.Release();
}

INSTANTIATE_TEST_SUITE_P(Owners, QueueOwnerTable, ::testing::ValuesIn(kQueueOwnerCases),
                         [](const ::testing::TestParamInfo<QueueOwnerCase>& info) { return info.param.name; });

} // namespace
