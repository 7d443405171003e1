// The group of the current user, the group recorded at installation, and the
// decision of the checked run.
//
// Wine's user is always an elevated administrator, so only the 544 path of
// GetUserGroup runs on the real token. The classification it applies is shown
// on token group lists built from the real built-in SIDs.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include "shell/UserGroup.h"
#include <vector>

using namespace qxtest;

namespace {

const wchar_t kEntryKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvalinkMeetingClient";

// ---- the checked run's decision ---------------------------------------------------

struct DecisionCase {
    // Becomes the last part of the test's name, so it has to be unique in its table and may hold
    // only letters, digits and underscores.
    const char* name;
    int user;
    // The rows named "Unknown" use 0 here.
    int recorded;
    bool allowed;
};

// The numbers do not rank by size. 544 may remove every recorded group listed, 547 is stopped only
// by a recorded 544, and 545 passes only when 545 was recorded. A plain comparison would fail: 547
// is allowed over 545, but 545 is not allowed over 547. A recorded 0 passes for 547 and not for
// 545.
const DecisionCase kDecisionCases[] = {
    {"AdministratorRecordedAdministrator", 544, 544, true},
    {"AdministratorRecordedPowerUser", 544, 547, true},
    {"AdministratorRecordedUser", 544, 545, true},
    {"PowerUserRecordedAdministrator", 547, 544, false},
    {"PowerUserRecordedPowerUser", 547, 547, true},
    {"PowerUserRecordedUser", 547, 545, true},
    {"PowerUserRecordedUnknown", 547, 0, true},
    {"UserRecordedUser", 545, 545, true},
    {"UserRecordedAdministrator", 545, 544, false},
    {"UserRecordedPowerUser", 545, 547, false},
    {"UserRecordedUnknown", 545, 0, false},
};

class GroupDecision : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(GroupDecision, FollowsTheTable)
{
    const DecisionCase& c = GetParam();
    // The comparison with FALSE turns the BOOL into a bool, so that any nonzero result counts as
    // allowed.
    EXPECT_EQ(c.allowed, IsGroupAllowedToUninstall(c.user, c.recorded) != FALSE);
}

INSTANTIATE_TEST_SUITE_P(Groups, GroupDecision, ::testing::ValuesIn(kDecisionCases),
                         [](const ::testing::TestParamInfo<DecisionCase>& info) { return info.param.name; });

// ---- the user's group ---------------------------------------------------------------

TEST(UserGroup, IsAdministratorsForWinesUser)
{
    EXPECT_EQ(544, GetUserGroup());
}

// The enumerators are also the indexes into TokenGroups::sids. None takes slot 0, which stays
// NULL, and a new enumerator needs a larger array.
enum SidName { None, Administrators, PowerUsers, Users, DomainUsers };

struct ClassifyCase {
    const char* name;
    SidName primary;             // None: the primary group could not be read
    // When false the test passes NULL for the list, which is a different case from a list that was
    // read and is empty.
    bool groupsRead;
    std::vector<SidName> groups;
    int expected;
};

// Administrators wins wherever it appears, as primary group or at any place in the list, then
// Power Users, and 545 is the result when neither is found. The row PowerUsersThenAdministrators
// shows that a search may not stop at the first Power Users match: it must go on to find 544.
const ClassifyCase kClassifyCases[] = {
    {"PrimaryAdministrators", Administrators, true, {Users}, 544},
    {"PrimaryPowerUsersAlsoAdministrator", PowerUsers, true, {Users, Administrators}, 544},
    {"PrimaryPowerUsers", PowerUsers, true, {Users}, 547},
    {"PowerUsersInTheList", DomainUsers, true, {PowerUsers, Users}, 547},
    {"PowerUsersThenAdministrators", DomainUsers, true, {PowerUsers, Administrators}, 544},
    {"AdministratorsThenPowerUsers", DomainUsers, true, {Administrators, PowerUsers}, 544},
    {"OrdinaryUser", DomainUsers, true, {Users}, 545},
    {"NothingRead", None, false, {}, 545},
    {"PrimaryPowerUsersListUnread", PowerUsers, false, {}, 547},
    {"PrimaryUnreadListHasAdministrators", None, true, {Users, Administrators}, 544},
};

class TokenGroups : public ::testing::TestWithParam<ClassifyCase> {
protected:
    // A failed ASSERT here makes the framework skip the test body, so no test works with a SID
    // that was not allocated. TearDown still runs and may find the array partly filled.
    void SetUp() override
    {
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        // The 2 says how many of the eight following numbers belong to the SID. The result is
        // S-1-5-32-544, and its last part is the number the classification returns for
        // administrators.
        ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS,
                                             0, 0, 0, 0, 0, 0, &sids[Administrators]));
        ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_POWER_USERS,
                                             0, 0, 0, 0, 0, 0, &sids[PowerUsers]));
        ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS,
                                             0, 0, 0, 0, 0, 0, &sids[Users]));
        // The primary group Wine gives its user: S-1-5-21-0-0-0-513.
        ASSERT_TRUE(AllocateAndInitializeSid(&nt, 5, SECURITY_NT_NON_UNIQUE, 0, 0, 0, DOMAIN_GROUP_RID_USERS,
                                             0, 0, 0, &sids[DomainUsers]));
    }
    void TearDown() override
    {
        // The loop variable is a reference so that the array slot itself is reset. Slot 0 and any
        // slot whose allocation failed are NULL and are skipped.
        for (PSID& sid : sids) {
            if (sid)
                FreeSid(sid);
            sid = NULL;
        }
    }
    PSID sids[5] = {NULL, NULL, NULL, NULL, NULL};
};

