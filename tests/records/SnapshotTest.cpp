// The copy of the install records taken when the removal starts: the record
// passes work from it after the registration clean-up has deleted the live
// tree, and it holds what a walk of the live tree would have met.
#include "RecordsFixture.h"
#include "filesystem/InstallRecordTree.h"
#include "wizard/SuiteSnapshot.h"

using namespace qxtest;
using namespace recordtest;

namespace {

// The two group names stand for the two sides of the removal. Pass 1 walks the "500" record under
// this one while "319" under the other stays, so a file listed in both groups tests the sharing
// check across groups.
const wchar_t kMeetings[] = L"Zenqo Meetings";
const wchar_t kRoamlink[] = L"Zenqo Roamlink";

// Both tests below lay the same records and differ only in whether a snapshot is taken before the
// tree is removed, so a difference in their results comes from the snapshot.
class Snapshot : public RecordsFixture {
protected:
    // Each Record call creates the file and the value that names it. m500.dll and a319.dll are
    // listed once each and can go; both350.dll and both319.dll are each listed by a second record
    // as well, and ol.dll only by the "outlook" set.
    void LayRecords()
    {
        Record(kMeetings, L"Halvex", L"500", L"m500.dll", L"m500.dll");
        Record(kMeetings, L"Halvex", L"500", L"both350.dll", L"both350.dll");
        Record(kMeetings, L"Halvex", L"500", L"both319.dll", L"both319.dll");
        Record(kMeetings, L"Halvex", L"350", L"both350.dll", L"both350.dll");
        Record(kMeetings, L"outlook", L"500", L"ol.dll", L"ol.dll");
        Record(kRoamlink, L"Agent", L"319", L"a319.dll", L"a319.dll");
        Record(kRoamlink, L"Agent", L"319", L"both319.dll", L"both319.dll");
    }
};

TEST_F(Snapshot, TheRecordPassesWorkFromItAfterTheTreeIsGone)
{
    LayRecords();
    // Take has to run while the tree still exists. After RemoveRecordTree the copy is the only
    // source left for both passes.
    dlg->suiteSnapshot.Take();
    // The registration clean-up of the stages before deletes the whole tree.
    RemoveRecordTree();

    Remove(1);
    Remove(2);

    EXPECT_FALSE(Exists(L"m500.dll"));
    EXPECT_FALSE(Exists(L"a319.dll"));
    EXPECT_TRUE(Exists(L"both350.dll"));
    // The file is listed by "500" and by "319". Each pass walks one of these and still finds the
    // other in the copy, so it survives both, although its two listings are walked in turn.
    EXPECT_TRUE(Exists(L"both319.dll"));
    EXPECT_TRUE(Exists(L"ol.dll"));
    EXPECT_TRUE(dlg->outlookRecordSeen);
    // Nothing that was deleted comes back.
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kNorvalink, KEY_WOW64_32KEY));
}

// The counterpart of the test above: with no snapshot the passes look at the live tree, find it
// gone and delete nothing. This shows that the deletions above come from the copy.
TEST_F(Snapshot, WithoutItTheDeletedTreeListsNothing)
{
    LayRecords();
    RemoveRecordTree();

    Remove(1);
    Remove(2);

    EXPECT_TRUE(Exists(L"m500.dll"));
    EXPECT_TRUE(Exists(L"a319.dll"));
    EXPECT_FALSE(dlg->outlookRecordSeen);
}

// ---- keys that cannot be opened -------------------------------------------------------

enum Source { Live, Snapshotted };

// One key to deny, relative to the record tree, and the outcome for the four files. A NULL key
// denies nothing and gives the baseline in which all four files go.
struct OpenFailureCase {
    const char* name;
    const wchar_t* deniedKey;
    bool deleted[4];            // a.dll (A-Set), b.dll (B-Set), c.dll (C-Set), d.dll (D-Group)
};

