// The product location lookups: registry values of the browsers and of the
// suite, shell and known folders, each on a registry prepared for it.
#include <gtest/gtest.h>
#include "FsTestSupport.h"
#include "TestSupport.h"
#include "filesystem/Locations.h"
#include "suitedata/BrandWord.h"
#include "wizard/UnInstallDlg.h"
#include <memory>
#include <shlobj.h>

using namespace qxtest;

namespace {

// Clean deletes these keys or their parents. A test that registers something under a new key has
// to add that key there.
const wchar_t kNavigator[] = L"Software\\Netscape\\Netscape Navigator";
const wchar_t kNetscape6[] = L"Software\\Netscape\\Netscape 6";
const wchar_t kMozilla[] = L"Software\\Mozilla";
const wchar_t kChrome[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Google Chrome";
const wchar_t kMeetingClient[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvalinkMeetingClient";

// The lookups put their results into the dialog's three folder buffers. Each test starts with a
// new dialog and with no trace of the browsers or the meeting client.
class Lookups : public ::testing::Test {
protected:
    void SetUp() override { Clean(); dlg.reset(new CUnInstallDlg); }
    void TearDown() override { dlg.reset(); Clean(); }
    // Runs before and after each test, so a crashed run cannot influence the next. It deletes the
    // browsers' real keys and plug-in folders, so the tests need a machine on which these may be
    // lost.
    static void Clean()
    {
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"Software\\Netscape", KEY_WOW64_32KEY);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kMozilla, KEY_WOW64_32KEY);
        DeleteRegTreeIn(HKEY_CURRENT_USER, kMozilla);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kChrome, KEY_WOW64_32KEY);
        DeleteRegTreeIn(HKEY_CURRENT_USER, kChrome);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kMeetingClient, KEY_WOW64_32KEY);
        DeleteRegTreeIn(HKEY_CURRENT_USER, kMeetingClient);
        RemoveTree(ChromeBelow(CSIDL_LOCAL_APPDATA));
        RemoveTree(ChromeBelow(CSIDL_PROGRAM_FILES));
    }
    static std::wstring ChromeBelow(int csidl) { return ShellFolderPath(csidl) + L"\\Google\\Chrome\\Application\\Plugins"; }
    // Copies the buffers into strings, so that one comparison covers the order of the results and
    // the unused buffers too.
    std::vector<std::wstring> Buffers() const
    {
        return {dlg->folderBuf1, dlg->folderBuf2, dlg->folderBuf3};
    }
    std::unique_ptr<CUnInstallDlg> dlg;
};

// Installations without the value use up no buffer; a fourth one found ends
// the walk and is dropped.
TEST_F(Lookups, NavigatorTakesTheFirstThreeInstallationsWithTheValue)
{
    // NULL stands for an installation whose key exists without the value. Version 4.5 is therefore
    // passed over, 4.0, 4.6 and 4.7 fill the three buffers, and 4.8 is the one too many.
    const wchar_t* versions[] = {L"4.0", L"4.5", L"4.6", L"4.7", L"4.8"};
    const wchar_t* folders[] = {L"C:\\Nav40\\Plugins", NULL, L"C:\\Nav46\\Plugins", L"C:\\Nav47\\Plugins",
                                L"C:\\Nav48\\Plugins"};
    for (int i = 0; i < 5; ++i) {
        std::wstring main = std::wstring(kNavigator) + L"\\" + versions[i] + L"\\Main";
        if (folders[i])
            SetRegString(HKEY_LOCAL_MACHINE, main, L"Plugins Directory", folders[i], KEY_WOW64_32KEY);
        else
            CreateRegKey(HKEY_LOCAL_MACHINE, main, KEY_WOW64_32KEY);
    }
    // Text from an earlier lookup must be replaced and not be taken for a buffer already in use.
    wcscpy(dlg->folderBuf3, L"C:\\left over");

    FindNavigatorPluginFolders(dlg.get());

    EXPECT_EQ((std::vector<std::wstring>{L"C:\\Nav40\\Plugins", L"C:\\Nav46\\Plugins", L"C:\\Nav47\\Plugins"}),
              Buffers());
}

