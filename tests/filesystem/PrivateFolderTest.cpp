// The program's own folders: made fresh on the volume asked for, never one
// that was there already, held while they live, and gone or reported when
// they are released.
#include <gtest/gtest.h>
#include "FsTestSupport.h"
#include <sddl.h>
#include <vector>
#include "filesystem/FolderRule.h"
#include "filesystem/PrivateFolder.h"

using namespace qxtest;

namespace {

void CollectFolder(const wchar_t* folder, void* context)
{
    static_cast<std::vector<std::wstring>*>(context)->push_back(folder);
}

class PrivateFolders : public ::testing::Test {
protected:
    void TearDown() override { ReleasePrivateFolders(NULL, NULL); }
};

TEST_F(PrivateFolders, AreMadeOnceAtTheRootOfTheVolumeAndGoWhenEmpty)
{
    wchar_t folder[MAX_PATH];
    ASSERT_TRUE(GetPrivateFolderFor(L"C:\\Program Files\\Zenqo\\qxmeet.dll", folder, MAX_PATH));
    std::wstring made = folder;
    EXPECT_EQ(0u, made.find(L"C:\\qxcliun-private.")) << made;
    // The stage that schedules deletions passes over names that hold the brand word.
    EXPECT_EQ(std::wstring::npos, ToUpperAscii(made).find(L"ZENQO"));
    EXPECT_TRUE(FolderExists(made));
    EXPECT_TRUE(GetFileAttributesW(made.c_str()) & FILE_ATTRIBUTE_HIDDEN);

    ASSERT_TRUE(GetPrivateFolderFor(L"\\\\?\\c:\\ProgramData\\Zenqo", folder, MAX_PATH));
    EXPECT_EQ(made, std::wstring(folder)) << "one folder per volume and run";
    EXPECT_TRUE(IsInPrivateFolder((made + L"\\copy.dll").c_str()));
    EXPECT_TRUE(IsInPrivateFolder((ToUpperAscii(made) + L"\\copy.dll").c_str()));
    EXPECT_FALSE(IsInPrivateFolder(made.c_str()));
    EXPECT_FALSE(IsInPrivateFolder((made + L"x\\copy.dll").c_str()));
    EXPECT_FALSE(IsInPrivateFolder(L"C:\\Program Files\\Zenqo\\qxmeet.dll"));

    // Held: it cannot be renamed, so not swapped for a link, while it lives.
    EXPECT_FALSE(MoveFileW(made.c_str(), L"C:\\qxcliun-renamed"));
    RemoveTree(L"C:\\qxcliun-renamed");

    std::vector<std::wstring> stillHolding;
    ReleasePrivateFolders(CollectFolder, &stillHolding);
    EXPECT_TRUE(stillHolding.empty());
    EXPECT_FALSE(PathExists(made));
    EXPECT_FALSE(IsInPrivateFolder((made + L"\\copy.dll").c_str()));
}

TEST_F(PrivateFolders, AFolderThatIsThereAlreadyIsNeverUsed)
{
    // Anyone may make folders at the root of the system drive: one planted
    // under the first name of this run must not become the private folder.
    wchar_t planted[MAX_PATH];
    wsprintfW(planted, L"C:\\qxcliun-private.%lu.0", GetCurrentProcessId());
    ASSERT_TRUE(MakeFolders(planted));
    ASSERT_TRUE(WriteTextFile(std::wstring(planted) + L"\\planted.dll", "planted"));

    wchar_t folder[MAX_PATH];
    ASSERT_TRUE(GetPrivateFolderFor(L"C:\\Zenqo\\a.dll", folder, MAX_PATH));
    EXPECT_NE(std::wstring(planted), std::wstring(folder));
    EXPECT_FALSE(IsInPrivateFolder((std::wstring(planted) + L"\\planted.dll").c_str()));
    ReleasePrivateFolders(NULL, NULL);
    EXPECT_TRUE(FileExists(std::wstring(planted) + L"\\planted.dll")) << "released what it did not make";
    RemoveTree(planted);
}

TEST_F(PrivateFolders, OneThatStillHoldsFilesIsReportedAndStays)
{
    wchar_t folder[MAX_PATH];
    ASSERT_TRUE(GetPrivateFolderFor(L"C:\\Zenqo\\a.dll", folder, MAX_PATH));
    std::wstring made = folder;
    ASSERT_TRUE(WriteTextFile(made + L"\\waiting.dll", "waits for the restart"));
    std::vector<std::wstring> stillHolding;
    ReleasePrivateFolders(CollectFolder, &stillHolding);
    ASSERT_EQ(1u, stillHolding.size());
    EXPECT_EQ(made, stillHolding[0]);
    EXPECT_TRUE(FileExists(made + L"\\waiting.dll"));
    // A new folder after the release.
    ASSERT_TRUE(GetPrivateFolderFor(L"C:\\Zenqo\\a.dll", folder, MAX_PATH));
    EXPECT_NE(made, std::wstring(folder));
    ReleasePrivateFolders(NULL, NULL);
    RemoveTree(made);
}

TEST_F(PrivateFolders, OnlyDriveLetterPathsGetOne)
{
    wchar_t folder[MAX_PATH];
    const wchar_t* forms[] = {L"", L"relative\\a.dll", L"\\\\server\\share\\a.dll", L"\\\\?\\UNC\\server\\a"};
    for (size_t i = 0; i < sizeof(forms) / sizeof(forms[0]); ++i)
        EXPECT_FALSE(GetPrivateFolderFor(forms[i], folder, MAX_PATH)) << forms[i];
    EXPECT_FALSE(GetPrivateFolderFor(NULL, folder, MAX_PATH));
}

TEST(PrivateFolderDescriptor, LetsNoOneButTheAdministratorsAndTheSystemChangeIt)
{
    // Wine keeps no access list, so the one the folders are made with is judged here.
    PSECURITY_DESCRIPTOR descriptor = NULL;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(kPrivateFolderSddl, SDDL_REVISION_1,
                                                                     &descriptor, NULL));
    RunningToken token;
    ZeroMemory(&token, sizeof(token));
    token.split = TRUE;
    EXPECT_FALSE(DescriptorLetsOthersChange(descriptor, token));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "nothing may be inherited from the root";
    LocalFree(descriptor);
}

} // namespace
