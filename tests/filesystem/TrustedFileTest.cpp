// The trust check before a file is loaded or started for (un)registration:
// the owner decision as a table, and the check and the hold on real files.
#include <gtest/gtest.h>
#include "FsTestSupport.h"
#include <sddl.h>
#include "filesystem/TrustedFile.h"

using namespace qxtest;
using namespace fstest;

namespace {

// ---- the owner decision ---------------------------------------------------------
//
// Wine gives every file the test user as its owner and cannot set another, and
// its user is always an administrator: the owners are supplied here.

struct OwnerCase {
    // Becomes the last part of the test name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    const wchar_t* owner;        // NULL: no owner
    const wchar_t* runningUser;  // NULL: unknown
    bool trusted;
};

// The running user in every row but the one where it is unknown. AnotherUserOfTheDomain differs
// from it only in the last number, 1002 instead of 1001, so a decision that compared the domain
// part alone would fail that row.
const wchar_t kUser[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";

const OwnerCase kOwnerCases[] = {
    {"Administrators", L"S-1-5-32-544", kUser, true},
    {"System", L"S-1-5-18", kUser, true},
    {"TrustedInstaller", L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", kUser, true},
    {"RunningUser", kUser, kUser, true},
    {"AnotherUserOfTheDomain", L"S-1-5-21-1004336348-1177238915-682003330-1002", kUser, false},
    {"AnyUserWhenTheRunningUserIsUnknown", kUser, NULL, false},
    {"Users", L"S-1-5-32-545", kUser, false},
    {"PowerUsers", L"S-1-5-32-547", kUser, false},
    {"Everyone", L"S-1-1-0", kUser, false},
    {"AuthenticatedUsers", L"S-1-5-11", kUser, false},
    {"LocalService", L"S-1-5-19", kUser, false},
    {"AnotherService", L"S-1-5-80-1-2-3-4-5", kUser, false},
    {"NoOwner", NULL, kUser, false},
};

// Owns one SID made from its text form. ConvertStringSidToSidW allocates it and LocalFree must
// release it; copying is declared private and left undefined, because two copies would free the
// same pointer.
class Sid {
public:
    explicit Sid(const wchar_t* text) : sid(NULL)
    {
        // A NULL text leaves sid NULL, which is how "no owner" and "unknown user" reach
        // IsTrustedFileOwner.
        if (text)
            EXPECT_TRUE(ConvertStringSidToSidW(text, &sid)) << "bad SID in the table";
    }
    ~Sid() { if (sid) LocalFree(sid); }
    PSID Get() const { return sid; }
private:
    Sid(const Sid&);
    Sid& operator=(const Sid&);
    PSID sid;
};

class OwnerTable : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(OwnerTable, TrustsOnlyTheSystemAdministratorsAndTheRunningUser)
{
    const OwnerCase& c = GetParam();
    Sid owner(c.owner);
    Sid user(c.runningUser);
    // The comparison with FALSE turns the result into a bool, so any nonzero value counts as
    // trusted.
    EXPECT_EQ(c.trusted, IsTrustedFileOwner(owner.Get(), user.Get()) != FALSE);
}

// The lambda names each case after its row, for example
// Owners/OwnerTable.TrustsOnlyTheSystemAdministratorsAndTheRunningUser/NoOwner.
INSTANTIATE_TEST_SUITE_P(Owners, OwnerTable, ::testing::ValuesIn(kOwnerCases),
                         [](const ::testing::TestParamInfo<OwnerCase>& info) { return info.param.name; });

// ---- the check on real files ---------------------------------------------------

enum TrustFixture {
    // What stands at the path when Acquire is called; the switch in the test builds it.
    OwnFile,
    MissingFile,
    Folder,
    FolderLink,
    FileOpenForWriting,
};

struct AcquireCase {
    const char* name;
    TrustFixture fixture;
    bool acquired;
};

const AcquireCase kAcquireCases[] = {
    {"FileOfTheRunningUser", OwnFile, true},
    {"MissingFile", MissingFile, false},
    {"Folder", Folder, false},
    {"FolderLink", FolderLink, false},
    // Someone may be writing it: what would run is not what was checked.
    {"FileOpenForWriting", FileOpenForWriting, false},
};

class AcquireTable : public ::testing::TestWithParam<AcquireCase> {
protected:
    // Runs even when a failed ASSERT leaves the test body early. The link path stays empty in all
    // rows except FolderLink.
    void TearDown() override { RemoveFolderLink(link); }
    std::wstring link;
};

TEST_P(AcquireTable, AcquiresOnlyPlainFilesOfTrustedOwners)
{
    const AcquireCase& c = GetParam();
    ScratchFolder scratch(L"trust");
    std::wstring target = scratch / L"Elsewhere";
    MakeTree(target, {L"keep.txt"});
    std::wstring path = scratch / L"Zenqo\\QXDOCVIEW.DLL";
    // The parent folder exists in every row, so MissingFile lacks nothing but the file itself.
    MakeFolders(scratch / L"Zenqo");
    HANDLE writer = INVALID_HANDLE_VALUE;
    switch (c.fixture) {
    case OwnFile:
        ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), path));
        break;
    case MissingFile:
        break;
    case Folder:
        MakeFolders(path);
        break;
    case FolderLink:
        // Recorded before the link is made, so that TearDown knows the path even if the next
        // assertion fails.
        link = path;
        ASSERT_TRUE(MakeFolderLink(path, target)) << "this system can make no folder link";
        break;
    case FileOpenForWriting:
        ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), path));
        // This handle shares reading, writing and deleting, so its share mode shuts nobody out.
        // What Acquire has to notice is the write access that is already open.
        writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             NULL, OPEN_EXISTING, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, writer);
        break;
    }

    CTrustedFile trusted;
    EXPECT_EQ(c.acquired, trusted.Acquire(path.c_str()) != FALSE);
    // Also reached after a refused Acquire, so Release has to cope with holding nothing.
    trusted.Release();
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
}

