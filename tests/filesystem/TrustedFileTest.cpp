// The trust check before a file is loaded or started: the decision as a table
// of owners, token kinds, access lists and folder chains; the check, the hold
// and the copies on real files, with what Wine cannot produce supplied.
#include <gtest/gtest.h>
#include "LogCapture.h"
#include "FsTestSupport.h"
#include "SuppliedTrust.h"
#include <memory>
#include <sddl.h>
#include "filesystem/PrivateFolder.h"
#include "filesystem/TrustedFile.h"
#include "util/Owners.h"
#include "wizard/UnInstallDlg.h"

using namespace qxtest;
using namespace fstest;

namespace {

// ---- the decision -------------------------------------------------------------
//
// Wine gives every file the test user as its owner and keeps no access list
// that is set, and its token is always split: the descriptors and the token
// kinds are supplied here ("U" stands for the running user).

const wchar_t kUser[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";

RunningToken MakeToken(bool split)
{
    RunningToken token;
    ZeroMemory(&token, sizeof(token));
    token.split = split;
    PSID sid = NULL;
    if (ConvertStringSidToSidW(kUser, &sid)) {
        token.hasUser = CopySid(sizeof(token.sid), token.sid, sid);
        LocalFree(sid);
    }
    return token;
}

enum Outcome {
    InPlace,
    FromCopy,
    RefusedOwner,       // "owner not trusted"
    RefusedFile,        // "others may change the file"
    RefusedFolder,      // "others may change its folder" (no copy allowed)
};

struct DecisionCase {
    const char* name;
    const wchar_t* file;   // SDDL of the file; NULL: no descriptor
    bool chainProtected;
    CopyHome home;
    Outcome notSplit;
    Outcome split;
};

#define QX_ADMINS_ONLY L"D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)"
#define QX_TI L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"

const DecisionCase kDecisionCases[] = {
    {"AdministratorsOwnInAProtectedChain", L"O:BA" QX_ADMINS_ONLY, true, CopyInRunFolder, InPlace, InPlace},
    {"AdministratorsOwnInAChainOthersMayChange", L"O:BA" QX_ADMINS_ONLY, false, CopyInRunFolder, FromCopy,
     FromCopy},
    {"AnApartCopyAsWell", L"O:BA" QX_ADMINS_ONLY, false, CopyApart, FromCopy, FromCopy},
    // A registration records where it ran from: no copy may stand in.
    {"NoCopyAllowedInAChainOthersMayChange", L"O:BA" QX_ADMINS_ONLY, false, NoCopy, RefusedFolder, RefusedFolder},
    {"NoCopyNeededInAProtectedChain", L"O:BA" QX_ADMINS_ONLY, true, NoCopy, InPlace, InPlace},
    {"SystemOwns", L"O:SY" QX_ADMINS_ONLY, true, CopyInRunFolder, InPlace, InPlace},
    {"TrustedInstallerOwns", L"O:" QX_TI L"D:(A;;FA;;;" QX_TI L")(A;;0x1200a9;;;BU)", true, CopyInRunFolder,
     InPlace, InPlace},
    // The same user's unelevated programs hold a split token's user.
    {"RunningUserOwns", L"O:UD:(A;;FA;;;U)(A;;FA;;;SY)", true, CopyInRunFolder, InPlace, RefusedOwner},
    {"RunningUserOwnsInAChainOthersMayChange", L"O:UD:(A;;FA;;;U)(A;;FA;;;SY)", false, CopyInRunFolder, FromCopy,
     RefusedOwner},
    {"WinesOwnDescriptor", L"O:UD:(A;;FA;;;SY)(A;;FA;;;U)(A;;0x1200a9;;;WD)", true, CopyInRunFolder, InPlace,
     RefusedOwner},
    {"AnotherUserOwns", L"O:S-1-5-21-1004336348-1177238915-682003330-1002" QX_ADMINS_ONLY, true, CopyInRunFolder,
     RefusedOwner, RefusedOwner},
    {"UsersOwn", L"O:BU" QX_ADMINS_ONLY, true, CopyInRunFolder, RefusedOwner, RefusedOwner},
    {"EveryoneOwns", L"O:WD" QX_ADMINS_ONLY, true, CopyInRunFolder, RefusedOwner, RefusedOwner},
    {"NoOwner", QX_ADMINS_ONLY, true, CopyInRunFolder, RefusedOwner, RefusedOwner},
    {"NoDescriptor", NULL, true, CopyInRunFolder, RefusedOwner, RefusedOwner},
    // Files in C:\ZENQO inherit "Authenticated Users: Modify": what a user wrote
    // into one would run, while its owner stays an administrator.
    {"AuthenticatedUsersMayModify", L"O:BAD:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1301bf;;;AU)", true,
     CopyInRunFolder, RefusedFile, RefusedFile},
    {"AuthenticatedUsersMayModifyInAChainOthersMayChange",
     L"O:BAD:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1301bf;;;AU)", false, CopyInRunFolder, RefusedFile,
     RefusedFile},
    {"EveryoneMayAppend", L"O:BAD:(A;;FA;;;BA)(A;;0x4;;;WD)", true, CopyInRunFolder, RefusedFile, RefusedFile},
    {"UsersMayRewriteTheAccessList", L"O:BAD:(A;;FA;;;BA)(A;;WD;;;BU)", true, CopyInRunFolder, RefusedFile,
     RefusedFile},
    {"RunningUserMayWrite", L"O:BAD:(A;;FA;;;BA)(A;;FA;;;U)", true, CopyInRunFolder, InPlace, RefusedFile},
    {"NoAccessList", L"O:BA", true, CopyInRunFolder, RefusedFile, RefusedFile},
    {"UsersReadAndRunOnly", L"O:BAD:(A;;FA;;;BA)(A;;FR;;;BU)(A;;FX;;;WD)", false, CopyInRunFolder, FromCopy,
     FromCopy},
    {"InheritOnlyEntriesGrantNothingHere", L"O:BAD:(A;;FA;;;BA)(A;OICIIO;FA;;;AU)", true, CopyInRunFolder, InPlace,
     InPlace},
};

class DecisionTable : public ::testing::TestWithParam<DecisionCase> {};

void ExpectOutcome(Outcome expected, TrustedRun run, const wchar_t* rule, const char* token)
{
    static const wchar_t* const kRules[] = {NULL, NULL, L"owner not trusted", L"others may change the file",
                                            L"others may change its folder"};
    TrustedRun expectedRun = expected == InPlace ? RunInPlace : expected == FromCopy ? RunFromCopy : RunRefused;
    EXPECT_EQ(expectedRun, run) << token;
    EXPECT_EQ(std::wstring(kRules[expected] ? kRules[expected] : L""), std::wstring(rule ? rule : L"")) << token;
}

TEST_P(DecisionTable, RunsInPlaceFromACopyOrNotAtAll)
{
    const DecisionCase& c = GetParam();
    PSECURITY_DESCRIPTOR descriptor = NULL;
    std::wstring sddl = c.file ? SddlWithUser(c.file, kUser) : std::wstring();
    if (c.file)
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                         NULL));
    // A rule that the judgement never gives: it must be overwritten.
    RemovalRule rule = RuleLink;
    TrustedRun run = JudgeTrustedFile(descriptor, MakeToken(false), c.chainProtected, c.home, &rule);
    ExpectOutcome(c.notSplit, run, RemovalRuleName(rule), "token not split");
    rule = RuleLink;
    run = JudgeTrustedFile(descriptor, MakeToken(true), c.chainProtected, c.home, &rule);
    ExpectOutcome(c.split, run, RemovalRuleName(rule), "split token");
    if (descriptor)
        LocalFree(descriptor);
}

