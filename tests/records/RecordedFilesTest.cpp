// The removal of the files that install records list: which records each
// filter walks, the sharing test, the Outlook record set, the three file keys
// treated apart, locked files, and values that cannot be read whole.
#include "LogCapture.h"
#include "RecordsFixture.h"
#include "../remoteaccess/AgentTestSupport.h"
#include "filesystem/FileDeletion.h"
#include "util/RemovalLog.h"
#include <set>

using namespace qxtest;
using namespace recordtest;

namespace {

const wchar_t kMeetings[] = L"Zenqo Meetings";
const wchar_t kRoamlink[] = L"Zenqo Roamlink";

// ---- which files each filter removes ------------------------------------------

struct FilterCase {
    const char* name;
    int mode;
    const wchar_t* deleted[4];  // every other file of the tree stays
};

const FilterCase kFilterCases[] = {
    // Every record but "319" is walked; what a "319" or "350" record lists stays.
    {"MeetingSide", 1, {L"m500.dll", L"m700.dll"}},
    // Only "319" records are walked; what any other record lists stays.
    {"RemoteAccessSide", 2, {L"a319.dll"}},
    {"NoFilter", 0, {}},
};

class RecordFilter : public RecordsFixture, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(RecordFilter, RemovesTheFilesOnlyTheWalkedRecordsList)
{
    const FilterCase& c = GetParam();
    Record(kMeetings, L"Halvex", L"500", L"m500.dll", L"m500.dll");
    Record(kMeetings, L"Halvex", L"500", L"both350.dll", L"both350.dll");
    Record(kMeetings, L"Halvex", L"500", L"both319.dll", L"both319.dll");
    Record(kMeetings, L"Halvex", L"500", L"Case.DLL", L"case.dll");
    Record(kMeetings, L"Halvex", L"350", L"m350.dll", L"m350.dll");
    Record(kMeetings, L"Halvex", L"350", L"both350.dll", L"both350.dll");
    Record(kMeetings, L"Tools", L"700", L"m700.dll", L"m700.dll");
    // The sharing test compares file keys, not paths.
    Record(kMeetings, L"Tools", L"700", L"samekey.dll", L"samekey-700.dll");
    Record(kRoamlink, L"Agent", L"319", L"a319.dll", L"a319.dll");
    Record(kRoamlink, L"Agent", L"319", L"both319.dll", L"both319.dll");
    Record(kRoamlink, L"Agent", L"319", L"case.dll", L"case.dll");
    Record(kRoamlink, L"Agent", L"319", L"samekey.dll", L"samekey-319.dll");

    Remove(c.mode);

