// The two tree passes (unregistration, deletion) on real folder trees in the
// prefix: the guards, the two modes, the "CONNECT" rules, the component
// exports, long entries and links.
#include <gtest/gtest.h>
#include <algorithm>
#include <shlobj.h>
#include "FsTestSupport.h"
#include "SuppliedTrust.h"
#include "filesystem/FolderTree.h"
#include "filesystem/HeldFolder.h"
#include "filesystem/KeptFolders.h"
#include "util/TickSource.h"
#include "wizard/UnInstallDlg.h"

using namespace qxtest;
using namespace fstest;

// The component stand-ins run in place only under a token that is not split
// (SuppliedTrust): Wine's token is split, and its files are the user's.

namespace {

// ---- guards ----------------------------------------------------------------------

enum Pass {
    DeletePass,
    UnregisterPass,
};

struct GuardCase {
    const char* name;
    const wchar_t* argument;  // below the scratch folder, as passed
    const wchar_t* folder;    // the folder that argument resolves to, holding the fixture
    bool longForm;            // pass argument in the "\\?\" form
    Pass pass;
    bool touched;
};

const GuardCase kGuardCases[] = {
    {"NoBrandWord", L"Other\\X", L"Other\\X", false, DeletePass, false},
    {"NoBrandWordUnregister", L"Other\\X", L"Other\\X", false, UnregisterPass, false},
    {"BrandWordInAnyCase", L"zenqo", L"zenqo", false, DeletePass, true},
    {"BrandWordInAnyCaseUnregister", L"zenqo", L"zenqo", false, UnregisterPass, true},
    {"BrandWordInsideAName", L"MyZenqoApps", L"MyZenqoApps", false, DeletePass, true},
    {"ConflictCopyIsDeleted", L"CONFLICT.1", L"CONFLICT.1", false, DeletePass, true},
    {"ConflictInAnyCase", L"Backup (conflict)", L"Backup (conflict)", false, DeletePass, true},
    {"ConflictCopyIsNotUnregistered", L"CONFLICT.1", L"CONFLICT.1", false, UnregisterPass, false},
    {"DotDotLeavesTheBrand", L"Zenqo\\..\\Other", L"Other", false, DeletePass, false},
    {"DotDotLeavesTheBrandUnregister", L"Zenqo\\..\\Other", L"Other", false, UnregisterPass, false},
    {"SlashesAndDotDot", L"Zenqo/../Other", L"Other", false, DeletePass, false},
    {"LongFormDotDot", L"Zenqo\\..\\Other", L"Other", true, DeletePass, false},
    {"DotDotStaysInTheBrand", L"Zenqo\\Halvex\\..", L"Zenqo", false, DeletePass, true},
};

class GuardTable : public ::testing::TestWithParam<GuardCase> {
protected:
    PrefixStateGuard state;
    SuppliedTrust supplied;
};

TEST_P(GuardTable, OnlyBrandFoldersAreTouched)
{
    const GuardCase& c = GetParam();
    ScratchFolder scratch(L"guard");
    MakeTree(scratch.Path(), {L"Zenqo\\Halvex\\", L"Other\\"});
    std::wstring folder = scratch / c.folder;
    MakeTree(folder, {L"x.txt"});
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), folder + L"\\qxaswl.dll"));
    std::wstring argument = (c.longForm ? L"\\\\?\\" : L"") + (scratch / c.argument);

    CUnInstallDlg dlg;
    if (c.pass == DeletePass)
        DeleteFolderTree(&dlg, argument.c_str(), RemoveWhole);
    else
        UnregisterFolderTree(&dlg, argument.c_str(), RemoveWhole);

    if (c.pass == DeletePass) {
        EXPECT_EQ(c.touched, !FileExists(folder + L"\\x.txt"));
    } else {
        EXPECT_TRUE(FileExists(folder + L"\\x.txt"));
        EXPECT_EQ(c.touched, !RecordedCalls().empty());
    }
    if (!c.touched)
        EXPECT_EQ(0, dlg.pendingDeletions.GetCount());
    EXPECT_TRUE(FolderExists(scratch / L"Zenqo\\Halvex") || c.touched);
}

INSTANTIATE_TEST_SUITE_P(Folders, GuardTable, ::testing::ValuesIn(kGuardCases),
                         [](const ::testing::TestParamInfo<GuardCase>& info) { return info.param.name; });

