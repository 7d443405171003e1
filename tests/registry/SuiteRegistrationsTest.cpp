// The suite's registration clean-up on the prefix's real registry: the
// helpers' selector rules and walks, the three clean-ups of stage 6 on a
// registry prepared for that stage alone, and what a locked plug-in keeps.
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include "Rig.h"
#include "RigRegistrations.h"
#include "TestSupport.h"
#include "filesystem/ComponentFiles.h"
#include "registry/SuiteRegistrations.h"
#include "suitedata/RegistrationTables.h"
#include "wizard/UnInstallDlg.h"
#include <winternl.h>

using namespace qxtest;

namespace {

// The view is named outright in the calls on HKEY_LOCAL_MACHINE, so the results do not depend on
// whether the test itself is built for 32 or 64 bits.
const REGSAM k32 = KEY_WOW64_32KEY;
const REGSAM k64 = KEY_WOW64_64KEY;
const wchar_t kSharedDlls[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";
const wchar_t kModuleUsage[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ModuleUsage";
const wchar_t kPolicies[] = L"Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy";
const wchar_t kPersisted[] =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Persisted";
const wchar_t kDeinstall[] = L"Software\\NORVALINK\\Deinstall";

// A value whose name holds an embedded NUL, as the native API can make one:
// the Win32 functions see its name cut at the NUL and cannot delete it.
bool SetValueWithEmbeddedNul(HKEY root, const std::wstring& key, const std::wstring& name, REGSAM view)
{
    typedef LONG(NTAPI * SetValueFn)(HANDLE, PUNICODE_STRING, ULONG, ULONG, PVOID, ULONG);
    // The function is looked up at run time. If it is not found, the test in the next condition
    // comes first, so no key is opened and there is nothing to close.
    SetValueFn setValue = reinterpret_cast<SetValueFn>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtSetValueKey"));
    HKEY opened = NULL;
    if (!setValue || RegCreateKeyExW(root, key.c_str(), 0, NULL, 0, KEY_SET_VALUE | view, NULL, &opened, NULL) != 0)
        return false;
    UNICODE_STRING counted;
    counted.Buffer = const_cast<wchar_t*>(name.data());
    // The length is in bytes and covers the NUL in the middle, which is what makes it part of the
    // name. kOddSharedDll has 30 characters before the NUL and 4 after it: 35 characters, or 70
    // bytes.
    counted.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    counted.MaximumLength = counted.Length;
    DWORD data = 1;
    LONG status = setValue(opened, &counted, 0, REG_DWORD, &data, sizeof(data));
    RegCloseKey(opened);
    return status == 0;
}

// Counts the values without looking at their names, so a value with an embedded NUL is included
// although it cannot be asked for by name. A key that cannot be opened counts as 0.
size_t ValueCount(HKEY root, const std::wstring& key, REGSAM view)
{
    HKEY opened = NULL;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) != 0)
        return 0;
    DWORD values = 0;
    RegQueryInfoKeyW(opened, NULL, NULL, NULL, NULL, NULL, NULL, &values, NULL, NULL, NULL, NULL);
    RegCloseKey(opened);
    return values;
}

// ---- the shared-DLL scan -------------------------------------------------------

const std::wstring kOddSharedDll = std::wstring(L"C:\\Program Files\\Zenqo\\odd.dll") + L'\0' + L"tail";

struct SharedDllCase {
    const wchar_t* name;
    // True where the scan must delete the count. The same expectation holds for both machine views
    // and for the user's key.
    bool removed;
};

// A count is expected to go when its path has a folder named exactly "zenqo" at some depth, or
// when the file is ieqxgpc.dll, both in either case. The "connect" folder below "zenqo" is spared.
// "Zenqo.dll" and "ZenqoFans" show that the name must fill a whole component.
const SharedDllCase kSharedDllCases[] = {
    {L"C:\\Program Files\\Zenqo\\Meetings\\y.dll", true},
    {L"C:\\PROGRAM FILES\\ZENQO\\CONNECT\\X.DLL", false},
    {L"C:\\Program Files (x86)\\zenqo\\connect\\z.dll", false},
    {L"C:\\Windows\\Downloaded Program Files\\IEQXGPC.DLL", true},
    {L"C:\\Apps\\ieqxgpc.dll", true},
    {L"C:\\Program Files\\Zenqo.dll", false},
    {L"C:\\Program Files\\ZenqoFans\\fan.dll", false},
    {L"C:\\Program Files\\Ostrander\\zz\\zenqo\\w.dll", true},
};

class SharedDllScan : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Only the values of the table are deleted, and not the key, because Windows and other
        // programs keep their own counts there. This also runs when an assertion ended the test
        // early.
        for (const SharedDllCase& c : kSharedDllCases) {
            DeleteRegValue(HKEY_LOCAL_MACHINE, kSharedDlls, c.name, k32);
            DeleteRegValue(HKEY_LOCAL_MACHINE, kSharedDlls, c.name, k64);
            DeleteRegValue(HKEY_CURRENT_USER, kSharedDlls, c.name);
        }
    }
};