    std::set<std::wstring> deleted;
    for (size_t i = 0; i < 4 && c.deleted[i]; ++i)
        deleted.insert(c.deleted[i]);
    const wchar_t* all[] = {L"m500.dll", L"both350.dll", L"both319.dll", L"case.dll", L"m350.dll",
                            L"m700.dll", L"samekey-700.dll", L"a319.dll", L"samekey-319.dll"};
    for (size_t i = 0; i < sizeof(all) / sizeof(all[0]); ++i) {
        bool gone = deleted.count(all[i]) > 0;
        EXPECT_EQ(!gone, Exists(all[i])) << std::string(all[i], all[i] + lstrlenW(all[i]));
    }
    EXPECT_EQ(0, dlg->pendingDeletions.GetCount());
    EXPECT_FALSE(dlg->outlookRecordSeen);
}

INSTANTIATE_TEST_SUITE_P(Modes, RecordFilter, ::testing::ValuesIn(kFilterCases),
                         [](const ::testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

// ---- the Outlook record set -------------------------------------------------------

class OutlookRecordSet : public RecordsFixture, public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(OutlookRecordSet, IsNeverWalkedButCountsInTheSharingTest)
{
    const wchar_t* outlook = GetParam();
    Record(kMeetings, outlook, L"500", L"ol500.dll", L"ol500.dll");
    Record(kMeetings, outlook, L"500", L"shared-ol.dll", L"shared-ol.dll");
    Record(kMeetings, outlook, L"350", L"ol350.dll", L"ol350.dll");
    Record(kMeetings, L"Halvex", L"500", L"ol350.dll", L"ol350.dll");
    Record(kMeetings, L"Halvex", L"500", L"m500.dll", L"m500.dll");
    Record(kRoamlink, L"Agent", L"319", L"shared-ol.dll", L"shared-ol.dll");
    Record(kRoamlink, L"Agent", L"319", L"a319.dll", L"a319.dll");

    // Stage 4, then stage 5.
    Remove(1);
    EXPECT_TRUE(dlg->outlookRecordSeen);
    EXPECT_TRUE(Exists(L"ol500.dll"));
    EXPECT_TRUE(Exists(L"ol350.dll"));    // the Outlook set's "350" record keeps it
    EXPECT_FALSE(Exists(L"m500.dll"));

    Remove(2);
    EXPECT_TRUE(Exists(L"shared-ol.dll")); // the Outlook set's "500" record keeps it
    EXPECT_FALSE(Exists(L"a319.dll"));
    EXPECT_TRUE(Exists(L"ol500.dll"));
}

INSTANTIATE_TEST_SUITE_P(LetterCases, OutlookRecordSet, ::testing::Values(L"outlook", L"Outlook", L"OUTLOOK"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                             std::wstring name = info.param;
                             return std::string(name.begin(), name.end());
                         });

// ---- the three file keys treated apart -------------------------------------------------

class SpecialFileKeys : public RecordsFixture {
protected:
    SpecialFileKeys() : createdDrivers(false) {}
    void SetUp() override
    {
        RecordsFixture::SetUp();
        agenttest::DeleteServiceIfPresent(agenttest::kDriverService);
        ClearRecordedCalls();
        drivers = agenttest::SystemFolder() + L"\\drivers";
        if (!FolderExists(drivers))
            createdDrivers = CreateDirectoryW(drivers.c_str(), NULL) != 0;
        driverFile = drivers + L"\\qxnt40k.sys";
        ASSERT_TRUE(WriteTextFile(driverFile, "driver"));
    }
    void TearDown() override
    {
        watcher.Kill();
        agenttest::DeleteServiceIfPresent(agenttest::kDriverService);
        DeleteFileW(driverFile.c_str());
        if (createdDrivers)
            RemoveDirectoryW(drivers.c_str());
        ClearRecordedCalls();
        RecordsFixture::TearDown();
    }
    std::wstring drivers;
    std::wstring driverFile;
    bool createdDrivers;
    BackgroundProcess watcher;
};

TEST_F(SpecialFileKeys, TwoStayAndTheDriverGoesAfterItsService)
{
    ASSERT_TRUE(agenttest::CreateDriverService(agenttest::kDriverService, L"system32\\drivers\\qxnt40k.sys"));
    Record(kRoamlink, L"Agent", L"319", L"a319.dll", L"a319.dll");
    Record(kRoamlink, L"Agent", L"319", L"qxasnt40.dll", L"qxasnt40.dll");
    Record(kRoamlink, L"Agent", L"319", L"QxNetSpy.DLL", L"qxnetspy.dll");
    ASSERT_TRUE(WriteRecordValue(kRoamlink, L"Agent", L"319", L"QXNT40K.sys", driverFile));

    // A watcher notes whether the service was still there when the file went.
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, L"QxRecordsOrderWatchReady");
    ASSERT_TRUE(watcher.Start(Quote(TestBinFile(L"raorderwatch.exe")) + L" " + Quote(driverFile) + L" "
                              + agenttest::kDriverService + L" QxRecordsOrderWatchReady 60"));
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(ready, 20000));
    CloseHandle(ready);

    Remove(2);

    EXPECT_FALSE(Exists(L"a319.dll"));
    EXPECT_TRUE(Exists(L"qxasnt40.dll"));
    EXPECT_TRUE(Exists(L"qxnetspy.dll"));
    EXPECT_FALSE(FileExists(driverFile));
    EXPECT_FALSE(IsQueuedForDeletion(dlg, driverFile.c_str()));
    EXPECT_FALSE(agenttest::ServiceExists(agenttest::kDriverService));

    ASSERT_TRUE(watcher.Wait(20000));
    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(L"file-gone-after-service", calls[0].what);
}

// ---- the removal log -------------------------------------------------------------------

// With the removal log on, each recorded file left on purpose is logged with its rule.
TEST_F(RecordsFixture, TheLogNamesTheRuleThatKeptEachFile)
{
    Record(kMeetings, L"Halvex", L"500", L"shared.dll", L"shared.dll");
    Record(kMeetings, L"Halvex", L"350", L"shared.dll", L"shared.dll");
    Record(kMeetings, L"Halvex", L"500", L"qxnetspy.dll", L"qxnetspy.dll");
    Record(kMeetings, L"Halvex", L"500", L"m500.dll", L"m500.dll");
    const std::string text = qxtest::RemovalLogDuring([this] { Remove(1); });
    auto utf8 = [](const std::wstring& path) { return std::string(path.begin(), path.end()); };
    EXPECT_NE(std::string::npos,
              text.find("kept\tfile\t" + utf8(files / L"shared.dll") + "\tlisted by a record that stays")) << text;
    EXPECT_NE(std::string::npos,
              text.find("kept\tfile\t" + utf8(files / L"qxnetspy.dll") + "\tnever deleted from the install records"))
        << text;
    EXPECT_EQ(std::string::npos, text.find("m500.dll\tlisted")) << text;
    EXPECT_FALSE(Exists(L"m500.dll"));
}

// ---- locked files -------------------------------------------------------------------

TEST_F(RecordsFixture, ALockedFileIsQueuedForRestart)
{
    Record(kMeetings, L"Halvex", L"500", L"locked.dll", L"locked.dll");
    Record(kMeetings, L"Halvex", L"500", L"unlocked.dll", L"unlocked.dll");
    const std::wstring locked = files / L"locked.dll";
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, L"QxRecordsLockerReady");
    BackgroundProcess locker;
    ASSERT_TRUE(locker.Start(Quote(TestBinFile(L"filelocker.exe")) + L" " + Quote(locked)
                             + L" QxRecordsLockerReady 60"));
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(ready, 20000));
    CloseHandle(ready);

    Remove(1);

    EXPECT_FALSE(Exists(L"unlocked.dll"));
    EXPECT_TRUE(FileExists(locked));
    EXPECT_TRUE(IsQueuedForDeletion(dlg, locked.c_str()));
    locker.Kill();
}