INSTANTIATE_TEST_SUITE_P(Files, AcquireTable, ::testing::ValuesIn(kAcquireCases),
                         [](const ::testing::TestParamInfo<AcquireCase>& info) { return info.param.name; });

// While held, the file can still be read and loaded, but nobody can write,
// delete, rename or replace it; after Release everybody can again.
TEST(TrustedFile, IsHeldAgainstSwappingUntilReleased)
{
    ScratchFolder scratch(L"trusthold");
    std::wstring path = scratch / L"Zenqo\\QXDOCVIEW.DLL";
    std::wstring other = scratch / L"other.dll";
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), path));
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"plaindll.dll"), other));

    CTrustedFile trusted;
    ASSERT_TRUE(trusted.Acquire(path.c_str()));

    // The attempt shares everything and only asks for write access, so it is the hold in trusted
    // that must refuse it.
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                NULL, OPEN_EXISTING, 0, NULL);
    EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
    // The exact error tells the hold apart from other failures, such as a wrong path or denied
    // access.
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    // Deleting and renaming both need delete access to the file, which the hold must not share.
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_FALSE(MoveFileW(path.c_str(), (path + L".old").c_str()));
    // This must fail and leave the other file in place, since the same move is repeated after
    // Release.
    EXPECT_FALSE(MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
    // Loading needs read and execute access, which the hold has to admit. The module is freed
    // again before the last steps, because Windows does not delete a file that is still mapped as
    // an image.
    HMODULE loaded = LoadLibraryW(path.c_str());
    EXPECT_TRUE(loaded != NULL);
    if (loaded)
        FreeLibrary(loaded);

    trusted.Release();
    // The very move that failed above now succeeds, which shows that the hold alone stood in its
    // way.
    EXPECT_TRUE(MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

} // namespace