// Record sets "A-Set", "B-Set" and "C-Set" in group "C-Group" each hold a
// record "500" with one file; group "D-Group" follows with "d.dll".
const OpenFailureCase kOpenFailureCases[] = {
    // The removal walk ends at the record; the sharing test passes over it.
    {"UnreadableRecord", L"C-Group\\B-Set\\500", {true, false, false, false}},
    // The sharing test takes an unreadable record set as listing every file.
    {"UnreadableRecordSet", L"C-Group\\B-Set", {false, false, false, false}},
    // A group before the others ends the removal walk at once.
    {"UnreadableFirstGroup", L"B-Group", {false, false, false, false}},
    // The sharing test passes over a group that cannot be opened.
    {"UnreadableLastGroup", L"D-Group", {true, true, true, false}},
    {"NothingDenied", NULL, {true, true, true, true}},
};

struct OpenFailureRun {
    OpenFailureCase failure;
    Source source;
};

// Pairs each failure case with both sources, so 5 cases give 10 runs. The expected outcome is
// shared, which is how the test holds the snapshot to the behaviour of the live tree.
std::vector<OpenFailureRun> OpenFailureRuns()
{
    std::vector<OpenFailureRun> runs;
    for (size_t i = 0; i < sizeof(kOpenFailureCases) / sizeof(kOpenFailureCases[0]); ++i) {
        OpenFailureRun live = {kOpenFailureCases[i], Live};
        OpenFailureRun copied = {kOpenFailureCases[i], Snapshotted};
        runs.push_back(live);
        runs.push_back(copied);
    }
    return runs;
}

class OpenFailures : public RecordsFixture, public ::testing::WithParamInterface<OpenFailureRun> {};

