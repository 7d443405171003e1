// The install-location list collected from the records at detection, and the
// classification of each folder by its path.
#include "RecordsFixture.h"
#include "filesystem/InstallLocation.h"

using namespace qxtest;
using namespace recordtest;

namespace {

// Returns the paths in list order. A null item or path becomes "(none)" instead of being skipped,
// so a gap shows up at its own position in a comparison. On the way it checks that no item carries
// a content flag yet: collecting only finds the folders.
std::vector<std::wstring> Paths(CUnInstallDlg* dlg)
{
    std::vector<std::wstring> paths;
    for (int i = 0; i < dlg->installLocations.GetCount(); ++i) {
        const InstallLocation* item = static_cast<const InstallLocation*>(dlg->installLocations.GetAt(i));
        paths.push_back(item && item->path ? item->path : L"(none)");
        if (item) {
            EXPECT_FALSE(item->contents.hasOtherContent || item->contents.has319 || item->contents.has350
                         || item->contents.hasProductivityTools || item->contents.hasDocumentSuite);
        }
    }
    return paths;
}

TEST_F(RecordsFixture, CollectsEveryRecordedFolderInOrder)
{
    const std::wstring shared = files / L"Halvex";
    const std::wstring agent = files / L"Agent";
    ASSERT_TRUE(WriteRecordValue(L"Zenqo Meetings", L"Halvex", L"350", L"DefInstallDir", shared));
    ASSERT_TRUE(WriteRecordValue(L"Zenqo Meetings", L"Halvex", L"500", L"DefInstallDir", shared));
    // The Outlook set gives no item although its value has the right name. The unusual letter case
    // checks that the set name is matched without regard to case.
    ASSERT_TRUE(WriteRecordValue(L"Zenqo Meetings", L"OutLook", L"500", L"DefInstallDir", files / L"Outlook"));
    ASSERT_TRUE(WriteRecordValue(L"Zenqo Meetings", L"Tools", L"600", L"tool.dll", files / L"tool.dll"));
    // Longer than the 260-character buffer: not read, so no item.
    ASSERT_TRUE(WriteRecordValue(L"Zenqo Meetings", L"Tools", L"700", L"DefInstallDir",
                                 files.Path() + L"\\" + Repeat(L't', 280)));
    ASSERT_TRUE(WriteRecordValue(L"Zenqo Roamlink", L"Agent", L"319", L"DefInstallDir", agent));

    CollectInstallLocations(dlg);

    // Duplicates are kept: records "350" and "500" name the same folder and give two items.
    // "tool.dll" gives none, because only a "DefInstallDir" value names a folder.
    std::vector<std::wstring> expected;
    expected.push_back(shared);
    expected.push_back(shared);
    expected.push_back(agent);
    EXPECT_EQ(expected, Paths(dlg));
}

TEST_F(RecordsFixture, AnUnreadableRecordSetEndsTheCollection)
{
    ASSERT_TRUE(WriteRecordValue(L"Zenqo", L"A-Set", L"500", L"DefInstallDir", files / L"A"));
    ASSERT_TRUE(WriteRecordValue(L"Zenqo", L"B-Set", L"500", L"DefInstallDir", files / L"B"));
    ASSERT_TRUE(WriteRecordValue(L"Zenqo", L"C-Set", L"500", L"DefInstallDir", files / L"C"));
    // Access is taken away only after the values are written, since the key must exist and be
    // writable until then. "B-Set" lies between two readable sets, so the result tells stopping
    // from skipping: skipping would give A and C, stopping gives A alone.
    Deny(L"Zenqo\\B-Set");

    CollectInstallLocations(dlg);

    EXPECT_EQ(std::vector<std::wstring>(1, files / L"A"), Paths(dlg));
}

// ---- classification ---------------------------------------------------------------

enum FolderShape { WithFile, OnlySubfolder, Empty, Missing };

struct ClassifyCase {
    const char* name;
    const wchar_t* folder;      // below the classification root
    FolderShape shape;
    bool playerInstalled;
    LocationContents expected;  // hasOtherContent, has319, has350, hasProductivityTools, hasDocumentSuite
    bool nbrPlayerFound;
};

// The rows pin the order of precedence. "319" wins over "350" whether it stands above or below it,
// and also over a "500" below it, in which case the player is not reported either. "500" by itself
// is the player's folder only while the player is installed; otherwise its file is other content.
// "Productivity Tools" must match in letter case.
const ClassifyCase kClassifyCases[] = {
    {"AgentFolder", L"Zenqo\\319", WithFile, false, {0, 1, 0, 0, 0}, false},
    {"AgentBelow350", L"Zenqo\\350\\319", WithFile, false, {0, 1, 0, 0, 0}, false},
    {"Folder350BelowAgent", L"Zenqo\\319\\350", WithFile, false, {0, 1, 0, 0, 0}, false},
    {"ProductLine350", L"Zenqo\\350", WithFile, false, {0, 0, 1, 0, 0}, false},
    {"ProductivityTools", L"Zenqo\\Productivity Tools", WithFile, false, {0, 0, 0, 1, 0}, false},
    {"ProductivityToolsOtherCase", L"Zenqo\\productivity tools", WithFile, false, {1, 0, 0, 0, 0}, false},
    {"PlayerFolderWithPlayer", L"Zenqo\\500", WithFile, true, {0, 0, 0, 0, 0}, true},
    {"PlayerFolderWithoutPlayer", L"Zenqo\\500", WithFile, false, {1, 0, 0, 0, 0}, false},
    {"PlayerFolderBelowAgent", L"Zenqo\\319\\500", WithFile, true, {0, 1, 0, 0, 0}, false},
    {"MeetingFolder", L"Zenqo\\Halvex", WithFile, true, {1, 0, 0, 0, 0}, false},
    {"OnlySubfolders", L"Zenqo\\319", OnlySubfolder, false, {0, 0, 0, 0, 0}, false},
    {"EmptyFolder", L"Zenqo\\Halvex", Empty, false, {0, 0, 0, 0, 0}, false},
    {"MissingFolder", L"Zenqo\\Halvex", Missing, false, {0, 0, 0, 0, 0}, false},
};

// A root without digits of its own: the tests are about the digits in the folder names.
const wchar_t kClassifyRoot[] = L"C:\\qxt\\classify";
const wchar_t kPlayerKey[] = L"Software\\Zenqo\\Uninstall";

class Classification : public ::testing::TestWithParam<ClassifyCase> {
protected:
    // The same clean-up runs before and after each case, because a run that was broken off can
    // leave folders or the "NBR" value behind and change the next answer.
    void SetUp() override
    {
        RemoveTree(kClassifyRoot);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kPlayerKey, KEY_WOW64_32KEY);
        dlg = new CUnInstallDlg;
    }
    void TearDown() override
    {
        delete dlg;
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kPlayerKey, KEY_WOW64_32KEY);
        RemoveTree(kClassifyRoot);
    }
    CUnInstallDlg* dlg;
};

