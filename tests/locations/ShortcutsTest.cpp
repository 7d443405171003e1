// The shortcut rules in one walked folder and on the real desktops and menus,
// and the SMT shortcut list.
#include <gtest/gtest.h>
#include "FsTestSupport.h"
#include "TestSupport.h"
#include "filesystem/Locations.h"
#include "filesystem/Shortcuts.h"
#include "shell/ProgramState.h"
#include "wizard/UnInstallDlg.h"
#include <shlobj.h>

using namespace qxtest;
using fstest::MakeTree;

namespace {

struct RuleCase {
    const char* label;
    const wchar_t* root;        // below the scratch folder: the walked desktop or menu
    const wchar_t* name;
    const wchar_t* folder;      // NULL: no folder fragment
    std::vector<std::wstring> gone;
    std::vector<std::wstring> kept;
};

const RuleCase kRules[] = {
    {"RemoteAccessSparesTheAgentAndStaysAtTheTop", L"Desktop", L"Remote Access ", NULL,
     {L"Remote Access Console.lnk", L"remote access setup.lnk.Remote Access .txt"},
     {L"Remote Access Agent.lnk", L"Tools\\Remote Access Console.lnk", L"RemoteAccess.lnk"}},
    {"RecorderAndPlayerAtEveryDepthAndThePlayerFolderWhole", L"Programs", L"Zenqo Recorder & Player",
     L"Zenqo Player",
     {L"Zenqo Recorder & Player.lnk", L"Apps\\Old\\Zenqo Recorder & Player Help.url",
      L"Apps\\Zenqo Player 2\\readme.txt", L"Apps\\Zenqo Player 2\\"},
     {L"Apps\\Old\\zenqo recorder & player.lnk", L"Apps\\Zenqo Recorder\\other.lnk"}},
    {"HelpGoesOnlyBelowABrandFolderOfTheWalk", L"Programs", L"Productivity Tools", L"Help",
     {L"Zenqo\\Help\\guide.chm", L"Zenqo\\Help\\", L"Zenqo\\Connect\\Productivity Tools Guide.pdf"},
     {L"Help\\guide.chm", L"Merge conflicts\\Help\\guide.chm", L"Zenqo\\Connect\\notes.txt"}},
    {"AUserNamedAfterTheBrandKeepsTheirHelpFolders", L"Users\\ZenqoRoom\\Desktop", L"Productivity Tools",
     L"Help",
     {L"Productivity Tools.lnk"},
     {L"Help\\guide.chm", L"Uninstall\\tool.lnk"}},
};

class ShortcutRule : public ::testing::TestWithParam<RuleCase> {
protected:
    ShortcutRule() : scratch(L"shortcuts") {}
    fstest::PrefixStateGuard state;
    ScratchFolder scratch;
};

TEST_P(ShortcutRule, DeletesWhatItNamesAndNothingElse)
{
    const RuleCase& c = GetParam();
    const std::wstring root = scratch / c.root;
    std::vector<std::wstring> all(c.gone);
    all.insert(all.end(), c.kept.begin(), c.kept.end());
    MakeTree(root, all);
    CUnInstallDlg dlg;

    RemoveShortcutsInFolder(&dlg, root.c_str(), c.name, c.folder);

    for (const std::wstring& entry : c.gone)
        EXPECT_FALSE(PathExists(root + L"\\" + entry)) << entry;
    for (const std::wstring& entry : c.kept)
        EXPECT_TRUE(PathExists(root + L"\\" + entry)) << entry;
}

INSTANTIATE_TEST_SUITE_P(Rules, ShortcutRule, ::testing::ValuesIn(kRules),
                         [](const ::testing::TestParamInfo<RuleCase>& info) { return info.param.label; });

// A linked folder on a desktop may lead anywhere: the walk never enters it.
TEST(ShortcutLinks, LinkedFoldersAreNeverEntered)
{
    fstest::PrefixStateGuard state;
    ScratchFolder scratch(L"shortcut-links");
    const std::wstring root = scratch / L"Desktop";
    const std::wstring elsewhere = scratch / L"elsewhere";
    MakeTree(elsewhere, {L"Zenqo Recorder & Player.lnk", L"Zenqo Player\\keep.txt"});
    MakeFolders(root);
    if (!fstest::MakeFolderLink(root + L"\\Linked", elsewhere))
        GTEST_SKIP() << "no folder links on this system";
    CUnInstallDlg dlg;

    RemoveShortcutsInFolder(&dlg, root.c_str(), L"Zenqo Recorder & Player", L"Zenqo Player");

    EXPECT_TRUE(FileExists(elsewhere + L"\\Zenqo Recorder & Player.lnk"));
    EXPECT_TRUE(FileExists(elsewhere + L"\\Zenqo Player\\keep.txt"));
    fstest::RemoveFolderLink(root + L"\\Linked");
}


// The suite's table on both desktops and both menus, with the canaries of the
// rules: the agent's shortcut, a Help folder outside the brand folders, a
// "Connect" folder inside one, another vendor's menu folder.
TEST(SuiteShortcuts, GoFromBothDesktopsAndBothMenus)
{
    fstest::PrefixStateGuard state;
    g_hInstance = GetModuleHandleW(NULL);
    const int roots[] = {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS};
    const std::vector<std::wstring> gone = {
        L"Zenqo Player.lnk", L"Launch Callvane.lnk", L"Zenqo Callvane\\Callvane.lnk", L"Zenqo One-Click.lnk",
        L"Zenqo Meetings\\Help\\Productivity Tools Help.lnk", L"Zenqo Meetings\\Help\\", L"Remote Access Console.lnk",
        L"Network Recording Player.lnk"};
    const std::vector<std::wstring> kept = {
        L"Remote Access Agent.lnk", L"Help\\guide.lnk", L"Zenqo Meetings\\Connect\\notes.txt",
        L"Other Vendor\\Player.lnk"};
    for (int csidl : roots) {
        MakeTree(ShellFolderPath(csidl), gone);
        MakeTree(ShellFolderPath(csidl), kept);
    }
    const std::wstring menuBrand = ShellFolderPath(CSIDL_PROGRAMS) + L"\\Zenqo";
    MakeTree(menuBrand, {L"Settings.lnk", L"Zenqo\\Nested.lnk"});
    CUnInstallDlg dlg;

    RemoveSuiteShortcuts(&dlg);

    for (int csidl : roots) {
        for (const std::wstring& entry : gone)
            EXPECT_FALSE(PathExists(ShellFolderPath(csidl) + L"\\" + entry)) << csidl << " " << entry;
        for (const std::wstring& entry : kept) {
            EXPECT_TRUE(PathExists(ShellFolderPath(csidl) + L"\\" + entry)) << csidl << " " << entry;
            RemoveTree(ShellFolderPath(csidl) + L"\\" + entry.substr(0, entry.find(L'\\')));
        }
    }
    // The menu's brand folder is emptied; its nested brand folder stays, emptied too.
    EXPECT_TRUE(FolderExists(menuBrand));
    EXPECT_FALSE(FileExists(menuBrand + L"\\Settings.lnk"));
    EXPECT_FALSE(FileExists(menuBrand + L"\\Zenqo\\Nested.lnk"));
    EXPECT_TRUE(FolderExists(menuBrand + L"\\Zenqo"));
    RemoveTree(menuBrand);
    for (int csidl : roots)
        RemoveTree(ShellFolderPath(csidl) + L"\\Zenqo Meetings");
}

// ---- the SMT shortcut list ------------------------------------------------

const wchar_t kTitleKey[] = L"Software\\zenqo\\SMTShortcut";
const wchar_t kListKey[] = L"SOFTWARE\\Zenqo\\SMTShortcut";
const wchar_t kSuiteKey[] = L"SOFTWARE\\Zenqo";

class SmtShortcuts : public ::testing::Test {
protected:
    SmtShortcuts() : scratch(L"smt") {}
    void SetUp() override
    {
        Clean();
        MakeTree(scratch.Path(), {L"first.lnk", L"second.lnk", L"third.lnk"});
        desktopShortcut = ShellFolderPath(CSIDL_DESKTOPDIRECTORY) + L"\\Zenqo Smart Tools.lnk";
        WriteTextFile(desktopShortcut, "link");
    }
    void TearDown() override
    {
        Clean();
        DeleteFileW(desktopShortcut.c_str());
    }
    static void Clean()
    {
        DeleteRegTreeIn(HKEY_CURRENT_USER, L"Software\\zenqo");
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kSuiteKey, KEY_WOW64_32KEY);
    }
    void WriteList()
    {
        SetRegString(HKEY_CURRENT_USER, kTitleKey, L"Title", L"Zenqo Smart Tools");
        SetRegString(HKEY_LOCAL_MACHINE, kListKey, L"Short-Cut1", scratch / L"first.lnk", KEY_WOW64_32KEY);
        SetRegString(HKEY_LOCAL_MACHINE, kListKey, L"Short-Cut3", scratch / L"third.lnk", KEY_WOW64_32KEY);
        SetRegString(HKEY_LOCAL_MACHINE, kSuiteKey, L"Other", L"kept", KEY_WOW64_32KEY);
    }
    fstest::PrefixStateGuard state;
    ScratchFolder scratch;
    std::wstring desktopShortcut;
};