INSTANTIATE_TEST_SUITE_P(Files, DecisionTable, ::testing::ValuesIn(kDecisionCases),
                         [](const ::testing::TestParamInfo<DecisionCase>& info) { return info.param.name; });

TEST(SystemFolderFile, OnlyFilesDirectlyInTheSystemFolder)
{
    std::wstring system = SystemFolder();
    struct {
        std::wstring path;
        bool system;
    } cases[] = {
        {system + L"\\regsvr32.exe", true},
        {ToUpperAscii(system) + L"\\NET.EXE", true},
        {system + L"\\drivers\\qxnt40k.sys", false},
        {system + L"\\..\\notepad.exe", false},
        {system + L"\\.\\net.exe", false},
        {system + L"\\", false},
        {system, false},
        {system + L"x\\net.exe", false},
        {L"C:\\Zenqo\\regsvr32.exe", false},
        {L"net.exe", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.system, IsSystemFolderFile(c.path.c_str()) != FALSE) << c.path;
    EXPECT_FALSE(IsSystemFolderFile(NULL));
}

// ---- the check on real files -----------------------------------------------------

enum TrustFixture {
    OwnFile,
    SystemProgram,
    MissingFile,
    Folder,
    FolderLink,
    FileOpenForWriting,
    InThePrivateFolder,
    RelativePath,
};

// What Wine cannot produce, supplied for one case.
enum Supply {
    WinesOwn,               // nothing: Wine's split token and its descriptors
    NotSplit,               // a token that is not split
    NotSplitFolderOthers,   // ... and others may change the file's folder
    NotSplitFileOthers,     // ... and others may change the file
};

struct AcquireCase {
    const char* name;
    TrustFixture fixture;
    Supply supply;
    CopyHome home;
    TrustedRun run;
    const char* rule;    // the refusal's rule in the log, NULL: no line
};

const AcquireCase kAcquireCases[] = {
    // Under Wine the running user owns every file, and its token is split.
    {"FileOfTheRunningUserOnWinesOwnToken", OwnFile, WinesOwn, CopyInRunFolder, RunRefused, "owner not trusted"},
    {"FileOfTheRunningUserOfATokenNotSplit", OwnFile, NotSplit, CopyInRunFolder, RunInPlace, NULL},
    {"FolderOthersMayChange", OwnFile, NotSplitFolderOthers, CopyInRunFolder, RunFromCopy, NULL},
    {"FolderOthersMayChangeApart", OwnFile, NotSplitFolderOthers, CopyApart, RunFromCopy, NULL},
    {"FolderOthersMayChangeWithoutACopy", OwnFile, NotSplitFolderOthers, NoCopy, RunRefused,
     "others may change its folder"},
    {"FileOthersMayChange", OwnFile, NotSplitFileOthers, CopyInRunFolder, RunRefused, "others may change the file"},
    // The system's own programs are held, not judged: Wine reports them as the user's.
    {"SystemProgramOnWinesOwnToken", SystemProgram, WinesOwn, NoCopy, RunInPlace, NULL},
    {"MissingFile", MissingFile, NotSplit, CopyInRunFolder, RunRefused, NULL},
    {"Folder", Folder, NotSplit, CopyInRunFolder, RunRefused, "not a plain file"},
    {"FolderLink", FolderLink, NotSplit, CopyInRunFolder, RunRefused, "link"},
    // Someone may be writing it: what would run is not what was checked.
    {"FileOpenForWriting", FileOpenForWriting, NotSplit, CopyInRunFolder, RunRefused, "open for writing"},
    {"TheProgramsOwnCopy", InThePrivateFolder, NotSplit, CopyInRunFolder, RunRefused, "the program's own copy"},
    {"RelativePath", RelativePath, NotSplit, CopyInRunFolder, RunRefused, "not a full path"},
};

class AcquireTable : public ::testing::TestWithParam<AcquireCase> {
protected:
    void TearDown() override
    {
        RemoveFolderLink(link);
        ReleasePrivateFolders(NULL, NULL);
    }
    std::wstring link;
};

TEST_P(AcquireTable, HoldsWhatMayRunAndLogsWhyTheRestMayNot)
{
    const AcquireCase& c = GetParam();
    ScratchFolder scratch(L"trust");
    std::wstring target = scratch / L"Elsewhere";
    MakeTree(target, {L"keep.txt"});
    std::wstring folder = scratch / L"Zenqo";
    std::wstring path = folder + L"\\QXDOCVIEW.DLL";
    MakeFolders(folder);
    CHandleOwner writer;
    switch (c.fixture) {
    case OwnFile:
        ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), path));
        break;
    case SystemProgram:
        path = SystemFolder() + L"\\regsvr32.exe";
        folder = SystemFolder();
        break;
    case MissingFile:
        break;
    case Folder:
        MakeFolders(path);
        break;
    case FolderLink:
        link = path;
        ASSERT_TRUE(MakeFolderLink(path, target)) << "this system can make no folder link";
        break;
    case FileOpenForWriting:
        ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), path));
        writer.Reset(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 NULL, OPEN_EXISTING, 0, NULL));
        ASSERT_TRUE(writer.IsValid());
        break;
    case InThePrivateFolder: {
        wchar_t privateFolder[MAX_PATH];
        ASSERT_TRUE(GetPrivateFolderFor(path.c_str(), privateFolder, MAX_PATH));
        folder = privateFolder;
        path = folder + L"\\QXDOCVIEW.DLL";
        ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), path));
        break;
    }
    case RelativePath:
        path = L"recordingdll.dll";
        break;
    }
    std::unique_ptr<SuppliedTrust> supplied;
    if (c.supply != WinesOwn)
        supplied.reset(new SuppliedTrust(SuppliedTrust::TokenNotSplit));
    if (c.supply == NotSplitFolderOthers)
        supplied->OthersMayChange(folder);
    if (c.supply == NotSplitFileOthers)
        supplied->OthersMayChange(path);

    CTrustedFile trusted;
    BOOL acquired = FALSE;
    std::string log = RemovalLogDuring([&]() { acquired = trusted.Acquire(path.c_str(), c.home); });

    EXPECT_EQ(c.run != RunRefused, acquired != FALSE);
    if (c.rule) {
        // The log names what is a folder on disk as a folder.
        const char* kind = c.fixture == Folder || c.fixture == FolderLink ? "folder" : "file";
        EXPECT_NE(std::string::npos,
                  log.find(std::string("\trefused\t") + kind + "\t" + ToUtf8(path) + "\t" + c.rule + "\r\n"))
            << log;
    } else
        EXPECT_EQ(std::string::npos, log.find("\trefused\t")) << log;
    EXPECT_EQ(c.run == RunFromCopy, trusted.FromCopy() != FALSE);
    if (c.run == RunInPlace) {
        EXPECT_EQ(path, std::wstring(trusted.RunPath()));
        EXPECT_TRUE(SameText(folder, trusted.RunFolder())) << trusted.RunFolder();
    }
    if (c.run == RunFromCopy) {
        // A folder of its own in a private folder, apart from the run's ones when asked.
        std::wstring copy = trusted.RunPath();
        EXPECT_TRUE(IsInPrivateFolder(copy.c_str())) << copy;
        wchar_t runFolder[MAX_PATH];
        ASSERT_TRUE(GetPrivateFolderFor(path.c_str(), runFolder, MAX_PATH));
        bool inRunFolder = ToUpperAscii(copy).find(ToUpperAscii(runFolder) + L"\\") == 0;
        EXPECT_EQ(c.home == CopyInRunFolder, inRunFolder) << copy;
        EXPECT_TRUE(SameText(std::wstring(trusted.RunFolder()) + L"\\QXDOCVIEW.DLL", copy)) << copy;
    }
    trusted.Release();
    if (c.fixture == InThePrivateFolder)
        DeleteFileW(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Files, AcquireTable, ::testing::ValuesIn(kAcquireCases),
                         [](const ::testing::TestParamInfo<AcquireCase>& info) { return info.param.name; });

