// The shortcut rules in one walked folder and on the real desktops and menus,
// and the SMT shortcut list.
#include <gtest/gtest.h>
#include "FsTestSupport.h"
#include "TestSupport.h"
#include "filesystem/Locations.h"
#include "filesystem/Shortcuts.h"
#include "shell/ProgramState.h"
#include "suitedata/ShortcutTable.h"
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
    ShortcutMatch match;
    std::vector<std::wstring> gone;
    std::vector<std::wstring> kept;
};

// Only shortcuts (".lnk", ".url", ".pif" with the archive attribute) go, at the
// top or in the suite's folders; a folder that the fragment names goes with
// its shortcuts once nothing else is left in it.
const RuleCase kRules[] = {
    {"RemoteAccessSparesTheAgentAndStaysAtTheTop", L"Desktop", L"Remote Access ", NULL, MatchNameFragment,
     {L"Remote Access Console.lnk", L"Remote Access Help.URL", L"Remote Access Setup.pif"},
     {L"Remote Access Agent.lnk", L"Zenqo Tools\\Remote Access Console.lnk", L"RemoteAccess.lnk",
      L"remote access setup.lnk.Remote Access .txt", L"Remote Access notes.txt", L"Remote Access .lnk.docx"}},
    {"RecorderAndPlayerInTheSuitesFoldersAndThePlayerFolder", L"Programs", L"Zenqo Recorder & Player",
     L"Zenqo Player", MatchNameFragment,
     {L"Zenqo Recorder & Player.lnk", L"Zenqo Apps\\Old Zenqo\\Zenqo Recorder & Player Help.url",
      L"Zenqo Apps\\Zenqo Player 2\\Player.lnk", L"Zenqo Apps\\Zenqo Player 2\\Extras\\Tour.pif",
      L"Zenqo Apps\\Zenqo Player 2\\", L"Zenqo Player\\Player.lnk"},
     {L"Zenqo Apps\\Old Zenqo\\zenqo recorder & player.lnk", L"Zenqo Apps\\Zenqo Recorder\\other.lnk",
      L"Apps\\Zenqo Recorder & Player.lnk", L"Acme Suite\\Zenqo Player\\Player.lnk",
      L"ZenqoRoom\\Zenqo Recorder & Player.lnk", L"Zenqo Player\\readme.txt", L"Zenqo Recorder & Player.txt"}},
    {"HelpOnlyInsideAFolderOfTheSuite", L"Programs", L"Productivity Tools", L"Help", MatchNameFragment,
     {L"Zenqo Meetings\\Help\\Guide.lnk", L"Zenqo Meetings\\Help\\", L"Zenqo Tools\\Help\\Other.lnk",
      L"Zenqo Tools\\Productivity Tools Tour.lnk"},
     {L"Help\\guide.lnk", L"Merge conflicts\\Help\\guide.lnk", L"Zenqo Meetings\\Connect\\Productivity Tools.lnk",
      L"Zenqo Tools\\Help\\Connect\\Connect.lnk", L"Zenqo Tools\\Help\\guide.chm",
      L"Projects\\2024\\Productivity Tools review.docx", L"Acme Suite\\Acme Productivity Tools.lnk"}},
    {"AUserNamedAfterTheBrandKeepsTheirHelpFolders", L"Users\\ZenqoRoom\\Desktop", L"Productivity Tools", L"Help",
     MatchNameFragment,
     {L"Productivity Tools.lnk"},
     {L"Help\\guide.lnk", L"Uninstall\\tool.lnk", L"ZenqoRoom Files\\Productivity Tools.lnk"}},
    {"AWholeNameMatchesThatShortcutOnly", L"Desktop", L"Zenqo Smart Tools", NULL, MatchWholeName,
     {L"Zenqo Smart Tools.lnk", L"zenqo smart tools.URL"},
     {L"Zenqo Smart Tools Help.lnk", L"Old Zenqo Smart Tools.lnk", L"Zenqo Smart Tools.txt",
      L"Zenqo Smart Tools review.docx"}},
    {"ADotTitleMatchesNothing", L"Desktop", L".", NULL, MatchWholeName,
     {},
     {L"thesis.docx", L"notes.lnk", L"a.b.lnk", L".lnk"}},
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

    RemoveShortcutsInFolder(&dlg, root.c_str(), c.name, c.folder, c.match);

    for (const std::wstring& entry : c.gone)
        EXPECT_FALSE(PathExists(root + L"\\" + entry)) << entry;
    for (const std::wstring& entry : c.kept)
        EXPECT_TRUE(PathExists(root + L"\\" + entry)) << entry;
}