// The list ends at the first missing number: Short-Cut3's file stays, and the
// list key goes anyway. The rest of the suite key is not touched.
TEST_F(SmtShortcuts, TheListUpToItsFirstGapThenTheListKey)
{
    WriteList();
    CUnInstallDlg dlg;
    RemoveSmtShortcuts(&dlg);

    EXPECT_FALSE(FileExists(desktopShortcut));
    EXPECT_FALSE(FileExists(scratch / L"first.lnk"));
    EXPECT_TRUE(FileExists(scratch / L"third.lnk"));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kListKey, KEY_WOW64_32KEY));
    EXPECT_TRUE(RegValueExists(HKEY_LOCAL_MACHINE, kSuiteKey, L"Other", KEY_WOW64_32KEY));
    EXPECT_TRUE(dlg.pendingDeletions.GetCount() == 0);
}

TEST_F(SmtShortcuts, WithoutATitleTheListStays)
{
    WriteList();
    DeleteRegValue(HKEY_CURRENT_USER, kTitleKey, L"Title");
    CUnInstallDlg dlg;
    RemoveSmtShortcuts(&dlg);

    EXPECT_TRUE(FileExists(scratch / L"first.lnk"));
    EXPECT_TRUE(RegValueExists(HKEY_LOCAL_MACHINE, kListKey, L"Short-Cut1", KEY_WOW64_32KEY));
}

