// The system's and the profiles' own folders: never removed whole, never
// queued, whatever a record or an install location names. The list as the
// prefix's system gives it, and a profile named after the brand word (which
// every brand-word guard lets through) registered in ProfileList.
#include <gtest/gtest.h>
#include <shlobj.h>
#include "LogCapture.h"
#include "FsTestSupport.h"
#include "filesystem/FileDeletion.h"
#include "filesystem/FolderTree.h"
#include "filesystem/KeptFolders.h"
#include "wizard/UnInstallDlg.h"

using namespace qxtest;
using namespace fstest;

namespace {

struct SystemFolderCase {
    const char* name;
    int csidl;
    const wchar_t* below;   // a piece below the shell folder, or NULL
};

const SystemFolderCase kSystemFolderCases[] = {
    {"Windows", CSIDL_WINDOWS, NULL},
    {"ProgramFiles", CSIDL_PROGRAM_FILESX86, NULL},
    {"CommonFiles", CSIDL_PROGRAM_FILES_COMMONX86, NULL},
    {"ProgramData", CSIDL_COMMON_APPDATA, NULL},
    {"PublicDesktop", CSIDL_COMMON_DESKTOPDIRECTORY, NULL},
    {"AllUsersPrograms", CSIDL_COMMON_PROGRAMS, NULL},
    {"Profile", CSIDL_PROFILE, NULL},
    {"Users", CSIDL_PROFILE, L".."},
    {"Desktop", CSIDL_DESKTOPDIRECTORY, NULL},
    {"Documents", CSIDL_PERSONAL, NULL},
    {"AppData", CSIDL_PROFILE, L"AppData"},
    {"Roaming", CSIDL_APPDATA, NULL},
    {"Local", CSIDL_LOCAL_APPDATA, NULL},
    {"LocalLow", CSIDL_LOCAL_APPDATA, L"..\\LocalLow"},
    {"StartMenu", CSIDL_STARTMENU, NULL},
    {"Programs", CSIDL_PROGRAMS, NULL},
    {"Startup", CSIDL_STARTUP, NULL},
};

class SystemFolderTable : public ::testing::TestWithParam<SystemFolderCase> {
protected:
    PrefixStateGuard state;
};

// As a recorded folder (the door on the folder's path) each stays and is not
// queued: scheduled, the next start would remove it whenever it is empty.
TEST_P(SystemFolderTable, IsKeptAsARecordedFolderInAnySpelling)
{
    const SystemFolderCase& c = GetParam();
    std::wstring folder = ShellFolderPath(c.csidl);
    ASSERT_FALSE(folder.empty());
    if (c.below)
        folder += L"\\" + std::wstring(c.below);
    ASSERT_TRUE(FolderExists(folder)) << folder;
    EXPECT_TRUE(IsKeptSystemFolderPath(folder.c_str()));
    EXPECT_TRUE(IsKeptSystemFolderPath(ToUpperAscii(folder).c_str()));
    EXPECT_TRUE(IsKeptSystemFolderPath(ShortPath(folder).c_str()));

    CUnInstallDlg dlg;
    std::string log = qxtest::RemovalLogDuring([&]() { DeleteInstalledFile(&dlg, folder.c_str()); });
    EXPECT_TRUE(FolderExists(folder));
    EXPECT_EQ(0, dlg.pendingDeletions.GetCount());
    EXPECT_TRUE(LogHas(log, "kept", folder, RemovalRuleName(RuleSystemOrProfileFolder))) << log;
}

INSTANTIATE_TEST_SUITE_P(Folders, SystemFolderTable, ::testing::ValuesIn(kSystemFolderCases),
                         [](const ::testing::TestParamInfo<SystemFolderCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(KeptFolders, TheRootOfADriveAndTheirOwnFoldersOnlyAreKept)
{
    EXPECT_TRUE(IsKeptSystemFolderPath(L"C:\\"));
    EXPECT_TRUE(IsKeptSystemFolderPath(L"\\\\?\\C:\\"));
    ScratchFolder scratch(L"notkept");
    MakeFolders(scratch / L"Zenqo");
    EXPECT_FALSE(IsKeptSystemFolderPath((scratch / L"Zenqo").c_str()));
    EXPECT_FALSE(IsKeptSystemFolderPath((ShellFolderPath(CSIDL_COMMON_APPDATA) + L"\\Microsoft").c_str()));
}

const wchar_t kProfile[] = L"C:\\users\\Zenqo";
const wchar_t kProfileKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-0-0-0-4242";
const wchar_t* const kBelow[] = {L"", L"Desktop", L"Documents", L"AppData", L"AppData\\Roaming", L"AppData\\Local",
                                 L"AppData\\LocalLow", L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu",
                                 L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"};

// A profile named after the brand word, with its known folders: every guard
// that asks for the brand word lets its paths through, the list keeps them.
class BrandNamedProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoveTree(kProfile);
        for (const wchar_t* below : kBelow)
            ASSERT_TRUE(WriteTextFile(Folder(below) + L"\\keep.txt", "the user's"));
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kProfileKey, L"ProfileImagePath", L"%SystemDrive%\\users\\Zenqo",
                                 KEY_WOW64_64KEY, REG_EXPAND_SZ));
        // The list is made again with the new profile in it.
        ReplaceKeptFolderLister(NULL);
    }
    void TearDown() override
    {
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kProfileKey, KEY_WOW64_64KEY);
        ReplaceKeptFolderLister(NULL);
        RemoveTree(kProfile);
    }
    static std::wstring Folder(const wchar_t* below)
    {
        return std::wstring(kProfile) + (*below ? L"\\" + std::wstring(below) : L"");
    }

    PrefixStateGuard state;
};

// Each as the folder above an install location (stage 3 removes that whole)
// and as a recorded folder: it stays with everything in it, and is not queued.
TEST_F(BrandNamedProfile, NoFolderOfItIsEverRemovedWhole)
{
    std::vector<std::wstring> folders;
    for (const wchar_t* below : kBelow)
        folders.push_back(Folder(below));
    std::wstring startup = Folder(L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup");
    RemoveTree(startup);
    ASSERT_TRUE(MakeFolders(startup));
    folders.push_back(startup);
    CUnInstallDlg dlg;
    for (const std::wstring& folder : folders) {
        SCOPED_TRACE(::testing::Message() << folder);
        std::string log = qxtest::RemovalLogDuring([&]() {
            RemoveFolderTree(&dlg, folder.c_str(), RemoveWhole);
            RemoveFolderTree(&dlg, folder.c_str(), KeepBrandFolders);
            DeleteInstalledFile(&dlg, folder.c_str());
        });
        EXPECT_TRUE(FolderExists(folder));
        EXPECT_TRUE(LogHas(log, "kept", folder, RemovalRuleName(RuleSystemOrProfileFolder))) << log;
    }
    for (const wchar_t* below : kBelow)
        EXPECT_TRUE(FileExists(Folder(below) + L"\\keep.txt")) << below;
    EXPECT_TRUE(FolderExists(startup)) << "an empty one too";
    EXPECT_EQ(0, dlg.pendingDeletions.GetCount());
    // A folder of the suite inside it still goes.
    ASSERT_TRUE(WriteTextFile(Folder(L"Documents\\Zenqo\\a.txt"), "suite"));
    RemoveFolderTree(&dlg, Folder(L"Documents\\Zenqo").c_str(), RemoveWhole);
    EXPECT_FALSE(PathExists(Folder(L"Documents\\Zenqo")));
}

} // namespace