INSTANTIATE_TEST_SUITE_P(Rules, ShortcutRule, ::testing::ValuesIn(kRules),
                         [](const ::testing::TestParamInfo<RuleCase>& info) { return info.param.label; });

struct EntryCase {
    const wchar_t* name;
    DWORD attributes;
    bool shortcut;
};

// Wine gives every file the archive attribute and keeps it whatever is set,
// so the attribute's part is shown here with the listing's answer supplied.
const EntryCase kEntries[] = {
    {L"Zenqo Player.lnk", FILE_ATTRIBUTE_ARCHIVE, true},
    {L"Zenqo Player.LNK", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, true},
    {L"Help.url", FILE_ATTRIBUTE_ARCHIVE, true},
    {L"Setup.Pif", FILE_ATTRIBUTE_ARCHIVE, true},
    {L"Zenqo Player.lnk", FILE_ATTRIBUTE_NORMAL, false},
    {L"Zenqo Player.lnk", FILE_ATTRIBUTE_READONLY, false},
    {L"Zenqo Player.lnk", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_DIRECTORY, false},
    {L"Zenqo Player notes.txt", FILE_ATTRIBUTE_ARCHIVE, false},
    {L"Zenqo Player.lnk.docx", FILE_ATTRIBUTE_ARCHIVE, false},
    {L"Zenqo Playerlnk", FILE_ATTRIBUTE_ARCHIVE, false},
    {L".lnk", FILE_ATTRIBUTE_ARCHIVE, false},
};

TEST(ShortcutEntry, IsALinkFileWithTheArchiveAttribute)
{
    for (const EntryCase& c : kEntries) {
        WIN32_FIND_DATAW entry;
        ZeroMemory(&entry, sizeof(entry));
        wcscpy(entry.cFileName, c.name);
        entry.dwFileAttributes = c.attributes;
        EXPECT_EQ(c.shortcut, IsShortcutEntry(entry) != FALSE) << c.name << " " << c.attributes;
    }
}

// ---- the rows of the suite's table ------------------------------------------

struct RowCase {
    int row;                    // 1-based, in the table's order
    const wchar_t* shortcut;    // laid below the walked folder
    const wchar_t* gone;        // what the row removes
    bool onlyThisRow;           // no other row removes it (rows that repeat another's reach have none)
};

const RowCase kRows[] = {
    {1, L"Remote Access Console.lnk", L"Remote Access Console.lnk", true},
    {2, L"Zenqo Player\\Player Help.lnk", L"Zenqo Player", true},
    {3, L"Zenqo Recorder\\Recorder Help.lnk", L"Zenqo Recorder", true},
    {4, L"Zenqo Recording Editor\\Editor Help.lnk", L"Zenqo Recording Editor", true},
    {5, L"Zenqo Player.lnk", L"Zenqo Player.lnk", true},
    {6, L"Zenqo Recorder.lnk", L"Zenqo Recorder.lnk", true},
    {7, L"Zenqo Recording Editor.lnk", L"Zenqo Recording Editor.lnk", true},
    {8, L"Zenqo Media\\Network Recording Player\\Player.lnk", L"Zenqo Media\\Network Recording Player", true},
    {9, L"Network Recording Player.lnk", L"Network Recording Player.lnk", false},
    {10, L"Zenqo Callvane\\Guide.lnk", L"Zenqo Callvane", true},
    {11, L"Uninstall Zenqo Callvane\\Uninstall.lnk", L"Uninstall Zenqo Callvane", false},
    {12, L"Launch Callvane.lnk", L"Launch Callvane.lnk", false},
    {13, L"Callvane.lnk", L"Callvane.lnk", false},
    {14, L"Zenqo One-Click\\Quick Start.lnk", L"Zenqo One-Click", true},
    {15, L"Zenqo Settings\\Settings.lnk", L"Zenqo Settings", true},
    {16, L"Zenqo Tools\\Help\\Guide.lnk", L"Zenqo Tools\\Help", true},
    {17, L"Zenqo Tools\\Uninstall\\Remove.lnk", L"Zenqo Tools\\Uninstall", true},
    {18, L"Productivity Tools.lnk", L"Productivity Tools.lnk", false},
    {19, L"Zenqo One-Click.lnk", L"Zenqo One-Click.lnk", true},
};

