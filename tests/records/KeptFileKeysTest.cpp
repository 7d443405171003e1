// The sharing test answers from the set collected once per pass exactly as
// the walk it replaces: for each file key, a walk of every record that stays,
// comparing the short forms of the value names and of the key with lstrcmpiW.
#include "RecordsFixture.h"
#include "filesystem/KeptFileKeys.h"

using namespace qxtest;
using namespace recordtest;

namespace {

bool CountsAsStaying(int mode, const wchar_t* record)
{
    bool is319 = lstrcmpiW(record, L"319") == 0;
    return mode == 1 ? is319 || lstrcmpiW(record, L"350") == 0 : mode == 2 && !is319;
}

// The names of a key's subkeys (256-character buffer) or values (260), in index order.
std::vector<std::wstring> Names(HKEY key, bool values)
{
    std::vector<std::wstring> names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[260];
        DWORD chars = values ? 260 : 256;
        LONG result = values ? RegEnumValueW(key, i, name, &chars, NULL, NULL, NULL, NULL)
                             : RegEnumKeyExW(key, i, name, &chars, NULL, NULL, NULL, NULL);
        if (result != ERROR_SUCCESS)
            return names;
        names.push_back(name);
    }
}

HKEY OpenSubkey(HKEY parent, const std::wstring& name)
{
    HKEY key = NULL;
    return RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &key) == ERROR_SUCCESS ? key : NULL;
}

// The walk as the install records describe it, over the live registry.
bool WalkIsListedByKeptRecord(int mode, const std::wstring& fileKey)
{
    HKEY root = OpenSubkey(HKEY_LOCAL_MACHINE, kDeinstall);
    if (!root)
        return false;
    const std::wstring keyForm = ShortPath(fileKey);
    bool listed = false;
    for (const std::wstring& groupName : Names(root, false)) {
        HKEY group = OpenSubkey(root, groupName);
        if (!group)
            continue;
        for (const std::wstring& setName : Names(group, false)) {
            HKEY set = OpenSubkey(group, setName);
            listed = listed || !set;    // a record set that cannot be read keeps the file
            if (!set)
                continue;
            for (const std::wstring& recordName : Names(set, false)) {
                HKEY record = CountsAsStaying(mode, recordName.c_str()) ? OpenSubkey(set, recordName) : NULL;
                if (!record)
                    continue;
                for (const std::wstring& valueName : Names(record, true))
                    listed = listed || lstrcmpiW(ShortPath(valueName).c_str(), keyForm.c_str()) == 0;
                RegCloseKey(record);
            }
            RegCloseKey(set);
        }
        RegCloseKey(group);
    }
    RegCloseKey(root);
    return listed;
}

const wchar_t kMeetings[] = L"Zenqo Meetings";
const wchar_t kRoamlink[] = L"Zenqo Roamlink";

struct SharingCase {
    int mode;
    const wchar_t* fileKey;     // "<short-second>", "<short-third>": the short names of those files
    bool listed;
};

const SharingCase kSharingCases[] = {
    {1, L"only350.dll", true},          // only a record that stays lists it
    {1, L"ONLY350.DLL", true},
    {1, L"both.dll", true},             // a record that goes and one that stays
    {1, L"m500.dll", false},            // only a record that goes
    {1, L"nowhere.dll", false},
    {1, L"Mixed.DLL", true},
    {1, L"stra\u00dfe.dll", true},      // lstrcmpiW's equality, not an upper-cased copy's
    {1, L"qxasnt40.dll", true},         // the file keys treated apart are keys like any other here
    {1, L"QXNT40K.SYS", true},
    {1, L"outlook.dll", false},         // the Outlook set's "500" record goes in this pass
    {1, L"QxLongSecond.dll", true},     // a staying record lists its short name
    {1, L"qxlongsecond.dll", true},
    {1, L"QxLongSecond.dll.", true},    // the file system drops trailing dots and spaces
    {1, L"QxLongSecond.dll  ", true},
    {1, L"<short-third>", true},        // a staying record lists its long name
    {1, L"QxLongMissing.dll", false},   // no such file: no short form to match
    {1, L"QXLO~ZZZ.DLL", true},         // a short-looking name listed as it is
    {2, L"a319.dll", false},
    {2, L"qxnetspy.dll", false},
    {2, L"both.dll", true},
    {2, L"m500.dll", true},
    {2, L"outlook.dll", true},          // the Outlook set counts in the sharing test
    {2, L"mixed.dll", true},
    {2, L"STRASSE.DLL", true},
    {2, L"<short-second>", true},
    {0, L"both.dll", false},            // no record stays
    {0, L"only350.dll", false},
};

