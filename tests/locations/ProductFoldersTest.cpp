// The three folder stages on the prefix's real locations, each prepared for
// the case, with the folders of other vendors beside the suite's.
#include <gtest/gtest.h>
#include "FsTestSupport.h"
#include "SuppliedTrust.h"
#include "TestSupport.h"
#include "filesystem/LoadScope.h"
#include "filesystem/Locations.h"
#include "filesystem/ProductFolders.h"
#include "filesystem/TrustedFile.h"
#include "shell/ProgramState.h"
#include "util/HeapText.h"
#include "wizard/UnInstallDlg.h"
#include <memory>
#include <shlobj.h>

using namespace qxtest;
using fstest::MakeTree;

namespace {

const wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";


void AddInstallLocation(CUnInstallDlg* dlg, const std::wstring& path, BOOL has319)
{
    InstallLocation* item =
        static_cast<InstallLocation*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(InstallLocation)));
    item->path = DuplicateHeapText(path.c_str());
    item->contents.has319 = has319;
    dlg->installLocations.Add(item);
}

class FolderStages : public ::testing::Test {
protected:
    FolderStages() : scratch(L"stages") {}
    void SetUp() override
    {
        g_hInstance = GetModuleHandleW(NULL);
        Clean();
        dlg.reset(new CUnInstallDlg);
    }
    void TearDown() override
    {
        dlg.reset();
        Clean();
    }
    void Clean()
    {
        RemoveTree(ProgramFiles() + L"\\Zenqo");
        RemoveTree(CommonAppData() + L"\\Zenqo");
        RemoveTree(L"C:\\Zenqo");
        DeleteRegValue(HKEY_LOCAL_MACHINE, kInternetSettings, L"ActiveXCache", KEY_WOW64_32KEY);
        DeleteRegTreeIn(HKEY_CURRENT_USER, L"software\\zenqo");
        ClearRecordedCalls();
    }
    static std::wstring ProgramFiles() { return ShellFolderPath(CSIDL_PROGRAM_FILES); }
    static std::wstring CommonAppData() { return ShellFolderPath(CSIDL_COMMON_APPDATA); }
    fstest::PrefixStateGuard state;
    // Wine's token is split and its files are the user's: a token that is not
    // split lets the components run in place.
    SuppliedTrust supplied;
    ScratchFolder scratch;
    std::unique_ptr<CUnInstallDlg> dlg;
};

// Both agent folders below Program Files go after their programs were asked
// to unregister, and the suite folder is handed on for removal. Below
// the all-users application data the agent lives one level deeper.
TEST_F(FolderStages, StageOneRemovesTheAgentFoldersAfterUnregistering)
{
    const std::wstring suite = ProgramFiles() + L"\\Zenqo";
    MakeTree(suite, {L"319\\raagent.ini", L"Zenqo\\319\\raagent.ini"});
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingexe.exe"), suite + L"\\319\\RaPanel.exe"));
    MakeTree(CommonAppData() + L"\\Zenqo", {L"Zenqo\\319\\raagent.ini", L"319\\settings.ini"});
    dlg->programFilesContents.has319 = TRUE;
    dlg->commonAppDataContents.has319 = TRUE;

    RemoveAgentFolders(dlg.get());

    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_TRUE(fstest::SameText(suite + L"\\319\\RaPanel.exe", calls[0].module)) << calls[0].module;
    EXPECT_NE(std::wstring::npos, calls[0].commandLine.find(L"-UnRegServer"));
    EXPECT_FALSE(FolderExists(suite + L"\\319"));
    EXPECT_FALSE(FolderExists(suite + L"\\Zenqo\\319"));
    // The suite folder is removed when empty and left for the restart in any case.
    EXPECT_TRUE(fstest::ContainsText(fstest::Queued(*dlg), suite));
    EXPECT_FALSE(FolderExists(CommonAppData() + L"\\Zenqo\\Zenqo\\319"));
    EXPECT_TRUE(FileExists(CommonAppData() + L"\\Zenqo\\319\\settings.ini"));
}

