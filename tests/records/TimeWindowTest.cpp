// The 20-second windows of the enumeration loops: the folder walks, the
// capture of the install records, the walks over them, the lookups, the
// detection's classifier and the walks over the user profiles. A
// replaced tick source makes every window run out at once; each loop then
// ends after its first entry, as if there were no more, instead of handling
// them all. The loops that delete log that the rest of their level stays.
// The sharing test's collection of the records that stay is the exception:
// records left unread might list any file, so it then keeps them all.
#include "LogCapture.h"
#include "RecordsFixture.h"
#include "filesystem/FolderTree.h"
#include "filesystem/InstallRecordTree.h"
#include "filesystem/KeptFileKeys.h"
#include "filesystem/Locations.h"
#include "filesystem/Shortcuts.h"
#include "registry/ClientUninstallKeys.h"
#include "registry/OfficeAddins.h"
#include "registry/RegWalk.h"
#include "suitedata/UninstallEntryValues.h"
#include "util/Owners.h"
#include "util/TickSource.h"
#include "wizard/Detection.h"
#include "wizard/UnInstallDlg.h"

using namespace qxtest;
using namespace recordtest;

namespace {

// Each reading is 30 s after the one before: every window has run out at its
// first check.
DWORD g_now = 0;
DWORD WINAPI RunOutClock()
{
    g_now += 30000;
    return g_now;
}

// Counts its readings; the time stands still.
DWORD g_readings = 0;
DWORD WINAPI CountingClock()
{
    ++g_readings;
    return g_now;
}

// Stands still for as many readings as are left in g_readings, then runs out
// as RunOutClock does.
DWORD WINAPI RunOutAfterReadings()
{
    if (g_readings > 0) {
        --g_readings;
        return g_now;
    }
    return RunOutClock();
}

class TimeWindow;

struct WindowCase {
    const char* name;
    // Sets up the fixture and runs the loop under the running-out clock;
    // returns how many of the fixture's entries were handled.
    int (*run)(TimeWindow& test);
    int entries;   // handled when the window does not run out
    int handled;   // handled when it runs out at once
    bool logged;   // the removal log says that a window ran out
};

class TimeWindow : public RecordsFixture, public ::testing::WithParamInterface<WindowCase> {
public:
    using RecordsFixture::Exists;
    using RecordsFixture::Record;
    using RecordsFixture::dlg;
    using RecordsFixture::files;
    void TearDown() override
    {
        ReplaceTickSource(NULL);
        RecordsFixture::TearDown();
    }
    void RunOut() { ReplaceTickSource(RunOutClock); }
    void Realtime() { ReplaceTickSource(NULL); }
    int Gone(const wchar_t* const* names, int count)
    {
        int gone = 0;
        for (int i = 0; i < count; ++i)
            gone += !Exists(names[i]);
        return gone;
    }
    // The removal walk (meeting side) from a snapshot taken with the real
    // clock, its windows running out once the sharing test's collection of
    // the records that stay has read them all.
    void WalkUnderRunOutClock()
    {
        dlg->suiteSnapshot.Take();
        dlg->recordFilterMode = RecordFilterMeeting;
        CKeptFileKeys kept;
        g_readings = 0;
        ReplaceTickSource(CountingClock);
        CollectKeptFileKeys(dlg, dlg->suiteSnapshot.records, &kept);
        ReplaceTickSource(RunOutAfterReadings);
        Remove(1);
    }
    // The whole pass under the running-out clock, the collection's windows included.
    void PassUnderRunOutClock()
    {
        dlg->suiteSnapshot.Take();
        RunOut();
        Remove(1);
    }
    // The removal walk with the snapshot itself taken under the running-out clock.
    void CaptureUnderRunOutClock()
    {
        RunOut();
        dlg->suiteSnapshot.Take();
        Realtime();
        Remove(1);
    }
};

const wchar_t* const kFiles[] = {L"a.dll", L"b.dll", L"c.dll"};

int FolderLevel(TimeWindow& t)
{
    std::wstring root = t.files / L"Zenqo";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(WriteTextFile(root + L"\\" + kFiles[i], "x"));
    t.RunOut();
    DeleteFolderTree(t.dlg, root.c_str(), KeepBrandFolders);
    int gone = 0;
    for (int i = 0; i < 3; ++i)
        gone += !FileExists(root + L"\\" + kFiles[i]);
    return gone;
}

void ValuesInOneRecord(TimeWindow& t)
{
    for (int i = 0; i < 3; ++i)
        t.Record(L"Zenqo Meetings", L"Halvex", L"500", kFiles[i], kFiles[i]);
}

void RecordsInOneSet(TimeWindow& t)
{
    const wchar_t* records[] = {L"500", L"600", L"700"};
    for (int i = 0; i < 3; ++i)
        t.Record(L"Zenqo Meetings", L"Halvex", records[i], kFiles[i], kFiles[i]);
}

void SetsInOneGroup(TimeWindow& t)
{
    const wchar_t* sets[] = {L"Halvex", L"Recorder", L"Tools"};
    for (int i = 0; i < 3; ++i)
        t.Record(L"Zenqo Meetings", sets[i], L"500", kFiles[i], kFiles[i]);
}

void Groups(TimeWindow& t)
{
    const wchar_t* groups[] = {L"Zenqo Meetings", L"Zenqo Player", L"Zenqo Tools"};
    for (int i = 0; i < 3; ++i)
        t.Record(groups[i], L"Halvex", L"500", kFiles[i], kFiles[i]);
}

// The files of the fixture that the removal walk deleted, with the window of
// the capture or of the walk running out.
template <void (*Fixture)(TimeWindow&), bool CaptureRunsOut>
int Removed(TimeWindow& t)
{
    Fixture(t);
    if (CaptureRunsOut)
        t.CaptureUnderRunOutClock();
    else
        t.WalkUnderRunOutClock();
    return t.Gone(kFiles, 3);
}

// The sharing test's collection of the records that stay runs out before the
// record that stays ("319" on the meeting side): that record might list the
// walked record's file, so the pass keeps it. The walked record sorts first.
int KeptRecordLookup(TimeWindow& t)
{
    t.Record(L"A Meetings", L"Halvex", L"500", L"own.dll", L"own.dll");
    t.Record(L"B Roamlink", L"Agent", L"319", L"other.dll", L"other.dll");
    t.PassUnderRunOutClock();
    return t.Exists(L"own.dll") ? 0 : 1;
}

int CollectedLocations(TimeWindow& t)
{
    const wchar_t* records[] = {L"500", L"600", L"700"};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(WriteRecordValue(L"Zenqo Meetings", L"Halvex", records[i], L"DefInstallDir", t.files / records[i]));
    t.RunOut();
    CollectInstallLocations(t.dlg);
    return t.dlg->installLocations.GetCount();
}

// The listing's first entries are "." and "..", which the classification passes over.
int ClassifiedLocation(TimeWindow& t)
{
    std::wstring folder = t.files / L"319";
    EXPECT_TRUE(WriteTextFile(folder + L"\\agent.exe", "x"));
    LocationContents contents;
    ZeroMemory(&contents, sizeof(contents));
    t.RunOut();
    ClassifyInstallLocation(folder.c_str(), t.dlg, &contents);
    return contents.has319 ? 1 : 0;
}

// The detection's classifier: a version folder of the agent with a file in it.
int ClassifiedProductLocation(TimeWindow& t)
{
    EXPECT_TRUE(WriteTextFile(t.files / L"Zenqo\\319\\agent.exe", "x"));
    LocationContents contents;
    ZeroMemory(&contents, sizeof(contents));
    t.RunOut();
    t.dlg->ClassifyProductLocation((t.files / L"Zenqo").c_str(), &contents, ClassifyVersionFolders);
    return contents.has319 ? 1 : 0;
}

// Profiles below the profiles root whose Mozilla plug-in folders hold the
// plug-in DLL: the DLLs that went.
int ProfileWalk(TimeWindow& t)
{
    const wchar_t* profiles[] = {L"qxwindow-a", L"qxwindow-b", L"qxwindow-c"};
    const std::wstring plugin = L"\\AppData\\Roaming\\Mozilla\\Plugins\\ieqxgpc.dll";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(WriteTextFile(std::wstring(L"C:\\users\\") + profiles[i] + plugin, "x"));
    t.RunOut();
    RemoveProfileMozillaPlugins(t.dlg);
    t.Realtime();
    int gone = 0;
    for (int i = 0; i < 3; ++i) {
        gone += !FileExists(std::wstring(L"C:\\users\\") + profiles[i] + plugin);
        RemoveTree(std::wstring(L"C:\\users\\") + profiles[i]);
    }
    return gone;
}

// The Windows 9x profiles that the profile list names: their agent Startup
// shortcuts that went.
int StartupProfiles9x(TimeWindow& t)
{
    const std::wstring list = L"Software\\Microsoft\\Windows\\CurrentVersion\\ProfileList";
    const wchar_t* profiles[] = {L"qxwindow-a", L"qxwindow-b", L"qxwindow-c"};
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    std::vector<std::wstring> shortcuts;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, list + L"\\" + profiles[i], KEY_WOW64_32KEY));
        shortcuts.push_back(std::wstring(windows) + L"\\Profiles\\" + profiles[i]
                            + L"\\Start Menu\\Programs\\StartUp\\Roamlink Agent.LNK");
        EXPECT_TRUE(WriteTextFile(shortcuts.back(), "x"));
    }
    t.RunOut();
    RemoveStartupShortcuts9x(t.dlg);
    t.Realtime();
    int gone = 0;
    for (int i = 0; i < 3; ++i) {
        gone += !FileExists(shortcuts[i]);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, list + L"\\" + profiles[i], KEY_WOW64_32KEY);
    }
    RemoveTree(std::wstring(windows) + L"\\Profiles");
    return gone;
}