// The suite's counts go from both views of HKLM and from HKCU; others stay,
// and a value that cannot be deleted does not hold the scan.
TEST_F(SharedDllScan, RemovesTheSuitesCountsInEveryViewAndPassesOverWhatCannotGo)
{
    const REGSAM views[] = {k32, k64};
    for (REGSAM view : views) {
        ASSERT_TRUE(SetValueWithEmbeddedNul(HKEY_LOCAL_MACHINE, kSharedDlls, kOddSharedDll, view));
        for (const SharedDllCase& c : kSharedDllCases)
            ASSERT_TRUE(SetRegDword(HKEY_LOCAL_MACHINE, kSharedDlls, c.name, 1, view));
    }
    for (const SharedDllCase& c : kSharedDllCases)
        ASSERT_TRUE(SetRegDword(HKEY_CURRENT_USER, kSharedDlls, c.name, 1));
    size_t before32 = ValueCount(HKEY_LOCAL_MACHINE, kSharedDlls, k32);

    RemoveSuiteSharedDlls();

    for (const SharedDllCase& c : kSharedDllCases) {
        SCOPED_TRACE(qxtest::ToUtf8(c.name));
        EXPECT_EQ(!c.removed, RegValueExists(HKEY_LOCAL_MACHINE, kSharedDlls, c.name, k32));
        EXPECT_EQ(!c.removed, RegValueExists(HKEY_LOCAL_MACHINE, kSharedDlls, c.name, k64));
        EXPECT_EQ(!c.removed, RegValueExists(HKEY_CURRENT_USER, kSharedDlls, c.name));
    }
    size_t removed = 0;
    for (const SharedDllCase& c : kSharedDllCases)
        removed += c.removed ? 1 : 0;
    // The odd value is still there: nothing else went.
    EXPECT_EQ(before32 - removed, ValueCount(HKEY_LOCAL_MACHINE, kSharedDlls, k32));
}

// ---- elevation policies ---------------------------------------------------------

const wchar_t kMeetingPolicy[] = L"{11111111-2222-4333-8444-555555555555}";
const wchar_t kAgentPolicy[] = L"{22222222-3333-4444-8555-666666666666}";
const wchar_t kToolsPolicy[] = L"{33333333-4444-4555-8666-777777777777}";
const wchar_t kUserPolicy[] = L"{44444444-5555-4666-8777-888888888888}";
// The one policy that no owner names properly, so it must outlast each of the cases. It stands in
// both hives.
const wchar_t kOtherPolicy[] = L"{55555555-6666-4777-8888-999999999999}";

// A key of the suite that may point to an elevation policy by its id. The view says where the
// owner is written; the policy it names is looked for in both views.
struct PolicyOwner {
    HKEY root;
    REGSAM view;
    const wchar_t* name;        // below "SOFTWARE\Zenqo"
    const wchar_t* policy;      // the ElvPolicyKey value, NULL for none
};