TEST_P(Classification, FollowsTheFolderPath)
{
    const ClassifyCase& c = GetParam();
    const std::wstring folder = std::wstring(kClassifyRoot) + L"\\" + c.folder;
    if (c.shape != Missing)
        ASSERT_TRUE(MakeFolders(folder));
    if (c.shape == WithFile) {
        ASSERT_TRUE(MakeFolders(folder + L"\\sub"));
        ASSERT_TRUE(WriteTextFile(folder + L"\\component.dll", "file"));
    }
    // The only file lies one level down. The expected flags are all zero, so a file counts only
    // when it is directly in the folder.
    if (c.shape == OnlySubfolder)
        ASSERT_TRUE(WriteTextFile(folder + L"\\sub\\component.dll", "file"));
    if (c.playerInstalled)
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kPlayerKey, L"NBR", L"Installed", KEY_WOW64_32KEY));

    LocationContents contents = {0, 0, 0, 0, 0};
    ClassifyInstallLocation(folder.c_str(), dlg, &contents);

    EXPECT_EQ(c.expected.hasOtherContent, contents.hasOtherContent);
    EXPECT_EQ(c.expected.has319, contents.has319);
    EXPECT_EQ(c.expected.has350, contents.has350);
    EXPECT_EQ(c.expected.hasProductivityTools, contents.hasProductivityTools);
    // Compared with a plain 0, as no row of the table expects this flag.
    EXPECT_EQ(0, contents.hasDocumentSuite);
    EXPECT_EQ(c.nbrPlayerFound, dlg->nbrPlayerFound != FALSE);
}

INSTANTIATE_TEST_SUITE_P(Folders, Classification, ::testing::ValuesIn(kClassifyCases),
                         [](const ::testing::TestParamInfo<ClassifyCase>& info) { return info.param.name; });

// The fixture is parameterized, but a plain TEST_F has no parameter, so neither SetUp, TearDown
// nor this body may call GetParam.
TEST_F(Classification, AFolderTooLongForThePatternIsNotListed)
{
    // With "\*.*" the pattern needs 256 characters: one more than its buffer holds.
    std::wstring folder = std::wstring(kClassifyRoot) + L"\\Zenqo\\";
    // The root and "\Zenqo\" take 15 + 7 = 22 characters, which leaves 230 for the name. The
    // subtraction is unsigned, so a root that pushed the prefix past 252 would wrap to a huge
    // count. With "\c.dll" the file's path has 258 characters and still fits MAX_PATH.
    folder += Repeat(L'x', 252 - folder.size());
    ASSERT_EQ(252u, folder.size());
    ASSERT_TRUE(MakeFolders(folder));
    ASSERT_TRUE(WriteTextFile(folder + L"\\c.dll", "file"));

    LocationContents contents = {0, 0, 0, 0, 0};
    ClassifyInstallLocation(folder.c_str(), dlg, &contents);

    EXPECT_FALSE(contents.hasOtherContent || contents.has319 || contents.has350 || contents.hasProductivityTools);
}

} // namespace