// ---- modes -----------------------------------------------------------------------

// Below the folder given, which is ...\Zenqo.
const std::vector<std::wstring> kModeTree = {
    L"a.txt",
    L"Zenqo\\b.txt",
    L"Zenqo\\Zenqo\\c.txt",
    L"Zenqo\\Logs\\d.txt",
    L"Logs\\e.txt",
    L"Logs\\Zenqo\\f.txt",
    L"Connect\\g.txt",
    L"Zenqo\\Connect\\h.txt",
    L"ConnectInfo.txt",
    L"Sub\\ReConnect.ini",
    L"Sub\\i.txt",
};

struct ModeCase {
    const char* name;
    TreeMode mode;
    std::vector<std::wstring> remaining;  // "" is the folder itself
    std::vector<std::wstring> gone;
    bool folderQueued;
};

const ModeCase kModeCases[] = {
    {"KeepBrandFolders", KeepBrandFolders,
     {L"", L"Zenqo", L"Zenqo\\Zenqo", L"Connect\\g.txt", L"Zenqo\\Connect\\h.txt", L"ConnectInfo.txt",
      L"Sub\\ReConnect.ini"},
     {L"a.txt", L"Zenqo\\b.txt", L"Zenqo\\Zenqo\\c.txt", L"Zenqo\\Logs", L"Logs", L"Sub\\i.txt"},
     false},
    {"RemoveWhole", RemoveWhole,
     {L"", L"Zenqo", L"Connect\\g.txt", L"Zenqo\\Connect\\h.txt", L"ConnectInfo.txt", L"Sub\\ReConnect.ini"},
     {L"a.txt", L"Zenqo\\b.txt", L"Zenqo\\Zenqo", L"Zenqo\\Logs", L"Logs", L"Sub\\i.txt"},
     true},
};

class ModeTable : public ::testing::TestWithParam<ModeCase> {
protected:
    PrefixStateGuard state;
};

TEST_P(ModeTable, RemovesWhatTheModeSaysAndNothingProtected)
{
    const ModeCase& c = GetParam();
    ScratchFolder scratch(L"modes");
    std::wstring root = scratch / L"Zenqo";
    MakeTree(root, kModeTree);
    MakeTree(scratch / L"Other", {L"x.txt"});

    CUnInstallDlg dlg;
    RemoveFolderTree(&dlg, root.c_str(), c.mode);

    for (size_t i = 0; i < c.remaining.size(); ++i)
        EXPECT_TRUE(PathExists(c.remaining[i].empty() ? root : root + L"\\" + c.remaining[i])) << c.remaining[i];
    for (size_t i = 0; i < c.gone.size(); ++i)
        EXPECT_FALSE(PathExists(root + L"\\" + c.gone[i])) << c.gone[i];
    EXPECT_TRUE(FileExists(scratch / L"Other\\x.txt"));

    // Nested paths are queued as the walk built them, upper-cased.
    std::vector<std::wstring> queued = Queued(dlg);
    EXPECT_TRUE(ContainsText(queued, root + L"\\Sub"));
    EXPECT_TRUE(ContainsText(queued, root + L"\\Logs"));
    for (size_t i = 0; i < queued.size(); ++i) {
        if (!SameText(queued[i], root))
            EXPECT_EQ(ToUpperAscii(queued[i]), queued[i]);
    }
    EXPECT_EQ(c.folderQueued, ContainsText(queued, root));
    EXPECT_EQ(c.mode == KeepBrandFolders, !ContainsText(queued, root + L"\\Zenqo"));
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeTable, ::testing::ValuesIn(kModeCases),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

// A folder given in another case than its listing's (the walks are given
// "...\ZENQO") is walked in the listed spelling, and queued in the given one:
// the folder as given, the nested paths upper-cased from the given spelling.
TEST(FolderTree, FolderGivenInAnotherCase)
{
    PrefixStateGuard state;
    ScratchFolder scratch(L"case");
    MakeTree(scratch / L"Zenqo-Été", {L"a.txt", L"Logs\\d.txt", L"Zenqo\\b.txt", L"Zenqo\\Zenqo\\c.txt"});
    std::wstring given = scratch / L"ZENQO-éTé";

    CUnInstallDlg dlg;
    RemoveFolderTree(&dlg, given.c_str(), RemoveWhole);

    EXPECT_FALSE(PathExists(scratch / L"Zenqo-Été"));
    std::vector<std::wstring> queued = Queued(dlg);
    std::wstring upper = ToUpperAscii(given);
    for (const wchar_t* expected : {L"", L"\\LOGS", L"\\ZENQO", L"\\ZENQO\\ZENQO"}) {
        std::wstring path = *expected ? upper + expected : given;
        EXPECT_NE(queued.end(), std::find(queued.begin(), queued.end(), path)) << path;
    }
}

// ---- CONNECT -----------------------------------------------------------------------

// A file whose path holds "CONNECT" is visited by the unregistration pass but
// not deleted; a folder whose path holds it is entered by neither pass.
TEST(FolderTreeConnect, ConnectEntriesAreVisitedOnlyAsFiles)
{
    PrefixStateGuard state;
    SuppliedTrust supplied;
    ScratchFolder scratch(L"cnx");
    std::wstring root = scratch / L"Zenqo";
    MakeTree(root, {L"plain.txt"});
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), root + L"\\ConnectQxMeetCtl.dll"));
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), root + L"\\Connect\\qxaswl.dll"));

    CUnInstallDlg dlg;
    RemoveFolderTree(&dlg, root.c_str(), RemoveWhole);

    EXPECT_FALSE(FileExists(root + L"\\plain.txt"));
    EXPECT_TRUE(FileExists(root + L"\\ConnectQxMeetCtl.dll"));
    EXPECT_TRUE(FileExists(root + L"\\Connect\\qxaswl.dll"));
    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(L"DllUnregisterServer", calls[0].what);
    EXPECT_TRUE(SameText(root + L"\\ConnectQxMeetCtl.dll", calls[0].module)) << calls[0].module;
}