// The names ending in "319" belong to the agent side, the others to the meeting side. Each side
// has an owner with an unfit value. If the empty one were appended to the policies' path, the
// whole key would go; the one with "\\Detail" names a key that the test really creates, so
// following it would show.
const PolicyOwner kOwners[] = {
    {HKEY_LOCAL_MACHINE, k32, L"Halvex", kMeetingPolicy},
    {HKEY_LOCAL_MACHINE, k32, L"Roamlink319", kAgentPolicy},
    {HKEY_LOCAL_MACHINE, k32, L"Recorder319", NULL},
    // Values that name no policy: the policies' key itself, another's subtree.
    {HKEY_LOCAL_MACHINE, k32, L"Broken", L""},
    {HKEY_LOCAL_MACHINE, k32, L"Broken319", L"{55555555-6666-4777-8888-999999999999}\\Detail"},
    // Written by a 64-bit installer.
    {HKEY_LOCAL_MACHINE, k64, L"Tools", kToolsPolicy},
    {HKEY_CURRENT_USER, 0, L"Halvex", kUserPolicy},
};

struct Policy {
    HKEY root;
    const wchar_t* id;
};

// Each policy is laid in the hive where its owner stands. kOtherPolicy is laid in both hives.
const Policy kLaidPolicies[] = {
    {HKEY_LOCAL_MACHINE, kMeetingPolicy}, {HKEY_LOCAL_MACHINE, kAgentPolicy}, {HKEY_LOCAL_MACHINE, kToolsPolicy},
    {HKEY_LOCAL_MACHINE, kOtherPolicy},   {HKEY_CURRENT_USER, kUserPolicy},   {HKEY_CURRENT_USER, kOtherPolicy},
};

struct PolicyCase {
    const char* name;
    HKEY root;
    // TRUE chooses the meeting side's owners, FALSE the agent side's.
    BOOL selector;
    // The hive is part of the entry because the same id can stand in both hives. An entry looks
    // like "HKLM{11111111-...}".
    std::set<std::wstring> removed;     // "HKLM" or "HKCU" + id
};

// The machine's meeting side loses two policies, one named by an owner in the 32-bit view and one
// by an owner in the 64-bit view. The user's agent side loses none, as no owner with "319" is laid
// under HKEY_CURRENT_USER.
const PolicyCase kPolicyCases[] = {
    {"MachineMeetingSide", HKEY_LOCAL_MACHINE, TRUE,
     {std::wstring(L"HKLM") + kMeetingPolicy, std::wstring(L"HKLM") + kToolsPolicy}},
    {"MachineAgentSide", HKEY_LOCAL_MACHINE, FALSE, {std::wstring(L"HKLM") + kAgentPolicy}},
    {"UserMeetingSide", HKEY_CURRENT_USER, TRUE, {std::wstring(L"HKCU") + kUserPolicy}},
    {"UserAgentSide", HKEY_CURRENT_USER, FALSE, {}},
};

class PolicyTable : public ::testing::TestWithParam<PolicyCase> {
protected:
    void TearDown() override
    {
        // Both views are emptied so that the next parameter does not meet owners or policies of
        // this one.
        for (REGSAM view : {k32, k64}) {
            DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Zenqo", view);
            DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kPolicies, view);
        }
        DeleteRegTreeIn(HKEY_CURRENT_USER, L"SOFTWARE\\Zenqo");
        DeleteRegTreeIn(HKEY_CURRENT_USER, kPolicies);
    }
};