// A level of the registry walk: its subkeys that went.
int RegistryLevel(TimeWindow& t)
{
    const std::wstring root = L"Software\\QxWindowTest";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(CreateRegKey(HKEY_CURRENT_USER, root + L"\\" + kFiles[i]));
    t.RunOut();
    t.dlg->DeleteRegTree(HKEY_CURRENT_USER, root.c_str(), 0, NoKeep);
    t.Realtime();
    int gone = 0;
    for (int i = 0; i < 3; ++i)
        gone += !RegKeyExists(HKEY_CURRENT_USER, root + L"\\" + kFiles[i]);
    DeleteRegTreeIn(HKEY_CURRENT_USER, root);
    return gone;
}

// The index walk of registry/RegWalk with a window (the profile list, the
// elevation policies, the compatibility records, the plug-in's usage keys):
// the subkeys its visitor deleted.
BOOL DeleteVisited(HKEY key, const wchar_t* name, void*)
{
    return RegDeleteKeyW(key, name) == ERROR_SUCCESS;
}

int RegistryIndexWalk(TimeWindow& t)
{
    const std::wstring root = L"Software\\QxWindowTest";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(CreateRegKey(HKEY_CURRENT_USER, root + L"\\" + kFiles[i]));
    CRegKey key;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, root.c_str(), 0, KEY_ALL_ACCESS, key.Receive()));
    const RegWalkLimits limits = {256, TRUE, 0};
    t.RunOut();
    WalkRegSubkeys(key.Get(), limits, DeleteVisited, NULL);
    t.Realtime();
    key.Close();
    int gone = 0;
    for (int i = 0; i < 3; ++i)
        gone += !RegKeyExists(HKEY_CURRENT_USER, root + L"\\" + kFiles[i]);
    DeleteRegTreeIn(HKEY_CURRENT_USER, root);
    return gone;
}