// An install location's parent goes whole, and its grandparent loses the
// suite's component files and keeps the rest, when each one's path holds the
// brand word as a word, in any case; a word that only begins a longer name (a
// profile "ZenqoRoom") or ends one ("MyZenqoApps") removes nothing. The custom
// install folders go: a "350" folder (which stage 2 and the install records
// leave), a brand folder in capitals, and an install folder recorded with a
// trailing separator (its own folder then counts as the parent).
TEST_F(FolderStages, StageThreeTakesTheInstallLocationsParentsWhenTheirPathsHoldTheBrandWord)
{
    MakeTree(scratch.Path(), {
        L"Zenqo\\Zenqo\\500\\halvex.exe", L"Zenqo\\Zenqo\\350\\notes.dll", L"Zenqo\\other vendor.txt",
        L"Zenqo\\qxutil.dll",
        L"ZENQO\\Meetings\\500\\halvex.exe", L"ZENQO\\qxmeeting.ini",
        L"Custom\\Zenqo Meetings\\Halvex\\350\\qxnotes.dll", L"Custom\\Zenqo Meetings\\Halvex\\halvex.exe",
        L"Custom\\Zenqo Meetings\\Team notes.txt", L"Custom\\Zenqo Meetings\\qxutil.dll",
        L"Apps\\Zenqo\\ZENQO\\500\\halvex.exe", L"Apps\\Zenqo\\readme.txt",
        L"Tools\\Zenqo\\Halvex\\bin\\halvex.exe", L"Tools\\Zenqo\\keep.txt",
        L"Users\\ZenqoRoom\\Halvex\\halvex.exe", L"Users\\ZenqoRoom\\Documents\\thesis.docx",
        L"Users\\ZenqoRoom\\qxutil.dll",
        L"Users\\ZenqoRoom\\AppData\\Roaming\\Halvex\\halvex.exe",
        L"Users\\ZenqoRoom\\AppData\\Roaming\\Other Vendor\\keep.txt",
        L"MyZenqoApps\\Halvex\\500\\halvex.exe"});
    const wchar_t* locations[] = {
        L"Zenqo\\Zenqo\\500", L"ZENQO\\Meetings\\500", L"Custom\\Zenqo Meetings\\Halvex\\350",
        L"Apps\\Zenqo\\ZENQO\\500", L"Tools\\Zenqo\\Halvex\\", L"Users\\ZenqoRoom\\Halvex",
        L"Users\\ZenqoRoom\\AppData\\Roaming\\Halvex", L"MyZenqoApps\\Halvex\\500"};
    for (const wchar_t* location : locations)
        AddInstallLocation(dlg.get(), scratch / location, FALSE);

    RemoveSuiteFolders(dlg.get());

    const wchar_t* gone[] = {
        L"Zenqo\\Zenqo", L"Zenqo\\qxutil.dll", L"ZENQO\\Meetings", L"ZENQO\\qxmeeting.ini",
        L"Custom\\Zenqo Meetings\\Halvex", L"Custom\\Zenqo Meetings\\qxutil.dll", L"Apps\\Zenqo\\ZENQO",
        L"Tools\\Zenqo\\Halvex"};
    const wchar_t* kept[] = {
        L"Zenqo\\other vendor.txt", L"Custom\\Zenqo Meetings\\Team notes.txt", L"Apps\\Zenqo\\readme.txt",
        L"Tools\\Zenqo\\keep.txt", L"Users\\ZenqoRoom\\Halvex\\halvex.exe",
        L"Users\\ZenqoRoom\\Documents\\thesis.docx", L"Users\\ZenqoRoom\\qxutil.dll",
        L"Users\\ZenqoRoom\\AppData\\Roaming\\Other Vendor\\keep.txt",
        L"Users\\ZenqoRoom\\AppData\\Roaming\\Halvex\\halvex.exe", L"MyZenqoApps\\Halvex\\500\\halvex.exe"};
    for (const wchar_t* entry : gone)
        EXPECT_FALSE(PathExists(scratch / entry)) << entry;
    for (const wchar_t* entry : kept)
        EXPECT_TRUE(PathExists(scratch / entry)) << entry;
}