TEST_F(Lookups, MozillaTakesTheMachineKeyFirstThenTheUsersOwn)
{
    // One more product than there are buffers: "Zilla" finds no room, and neither does the user's
    // own Firefox, which would come after it.
    const wchar_t* products[] = {L"Firefox", L"SeaMonkey", L"Thunderbird", L"Zilla"};
    for (int i = 0; i < 4; ++i)
        SetRegString(HKEY_LOCAL_MACHINE, std::wstring(kMozilla) + L"\\" + products[i] + L"\\Extensions", L"Plugins",
                     std::wstring(L"C:\\Moz\\") + products[i], KEY_WOW64_32KEY);
    SetRegString(HKEY_CURRENT_USER, std::wstring(kMozilla) + L"\\Firefox\\Extensions", L"Plugins", L"C:\\UserMoz");

    FindMozillaPluginFolders(dlg.get());
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\Moz\\Firefox", L"C:\\Moz\\SeaMonkey", L"C:\\Moz\\Thunderbird"}),
              Buffers());

    // With the machine's key gone, the user's entry moves up to the first buffer. The same dialog
    // is used again, so the two empty strings also prove that the earlier results were cleared.
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kMozilla, KEY_WOW64_32KEY);
    FindMozillaPluginFolders(dlg.get());
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\UserMoz", L"", L""}), Buffers());
}

struct InstallDirectoryCase {
    const char* label;
    const wchar_t* value;
    const wchar_t* expected;
};

// Only the first installation counts; the separator is never doubled; a value
// that is no full path gives no location at all (never "\Plugins" at the root
// of the current drive, never a "\\Plugins" network path).
const InstallDirectoryCase kInstallDirectories[] = {
    {"WithoutSeparator", L"C:\\Netscape 6", L"C:\\Netscape 6\\Plugins"},
    {"WithSeparator", L"C:\\Netscape 6\\", L"C:\\Netscape 6\\Plugins"},
    {"Empty", L"", L""},
    {"RootOfTheCurrentDrive", L"\\", L""},
    {"Relative", L"Netscape 6", L""},
};

// Lookups is already a gtest Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class NetscapeInstallDirectory : public Lookups, public ::testing::WithParamInterface<InstallDirectoryCase> {};

TEST_P(NetscapeInstallDirectory, GivesItsPluginsFolder)
{
    SetRegString(HKEY_LOCAL_MACHINE, std::wstring(kNetscape6) + L"\\6.2 (en)\\Main", L"Install Directory",
                 GetParam().value, KEY_WOW64_32KEY);
    // A second, usable installation. Its folder must not appear even when the first one's value is
    // unusable: the "Empty" row expects no location, not "C:\Second\Plugins".
    SetRegString(HKEY_LOCAL_MACHINE, std::wstring(kNetscape6) + L"\\7.0 (en)\\Main", L"Install Directory",
                 L"C:\\Second", KEY_WOW64_32KEY);
    // Makes an expected empty result meaningful, as the lookup has to clear the buffer itself.
    wcscpy(dlg->folderBuf1, L"C:\\left over");

    FindNetscapePluginFolder(dlg.get(), kNetscape6);

    EXPECT_EQ(std::wstring(GetParam().expected), dlg->folderBuf1);
}

INSTANTIATE_TEST_SUITE_P(Values, NetscapeInstallDirectory, ::testing::ValuesIn(kInstallDirectories),
                         [](const ::testing::TestParamInfo<InstallDirectoryCase>& info) { return info.param.label; });