TEST_P(PolicyTable, FollowsOnlyTheChosenOwnersGuidsInBothViews)
{
    const PolicyCase& c = GetParam();
    for (const PolicyOwner& owner : kOwners) {
        std::wstring key = std::wstring(L"SOFTWARE\\Zenqo\\") + owner.name;
        if (owner.policy)
            ASSERT_TRUE(SetRegString(owner.root, key, L"ElvPolicyKey", owner.policy, owner.view));
        else
            ASSERT_TRUE(CreateRegKey(owner.root, key, owner.view));
    }
    // The machine's policies in both views, each with a key below it.
    for (const Policy& policy : kLaidPolicies) {
        for (REGSAM view : {k32, k64})
            ASSERT_TRUE(SetRegString(policy.root, std::wstring(kPolicies) + L"\\" + policy.id + L"\\Detail",
                                     L"AppName", L"qxmeeting.exe", view));
    }

    CUnInstallDlg dlg;
    RemoveElevationPolicies(&dlg, c.root, c.selector);

    for (const Policy& policy : kLaidPolicies) {
        std::wstring hive = policy.root == HKEY_LOCAL_MACHINE ? L"HKLM" : L"HKCU";
        bool removed = c.removed.count(hive + policy.id) > 0;
        for (REGSAM view : {k32, k64}) {
            SCOPED_TRACE(qxtest::ToUtf8(hive + policy.id) + (view == k32 ? " 32-bit view" : " 64-bit view"));
            std::wstring detail = std::wstring(kPolicies) + L"\\" + policy.id + L"\\Detail";
            EXPECT_EQ(!removed, RegKeyExists(policy.root, detail, view));
        }
    }
    // The owners stay; the step deletes only what they name.
    for (const PolicyOwner& owner : kOwners)
        EXPECT_TRUE(RegKeyExists(owner.root, std::wstring(L"SOFTWARE\\Zenqo\\") + owner.name, owner.view));
}

INSTANTIATE_TEST_SUITE_P(Cases, PolicyTable, ::testing::ValuesIn(kPolicyCases),
                         [](const ::testing::TestParamInfo<PolicyCase>& info) { return info.param.name; });

// ---- compatibility records ------------------------------------------------------

const std::wstring kOddRecord = std::wstring(L"C:\\X\\zenqo\\500\\qxinst.exe") + L'\0' + L"odd";

// Two expectations for one record, one for each value of the selector. A record false in both must
// stay whichever side is cleaned.
struct RecordCase {
    const wchar_t* name;
    bool removedByTrue;
    bool removedByFalse;
};

// A record goes when the file is qxinst.exe and its path has the "zenqo" folder with a number
// below it: 319 falls to FALSE, 500 and 501 to TRUE. The record without that folder and the one
// for setup.exe stay for both.
const RecordCase kRecords[] = {
    {L"C:\\X\\zenqo\\319\\qxinst.exe", false, true},
    {L"C:\\X\\zenqo\\500\\qxinst.exe", true, false},
    {L"C:\\X\\QXINST.EXE", false, false},
    {L"C:\\X\\zenqo\\500\\setup.exe", false, false},
    {L"C:\\Y\\zenqo\\501\\qxinst.exe", true, false},
};

class CompatibilityRecords : public ::testing::TestWithParam<BOOL> {
protected:
    // The key is deleted as a whole, which also takes the odd record that no Win32 call could
    // delete by its name. The final count of the next run relies on this empty start.
    void TearDown() override { DeleteRegTreeIn(HKEY_CURRENT_USER, kPersisted); }
};

TEST_P(CompatibilityRecords, RemoveTheSetupProgramsRecordsOfTheChosenSide)
{
    BOOL selector = GetParam();
    ASSERT_TRUE(SetValueWithEmbeddedNul(HKEY_CURRENT_USER, kPersisted, kOddRecord, 0));
    // A name longer than the walk's buffer, listed before the others: passed over, not the end.
    const std::wstring longName = L"C:\\A\\" + std::wstring(300, L'x') + L"\\qxinst.exe";
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, kPersisted, longName, L"ELEVATIONCREATEPROCESS"));
    for (const RecordCase& record : kRecords)
        ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, kPersisted, record.name, L"ELEVATIONCREATEPROCESS"));

    RemoveCompatibilityRecords(selector);

    size_t removed = 0;
    for (const RecordCase& record : kRecords) {
        bool expectRemoved = selector ? record.removedByTrue : record.removedByFalse;
        removed += expectRemoved ? 1 : 0;
        EXPECT_EQ(!expectRemoved, RegValueExists(HKEY_CURRENT_USER, kPersisted, record.name)) << qxtest::ToUtf8(record.name);
    }
    EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kPersisted, longName));
    EXPECT_EQ(sizeof(kRecords) / sizeof(kRecords[0]) + 2 - removed, ValueCount(HKEY_CURRENT_USER, kPersisted, 0));
}