TEST_P(OpenFailures, EndTheWalkAsTheLiveTreeWould)
{
    const OpenFailureRun& run = GetParam();
    // This record names no file the test checks. It gives "B-Group" something to hold, so that
    // denying it puts an unopenable group in front of "C-Group" and "D-Group".
    ASSERT_TRUE(WriteRecordValue(L"B-Group", L"Set", L"500", L"DefInstallDir", files.Path()));
    Record(L"C-Group", L"A-Set", L"500", L"a.dll", L"a.dll");
    Record(L"C-Group", L"B-Set", L"500", L"b.dll", L"b.dll");
    Record(L"C-Group", L"C-Set", L"500", L"c.dll", L"c.dll");
    Record(L"D-Group", L"Set", L"500", L"d.dll", L"d.dll");
    // Denial comes after all records are written, because nothing could be written below a denied
    // key. Deny also notes the key so that TearDown gives the access back.
    if (run.failure.deniedKey)
        Deny(run.failure.deniedKey);
    // The copy is taken while access is still denied, so it has to remember which key could not be
    // opened. Access is then given back so that the tree can be removed, and the list is cleared
    // because TearDown would otherwise reset keys that no longer exist.
    if (run.source == Snapshotted) {
        dlg->suiteSnapshot.Take();
        for (size_t i = 0; i < denied.size(); ++i)
            AllowAllAccess(denied[i]);
        denied.clear();
        RemoveRecordTree();
    }

    Remove(1);

    // The order must match the deleted array. For "UnreadableLastGroup", {true, true, true, false}
    // means that only d.dll may still exist.
    const wchar_t* names[] = {L"a.dll", L"b.dll", L"c.dll", L"d.dll"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(!run.failure.deleted[i], Exists(names[i])) << std::string(names[i], names[i] + 5);
}

INSTANTIATE_TEST_SUITE_P(Keys, OpenFailures, ::testing::ValuesIn(OpenFailureRuns()),
                         [](const ::testing::TestParamInfo<OpenFailureRun>& info) {
                             return std::string(info.param.failure.name)
                                    + (info.param.source == Live ? "Live" : "Snapshotted");
                         });

// ---- what the copy holds -------------------------------------------------------------

const RecordValue* FindValue(const RecordKey* record, const wchar_t* name)
{
    // The comparison is exact, including case. The returned pointer belongs to the record's tree
    // and is valid only as long as that tree; NULL means the name was not captured.
    for (int i = 0; i < record->values.GetCount(); ++i) {
        if (lstrcmpW(CRecordTree::ValueAt(record, i)->name, name) == 0)
            return CRecordTree::ValueAt(record, i);
    }
    return NULL;
}

TEST_F(RecordsFixture, TheCopyHoldsWhatTheWalksMeet)
{
    ASSERT_TRUE(WriteRecordValue(kMeetings, L"Halvex", L"500", L"DefInstallDir", L"C:\\Halvex"));
    // The data of 300 characters does not fit, so the entry is kept with dataRead false, and the
    // values after it are still captured.
    ASSERT_TRUE(WriteRecordValue(kMeetings, L"Halvex", L"500", L"b-long.dll", Repeat(L'L', 300)));
    ASSERT_TRUE(WriteRecordValue(kMeetings, L"Halvex", L"500", L"c-after.dll", L"C:\\after.dll"));
    ASSERT_TRUE(WriteUnterminatedRecordValue(kMeetings, L"Halvex", L"500", L"d-bare.dll", L"C:\\bare.dll"));
    // This name has 301 characters and ends the capture of the record's values. That leaves four:
    // DefInstallDir, b-long.dll, c-after.dll and d-bare.dll. The value written next, f-unseen.dll,
    // must therefore be absent.
    ASSERT_TRUE(WriteRecordValue(kMeetings, L"Halvex", L"500", L"e" + Repeat(L'n', 300), L"C:\\name.dll"));
    ASSERT_TRUE(WriteRecordValue(kMeetings, L"Halvex", L"500", L"f-unseen.dll", L"C:\\unseen.dll"));
    ASSERT_TRUE(WriteRecordValue(kMeetings, L"Locked", L"500", L"x.dll", L"C:\\x.dll"));
    // The parent still lists the denied set by name, so the copy holds it as a child with opened
    // false and no children of its own.
    Deny(std::wstring(kMeetings) + L"\\Locked");

    CRecordTree tree;
    tree.Capture();

    ASSERT_TRUE(tree.IsRootOpened());
    ASSERT_EQ(1, tree.GetGroupCount());
    const RecordKey* group = tree.GetGroup(0);
    ASSERT_EQ(2, group->children.GetCount());
    const RecordKey* halvex = CRecordTree::ChildAt(group, 0);
    const RecordKey* locked = CRecordTree::ChildAt(group, 1);
    EXPECT_STREQ(L"Halvex", halvex->name);
    EXPECT_TRUE(halvex->opened);
    EXPECT_STREQ(L"Locked", locked->name);
    EXPECT_FALSE(locked->opened);
    EXPECT_EQ(0, locked->children.GetCount());

    ASSERT_EQ(1, halvex->children.GetCount());
    const RecordKey* record = CRecordTree::ChildAt(halvex, 0);
    EXPECT_TRUE(record->hasDefInstallDir);
    EXPECT_STREQ(L"C:\\Halvex", record->defInstallDir);
    // The values up to the name that does not fit ("e..."): the long data keeps its name.
    EXPECT_EQ(4, record->values.GetCount());
    const RecordValue* longData = FindValue(record, L"b-long.dll");
    ASSERT_TRUE(longData != NULL);
    EXPECT_FALSE(longData->dataRead);
    const RecordValue* after = FindValue(record, L"c-after.dll");
    ASSERT_TRUE(after != NULL);
    EXPECT_TRUE(after->dataRead);
    EXPECT_STREQ(L"C:\\after.dll", after->data);
    const RecordValue* bare = FindValue(record, L"d-bare.dll");
    ASSERT_TRUE(bare != NULL);
    // The registry data was stored without a terminating null, so this comparison also checks that
    // the copy ends the string itself.
    EXPECT_STREQ(L"C:\\bare.dll", bare->data);
    EXPECT_TRUE(FindValue(record, L"DefInstallDir") != NULL);
    EXPECT_TRUE(FindValue(record, L"f-unseen.dll") == NULL);
}


// ---- the other inputs of the later steps ------------------------------------------------

const wchar_t kRecorderKey[] = L"software\\zenqo\\RecorderPlayback";
const wchar_t kQxasKey[] = L"Software\\Zenqo\\QXAS";
// Registry paths ignore case, so this and the next constant name the same path. They differ in
// hive: the title is read from the current user, the list from the local machine.
const wchar_t kSmtTitleKey[] = L"Software\\zenqo\\SMTShortcut";
const wchar_t kSmtListKey[] = L"SOFTWARE\\Zenqo\\SMTShortcut";

// These tests write to the real user and machine hives, so they need write access to both.
// Cleaning before each test as well as after keeps values left by an aborted run from changing the
// results.
class SnapshotValues : public ::testing::Test {
protected:
    void SetUp() override { CleanUp(); }
    void TearDown() override { CleanUp(); }
    static void CleanUp()
    {
        DeleteRegTreeIn(HKEY_CURRENT_USER, kRecorderKey);
        // The view flag must match the one used when the value is written, or a 64-bit process
        // would clean a different key.
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kQxasKey, KEY_WOW64_32KEY);
        DeleteRegTreeIn(HKEY_CURRENT_USER, kQxasKey);
        DeleteRegTreeIn(HKEY_CURRENT_USER, kSmtTitleKey);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kSmtListKey);
    }
};