// The document add-in's key below three Office versions: the keys that went.
int OfficeVersions(TimeWindow& t)
{
    const wchar_t* versions[] = {L"qxwindow-14.0", L"qxwindow-15.0", L"qxwindow-16.0"};
    const std::wstring office = L"Software\\Microsoft\\Office\\";
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(CreateRegKey(HKEY_CURRENT_USER, office + versions[i] + L"\\PowerPoint\\AddIns\\ZenqoPD"));
    t.RunOut();
    RemoveOfficeAddinValues();
    t.Realtime();
    int gone = 0;
    for (int i = 0; i < 3; ++i) {
        gone += !RegKeyExists(HKEY_CURRENT_USER, office + versions[i] + L"\\PowerPoint\\AddIns\\ZenqoPD");
        DeleteRegTreeIn(HKEY_CURRENT_USER, office + versions[i]);
    }
    return gone;
}

// The loaded hives below HKEY_USERS: the client's entry of the default hive
// (the current user's own goes before the walk).
int LoadedHives(TimeWindow& t)
{
    const std::wstring entry = std::wstring(L".Default\\Software\\") + kClientUninstallPathBelowSoftware;
    EXPECT_TRUE(CreateRegKey(HKEY_USERS, entry));
    t.RunOut();
    RemovePerUserClientUninstallKeys();
    t.Realtime();
    int gone = !RegKeyExists(HKEY_USERS, entry);
    DeleteRegTreeIn(HKEY_USERS, entry);
    return gone;
}

const WindowCase kWindowCases[] = {
    {"FolderLevel", FolderLevel, 3, 0, true},
    {"RegistryLevel", RegistryLevel, 3, 0, true},
    {"CapturedValues", Removed<ValuesInOneRecord, true>, 3, 1, false},
    // The records not read in time might be records that stay: every file stays.
    {"CapturedRecords", Removed<RecordsInOneSet, true>, 3, 0, true},
    {"WalkedValues", Removed<ValuesInOneRecord, false>, 3, 1, true},
    {"WalkedRecords", Removed<RecordsInOneSet, false>, 3, 1, true},
    {"WalkedSets", Removed<SetsInOneGroup, false>, 3, 1, true},
    {"WalkedGroups", Removed<Groups, false>, 3, 1, true},
    {"KeptRecordLookup", KeptRecordLookup, 1, 0, true},
    {"CollectedLocations", CollectedLocations, 3, 0, false},
    {"ClassifiedLocation", ClassifiedLocation, 1, 0, false},
    {"ClassifiedProductLocation", ClassifiedProductLocation, 1, 0, false},
    {"ProfileWalk", ProfileWalk, 3, 0, false},
    {"StartupProfiles9x", StartupProfiles9x, 3, 0, true},
    {"RegistryIndexWalk", RegistryIndexWalk, 3, 0, false},
    {"OfficeVersions", OfficeVersions, 3, 0, false},
    {"LoadedHives", LoadedHives, 1, 0, false},
};