INSTANTIATE_TEST_SUITE_P(Selectors, CompatibilityRecords, ::testing::Values(TRUE, FALSE),
                         [](const ::testing::TestParamInfo<BOOL>& info) {
                             return std::string(info.param ? "MeetingSide" : "AgentSide");
                         });

// ---- the plug-in's shared entries ----------------------------------------------

TEST(PluginSharedEntries, RemovesTheModuleUsageKeysAndCountsThatNameThePlugin)
{
    struct Entry {
        const wchar_t* name;
        bool removed;
        bool withSubkey;        // the plain deletion cannot take it
    };
    const Entry usages[] = {
        {L"C:/WINDOWS/Downloaded Program Files/ieqxgpc.dll", true, false},
        {L"C:/A/IEQXGPC.DLL", false, false},
        {L"C:/B/ieqxgpc.dll", false, true},
        {L"C:/C/ieqxgpc.dll", true, false},
        {L"C:/windows/system32/ostrander.ocx", false, false},
    };
    const Entry counts[] = {
        {L"C:\\Windows\\Downloaded Program Files\\ieqxgpc.dll", true, false},
        {L"C:\\Windows\\Downloaded Program Files\\ieqxgpcs.dll", true, false},
        {L"C:\\A\\IEQXGPC.DLL", false, false},
        {L"C:\\Ostrander\\shared.dll", false, false},
    };
    const wchar_t kPluginCounts[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
    for (const Entry& usage : usages) {
        std::wstring key = std::wstring(kModuleUsage) + L"\\" + usage.name;
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, L".Owner", L"{plug-in}", k32));
        if (usage.withSubkey)
            ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, key + L"\\Inner", k32));
    }
    for (const Entry& count : counts)
        ASSERT_TRUE(SetRegDword(HKEY_LOCAL_MACHINE, kPluginCounts, count.name, 1, k32));

    RemovePluginSharedEntries();

    for (const Entry& usage : usages) {
        std::wstring key = std::wstring(kModuleUsage) + L"\\" + usage.name;
        EXPECT_EQ(!usage.removed, RegKeyExists(HKEY_LOCAL_MACHINE, key, k32)) << qxtest::ToUtf8(usage.name);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, key, k32);
    }
    for (const Entry& count : counts) {
        EXPECT_EQ(!count.removed, RegValueExists(HKEY_LOCAL_MACHINE, kPluginCounts, count.name, k32))
            << qxtest::ToUtf8(count.name);
        DeleteRegValue(HKEY_LOCAL_MACHINE, kPluginCounts, count.name, k32);
    }
}

// ---- the rig's registrations and stage 6 ----------------------------------------

// Install records as stage 6 meets them: meeting, Outlook and agent records
// at the fourth level of the tree.
const wchar_t* const kRecordKeys[] = {
    L"Zenqo Meetings\\Halvex\\500",
    L"Zenqo Meetings\\outlook\\500",
    L"Zenqo Roamlink\\Agent\\319",
};

// What becomes of one key of the install records in the three variants of stage 6. The columns
// follow the flags in order of rank: a found player decides first, then a seen Outlook record.
struct RecordExpectation {
    const wchar_t* key;         // below the install records' root; "" for the root
    bool keptWithPlayer;
    bool keptWithOutlook;
    bool keptOtherwise;
};

const RecordExpectation kRecordExpectations[] = {
    {L"", true, true, false},
    {L"Zenqo Meetings", true, true, false},
    // A first-level group without Outlook records: the Outlook variant keeps the top two levels.
    {L"Zenqo Roamlink", true, true, false},
    {L"Zenqo Meetings\\Halvex", true, false, false},
    {L"Zenqo Meetings\\Halvex\\500", false, false, false},
    {L"Zenqo Meetings\\outlook", true, true, false},
    {L"Zenqo Meetings\\outlook\\500", false, true, false},
    {L"Zenqo Roamlink\\Agent", true, false, false},
    {L"Zenqo Roamlink\\Agent\\319", false, false, false},
};

class RegistrationsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clean();
        ASSERT_TRUE(rig::InstallPart(L"registrations"));
        for (const rig::RegistrationTrace& trace : rig::RegistrationTraces())
            ASSERT_TRUE(trace.Present()) << qxtest::ToUtf8(trace.Describe());
    }
    void TearDown() override { Clean(); }
    static void Clean()
    {
        rig::RemoveRegistrationTraces();
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"Software\\NORVALINK", k32);
        ClearRecordedCalls();
    }
};

// The rig's keys stand where a 32-bit installer puts them: the redirected
// ones in the 32-bit view only.
TEST_F(RegistrationsFixture, RigWritesTheMachineKeysIntoThe32BitView)
{
    for (const wchar_t* path : {L"SOFTWARE\\ZENQO\\Settings", L"SOFTWARE\\Microsoft\\Office\\Excel\\Addins\\ZenqoExcelAddin.Connect"}) {
        EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, path, k32)) << qxtest::ToUtf8(path);
        EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, path, k64)) << qxtest::ToUtf8(path);
    }
    std::wstring classKey = std::wstring(L"SOFTWARE\\Classes\\") + g_pluginBlock[0].path;
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, classKey, k32));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, classKey, k64));
}

struct Stage6Case {
    const char* name;
    BOOL nbrPlayerFound;
    BOOL outlookRecordSeen;
    // Groups that must still be present after the stage; a group left out is expected to be gone.
    std::set<rig::RegistrationGroup> kept;
};

// Kept in each variant of stage 6. The plug-in is among them because that test runs no component
// pass that could delete its DLL beforehand; PluginStates shows the group going once the DLL is
// deleted.
const std::set<rig::RegistrationGroup> kAlwaysKept = {rig::RegGroupPlugin, rig::RegGroupOutlookAddin,
                                                      rig::RegGroupCanary, rig::RegGroupHostKey};

// Takes its set by value and adds the common groups to that copy. It reads kAlwaysKept while
// kStage6Cases is being initialised, and within one source file this happens in the order of
// definition, so kAlwaysKept must stay above the cases.
std::set<rig::RegistrationGroup> With(std::set<rig::RegistrationGroup> groups)
{
    groups.insert(kAlwaysKept.begin(), kAlwaysKept.end());
    return groups;
}

// The first case sets both flags to show that the player outranks the Outlook record. Without the
// player, the company, vendor and COM server groups no longer stay. With neither flag set, only
// the common groups are left.
const Stage6Case kStage6Cases[] = {
    // The meeting side's and the agent's shares only.
    {"PlayerFound", TRUE, TRUE,
     With({rig::RegGroupTable, rig::RegGroupProductLines, rig::RegGroupSharedDlls, rig::RegGroupRunValue,
           rig::RegGroupCompanies, rig::RegGroupMachineVendor, rig::RegGroupUserVendor,
           rig::RegGroupMachineFormerVendor, rig::RegGroupComServers})},
    // Everything but what the Outlook component still needs.
    {"OutlookRecordSeen", FALSE, TRUE,
     With({rig::RegGroupTable, rig::RegGroupProductLines, rig::RegGroupSharedDlls, rig::RegGroupRunValue,
           rig::RegGroupMachineFormerVendor})},
    {"Neither", FALSE, FALSE, With({})},
};

// The parameter comes in through WithParamInterface because the fixture already derives from Test;
// TestWithParam would bring in a second Test base.
class Stage6Table : public RegistrationsFixture, public ::testing::WithParamInterface<Stage6Case> {};