class KeptFileKeys : public RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        GetCurrentDirectoryW(MAX_PATH, previousFolder);
        // Short forms of bare file keys are taken in the current folder.
        ASSERT_TRUE(WriteTextFile(files / L"QxLongSecond.dll", "x"));
        ASSERT_TRUE(WriteTextFile(files / L"QxLongThird.dll", "x"));
        ASSERT_TRUE(SetCurrentDirectoryW(files.Path().c_str()));
        shortSecond = ShortPath(L"QxLongSecond.dll");
        shortThird = ShortPath(L"QxLongThird.dll");
        ASSERT_NE(L"QxLongSecond.dll", shortSecond) << "the file system gave the file no short name";

        const struct {
            const wchar_t* group;
            const wchar_t* set;
            const wchar_t* record;
            std::wstring key;
        } values[] = {
            {kMeetings, L"Halvex", L"500", L"m500.dll"},
            {kMeetings, L"Halvex", L"500", L"both.dll"},
            {kMeetings, L"Halvex", L"500", L"Mixed.DLL"},
            {kMeetings, L"Halvex", L"500", L"stra\u00dfe.dll"},
            {kMeetings, L"Halvex", L"350", L"both.dll"},
            {kMeetings, L"Halvex", L"350", L"only350.dll"},
            {kMeetings, L"Halvex", L"350", shortSecond},
            {kMeetings, L"Halvex", L"350", L"QxLongThird.dll"},
            {kMeetings, L"Halvex", L"350", L"QXLO~ZZZ.DLL"},
            {kMeetings, L"outlook", L"500", L"outlook.dll"},
            {kRoamlink, L"Agent", L"319", L"a319.dll"},
            {kRoamlink, L"Agent", L"319", L"mixed.dll"},
            {kRoamlink, L"Agent", L"319", L"qxasnt40.dll"},
            {kRoamlink, L"Agent", L"319", L"qxnetspy.dll"},
            {kRoamlink, L"Agent", L"319", L"qxnt40k.sys"},
            {kRoamlink, L"Agent", L"319", L"STRASSE.DLL"},
        };
        for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i)
            ASSERT_TRUE(WriteRecordValue(values[i].group, values[i].set, values[i].record, values[i].key,
                                         files / L"listed.dll"));
    }
    void TearDown() override
    {
        SetCurrentDirectoryW(previousFolder);
        RecordsFixture::TearDown();
    }
    std::wstring Expand(const wchar_t* key) const
    {
        std::wstring text = key;
        return text == L"<short-second>" ? shortSecond : text == L"<short-third>" ? shortThird : text;
    }
    wchar_t previousFolder[MAX_PATH];
    std::wstring shortSecond;
    std::wstring shortThird;
};

TEST_F(KeptFileKeys, AnswerAsTheWalkOverEveryStayingRecord)
{
    CRecordTree tree;
    tree.Capture();
    for (int mode = 0; mode <= 2; ++mode) {
        dlg->recordFilterMode = static_cast<RecordFilter>(mode);
        // Collected once, asked for every file, as a pass does.
        CKeptFileKeys kept;
        CollectKeptFileKeys(dlg, tree, &kept);
        EXPECT_FALSE(kept.IsStale());
        for (size_t i = 0; i < sizeof(kSharingCases) / sizeof(kSharingCases[0]); ++i) {
            const SharingCase& c = kSharingCases[i];
            if (c.mode != mode)
                continue;
            const std::wstring key = Expand(c.fileKey);
            SCOPED_TRACE(::testing::Message() << "mode " << mode << ", key " << std::string(key.begin(), key.end()));
            EXPECT_EQ(c.listed, WalkIsListedByKeptRecord(mode, key)) << "the table's expectation is wrong";
            EXPECT_EQ(c.listed, kept.Lists(key.c_str()) != FALSE);
            EXPECT_EQ(c.listed, IsListedByKeptRecord(dlg, key.c_str()) != FALSE);
        }
    }
}

// Short forms depend on the current folder: a set collected in another one is
// stale, and collected again it answers as the walk does there.
TEST_F(KeptFileKeys, AreCollectedAgainInAnotherCurrentFolder)
{
    CRecordTree tree;
    tree.Capture();
    dlg->recordFilterMode = RecordFilterMeeting;
    CKeptFileKeys kept;
    CollectKeptFileKeys(dlg, tree, &kept);
    EXPECT_TRUE(kept.Lists(L"QxLongSecond.dll"));

    ScratchFolder elsewhere(L"records-elsewhere");
    ASSERT_TRUE(SetCurrentDirectoryW(elsewhere.Path().c_str()));
    EXPECT_TRUE(kept.IsStale());
    CollectKeptFileKeys(dlg, tree, &kept);
    EXPECT_FALSE(kept.IsStale());
    EXPECT_EQ(WalkIsListedByKeptRecord(1, L"QxLongSecond.dll"), kept.Lists(L"QxLongSecond.dll") != FALSE);
    EXPECT_FALSE(kept.Lists(L"QxLongSecond.dll"));
    EXPECT_TRUE(kept.Lists(L"only350.dll"));
}

// Keys that cannot be read: a record set keeps every file, a group or a
// record is passed over.
struct UnreadableCase {
    const char* name;
    const wchar_t* denied;      // below the root
    int mode;
    const wchar_t* fileKey;
    bool listed;
};

const UnreadableCase kUnreadableCases[] = {
    {"RecordSetKeepsEveryFile", L"Zenqo Meetings\\Halvex", 2, L"nowhere.dll", true},
    {"GroupIsPassedOver", L"Zenqo Meetings", 2, L"both.dll", false},
    {"RecordIsPassedOver", L"Zenqo Meetings\\Halvex\\350", 1, L"only350.dll", false},
};

class UnreadableRecordKeys : public KeptFileKeys, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableRecordKeys, AnswerAsTheWalk)
{
    const UnreadableCase& c = GetParam();
    Deny(c.denied);
    dlg->recordFilterMode = static_cast<RecordFilter>(c.mode);
    CRecordTree tree;
    tree.Capture();
    CKeptFileKeys kept;
    CollectKeptFileKeys(dlg, tree, &kept);
    EXPECT_EQ(c.listed, WalkIsListedByKeptRecord(c.mode, c.fileKey)) << "the table's expectation is wrong";
    EXPECT_EQ(c.listed, kept.Lists(c.fileKey) != FALSE);
}

INSTANTIATE_TEST_SUITE_P(Keys, UnreadableRecordKeys, ::testing::ValuesIn(kUnreadableCases),
                         [](const ::testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

} // namespace
