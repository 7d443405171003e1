// The 20-second windows of the enumeration loops: the folder walks, the
// capture of the install records, the walks over them, the lookups, the
// detection's classifier and the walks over the user profiles. A
// replaced tick source makes every window run out at once; each loop then
// ends after its first entry, as if there were no more, instead of handling
// them all. The loops that delete log that the rest of their level stays.
#include "RecordsFixture.h"
#include "filesystem/FolderTree.h"
#include "filesystem/Locations.h"
#include "filesystem/Shortcuts.h"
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
    using RecordsFixture::LoggedDuring;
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
    // The removal walk (meeting side) from a snapshot taken with the real clock.
    void WalkUnderRunOutClock()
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

// A file that a kept record ("319" on the meeting side) lists stays, once the
// lookup has seen that listing; the walked record sorts first.
int KeptRecordLookup(TimeWindow& t)
{
    t.Record(L"A Meetings", L"Halvex", L"500", L"shared.dll", L"shared.dll");
    t.Record(L"B Roamlink", L"Agent", L"319", L"other.dll", L"other.dll");
    t.Record(L"B Roamlink", L"Agent", L"319", L"shared.dll", L"shared.dll");
    t.WalkUnderRunOutClock();
    return t.Exists(L"shared.dll") ? 1 : 0;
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

const WindowCase kWindowCases[] = {
    {"FolderLevel", FolderLevel, 3, 0, true},
    {"RegistryLevel", RegistryLevel, 3, 0, true},
    {"CapturedValues", Removed<ValuesInOneRecord, true>, 3, 1, false},
    {"CapturedRecords", Removed<RecordsInOneSet, true>, 3, 1, false},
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
};

TEST_P(TimeWindow, EachLoopEndsWhenItsWindowRunsOut)
{
    const WindowCase& c = GetParam();
    ASSERT_LT(c.handled, c.entries);
    std::string text = LoggedDuring([&] { EXPECT_EQ(c.handled, c.run(*this)); });
    EXPECT_EQ(c.logged, text.find("time window ran out") != std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Loops, TimeWindow, ::testing::ValuesIn(kWindowCases),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

} // namespace