// Stage 2 deletes the keys before stage 6 runs this: the copy taken at the
// start of the removal still names the files, and no key comes back.
TEST_F(SmtShortcuts, WorksFromTheCopyAndCreatesNoKey)
{
    WriteList();
    CUnInstallDlg dlg;
    dlg.suiteSnapshot.Take();
    Clean();

    RemoveSmtShortcuts(&dlg);

    EXPECT_FALSE(FileExists(desktopShortcut));
    EXPECT_FALSE(FileExists(scratch / L"first.lnk"));
    EXPECT_TRUE(FileExists(scratch / L"third.lnk"));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kSuiteKey, KEY_WOW64_32KEY));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kTitleKey));
}

// The agent's Startup shortcuts of the default user and of every profile below
// the Windows folder (the step runs on the Windows 9x family, whose profile
// list it reads; the files and keys are prepared the same way here).
TEST(StartupShortcuts9x, GoFromTheDefaultUserAndEveryProfile)
{
    g_hInstance = GetModuleHandleW(NULL);
    ScratchFolder scratch(L"startup9x");
    const wchar_t kProfiles[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\ProfileList";
    const wchar_t kShellFolders[] = L".DEFAULT\\SOFTWARE\\Microsoft\\windows\\CurrentVersion\\Explorer\\shell folders";
    bool hadStartup = false;
    std::wstring oldStartup = GetRegString(HKEY_USERS, kShellFolders, L"Startup", 0, &hadStartup);
    SetRegString(HKEY_USERS, kShellFolders, L"Startup", scratch / L"Default");
    CreateRegKey(HKEY_LOCAL_MACHINE, std::wstring(kProfiles) + L"\\qxuser", KEY_WOW64_32KEY);
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring profiles = std::wstring(windows) + L"\\Profiles";
    const std::wstring startup = profiles + L"\\qxuser\\Start Menu\\Programs\\StartUp";
    MakeTree(startup, {L"Roamlink Agent.LNK", L"Other Agent.LNK"});
    MakeTree(scratch / L"Default", {L"Roamlink Agent.LNK"});
    CUnInstallDlg dlg;

    RemoveStartupShortcuts9x(&dlg);

    EXPECT_FALSE(FileExists(startup + L"\\Roamlink Agent.LNK"));
    EXPECT_TRUE(FileExists(startup + L"\\Other Agent.LNK"));
    EXPECT_FALSE(FileExists(scratch / L"Default\\Roamlink Agent.LNK"));
    RemoveTree(profiles);
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, std::wstring(kProfiles) + L"\\qxuser", KEY_WOW64_32KEY);
    if (hadStartup)
        SetRegString(HKEY_USERS, kShellFolders, L"Startup", oldStartup);
    else
        DeleteRegValue(HKEY_USERS, kShellFolders, L"Startup");
}

} // namespace