TEST_P(Stage6Table, LeavesWhatItsVariantKeeps)
{
    const Stage6Case& c = GetParam();
    for (const wchar_t* record : kRecordKeys)
        ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, std::wstring(kDeinstall) + L"\\" + record, L"DefInstallDir",
                                 L"C:\\Zenqo", k32));

    CUnInstallDlg dlg;
    dlg.nbrPlayerFound = c.nbrPlayerFound;
    dlg.outlookRecordSeen = c.outlookRecordSeen;
    // A record filter in force around the stage (the agent side's). Each
    // step runs with the filter it means and puts the caller's back, and a
    // filter scopes the install records only: the rig's keys named "RA" and
    // "319" below the other keys go with them.
    dlg.recordFilterMode = RecordFilterAgent;
    dlg.stage = StageSuiteRegistry;
    dlg.StepRemoval();

    EXPECT_EQ(static_cast<unsigned>(StageAgentLeftovers), dlg.stage);
    EXPECT_EQ(RecordFilterAgent, dlg.recordFilterMode);
    for (const rig::RegistrationTrace& trace : rig::RegistrationTraces())
        EXPECT_EQ(c.kept.count(trace.group) > 0, trace.Present()) << qxtest::ToUtf8(trace.Describe());
    for (const rig::Trace& trace : rig::Inventory()) {
        if (trace.part == L"registrations" && trace.canary)
            EXPECT_TRUE(trace.present) << qxtest::ToUtf8(trace.what);
    }
    for (const RecordExpectation& record : kRecordExpectations) {
        bool kept = c.nbrPlayerFound ? record.keptWithPlayer
                    : c.outlookRecordSeen ? record.keptWithOutlook
                                          : record.keptOtherwise;
        std::wstring key = *record.key ? std::wstring(kDeinstall) + L"\\" + record.key : kDeinstall;
        EXPECT_EQ(kept, RegKeyExists(HKEY_LOCAL_MACHINE, key, k32)) << qxtest::ToUtf8(key);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, Stage6Table, ::testing::ValuesIn(kStage6Cases),
                         [](const ::testing::TestParamInfo<Stage6Case>& info) { return info.param.name; });

// Stages 2 and 3 run the full clean-up before any component pass; then the
// download cache's plug-in is deleted or found locked, and stage 6 runs it
// again. A locked plug-in keeps its class and interface keys and its module
// usage entry; its distribution unit and shared-DLL count are gone either way.
class PluginStates : public RegistrationsFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(PluginStates, LockedPluginKeepsOnlyItsClassInterfacesAndModuleUsage)
{
    bool locked = GetParam();
    std::unique_ptr<HeldLibrary> browser;
    if (locked) {
        browser.reset(new HeldLibrary(rig::PluginDllPath()));
        ASSERT_TRUE(browser->IsHeld());
    }

    CUnInstallDlg dlg;
    dlg.RemoveSuiteRegistrations();
    dlg.RemoveSuiteRegistrations();
    RemoveComponentFiles(&dlg, rig::DownloadCacheFolder().c_str());
    EXPECT_EQ(!locked, dlg.pluginDllRemoved == TRUE);
    dlg.RemoveSuiteRegistrations();

    EXPECT_EQ(locked, FileExists(rig::PluginDllPath()));
    for (const rig::RegistrationTrace& trace : rig::RegistrationTraces()) {
        bool kept = trace.group == rig::RegGroupCanary || trace.group == rig::RegGroupHostKey
                    || trace.group == rig::RegGroupOutlookAddin
                    || (locked && trace.group == rig::RegGroupPlugin);
        EXPECT_EQ(kept, trace.Present()) << qxtest::ToUtf8(trace.Describe());
    }
    for (int i = 0; i < g_pluginBlockCount; ++i) {
        REGSAM view = g_pluginBlock[i].root == HKEY_LOCAL_MACHINE ? k32 : 0;
        bool distributionUnit = std::wstring(g_pluginBlock[i].path).find(L"Distribution Units") != std::wstring::npos;
        EXPECT_EQ(locked && !distributionUnit, RegKeyExists(g_pluginBlock[i].root, g_pluginBlock[i].path, view))
            << qxtest::ToUtf8(g_pluginBlock[i].path);
    }
}

INSTANTIATE_TEST_SUITE_P(Plugin, PluginStates, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Locked" : "Free");
                         });

} // namespace

// ---- a plug-in DLL that an earlier run deleted -----------------------------------