// The uninstall entry decides when it exists (the user's first), also when
// its location is missing; without one, the per-user folder, then the
// per-machine one, each only when it exists.
TEST_F(Lookups, ChromeFromItsUninstallEntryOrItsInstallFolders)
{
    // Each step adds a source that ranks above those already there and leaves the lower ones in
    // place. The changing result thus proves the ranking, which is why the steps cannot be
    // reordered.
    FindChromePluginFolder(dlg.get());
    EXPECT_EQ(L"", std::wstring(dlg->folderBuf1));

    MakeFolders(ChromeBelow(CSIDL_PROGRAM_FILES));
    FindChromePluginFolder(dlg.get());
    EXPECT_EQ(ChromeBelow(CSIDL_PROGRAM_FILES), dlg->folderBuf1);

    MakeFolders(ChromeBelow(CSIDL_LOCAL_APPDATA));
    FindChromePluginFolder(dlg.get());
    EXPECT_EQ(ChromeBelow(CSIDL_LOCAL_APPDATA), dlg->folderBuf1);

    // The test creates no such folder: a location from the uninstall entry is taken as it stands,
    // unlike the two fallback folders.
    SetRegString(HKEY_LOCAL_MACHINE, kChrome, L"InstallLocation", L"C:\\Machine Chrome", KEY_WOW64_32KEY);
    FindChromePluginFolder(dlg.get());
    EXPECT_EQ(L"C:\\Machine Chrome\\Plugins", std::wstring(dlg->folderBuf1));

    SetRegString(HKEY_CURRENT_USER, kChrome, L"InstallLocation", L"C:\\User Chrome\\Application");
    FindChromePluginFolder(dlg.get());
    EXPECT_EQ(L"C:\\User Chrome\\Application\\Plugins", std::wstring(dlg->folderBuf1));

    // An entry with an empty location gives nothing, and no fallback is tried.
    SetRegString(HKEY_CURRENT_USER, kChrome, L"InstallLocation", L"");
    FindChromePluginFolder(dlg.get());
    EXPECT_EQ(L"", std::wstring(dlg->folderBuf1));
    // Removes just the value; the user's key remains and still decides, although the machine's
    // entry and both folders are available.
    DeleteRegValue(HKEY_CURRENT_USER, kChrome, L"InstallLocation");
    FindChromePluginFolder(dlg.get());
    EXPECT_EQ(L"", std::wstring(dlg->folderBuf1));
}

struct UninstallStringCase {
    const char* label;
    const wchar_t* machine;     // the machine's entry (32-bit view), or NULL
    const wchar_t* user;        // the user's entry, or NULL
    const wchar_t* expected;
};

// The machine's entry first, the user's only without it.
const UninstallStringCase kUninstallStrings[] = {
    {"Machine", L"C:\\Program Files (x86)\\Zenqo\\qxcliun.exe", NULL, L"C:\\Program Files (x86)\\Zenqo"},
    {"User", NULL, L"C:\\Users\\Zenqo\\qxcliun.exe /U", L"C:\\Users\\Zenqo"},
    {"MachineBeforeUser", L"C:\\Machine\\Zenqo\\qxcliun.exe", L"C:\\User\\Zenqo\\qxcliun.exe",
     L"C:\\Machine\\Zenqo"},
    {"QuotedCommand", L"\"C:\\Program Files (x86)\\Zenqo\\qxcliun.exe\"", NULL, L"C:\\Program Files (x86)\\Zenqo"},
    {"UnclosedQuote", L"\"C:\\Zenqo\\qxcliun.exe", NULL, L""},
    {"NoFolderPart", L"qxcliun.exe", NULL, L""},
};

class MeetingClientFolder : public Lookups, public ::testing::WithParamInterface<UninstallStringCase> {};

TEST_P(MeetingClientFolder, IsTheFolderPartOfTheCommand)
{
    const UninstallStringCase& c = GetParam();
    if (c.machine)
        SetRegString(HKEY_LOCAL_MACHINE, kMeetingClient, L"UninstallString", c.machine, KEY_WOW64_32KEY);
    if (c.user)
        SetRegString(HKEY_CURRENT_USER, kMeetingClient, L"UninstallString", c.user);
    FindMeetingClientFolder(dlg.get());
    EXPECT_EQ(std::wstring(c.expected), dlg->folderBuf1);
}

INSTANTIATE_TEST_SUITE_P(Values, MeetingClientFolder, ::testing::ValuesIn(kUninstallStrings),
                         [](const ::testing::TestParamInfo<UninstallStringCase>& info) { return info.param.label; });