// While held, the file can still be read and loaded, but nobody can write,
// delete, rename or replace it; after Release everybody can again.
TEST(TrustedFile, IsHeldAgainstSwappingUntilReleased)
{
    SuppliedTrust supplied;
    ScratchFolder scratch(L"trusthold");
    std::wstring path = scratch / L"Zenqo\\QXDOCVIEW.DLL";
    std::wstring other = scratch / L"other.dll";
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), path));
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"plaindll.dll"), other));

    CTrustedFile trusted;
    ASSERT_TRUE(trusted.Acquire(path.c_str()));

    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_FALSE(MoveFileW(path.c_str(), (path + L".old").c_str()));
    EXPECT_FALSE(MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
    HMODULE loaded = trusted.Load();
    EXPECT_TRUE(loaded != NULL);
    if (loaded)
        FreeLibrary(loaded);

    trusted.Release();
    EXPECT_TRUE(MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

// ---- copies ------------------------------------------------------------------------

class TrustedCopy : public ::testing::Test {
protected:
    TrustedCopy() : scratch(L"trustcopy") {}
    void SetUp() override
    {
        folder = scratch / L"ZENQO\\319";
        MakeFolders(folder);
        supplied.OthersMayChange(folder);
    }
    void TearDown() override { ReleasePrivateFolders(NULL, NULL); }

    PrefixStateGuard state;
    ScratchFolder scratch;
    SuppliedTrust supplied;
    std::wstring folder;
};

// The copy holds what the held file holds, alone in its folder, and is held
// too; it goes with its folder, and the original stays where it was.
TEST_F(TrustedCopy, HoldsTheSameBytesAloneAndGoesWithItsFolder)
{
    std::wstring original = folder + L"\\qxasuicom.dll";
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), original));
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"qxdep.dll"), folder + L"\\qxdep.dll"));

    for (CopyHome home : {CopyInRunFolder, CopyApart}) {
        CTrustedFile trusted;
        ASSERT_TRUE(trusted.Acquire(original.c_str(), home));
        ASSERT_TRUE(trusted.FromCopy());
        std::wstring copy = trusted.RunPath(), copyFolder = trusted.RunFolder();
        EXPECT_EQ(ReadTextFile(original), ReadTextFile(copy));
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileW((copyFolder + L"\\*").c_str(), &entry);
        std::vector<std::wstring> names;
        for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileW(find, &entry)) {
            if (wcscmp(entry.cFileName, L".") && wcscmp(entry.cFileName, L".."))
                names.push_back(entry.cFileName);
        }
        if (find != INVALID_HANDLE_VALUE)
            FindClose(find);
        EXPECT_EQ(std::vector<std::wstring>{L"qxasuicom.dll"}, names);
        EXPECT_FALSE(DeleteFileW(copy.c_str())) << "the copy is held";
        EXPECT_FALSE(DeleteFileW(original.c_str())) << "the original is held";

        trusted.Release();
        EXPECT_FALSE(PathExists(copy));
        EXPECT_FALSE(PathExists(copyFolder));
        EXPECT_TRUE(FileExists(original));
    }
}