// Stage 1's last step takes the suite's all-users menu folder once the
// agent's shortcuts are gone from it, and only when nothing is left in it.
TEST_F(FolderStages, StageOneRemovesTheAllUsersMenuFolderWhenEmpty)
{
    const std::wstring menu = ShellFolderPath(CSIDL_COMMON_PROGRAMS) + L"\\Zenqo";
    MakeTree(menu, {L"Zenqo Roamlink\\Roamlink Agent.lnk", L"Roamlink Agent.lnk"});
    RemoveAgentFolders(dlg.get());
    EXPECT_FALSE(FolderExists(menu));

    MakeTree(menu, {L"Roamlink Agent.lnk", L"Connect\\Connect.lnk"});
    RemoveAgentFolders(dlg.get());
    EXPECT_TRUE(FileExists(menu + L"\\Connect\\Connect.lnk"));
    EXPECT_FALSE(FileExists(menu + L"\\Roamlink Agent.lnk"));
    RemoveTree(menu);
}

// The download cache's conflict folders hold every vendor's controls: there
// only the suite's folder goes, and a conflict folder only once it is empty.
// The cache's own brand folder is emptied, its nested brand folder kept.
TEST_F(FolderStages, StageTwoLeavesOtherVendorsControlsInTheDownloadCache)
{
    const std::wstring cache = scratch / L"Downloaded Program Files";
    MakeTree(cache, {L"CONFLICT.1\\ZENQO\\ieqxgpc.dll", L"CONFLICT.1\\othervendor.ocx",
                     L"CONFLICT.2\\ZENQO\\ieqxgpc.dll", L"ZENQO\\plugin.dll", L"ZENQO\\ZENQO\\nested.dll",
                     L"ZENQO\\sub\\part.dll", L"othervendor.ocx"});
    SetRegString(HKEY_LOCAL_MACHINE, kInternetSettings, L"ActiveXCache", cache, KEY_WOW64_32KEY);
    dlg->activeXCacheContents.hasOtherContent = TRUE;

    RemoveProductFolders(dlg.get());

    EXPECT_TRUE(FileExists(cache + L"\\CONFLICT.1\\othervendor.ocx"));
    EXPECT_FALSE(FolderExists(cache + L"\\CONFLICT.1\\ZENQO"));
    EXPECT_FALSE(FolderExists(cache + L"\\CONFLICT.2"));
    EXPECT_TRUE(FolderExists(cache + L"\\ZENQO\\ZENQO"));
    EXPECT_FALSE(FileExists(cache + L"\\ZENQO\\ZENQO\\nested.dll"));
    EXPECT_FALSE(FileExists(cache + L"\\ZENQO\\plugin.dll"));
    EXPECT_FALSE(FolderExists(cache + L"\\ZENQO\\sub"));
    EXPECT_TRUE(FileExists(cache + L"\\othervendor.ocx"));
}

// What the recorder-player's values name, and what happens to it.
enum ValueFate {
    ValueGoes,
    ValueStays,
    ValueStaysLocked,           // held open by another program: stays, never queued
};

struct RecorderValue {
    const wchar_t* name;
    const wchar_t* path;        // below the scratch folder; a name ending in "\" is a folder
    ValueFate fate;
};

struct RecorderCase {
    const char* label;
    RecorderValue values[3];
};

// The values act only below a folder of the suite, as the path resolves, and
// never through the restart queue. Outside: another user's document in a
// profile named after the brand word, a document whose own name holds it, a
// folder reached through "..".
const RecorderCase kRecorderCases[] = {
    {"BelowAFolderOfTheSuite",
     {{L"player_shortcut", L"Zenqo\\Player\\Player.lnk", ValueGoes},
      {L"rp_start_player", L"Zenqo\\Player\\qxplayer.exe", ValueStaysLocked},
      {L"rp_start_dir", L"Zenqo\\Player\\Start\\", ValueGoes}}},
    {"OutsideTheSuite",
     {{L"player_shortcut", L"Users\\ZenqoRoom\\Documents\\thesis.docx", ValueStays},
      {L"rp_start_player", L"Desktop\\Zenqo Player notes.txt", ValueStays},
      {L"rp_start_dir", L"Zenqo\\..\\Recordings\\", ValueStays}}},
};

class RecorderValues : public FolderStages, public ::testing::WithParamInterface<RecorderCase> {};