TEST_F(SnapshotValues, HoldTheToolAndShortcutValuesAfterTheirKeysAreGone)
{
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, kRecorderKey, L"player_shortcut", L"C:\\Links\\Player.lnk"));
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, kRecorderKey, L"rp_start_dir", L"C:\\Player"));
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, kRecorderKey, L"MSIAuthor", L"C:\\Author\\msiun.exe"));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kQxasKey, L"Path", L"C:\\Qxas\\machine.exe", KEY_WOW64_32KEY));
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, kQxasKey, L"Path", L"C:\\Qxas\\user.exe"));
    const std::wstring title = Repeat(L'T', 400);   // more than a path buffer, within its 512
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, kSmtTitleKey, L"Title", title));
    // Number 2 is left out on purpose: the list has to stop there, so "Short-Cut3" is not
    // collected and the count is 1.
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kSmtListKey, L"Short-Cut1", L"C:\\Links\\One.lnk"));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kSmtListKey, L"Short-Cut3", L"C:\\Links\\Three.lnk"));

    CSuiteSnapshot snapshot;
    snapshot.Take();
    // Deleting the keys before the checks proves that the snapshot holds its own copies.
    CleanUp();

    ASSERT_TRUE(snapshot.IsTaken());
    EXPECT_TRUE(snapshot.recorder.keyOpened);
    EXPECT_TRUE(snapshot.recorder.playerShortcut.read);
    EXPECT_STREQ(L"C:\\Links\\Player.lnk", snapshot.recorder.playerShortcut.text);
    // startPlayer was never written although its key exists: a missing value shows as read false
    // while keyOpened stays true.
    EXPECT_FALSE(snapshot.recorder.startPlayer.read);
    EXPECT_STREQ(L"C:\\Player", snapshot.recorder.startDir.text);
    EXPECT_STREQ(L"C:\\Author\\msiun.exe", snapshot.recorder.msiAuthor.text);
    EXPECT_FALSE(snapshot.recorder.olAuthor.read);
    // The machine-wide key is read first.
    EXPECT_STREQ(L"C:\\Qxas\\machine.exe", snapshot.qxas.path.text);
    EXPECT_TRUE(snapshot.smt.titleRead);
    EXPECT_EQ(title, std::wstring(snapshot.smt.title));
    // The list ends at the first missing number.
    ASSERT_EQ(1, snapshot.smt.files.GetCount());
    EXPECT_STREQ(L"C:\\Links\\One.lnk", static_cast<const wchar_t*>(snapshot.smt.files.GetAt(0)));
}

// Only the user's key exists here, so the path must come from the fallback. The recorder and
// shortcut parts, with no keys at all, must report nothing read and an empty list.
TEST_F(SnapshotValues, TakeTheUsersQxasPathWithoutAMachineKey)
{
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, kQxasKey, L"Path", L"C:\\Qxas\\user.exe"));

    CSuiteSnapshot snapshot;
    snapshot.Take();

    EXPECT_TRUE(snapshot.qxas.keyOpened);
    EXPECT_STREQ(L"C:\\Qxas\\user.exe", snapshot.qxas.path.text);
    EXPECT_FALSE(snapshot.recorder.keyOpened);
    EXPECT_FALSE(snapshot.smt.titleRead);
    EXPECT_EQ(0, snapshot.smt.files.GetCount());
}

} // namespace
