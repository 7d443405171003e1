// The two tree passes (unregistration, deletion) on real folder trees in the
// prefix: the guards, the two modes, the "CONNECT" rules, the component
// exports, long entries and links.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <winioctl.h>
#include "FsTestSupport.h"
#include "filesystem/FolderTree.h"
#include "wizard/UnInstallDlg.h"

using namespace qxtest;
using namespace fstest;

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

// ---- CONNECT -----------------------------------------------------------------------

// A file whose path holds "CONNECT" is visited by the unregistration pass but
// not deleted; a folder whose path holds it is entered by neither pass.
TEST(FolderTreeConnect, ConnectEntriesAreVisitedOnlyAsFiles)
{
    PrefixStateGuard state;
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

// Makes link a junction to target; false when the system cannot.
bool MakeJunction(const std::wstring& link, const std::wstring& target)
{
    if (!CreateDirectoryW(link.c_str(), NULL))
        return false;
    HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    std::wstring substitute = L"\\??\\" + target;
    std::vector<BYTE> buffer(16 + (substitute.size() + target.size() + 2) * sizeof(wchar_t));
    struct MountPointData {
        DWORD tag;
        WORD dataLength;
        WORD reserved;
        WORD substituteOffset;
        WORD substituteLength;
        WORD printOffset;
        WORD printLength;
    };
    MountPointData* data = reinterpret_cast<MountPointData*>(&buffer[0]);
    data->tag = IO_REPARSE_TAG_MOUNT_POINT;
    data->substituteOffset = 0;
    data->substituteLength = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    data->printOffset = static_cast<WORD>(data->substituteLength + sizeof(wchar_t));
    data->printLength = static_cast<WORD>(target.size() * sizeof(wchar_t));
    BYTE* paths = &buffer[16];
    memcpy(paths, substitute.c_str(), data->substituteLength);
    memcpy(paths + data->printOffset, target.c_str(), data->printLength);
    data->dataLength = static_cast<WORD>(8 + data->printOffset + data->printLength + sizeof(wchar_t));
    DWORD returned = 0;
    BOOL set = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, &buffer[0], 8 + data->dataLength, NULL, 0,
                               &returned, NULL);
    CloseHandle(folder);
    DWORD attributes = GetFileAttributesW(link.c_str());
    if (!set || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveDirectoryW(link.c_str());
        return false;
    }
    return true;
}

// Makes link a folder symbolic link to target; false when the system cannot
// (some systems report success and make nothing).
bool MakeFolderSymbolicLink(const std::wstring& link, const std::wstring& target)
{
    typedef BOOLEAN(WINAPI * CreateLinkFn)(LPCWSTR, LPCWSTR, DWORD);
    CreateLinkFn create =
        reinterpret_cast<CreateLinkFn>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateSymbolicLinkW"));
    if (!create || !create(link.c_str(), target.c_str(), 1 /* SYMBOLIC_LINK_FLAG_DIRECTORY */))
        return false;
    DWORD attributes = GetFileAttributesW(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool MakeFolderLink(const std::wstring& link, const std::wstring& target)
{
    return MakeJunction(link, target) || MakeFolderSymbolicLink(link, target);
}

// A link inside a brand folder goes as a link; the folder it points to and its
// files are never entered. A brand folder that is itself a link is not walked.
TEST(FolderTreeLinks, LinksAreNeverFollowed)
{
    PrefixStateGuard state;
    ScratchFolder scratch(L"links");
    std::wstring target = scratch / L"Elsewhere";
    MakeTree(target, {L"keep.txt", L"Deep\\keep.txt"});
    std::wstring root = scratch / L"Zenqo";
    MakeTree(root, {L"a.txt"});
    if (!MakeFolderLink(root + L"\\Data", target))
        GTEST_SKIP() << "this system cannot create junctions or folder symbolic links";
    ASSERT_TRUE(MakeFolderLink(scratch / L"ZenqoLinked", target));

    CUnInstallDlg dlg;
    RemoveFolderTree(&dlg, (scratch / L"ZenqoLinked").c_str(), KeepBrandFolders);
    RemoveFolderTree(&dlg, (scratch / L"ZenqoLinked\\Deep").c_str(), RemoveWhole);
    RemoveFolderTree(&dlg, root.c_str(), RemoveWhole);

    EXPECT_FALSE(PathExists(root));
    EXPECT_TRUE(FileExists(target + L"\\keep.txt"));
    EXPECT_TRUE(FileExists(target + L"\\Deep\\keep.txt"));
    RemoveDirectoryW((scratch / L"ZenqoLinked").c_str());
}

} // namespace