// The files come from the copy taken at the start of the removal (stage 2 has
// deleted the key by then).
TEST_P(RecorderValues, ActOnlyBelowAFolderOfTheSuite)
{
    const wchar_t kKey[] = L"software\\zenqo\\RecorderPlayback";
    std::unique_ptr<fstest::LockedFile> locked;
    for (const RecorderValue& value : GetParam().values) {
        std::wstring path = scratch / value.path;
        MakeTree(scratch.Path(), {value.path});
        if (path[path.size() - 1] == L'\\')
            path.erase(path.size() - 1);
        SetRegString(HKEY_CURRENT_USER, kKey, value.name, path);
        if (value.fate == ValueStaysLocked) {
            locked.reset(new fstest::LockedFile(path));
            ASSERT_TRUE(locked->IsHeld());
        }
    }
    dlg->suiteSnapshot.Take();
    DeleteRegTreeIn(HKEY_CURRENT_USER, L"software\\zenqo");

    RemoveRecorderPlaybackFiles(dlg.get());

    for (const RecorderValue& value : GetParam().values)
        EXPECT_EQ(value.fate != ValueGoes, PathExists(scratch / value.path)) << value.path;
    EXPECT_TRUE(fstest::Queued(*dlg).empty());
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kKey));
}

INSTANTIATE_TEST_SUITE_P(Values, RecorderValues, ::testing::ValuesIn(kRecorderCases),
                         [](const ::testing::TestParamInfo<RecorderCase>& info) { return info.param.label; });

// A brand folder at the root of the system drive that is a link (any signed-in
// user may create one) goes as a link; what it points to stays untouched.
TEST_F(FolderStages, ALinkedBrandFolderGoesAsALinkOnly)
{
    const std::wstring target = scratch / L"target";
    MakeTree(target, {L"qxbootie.dll", L"keep.txt"});
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingexe.exe"), target + L"\\319\\RaPanel.exe"));
    if (!fstest::MakeFolderLink(L"C:\\ZENQO", target))
        GTEST_SKIP() << "no folder links on this system";
    dlg->systemDriveContents.has319 = TRUE;
    dlg->systemDriveContents.hasOtherContent = TRUE;

    RemoveAgentFolders(dlg.get());
    RemoveProductFolders(dlg.get());
    RemoveSuiteFolders(dlg.get());

    EXPECT_TRUE(RecordedCalls().empty());
    EXPECT_TRUE(FileExists(target + L"\\319\\RaPanel.exe"));
    EXPECT_TRUE(FileExists(target + L"\\qxbootie.dll"));
    EXPECT_TRUE(FileExists(target + L"\\keep.txt"));
    fstest::RemoveFolderLink(L"C:\\ZENQO");
}

// Low-integrity programs write below LocalLow: a suite component there is
// deleted without being loaded, while the same component in the roaming
// application data is unregistered first.
TEST_F(FolderStages, StageThreeLoadsNothingFromTheLowIntegrityFolder)
{
    wchar_t low[kPathChars] = L"";
    ASSERT_EQ(1, GetLocalAppDataLowFolder(low));
    const std::wstring lowComponent = std::wstring(low) + L"\\Zenqo\\qxmeetctl.dll";
    const std::wstring roamingComponent = ShellFolderPath(CSIDL_APPDATA) + L"\\Zenqo\\qxmeetctl.dll";
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), lowComponent));
    ASSERT_TRUE(CopyFileTo(TestBinFile(L"recordingdll.dll"), roamingComponent));

    RemoveSuiteFolders(dlg.get());

    // Each pass of the roaming folder's removal unregisters it; none touches LocalLow.
    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_FALSE(calls.empty());
    for (const RecordedCall& call : calls)
        EXPECT_TRUE(fstest::SameText(roamingComponent, call.module)) << call.module;
    EXPECT_FALSE(FileExists(lowComponent));
    EXPECT_FALSE(FileExists(roamingComponent));
    RemoveTree(std::wstring(low) + L"\\Zenqo");
    RemoveTree(ShellFolderPath(CSIDL_APPDATA) + L"\\Zenqo");
}

// ---- the profile walk ------------------------------------------------------

struct ProfileEntryCase {
    const char* label;
    const wchar_t* name;
    DWORD attributes;
    bool profile;
};