namespace {

// The plug-in's class keys (HKCR and HKLM below "SOFTWARE\Classes").
std::vector<int> PluginClassRows()
{
    std::vector<int> rows;
    for (int i = 0; i < g_pluginBlockCount; ++i) {
        if (std::wstring(g_pluginBlock[i].path).find(L"CLSID\\") != std::wstring::npos)
            rows.push_back(i);
    }
    return rows;
}

REGSAM BlockView(int row)
{
    return g_pluginBlock[row].root == HKEY_LOCAL_MACHINE ? k32 : 0;
}

enum PluginServer {
    ServerThere,        // the class keys name the DLL, which is there
    ServerGone,         // the DLL went in an earlier run: its class keys name a missing file
    ServerNotAFullPath, // the class keys name the DLL by a bare name: nothing can be judged
    NoClassLeft,        // an earlier run got as far as the class keys
};

struct PluginServerCase {
    const char* name;
    PluginServer server;
    bool kept;
};

const PluginServerCase kPluginServerCases[] = {
    {"DllThere", ServerThere, true},
    {"DllGone", ServerGone, false},
    {"ServerNotAFullPath", ServerNotAFullPath, true},
    {"NoClassLeft", NoClassLeft, false},
};

class OrphanedPlugin : public RegistrationsFixture, public ::testing::WithParamInterface<PluginServerCase> {};

// No run deleted the DLL this time (pluginDllRemoved stays 0): the plug-in's
// class, interface and module-usage keys go when no class key names a server
// file that is there.
TEST_P(OrphanedPlugin, RegistrationGoesWhenNoClassNamesAServerThatIsThere)
{
    const PluginServerCase& c = GetParam();
    if (c.server != ServerThere)
        ASSERT_TRUE(DeleteFileW(rig::PluginDllPath().c_str()));
    for (int row : PluginClassRows()) {
        const RootedKey& key = g_pluginBlock[row];
        ASSERT_EQ(rig::PluginDllPath(), GetRegString(key.root, std::wstring(key.path) + L"\\InprocServer32", L"",
                                                     BlockView(row)));
    }
    for (int row : PluginClassRows()) {
        const RootedKey& key = g_pluginBlock[row];
        if (c.server == ServerNotAFullPath)
            ASSERT_TRUE(SetRegString(key.root, std::wstring(key.path) + L"\\InprocServer32", L"", L"ieqxgpc.dll",
                                     BlockView(row)));
        if (c.server == NoClassLeft)
            DeleteRegTreeIn(key.root, key.path, BlockView(row));
    }

    CUnInstallDlg dlg;
    dlg.RemoveSuiteRegistrations();

    EXPECT_FALSE(dlg.pluginDllRemoved);
    for (const rig::RegistrationTrace& trace : rig::RegistrationTraces()) {
        if (trace.group == rig::RegGroupPlugin && (c.server != NoClassLeft || trace.key.find(L"CLSID\\") == std::wstring::npos))
            EXPECT_EQ(c.kept, trace.Present()) << qxtest::ToUtf8(trace.Describe());
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, OrphanedPlugin, ::testing::ValuesIn(kPluginServerCases),
                         [](const ::testing::TestParamInfo<PluginServerCase>& info) { return info.param.name; });

// With the network-recording player found, stage 6 takes the meeting side's
// and the agent's clean-ups: a plug-in whose DLL stage 3 deleted loses its
// registration there as in the full clean-up.
TEST_F(RegistrationsFixture, PlayerFoundStage6RemovesAFreedPluginsRegistration)
{
    CUnInstallDlg dlg;
    RemoveComponentFiles(&dlg, rig::DownloadCacheFolder().c_str());
    ASSERT_TRUE(dlg.pluginDllRemoved);
    dlg.nbrPlayerFound = TRUE;
    dlg.stage = StageSuiteRegistry;
    dlg.StepRemoval();

    for (const rig::RegistrationTrace& trace : rig::RegistrationTraces()) {
        if (trace.group == rig::RegGroupPlugin)
            EXPECT_FALSE(trace.Present()) << qxtest::ToUtf8(trace.Describe());
    }
    for (int i = 0; i < g_pluginBlockCount; ++i)
        EXPECT_FALSE(RegKeyExists(g_pluginBlock[i].root, g_pluginBlock[i].path, BlockView(i)))
            << qxtest::ToUtf8(g_pluginBlock[i].path);
}

} // namespace