// Below a folder whose own path holds "CONNECT" every path holds it: nothing
// is deleted, while the unregistration pass still visits the files and the
// kept brand subfolders.
TEST(FolderTreeConnect, FolderNamingConnectKeepsEverything)
{
    PrefixStateGuard state;
    SuppliedTrust supplied;
    ScratchFolder scratch(L"cnxroot");
    std::wstring root = scratch / L"ZenqoConnect";
    MakeTree(root, {L"a.txt", L"Sub\\b.txt", L"Zenqo\\c.txt"});
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), root + L"\\Zenqo\\qxaswl.dll"));

    CUnInstallDlg dlg;
    RemoveFolderTree(&dlg, root.c_str(), KeepBrandFolders);

    EXPECT_TRUE(FileExists(root + L"\\a.txt"));
    EXPECT_TRUE(FileExists(root + L"\\Sub\\b.txt"));
    EXPECT_TRUE(FileExists(root + L"\\Zenqo\\c.txt"));
    EXPECT_TRUE(FileExists(root + L"\\Zenqo\\qxaswl.dll"));
    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(L"WLUnRegister", calls[0].what);
    EXPECT_EQ(0, dlg.pendingDeletions.GetCount());
}

// ---- component exports ---------------------------------------------------------------

// "qxaswl.dll" in any case has "WLUnRegister" called; a library without it is
// only loaded; the suite's COM servers have "DllUnregisterServer" called. Each
// runs with its own folder as the current directory, and the current directory
// is back afterwards, so the deletion pass then removes the whole tree.
TEST(FolderTreeComponents, ExportsAreCalledFromTheirFoldersAndTheTreeGoes)
{
    ScratchFolder scratch(L"exports");
    PrefixStateGuard state;
    SuppliedTrust supplied;
    std::wstring root = scratch / L"Zenqo";
    std::wstring recording = TestBinFile(L"recordingdll.dll");
    ASSERT_TRUE(CopyFileTo(recording, root + L"\\A\\QxAsWl.DLL"));
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"plaindll.dll"), root + L"\\B\\qxaswl.dll"));
    ASSERT_TRUE(CopyFileTo(recording, root + L"\\C\\qxaswl.dll.old"));
    ASSERT_TRUE(CopyFileTo(recording, root + L"\\D\\QXDOCVIEW.DLL"));
    ASSERT_TRUE(SetCurrentDirectoryW(scratch.Path().c_str()));

    CUnInstallDlg dlg;
    UnregisterFolderTree(&dlg, root.c_str(), RemoveWhole);

    EXPECT_TRUE(SameText(scratch.Path(), CurrentDirectory())) << CurrentDirectory();
    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_EQ(2u, calls.size());
    int wl = calls[0].what == L"WLUnRegister" ? 0 : 1;
    EXPECT_EQ(L"WLUnRegister", calls[wl].what);
    EXPECT_TRUE(SameText(root + L"\\A\\QxAsWl.DLL", calls[wl].module)) << calls[wl].module;
    EXPECT_TRUE(SameText(root + L"\\A", calls[wl].directory)) << calls[wl].directory;
    EXPECT_EQ(L"DllUnregisterServer", calls[1 - wl].what);
    EXPECT_TRUE(SameText(root + L"\\D\\QXDOCVIEW.DLL", calls[1 - wl].module)) << calls[1 - wl].module;
    EXPECT_TRUE(SameText(root + L"\\D", calls[1 - wl].directory)) << calls[1 - wl].directory;
    EXPECT_TRUE(FileExists(root + L"\\B\\qxaswl.dll"));
    EXPECT_EQ(0, dlg.pendingDeletions.GetCount());

    DeleteFolderTree(&dlg, root.c_str(), RemoveWhole);

    EXPECT_FALSE(PathExists(root));
    EXPECT_TRUE(SameText(scratch.Path(), CurrentDirectory())) << CurrentDirectory();
    // The deletion pass unregisters the COM server once more before deleting it.
    calls = RecordedCalls();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ(L"DllUnregisterServer", calls[2].what);
    EXPECT_TRUE(SameText(root + L"\\D", calls[2].directory)) << calls[2].directory;
}