// A value that fills the 260-character buffer without room for its end is
// missing, not cut.
TEST_F(Lookups, AValueTooLongForTheBufferIsMissing)
{
    // Three characters of "C:\" and 256 letters make 259, which with the terminator fills the
    // 260-character buffer exactly.
    std::wstring fits = L"C:\\" + std::wstring(256, L'a');        // 259 characters
    std::wstring tooLong = fits + L"b";                             // 260 characters
    // The long value belongs to the installation listed first. Expecting the fitting one in the
    // first buffer shows that the long one neither takes up a buffer nor ends the walk.
    SetRegString(HKEY_LOCAL_MACHINE, std::wstring(kNavigator) + L"\\1\\Main", L"Plugins Directory", tooLong,
                 KEY_WOW64_32KEY);
    SetRegString(HKEY_LOCAL_MACHINE, std::wstring(kNavigator) + L"\\2\\Main", L"Plugins Directory", fits,
                 KEY_WOW64_32KEY);
    FindNavigatorPluginFolders(dlg.get());
    EXPECT_EQ((std::vector<std::wstring>{fits, L"", L""}), Buffers());
}

TEST_F(Lookups, SystemFoldersOfTheMachineAndTheUser)
{
    // These lookups all write to the first buffer, so each result has to be checked before the
    // next call replaces it.
    FindSystemDriveRoot(dlg.get());
    // The first two characters are the drive letter and its colon; the expected root has no
    // backslash after them.
    EXPECT_EQ(SystemFolder().substr(0, 2), dlg->folderBuf1);

    FindProgramFilesFolder(dlg.get());
    EXPECT_EQ(ShellFolderPath(CSIDL_PROGRAM_FILES), dlg->folderBuf1);
    EXPECT_NE(L'\\', dlg->folderBuf1[wcslen(dlg->folderBuf1) - 1]);

    FindLocalAppDataFolder(dlg.get());
    // This folder alone is expected in its short form; the others are compared with the path just
    // as the shell gives it.
    EXPECT_EQ(ShortPath(ShellFolderPath(CSIDL_LOCAL_APPDATA)), dlg->folderBuf1);

    FindCommonAppDataFolder(dlg.get());
    EXPECT_EQ(ShellFolderPath(CSIDL_COMMON_APPDATA), dlg->folderBuf1);

    wchar_t buffer[kPathChars];
    // An ASSERT, because the buffer has no contents of its own and reading it after a failed call
    // would be meaningless.
    ASSERT_EQ(1, GetRoamingAppDataFolder(buffer));
    EXPECT_EQ(ShellFolderPath(CSIDL_APPDATA), buffer);
    ASSERT_EQ(1, GetLocalAppDataLowFolder(buffer));
    // The expected path comes from adding "Low" to the end of the local folder, so "Local" becomes
    // "LocalLow".
    EXPECT_TRUE(fstest::SameText(ShellFolderPath(CSIDL_LOCAL_APPDATA) + L"Low", buffer)) << buffer;
}

struct LocationFormCase {
    const char* label;
    const wchar_t* path;
    bool full;
};

// A full path needs either a drive letter, colon and backslash, or a server and a share that are
// both present. "C:Plugins" depends on the current folder of drive C, "\\Plugins" names just a
// server, and "\\\share" has an empty server name.
const LocationFormCase kLocationForms[] = {
    {"Drive", L"C:\\Plugins", true},
    {"DriveRoot", L"d:\\", true},
    {"Share", L"\\\\server\\share", true},
    {"Empty", L"", false},
    {"RootOfTheCurrentDrive", L"\\Plugins", false},
    {"DriveRelative", L"C:Plugins", false},
    {"ServerWithoutShare", L"\\\\Plugins", false},
    {"EmptyServer", L"\\\\\\share", false},
    {"Relative", L"Plugins", false},
};

class LocationForm : public ::testing::TestWithParam<LocationFormCase> {};

TEST_P(LocationForm, CountsOnlyAsAFullPath)
{
    // Comparing with FALSE turns the BOOL into a bool, so any nonzero answer counts as yes.
    EXPECT_EQ(GetParam().full, IsFullPathLocation(GetParam().path) != FALSE);
}

INSTANTIATE_TEST_SUITE_P(Forms, LocationForm, ::testing::ValuesIn(kLocationForms),
                         [](const ::testing::TestParamInfo<LocationFormCase>& info) { return info.param.label; });

// ---- the brand word -----------------------------------------------------------

struct BrandNameCase {
    const wchar_t* name;
    bool holds;
};