TEST_P(TokenGroups, ClassifyTheUser)
{
    const ClassifyCase& c = GetParam();
    // TOKEN_GROUPS already contains one list element, so the block has room for one more than
    // needed. It is therefore never empty, and &block[0] is valid for a row without groups.
    std::vector<BYTE> block(sizeof(TOKEN_GROUPS) + c.groups.size() * sizeof(SID_AND_ATTRIBUTES));
    TOKEN_GROUPS* groups = reinterpret_cast<TOKEN_GROUPS*>(&block[0]);
    groups->GroupCount = static_cast<DWORD>(c.groups.size());
    for (size_t i = 0; i < c.groups.size(); ++i) {
        // Only the pointer is stored. The SIDs stay owned by the fixture and are freed in
        // TearDown, after the classification has returned.
        groups->Groups[i].Sid = sids[c.groups[i]];
        groups->Groups[i].Attributes = SE_GROUP_ENABLED | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_MANDATORY;
    }
    // Each NULL stands for a part of the token that could not be read. The row NothingRead passes
    // two of them and expects 545.
    EXPECT_EQ(c.expected, ClassifyTokenGroups(c.primary == None ? NULL : sids[c.primary],
                                              c.groupsRead ? groups : NULL));
}

INSTANTIATE_TEST_SUITE_P(Tokens, TokenGroups, ::testing::ValuesIn(kClassifyCases),
                         [](const ::testing::TestParamInfo<ClassifyCase>& info) { return info.param.name; });

// ---- the recorded installer group -------------------------------------------------------

// How one copy of the suite's Add/Remove Programs entry is laid out for a case.
enum EntryState { Absent, KeyOnly, Dword545, Dword547, StringValue };

struct InstallerGroupCase {
    const char* name;
    EntryState perUser;       // HKEY_CURRENT_USER
    EntryState machine32;     // HKEY_LOCAL_MACHINE, 32-bit view
    EntryState machine64;     // HKEY_LOCAL_MACHINE, 64-bit view
    int expected;
};

// The search stops at the first key that opens, not at the first value found. In
// PerUserWithoutValueStillWins the user's key has no InstallerGroup, and the 545 in the machine
// entry is not used: the result is 544. That number is also expected when no entry exists or the
// value has the wrong type. The 64-bit machine view is never consulted.
const InstallerGroupCase kInstallerGroupCases[] = {
    {"NoEntry", Absent, Absent, Absent, 544},
    {"PerUserValue", Dword547, Absent, Absent, 547},
    {"PerUserWinsOverMachine", Dword545, Dword547, Absent, 545},
    {"PerUserWithoutValueStillWins", KeyOnly, Dword545, Absent, 544},
    {"MachineEntryIn32BitView", Absent, Dword545, Absent, 545},
    {"MachineEntryOnlyIn64BitViewIsNotRead", Absent, Absent, Dword545, 544},
    {"MachineEntryWithoutValue", Absent, KeyOnly, Dword547, 544},
    {"ValueOfAnotherTypeIsNotRead", Absent, StringValue, Absent, 544},
};

class InstallerGroup : public ::testing::TestWithParam<InstallerGroupCase> {
protected:
    void SetUp() override { RemoveEntries(); }
    void TearDown() override { RemoveEntries(); }
    static void RemoveEntries()
    {
        // The machine key is removed in both views because the rows write to both. An entry left
        // in either would change the layout of the next row.
        DeleteRegTreeIn(HKEY_CURRENT_USER, kEntryKey);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kEntryKey, KEY_WOW64_32KEY);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kEntryKey, KEY_WOW64_64KEY);
    }
    // An ASSERT in this helper ends only the helper. The test goes on to its own check, and the
    // failure is still recorded.
    static void Lay(HKEY root, REGSAM view, EntryState state)
    {
        switch (state) {
        case Absent:
            // Nothing is deleted here: an absent entry relies on RemoveEntries having run in
            // SetUp.
            return;
        case KeyOnly:
            // Writing any other value creates the key, which leaves an entry that opens but has no
            // InstallerGroup.
            ASSERT_TRUE(SetRegString(root, kEntryKey, L"DisplayName", L"Zenqo", view));
            return;
        case Dword545:
            ASSERT_TRUE(SetRegDword(root, kEntryKey, L"InstallerGroup", 545, view));
            return;
        case Dword547:
            ASSERT_TRUE(SetRegDword(root, kEntryKey, L"InstallerGroup", 547, view));
            return;
        case StringValue:
            // "5" and the terminator: four bytes, like a DWORD, but text.
            ASSERT_TRUE(SetRegString(root, kEntryKey, L"InstallerGroup", L"5", view));
            return;
        }
    }
};

TEST_P(InstallerGroup, ReadsTheEntryThatOpensFirst)
{
    const InstallerGroupCase& c = GetParam();
    // A view of 0 asks for the default one.
    Lay(HKEY_CURRENT_USER, 0, c.perUser);
    Lay(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, c.machine32);
    Lay(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, c.machine64);
    EXPECT_EQ(c.expected, GetInstallerGroup());
}

INSTANTIATE_TEST_SUITE_P(Entries, InstallerGroup, ::testing::ValuesIn(kInstallerGroupCases),
                         [](const ::testing::TestParamInfo<InstallerGroupCase>& info) { return info.param.name; });

} // namespace