// The whole operation moves the current directory out of the tree first.
TEST(FolderTreeComponents, CurrentDirectoryInsideTheTreeDoesNotKeepIt)
{
    ScratchFolder scratch(L"cwd");
    PrefixStateGuard state;
    std::wstring root = scratch / L"Zenqo";
    MakeTree(root, {L"Sub\\a.txt"});
    ASSERT_TRUE(SetCurrentDirectoryW((root + L"\\Sub").c_str()));

    CUnInstallDlg dlg;
    RemoveFolderTree(&dlg, root.c_str(), RemoveWhole);

    EXPECT_FALSE(PathExists(root));
    wchar_t documents[MAX_PATH] = L"";
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(NULL, CSIDL_PERSONAL, NULL, 0, documents)));
    std::wstring parent = ShortPath(documents);
    parent = parent.substr(0, parent.find_last_of(L'\\'));
    EXPECT_TRUE(SameText(parent, CurrentDirectory())) << CurrentDirectory();
}

// ---- long entries --------------------------------------------------------------------

// An entry whose full path does not fit the 256-character child buffer is
// skipped. Cut to fit, "...\Zenqo\Zenqox" would become "...\ZENQO", the kept
// brand subfolder, which would then be removed as an empty folder.
TEST(FolderTreeLongPaths, EntryTooLongForTheBufferIsNotActedOn)
{
    PrefixStateGuard state;
    ScratchFolder scratch(L"longpath");
    const size_t rootLength = 249;  // root + "\Zenqo" is 255 characters, root + "\Zenqox" 256
    size_t padding = rootLength - scratch.Path().size() - 1 - 6;
    ASSERT_LT(padding, 250u);
    std::wstring root = scratch / (std::wstring(padding, L'p') + L"\\Zenqo");
    ASSERT_EQ(rootLength, root.size());
    MakeTree(root, {L"Zenqo\\", L"Zenqox", L"a.txt"});
    ASSERT_TRUE(FileExists(root + L"\\Zenqox"));

    CUnInstallDlg dlg;
    DeleteFolderTree(&dlg, root.c_str(), KeepBrandFolders);

    EXPECT_FALSE(FileExists(root + L"\\a.txt"));
    EXPECT_TRUE(FolderExists(root + L"\\Zenqo"));
    EXPECT_TRUE(FileExists(root + L"\\Zenqox"));
    EXPECT_EQ(0, dlg.pendingDeletions.GetCount());
}

// ---- links ---------------------------------------------------------------------------

// The target of every link: files that must survive, and components whose
// exports record any call.
void MakeLinkTarget(const std::wstring& target)
{
    MakeTree(target, {L"keep.txt", L"Deep\\keep.txt", L"Zenqo\\keep.txt"});
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), target + L"\\QXDOCVIEW.DLL"));
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), target + L"\\qxaswl.dll"));
}