// A word in any case, not part of a longer word.
const BrandNameCase kBrandNames[] = {
    {L"Zenqo", true}, {L"ZENQO", true}, {L"zenqo", true}, {L"Zenqo Meetings", true},
    {L"Uninstall Zenqo Callvane", true}, {L"Zenqo2", true}, {L"Zenqo-Tools", true}, {L"(Zenqo)", true},
    {L"Zenqo's files", true}, {L"Old Zenqo", true}, {L"ZenqoRoom", false}, {L"MyZenqoApps", false},
    {L"MyZenqo", false}, {L"Zenq", false}, {L"", false}, {L"Zenqo\u00e9", false}, {L"ZenqoRoom Zenqo", true},
};

TEST(BrandWord, CountsInANameOnlyAsAWord)
{
    for (const BrandNameCase& c : kBrandNames)
        EXPECT_EQ(c.holds, NameHoldsBrandWord(c.name, static_cast<int>(wcslen(c.name))) != FALSE) << c.name;
    // Only the given length counts.
    EXPECT_FALSE(NameHoldsBrandWord(L"ZenqoRoom", 4));
    EXPECT_TRUE(NameHoldsBrandWord(L"ZenqoRoom", 5));
}

struct BrandPathCase {
    const char* label;
    const wchar_t* path;
    bool inPath;        // PathHoldsBrandWord
    bool abovePath;     // FolderAbovePathHoldsBrandWord
    bool suiteInPath;   // IsSuitePath, BrandInPath
    bool suiteAbove;    // IsSuitePath, BrandAbovePath
};

// IsSuitePath also asks the system for the resolved form and wants a full path.
const BrandPathCase kBrandPaths[] = {
    {"BelowTheSuitesFolder", L"C:\\Zenqo\\Player\\Player.lnk", true, true, true, true},
    {"TheSuitesFolderItself", L"C:\\Program Files\\Zenqo", true, false, true, false},
    {"WithATrailingSeparator", L"C:\\Program Files\\Zenqo\\", true, false, true, false},
    {"ACapitalFolderDeeper", L"D:\\Apps\\ZENQO MEETINGS\\500\\halvex.exe", true, true, true, true},
    {"AProfileNamedAfterTheBrand", L"C:\\Users\\ZenqoRoom\\Documents\\thesis.docx", false, false, false, false},
    {"ADocumentWithTheBrandInItsName", L"C:\\Users\\bob\\Desktop\\Zenqo Player notes.txt", true, false, true,
     false},
    {"OutOfTheSuitesFolderThroughDots", L"C:\\Zenqo\\..\\Users\\bob\\thesis.docx", true, true, false, false},
    {"OnlyTheDotsNameIt", L"C:\\Users\\bob\\..\\..\\Zenqo\\x.txt", true, true, true, true},
    {"ForwardSeparators", L"C:/Zenqo/Player/Player.lnk", true, true, false, false},
    {"ADriveRelativePath", L"C:Zenqo\\Player.lnk", true, true, false, false},
    {"ARelativePath", L"Zenqo\\Player.lnk", true, true, false, false},
    {"AShare", L"\\\\server\\Zenqo\\Player.lnk", true, true, true, true},
    {"Empty", L"", false, false, false, false},
};

class BrandPath : public ::testing::TestWithParam<BrandPathCase> {};

TEST_P(BrandPath, HoldsTheBrandWordWhereAFolderOfTheSuiteWould)
{
    const BrandPathCase& c = GetParam();
    EXPECT_EQ(c.inPath, PathHoldsBrandWord(c.path) != FALSE);
    EXPECT_EQ(c.abovePath, FolderAbovePathHoldsBrandWord(c.path) != FALSE);
    EXPECT_EQ(c.suiteInPath, IsSuitePath(c.path, BrandInPath) != FALSE);
    EXPECT_EQ(c.suiteAbove, IsSuitePath(c.path, BrandAbovePath) != FALSE);
}

INSTANTIATE_TEST_SUITE_P(Paths, BrandPath, ::testing::ValuesIn(kBrandPaths),
                         [](const ::testing::TestParamInfo<BrandPathCase>& info) { return info.param.label; });

} // namespace