const ProfileEntryCase kProfileEntries[] = {
    {"Folder", L"alice", FILE_ATTRIBUTE_DIRECTORY, true},
    {"HiddenDefaultProfile", L"Default", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN, false},
    {"LinkWithTagZero", L"All Users", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, false},
    {"File", L"desktop.ini", FILE_ATTRIBUTE_ARCHIVE, false},
    {"Dot", L".", FILE_ATTRIBUTE_DIRECTORY, false},
    {"DotDot", L"..", FILE_ATTRIBUTE_DIRECTORY, false},
};

class ProfileEntry : public ::testing::TestWithParam<ProfileEntryCase> {};

TEST_P(ProfileEntry, NamesAProfileOnlyAsAPlainVisibleFolder)
{
    WIN32_FIND_DATAW entry;
    ZeroMemory(&entry, sizeof(entry));
    wcscpy(entry.cFileName, GetParam().name);
    entry.dwFileAttributes = GetParam().attributes;
    EXPECT_EQ(GetParam().profile, IsProfileEntry(entry) != FALSE);
}

INSTANTIATE_TEST_SUITE_P(Entries, ProfileEntry, ::testing::ValuesIn(kProfileEntries),
                         [](const ::testing::TestParamInfo<ProfileEntryCase>& info) { return info.param.label; });

// The profile walk takes every visible profile and none that is hidden or
// reached through a link, from the profile folder down to its plug-ins.
TEST(ProfileMozillaPlugins, GoFromVisibleProfilesOnly)
{
    fstest::PrefixStateGuard state;
    ScratchFolder elsewhere(L"profile-target");
    const std::wstring plugins = L"AppData\\Roaming\\Mozilla\\Plugins\\ieqxgpc.dll";
    const std::wstring root = L"C:\\users";
    const std::wstring visible = root + L"\\qxvisible";
    const std::wstring hidden = root + L"\\qxhidden";
    const std::wstring linkedProfile = root + L"\\qxlinked";
    const std::wstring linkedMozilla = root + L"\\qxlinkedmozilla";
    MakeTree(visible, {plugins});
    MakeTree(hidden, {plugins});
    ASSERT_TRUE(SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
    MakeTree(elsewhere.Path(), {plugins, L"Plugins\\ieqxgpc.dll"});
    MakeTree(linkedMozilla, {L"AppData\\Roaming\\"});
    bool links = fstest::MakeFolderLink(linkedProfile, elsewhere.Path())
                 && fstest::MakeFolderLink(linkedMozilla + L"\\AppData\\Roaming\\Mozilla", elsewhere.Path());
    CUnInstallDlg dlg;

    RemoveProfileMozillaPlugins(&dlg);

    EXPECT_FALSE(FileExists(visible + L"\\" + plugins));
    EXPECT_TRUE(FileExists(hidden + L"\\" + plugins));
    if (links) {
        EXPECT_TRUE(FileExists(elsewhere / plugins));
        EXPECT_TRUE(FileExists(elsewhere / L"Plugins\\ieqxgpc.dll"));
    }
    fstest::RemoveFolderLink(linkedProfile);
    fstest::RemoveFolderLink(linkedMozilla + L"\\AppData\\Roaming\\Mozilla");
    SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_DIRECTORY);
    RemoveTree(visible);
    RemoveTree(hidden);
    RemoveTree(linkedMozilla);
    ASSERT_TRUE(links) << "no folder links on this system";
}

// Where other users or low-integrity programs write, nothing may run: the
// trust check refuses every file while the scope lives, nested scopes too.
TEST(NoLoadScope, TheTrustCheckRefusesEveryFileWhileItLives)
{
    SuppliedTrust supplied;  // the file is trusted once no scope lives
    const std::wstring file = TestBinFile(L"recordingdll.dll");
    CTrustedFile trusted;
    {
        CNoLoadScope outer;
        {
            CNoLoadScope inner;
            EXPECT_FALSE(trusted.Acquire(file.c_str()));
        }
        EXPECT_FALSE(trusted.Acquire(file.c_str()));
    }
    EXPECT_FALSE(IsLoadingSuspended());
    EXPECT_TRUE(trusted.Acquire(file.c_str()));
}

} // namespace