struct LinkCase {
    const char* name;
    const wchar_t* link;     // below the scratch folder; points to "Elsewhere"
    const wchar_t* walked;   // below the scratch folder
    TreeMode mode;
    bool targetEmpty;        // the target holds nothing
};

const LinkCase kLinkCases[] = {
    // A link inside a brand folder goes as a link; the folder it points to is never entered.
    {"LinkInsideABrandFolder", L"Zenqo\\Data", L"Zenqo", RemoveWhole, false},
    {"LinkInsideAKeptBrandFolder", L"Zenqo\\Data", L"Zenqo", KeepBrandFolders, false},
    {"LinkNamedLikeABrandFolder", L"Zenqo\\Zenqo", L"Zenqo", KeepBrandFolders, false},
    // Removing the link must not remove an empty folder it points to.
    {"LinkToAnEmptyFolder", L"Zenqo\\Data", L"Zenqo", RemoveWhole, true},
    // A brand folder that is itself a link is not walked.
    {"BrandFolderIsALinkKept", L"ZenqoLinked", L"ZenqoLinked", KeepBrandFolders, false},
    {"BrandFolderIsALinkRemoved", L"ZenqoLinked", L"ZenqoLinked", RemoveWhole, false},
    // A walk below a link in its brand part does nothing.
    {"LinkInAParent", L"Zenqo\\Linked", L"Zenqo\\Linked\\Deep", RemoveWhole, false},
    {"BrandLinkInAParent", L"ZenqoLinked", L"ZenqoLinked\\Zenqo", KeepBrandFolders, false},
};

class LinkTable : public ::testing::TestWithParam<LinkCase> {
protected:
    void TearDown() override
    {
        for (size_t i = 0; i < links.size(); ++i)
            RemoveFolderLink(links[i]);
    }
    bool Link(const std::wstring& link, const std::wstring& target)
    {
        links.push_back(link);
        return MakeFolderLink(link, target);
    }
    PrefixStateGuard state;
    std::vector<std::wstring> links;
    SuppliedTrust supplied;
};

// Both passes on trees with real folder links: nothing the link points to is
// deleted, loaded or entered, and the rest of the tree still goes.
TEST_P(LinkTable, LinksAreNeverFollowed)
{
    const LinkCase& c = GetParam();
    ScratchFolder scratch(L"links");
    std::wstring target = scratch / L"Elsewhere";
    if (c.targetEmpty)
        MakeFolders(target);
    else
        MakeLinkTarget(target);
    MakeTree(scratch / L"Zenqo", {L"a.txt", L"Logs\\b.txt"});
    ASSERT_TRUE(Link(scratch / c.link, target)) << "this system can make no folder link";
    std::wstring walked = scratch / c.walked;

    CUnInstallDlg dlg;
    RemoveFolderTree(&dlg, walked.c_str(), c.mode);

    EXPECT_TRUE(FolderExists(target));
    if (!c.targetEmpty) {
        EXPECT_TRUE(FileExists(target + L"\\keep.txt"));
        EXPECT_TRUE(FileExists(target + L"\\Deep\\keep.txt"));
        EXPECT_TRUE(FileExists(target + L"\\Zenqo\\keep.txt"));
        EXPECT_TRUE(FileExists(target + L"\\QXDOCVIEW.DLL"));
    }
    EXPECT_TRUE(RecordedCalls().empty());
    // Where the walk ran, the rest of the tree went as usual.
    bool walksTheBrandFolder = std::wstring(c.walked) == L"Zenqo";
    EXPECT_EQ(walksTheBrandFolder, !FileExists(scratch / L"Zenqo\\a.txt"));
    EXPECT_EQ(walksTheBrandFolder, !PathExists(scratch / L"Zenqo\\Logs"));
    // A link that could not be removed now waits for the restart.
    std::wstring link = scratch / c.link;
    if (PathExists(link) && walksTheBrandFolder && c.mode == RemoveWhole)
        EXPECT_TRUE(ContainsText(Queued(dlg), link));
}