// The apart copy outlives the run's private folders: the trace library stays
// loaded from it after the dialog object has let them go.
TEST_F(TrustedCopy, AnApartCopyOutlivesTheRunsPrivateFolders)
{
    std::wstring original = folder + L"\\QXTRAC32.DLL";
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"plaindll.dll"), original));
    CTrustedFile trusted;
    ASSERT_TRUE(trusted.Acquire(original.c_str(), CopyApart));
    std::wstring copy = trusted.RunPath(), copyFolder = trusted.RunFolder();
    HMODULE loaded = trusted.Load();
    ASSERT_TRUE(loaded != NULL);

    ReleasePrivateFolders(NULL, NULL);
    EXPECT_TRUE(FileExists(copy));
    EXPECT_TRUE(IsInPrivateFolder(copy.c_str()));

    FreeLibrary(loaded);
    trusted.Release();
    EXPECT_FALSE(PathExists(copyFolder));
    EXPECT_FALSE(IsInPrivateFolder(copy.c_str()));
}

// A copy that a started program still runs from waits for the restart, and
// its folder after it, through the deletion door.
TEST_F(TrustedCopy, OneThatAStartedProgramStillHoldsIsQueuedWithItsFolder)
{
    std::wstring original = folder + L"\\RaPanel.exe";
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingexe.exe"), original));
    CUnInstallDlg dlg;
    CTrustedFile trusted;
    ASSERT_TRUE(trusted.Acquire(original.c_str()));
    std::wstring copy = trusted.RunPath(), copyFolder = trusted.RunFolder();
    wchar_t command[] = L"RaPanel.exe --linger-ms=4000";
    CHandleOwner process(trusted.Start(command));
    ASSERT_TRUE(process.IsValid());
    ASSERT_TRUE(WaitUntil([]() { return !RecordedCalls().empty(); }, 10000));
    EXPECT_TRUE(SameText(copy, RecordedCalls()[0].module)) << RecordedCalls()[0].module;
    EXPECT_TRUE(SameText(copyFolder, RecordedCalls()[0].directory)) << RecordedCalls()[0].directory;

    trusted.Release();
    EXPECT_EQ((std::vector<std::wstring>{copy, copyFolder}), Queued(dlg));

    WaitForSingleObject(process.Get(), 10000);
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(copyFolder.c_str());
}

} // namespace