// ---- values that cannot be read whole -------------------------------------------------

enum MiddleValue { Unterminated, DataFillingTheBuffer, DataLongerThanTheBuffer, NameLongerThanTheBuffer, RelativePath };

struct ValueCase {
    const char* name;
    MiddleValue middle;
    bool middleFileDeleted;
    bool laterValuesRead;
};

// The values of a record are read in index order ("a-", "b-", "c-"); the
// middle one decides whether the last one is still reached.
const ValueCase kValueCases[] = {
    {"UnterminatedData", Unterminated, true, true},
    {"DataFillingTheBuffer", DataFillingTheBuffer, false, true},
    {"DataLongerThanTheBuffer", DataLongerThanTheBuffer, false, false},
    {"NameLongerThanTheBuffer", NameLongerThanTheBuffer, false, false},
    {"RelativePath", RelativePath, false, true},
};

class RecordValues : public RecordsFixture, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(RecordValues, EndAtTheFirstValueThatDoesNotFit)
{
    const ValueCase& c = GetParam();
    Record(kMeetings, L"Halvex", L"500", L"a-first.dll", L"first.dll");
    std::wstring middle = File(L"b-middle.dll");
    // A path of 259 characters fills the 260-character buffer with its terminator.
    std::wstring filling = files.Path() + L"\\" + Repeat(L'f', 258 - files.Path().size());
    ASSERT_EQ(259u, filling.size());
    switch (c.middle) {
    case Unterminated:
        ASSERT_TRUE(WriteUnterminatedRecordValue(kMeetings, L"Halvex", L"500", L"b-middle.dll", middle));
        break;
    case DataFillingTheBuffer:
        ASSERT_TRUE(WriteRecordValue(kMeetings, L"Halvex", L"500", L"b-middle.dll", filling));
        break;
    case DataLongerThanTheBuffer:
        // Cut to the buffer, this would name the file of the case above.
        ASSERT_TRUE(WriteRecordValue(kMeetings, L"Halvex", L"500", L"b-middle.dll", filling + L"g"));
        ASSERT_TRUE(WriteTextFile(filling, "cut path"));
        break;
    case NameLongerThanTheBuffer:
        ASSERT_TRUE(WriteRecordValue(kMeetings, L"Halvex", L"500", L"b" + Repeat(L'n', 259), middle));
        break;
    case RelativePath:
        ASSERT_TRUE(WriteRecordValue(kMeetings, L"Halvex", L"500", L"b-middle.dll", L"b-middle.dll"));
        break;
    }
    Record(kMeetings, L"Halvex", L"500", L"c-last.dll", L"last.dll");

    // A relative path would be taken from the current folder.
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(files.Path().c_str());
    Remove(1);
    SetCurrentDirectoryW(previous);

    EXPECT_FALSE(Exists(L"first.dll"));
    EXPECT_EQ(!c.middleFileDeleted, Exists(L"b-middle.dll"));
    EXPECT_EQ(!c.laterValuesRead, Exists(L"last.dll"));
    if (c.middle == DataLongerThanTheBuffer)
        EXPECT_TRUE(FileExists(filling)) << "a cut path was acted on";
    DeleteFileW(filling.c_str());
}

INSTANTIATE_TEST_SUITE_P(Values, RecordValues, ::testing::ValuesIn(kValueCases),
                         [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

TEST_F(RecordsFixture, TheSharingTestReadsNamesPastLongData)
{
    Record(kRoamlink, L"Agent", L"319", L"shared.dll", L"shared-319.dll");
    ASSERT_TRUE(WriteRecordValue(kMeetings, L"Halvex", L"500", L"a-long.dll", Repeat(L'L', 300)));
    Record(kMeetings, L"Halvex", L"500", L"shared.dll", L"shared-500.dll");

    // The "500" record still lists "shared.dll" after its long value.
    Remove(2);
    EXPECT_TRUE(Exists(L"shared-319.dll"));
    // Its own walk ends at the long value.
    Remove(1);
    EXPECT_TRUE(Exists(L"shared-500.dll"));
}

// ---- key paths longer than a composed path could hold -------------------------------------

TEST_F(RecordsFixture, RecordsBelowLongKeyNamesAreReadWhole)
{
    // 200 characters per level: root, group, set and record take more than 511.
    const std::wstring group = Repeat(L'g', 200);
    const std::wstring set = Repeat(L's', 200);
    const std::wstring record = Repeat(L'r', 199) + L"0";
    Record(group, set, record, L"deep.dll", L"deep.dll");
    ASSERT_TRUE(WriteRecordValue(group, set, record, L"DefInstallDir", files.Path()));

    Remove(1);
    EXPECT_FALSE(Exists(L"deep.dll"));
    EXPECT_EQ(files.Path(), std::wstring(dlg->defaultInstallDir));
}

} // namespace