INSTANTIATE_TEST_SUITE_P(Trees, LinkTable, ::testing::ValuesIn(kLinkCases),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

// A link above the brand part of the path is no reason to stay: a suite below
// a relocated Program Files or a mounted volume is removed. (The folders above
// are the administrators' here: under Wine every folder would let others
// change it, and a link in such a folder counts.)
TEST_F(LinkTable, LinkAboveTheBrandFolderDoesNotStopTheWalk)
{
    SuppliedDescriptors administratorsOnly;
    ScratchFolder scratch(L"relocated");
    std::wstring volume = scratch / L"Volume";
    MakeTree(volume + L"\\Zenqo", {L"a.txt", L"Logs\\b.txt"});
    ASSERT_TRUE(Link(scratch / L"Programs", volume)) << "this system can make no folder link";
    std::wstring walked = scratch / L"Programs\\Zenqo";

    CUnInstallDlg dlg;
    RemoveFolderTree(&dlg, walked.c_str(), RemoveWhole);

    EXPECT_FALSE(PathExists(volume + L"\\Zenqo"));
    EXPECT_TRUE(FolderExists(volume));
}

// ---- a held level ------------------------------------------------------------------

// A held folder cannot be renamed, replaced or removed until it is closed;
// its children can still be deleted.
TEST(HeldFolder, CannotBeSwappedUntilClosed)
{
    ScratchFolder scratch(L"heldfolder");
    std::wstring folder = scratch / L"Zenqo";
    MakeTree(folder, {L"a.txt"});
    MakeFolders(scratch / L"Planted");

    CHeldFolder held;
    ASSERT_TRUE(held.Open(folder.c_str()));
    EXPECT_EQ(HeldFolder, held.Kind(folder.c_str()));
    EXPECT_FALSE(MoveFileW(folder.c_str(), (folder + L"-moved").c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_FALSE(MoveFileExW((scratch / L"Planted").c_str(), folder.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(DeleteFileW((folder + L"\\a.txt").c_str()));
    EXPECT_FALSE(RemoveDirectoryW(folder.c_str()));

    held.Close();
    EXPECT_TRUE(MoveFileW(folder.c_str(), (folder + L"-moved").c_str()));
}

TEST(HeldFolder, TellsAFileAndAMissingFolder)
{
    ScratchFolder scratch(L"heldkinds");
    MakeTree(scratch.Path(), {L"file.txt"});
    CHeldFolder held;
    ASSERT_TRUE(held.Open((scratch / L"file.txt").c_str()));
    EXPECT_EQ(HeldNoFolder, held.Kind((scratch / L"file.txt").c_str()));
    EXPECT_FALSE(held.Open((scratch / L"Missing").c_str()));
    EXPECT_TRUE(held.IsMissing());
    EXPECT_FALSE(held.IsOpen());
}

std::wstring g_levelToSwap;
DWORD g_swapError = ERROR_SUCCESS;
bool g_swapTried = false;

// A tick read while a level is being listed, used to try the swap a user who
// can write the folder could make at that moment.
DWORD WINAPI SwappingTickSource()
{
    if (!g_swapTried && !g_levelToSwap.empty()) {
        g_swapTried = true;
        std::wstring moved = g_levelToSwap + L"-moved";
        if (MoveFileW(g_levelToSwap.c_str(), moved.c_str())) {
            g_swapError = ERROR_SUCCESS;
            MoveFileW(moved.c_str(), g_levelToSwap.c_str());
        } else {
            g_swapError = GetLastError();
        }
    }
    return GetTickCount();
}

// Each level is held open while it is listed: it cannot be renamed (and so
// not be replaced by a link) until the walk is done with it. Under Wine the
// listing's own handle refuses the rename as well (Windows' listing shares
// deletion), so here this shows the outcome rather than which handle holds.
TEST(FolderTreeHeldLevel, ALevelBeingListedCannotBeSwapped)
{
    PrefixStateGuard state;
    ScratchFolder scratch(L"held");
    std::wstring root = scratch / L"Zenqo";
    MakeTree(root, {L"a.txt", L"b.txt"});
    // The list of folders never removed whole is made on first use, with
    // time windows of its own: made now, it reads no tick during the walk.
    IsMachineFolderPath(root.c_str());
    g_levelToSwap = root;
    g_swapTried = false;
    TickSourceFn previous = ReplaceTickSource(SwappingTickSource);

    CUnInstallDlg dlg;
    DeleteFolderTree(&dlg, root.c_str(), KeepBrandFolders);

    ReplaceTickSource(previous);
    g_levelToSwap.clear();
    ASSERT_TRUE(g_swapTried);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), g_swapError);
    EXPECT_FALSE(FileExists(root + L"\\a.txt"));
    // Released afterwards.
    EXPECT_TRUE(MoveFileW(root.c_str(), (root + L"-moved").c_str()));
}

} // namespace