TEST_P(TimeWindow, EachLoopEndsWhenItsWindowRunsOut)
{
    const WindowCase& c = GetParam();
    ASSERT_LT(c.handled, c.entries);
    std::string text = qxtest::RemovalLogDuring([&] { EXPECT_EQ(c.handled, c.run(*this)); });
    EXPECT_EQ(c.logged, text.find("time window ran out") != std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Loops, TimeWindow, ::testing::ValuesIn(kWindowCases),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

// ---- the collection of the records that stay ---------------------------------

// Each level of the collection, and of the copy of the tree it reads, left
// unread where a record that stays ("319" or "350" on the meeting side) lies
// after the first entry: the collection then counts every file as listed, and
// the log says that a window ran out. With the real clock it lists exactly
// the staying record's file.
struct RecordAt {
    const wchar_t* group;
    const wchar_t* set;
    const wchar_t* record;
    const wchar_t* file;    // the one file it lists
};

// Where the record that stays lies: the level left unread.
struct StayingLayout {
    const char* level;
    RecordAt first;         // sorts first at every level
    RecordAt staying;
};

const StayingLayout kStayingLayouts[] = {
    {"groups", {L"A Meetings", L"Halvex", L"500", L"own.dll"}, {L"B Roamlink", L"Agent", L"319", L"shared.dll"}},
    {"sets", {L"Zenqo Meetings", L"A", L"500", L"own.dll"}, {L"Zenqo Meetings", L"B", L"350", L"shared.dll"}},
    {"records", {L"Zenqo Meetings", L"Halvex", L"300", L"own.dll"}, {L"Zenqo Meetings", L"Halvex", L"319", L"shared.dll"}},
    // The record that stays lists another file first.
    {"values", {L"Zenqo Meetings", L"Halvex", L"319", L"a.dll"}, {L"Zenqo Meetings", L"Halvex", L"319", L"shared.dll"}},
};

void Lay(TimeWindow& t, const StayingLayout& layout)
{
    for (const RecordAt* at : {&layout.first, &layout.staying})
        t.Record(at->group, at->set, at->record, at->file, at->file);
}

class StayingRecordsWindow : public TimeWindow {};

TEST_F(StayingRecordsWindow, AnIncompleteCollectionKeepsEveryFile)
{
    for (const StayingLayout& layout : kStayingLayouts) {
        for (bool captureRunsOut : {false, true}) {
            SCOPED_TRACE(std::string(layout.level) + (captureRunsOut ? " of the copy" : " of the collection"));
            recordtest::RemoveRecordTree();
            Lay(*this, layout);
            dlg->recordFilterMode = RecordFilterMeeting;
            CKeptFileKeys kept;
            dlg->suiteSnapshot.Take();
            CollectKeptFileKeys(dlg, dlg->suiteSnapshot.records, &kept);
            EXPECT_TRUE(kept.Lists(L"shared.dll"));
            EXPECT_FALSE(kept.Lists(L"own.dll"));

            std::string text = qxtest::RemovalLogDuring([&] {
                if (captureRunsOut)
                    RunOut();
                dlg->suiteSnapshot.Take();
                Realtime();
                if (!captureRunsOut)
                    RunOut();
                CollectKeptFileKeys(dlg, dlg->suiteSnapshot.records, &kept);
                Realtime();
            });
            EXPECT_TRUE(kept.Lists(L"own.dll"));
            EXPECT_NE(std::string::npos, text.find("time window ran out")) << text;
        }
    }
}

// Each file the pass keeps so is logged with the rule.
TEST_F(StayingRecordsWindow, TheLogNamesTheRuleOfEachFileKept)
{
    Lay(*this, kStayingLayouts[0]);
    std::string text = qxtest::RemovalLogDuring([&] { PassUnderRunOutClock(); });
    EXPECT_TRUE(Exists(L"own.dll"));
    EXPECT_NE(std::string::npos,
              text.find("kept\tfile\t" + ToUtf8(files / L"own.dll") + "\trecords that stay not all read")) << text;
}

} // namespace