class ShortcutTableRow : public ::testing::TestWithParam<RowCase> {
protected:
    ShortcutTableRow() : scratch(L"shortcut-rows") { g_hInstance = GetModuleHandleW(NULL); }
    void ApplyRow(int index, const std::wstring& root)
    {
        const ::ShortcutRule& rule = g_suiteShortcutRules[index];
        RemoveShortcutsInFolder(&dlg, root.c_str(), rule.name, rule.folder);
    }
    fstest::PrefixStateGuard state;
    ScratchFolder scratch;
    CUnInstallDlg dlg;
};

// Every row removes its own case, and where the row reaches further than the
// others, the rest of the table leaves that case alone.
TEST_P(ShortcutTableRow, RemovesItsOwnCase)
{
    const RowCase& c = GetParam();
    ASSERT_EQ(static_cast<int>(sizeof(kRows) / sizeof(kRows[0])), g_suiteShortcutRuleCount);
    const std::wstring root = scratch / L"Programs";
    MakeTree(root, {c.shortcut});
    if (c.onlyThisRow) {
        for (int i = 0; i < g_suiteShortcutRuleCount; ++i) {
            if (i != c.row - 1)
                ApplyRow(i, root);
        }
        ASSERT_TRUE(PathExists(root + L"\\" + c.gone)) << "another row removes it";
    }
    ApplyRow(c.row - 1, root);
    EXPECT_FALSE(PathExists(root + L"\\" + c.gone));
}

INSTANTIATE_TEST_SUITE_P(Rows, ShortcutTableRow, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<RowCase>& info) {
                             return "Row" + std::to_string(info.param.row);
                         });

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
// "Connect" folder inside one, another vendor's menu folder, and what a probe
// lost to the rules when any file with the name counted: the user's documents
// with a row's text in their names and another vendor's shortcut of that name.
TEST(SuiteShortcuts, GoFromBothDesktopsAndBothMenus)
{
    fstest::PrefixStateGuard state;
    g_hInstance = GetModuleHandleW(NULL);
    const int roots[] = {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS};
    const std::vector<std::wstring> gone = {
        L"Zenqo Player.lnk", L"Launch Callvane.lnk", L"Zenqo Callvane\\Callvane.lnk", L"Zenqo One-Click.lnk",
        L"Zenqo Meetings\\Help\\Productivity Tools Help.lnk", L"Zenqo Meetings\\Help\\", L"Remote Access Console.lnk",
        L"Network Recording Player.lnk", L"Zenqo Meetings\\Uninstall\\Uninstall.lnk", L"Zenqo Meetings\\Uninstall\\"};
    const std::vector<std::wstring> kept = {
        L"Remote Access Agent.lnk", L"Help\\guide.lnk", L"Zenqo Meetings\\Connect\\notes.txt",
        L"Other Vendor\\Player.lnk", L"Work\\Callvane budget.xlsx", L"Projects\\2024\\Productivity Tools review.docx",
        L"Zenqo Player notes.txt", L"Acme Suite\\Acme Productivity Tools.lnk", L"Zenqo Meetings\\agenda.docx"};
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
        for (const std::wstring& entry : kept)
            EXPECT_TRUE(PathExists(ShellFolderPath(csidl) + L"\\" + entry)) << csidl << " " << entry;
        for (const std::wstring& entry : kept)
            RemoveTree(ShellFolderPath(csidl) + L"\\" + entry.substr(0, entry.find(L'\\')));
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

// The title names the component's shortcut by its whole name: a title of "."
// is in every file name but names none of them.
TEST_F(SmtShortcuts, TheTitleMatchesWholeShortcutNamesOnly)
{
    const std::wstring desktop = ShellFolderPath(CSIDL_DESKTOPDIRECTORY);
    const std::vector<std::wstring> kept = {L"thesis.docx", L"Zenqo Smart Tools review.docx",
                                            L"Zenqo Smart Tools Extra.lnk"};
    MakeTree(desktop, kept);
    SetRegString(HKEY_CURRENT_USER, kTitleKey, L"Title", L".");
    CUnInstallDlg first;
    RemoveSmtShortcuts(&first);
    EXPECT_TRUE(FileExists(desktopShortcut));

    SetRegString(HKEY_CURRENT_USER, kTitleKey, L"Title", L"Zenqo Smart Tools");
    CUnInstallDlg second;
    RemoveSmtShortcuts(&second);
    EXPECT_FALSE(FileExists(desktopShortcut));
    for (const std::wstring& entry : kept) {
        EXPECT_TRUE(FileExists(desktop + L"\\" + entry)) << entry;
        DeleteFileW((desktop + L"\\" + entry).c_str());
    }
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
