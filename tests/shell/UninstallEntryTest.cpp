// The Add/Remove Programs entry of "/R": its values and their order, where it
// is written for an administrator and for a restricted user, and the folder
// read back from its command. Wine's user is always an elevated
// administrator, so the restricted user's branches get the machine key's
// outcome and the group handed in.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include "shell/UninstallEntry.h"
#include "suitedata/UninstallEntryValues.h"
#include <algorithm>

using namespace qxtest;

namespace {

// Used below HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER as it stands, and below HKEY_USERS with
// ".DEFAULT\" in front. The tests write and delete the real keys at these places.
const std::wstring kEntry = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvalinkMeetingClient";
// The file name is setup-copy.exe, yet ExpectEntry wants qxcliun.exe in the command and the icon,
// so only the folder of this path may reach the values.
const wchar_t kProgram[] = L"C:\\Program Files (x86)\\Zenqo\\setup-copy.exe";
// The order counts only in AreWrittenInTheirOrder, which compares this list with the table as it
// stands. ExpectEntry sorts a copy and checks just the set of names.
const std::vector<std::wstring> kOrder = {L"DisplayName", L"UninstallString", L"DisplayIcon", L"Publisher",
                                          L"URLInfoAbout", L"HelpLink", L"Contact", L"InstallerGroup"};

// Value names as the key lists them (Wine lists them sorted by name).
std::vector<std::wstring> ValueNames(HKEY root, const std::wstring& key, REGSAM view)
{
    std::vector<std::wstring> names;
    HKEY opened = NULL;
    // A key that does not open gives an empty list, which ExpectEntry reports as a mismatch with
    // the expected names.
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // RegEnumValueW replaces the buffer size with the length of the name it returned, so the
        // size has to be set again for each value.
        DWORD chars = 256;
        if (RegEnumValueW(opened, i, name, &chars, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    RegCloseKey(opened);
    return names;
}

DWORD ReadDword(HKEY root, const std::wstring& key, const wchar_t* name, REGSAM view)
{
    // The zero is also the result when the key or the value is missing. It differs from the groups
    // 544 and 545 the tests expect, so a missing value fails the comparison.
    DWORD value = 0;
    DWORD bytes = sizeof(value);
    HKEY opened = NULL;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
        return 0;
    RegQueryValueExW(opened, name, NULL, NULL, reinterpret_cast<BYTE*>(&value), &bytes);
    RegCloseKey(opened);
    return value;
}

class UninstallEntry : public ::testing::Test {
protected:
    // Clearing before the test as well as after it keeps entries left by an aborted run from
    // deciding the outcome.
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        // The machine entry is created and read with KEY_WOW64_32KEY, so it must be deleted
        // through the same view. Without the flag a 64-bit test program would look at another key.
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kEntry, KEY_WOW64_32KEY);
        DeleteRegTreeIn(HKEY_CURRENT_USER, kEntry);
        DeleteRegTreeIn(HKEY_USERS, L".DEFAULT\\" + kEntry);
    }
    static UninstallEntryValues Values(DWORD group)
    {
        UninstallEntryValues values;
        // EXPECT_TRUE is needed because the ASSERT macros return without a value and so compile
        // only in functions returning void.
        EXPECT_TRUE(ComputeUninstallEntryValues(GetModuleHandleW(NULL), kProgram, group, &values));
        return values;
    }
    static void ExpectEntry(HKEY root, REGSAM view, DWORD group)
    {
        std::vector<std::wstring> names = ValueNames(root, kEntry, view);
        std::vector<std::wstring> expected = kOrder;
        // Both lists are sorted because the enumeration does not give the order of writing. An
        // extra value fails the comparison just as a missing one does.
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, names);
        EXPECT_EQ(L"Zenqo", GetRegString(root, kEntry, L"DisplayName", view));
        EXPECT_EQ(L"\"C:\\Program Files (x86)\\Zenqo\\qxcliun.exe\"", GetRegString(root, kEntry, L"UninstallString", view));
        EXPECT_EQ(L"C:\\Program Files (x86)\\Zenqo\\qxcliun.exe,-103", GetRegString(root, kEntry, L"DisplayIcon", view));
        EXPECT_EQ(L"Customer Support", GetRegString(root, kEntry, L"Contact", view));
        EXPECT_EQ(group, ReadDword(root, kEntry, L"InstallerGroup", view));
    }
};

TEST_F(UninstallEntry, AdministratorWritesTheMachineEntryAndDeletesPerUserCopies)
{
    // Both per-user copies are planted first, so that their absence at the end shows a deletion
    // and not merely that they were never written.
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, kEntry, L"DisplayName", L"Zenqo"));
    ASSERT_TRUE(SetRegString(HKEY_USERS, L".DEFAULT\\" + kEntry, L"DisplayName", L"Zenqo"));
    HKEY machine = NULL;
    // The key is opened here and passed in as a handle, which stands for an administrator. The
    // test closes that handle itself after the call.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kEntry.c_str(), 0, NULL, 0,
                                             KEY_READ | KEY_SET_VALUE | KEY_WOW64_32KEY, NULL, &machine, NULL));
    RegisterUninstallEntryWith(machine, Values(544));
    RegCloseKey(machine);

    ExpectEntry(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, 544);
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kEntry));
    EXPECT_FALSE(RegKeyExists(HKEY_USERS, L".DEFAULT\\" + kEntry));
}

TEST_F(UninstallEntry, RestrictedUserWritesOnlyWithoutANamedMachineEntry)
{
    struct MachineState {
        const char* name;
        bool key;
        // Set only together with key. The name is what decides: a machine entry without
        // DisplayName still lets the user's entry be written.
        bool displayName;
        bool userEntry;     // the user's entry is written
    } states[] = {
        {"NoMachineEntry", false, false, true},
        {"MachineEntryWithoutName", true, false, true},
        {"MachineEntryWithName", true, true, false},
    };
    for (const MachineState& s : states) {
        SCOPED_TRACE(s.name);
        // SetUp runs once for the whole test, not once per row. Without this call the user's entry
        // written in the second row would still exist in the third, where none is expected.
        Clear();
        // Writing Publisher creates the key as a side effect, which gives a machine entry that
        // exists but has no DisplayName.
        if (s.key)
            ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kEntry, L"Publisher", L"x", KEY_WOW64_32KEY));
        if (s.displayName)
            ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kEntry, L"DisplayName", L"Zenqo", KEY_WOW64_32KEY));
        // The machine key could not be created: a restricted user (group 545).
        RegisterUninstallEntryWith(NULL, Values(545));
        // The key's existence is checked in each row, its content only where an entry is expected.
        EXPECT_EQ(s.userEntry, RegKeyExists(HKEY_CURRENT_USER, kEntry));
        if (s.userEntry)
            ExpectEntry(HKEY_CURRENT_USER, 0, 545);
    }
}

// The whole "/R" path with the group of the writing user supplied (Wine's
// token is always an administrator's): the entry records that group.
TEST_F(UninstallEntry, RecordsTheGroupOfTheUserWhoWritesIt)
{
    for (DWORD group : {545u, 547u, 544u}) {
        SCOPED_TRACE(group);
        Clear();
        RegisterUninstallEntryAs(GetModuleHandleW(NULL), group);
        EXPECT_EQ(group, ReadDword(HKEY_LOCAL_MACHINE, kEntry, L"InstallerGroup", KEY_WOW64_32KEY));
        EXPECT_EQ(L"Zenqo", GetRegString(HKEY_LOCAL_MACHINE, kEntry, L"DisplayName", KEY_WOW64_32KEY));
    }
}

// Wine keeps a key's values sorted by name, so the order written shows only in the table.
TEST(UninstallEntryValues, AreWrittenInTheirOrder)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < g_uninstallEntryValueCount; ++i)
        names.push_back(g_uninstallEntryValues[i].name);
    EXPECT_EQ(kOrder, names);
}

TEST(UninstallEntryValues, PointAtTheFixedFileNameInQuotes)
{
    UninstallEntryValues values;
    // From "D:\Apps\renamed.exe" only "D:\Apps" is kept and the fixed file name is added. The last
    // check passes a path without a backslash, which has no folder and must be refused.
    ASSERT_TRUE(ComputeUninstallEntryValues(GetModuleHandleW(NULL), L"D:\\Apps\\renamed.exe", 547, &values));
    EXPECT_STREQ(L"\"D:\\Apps\\qxcliun.exe\"", values.uninstallString);
    EXPECT_STREQ(L"D:\\Apps\\qxcliun.exe,-103", values.displayIcon);
    EXPECT_EQ(547u, values.installerGroup);
    EXPECT_FALSE(ComputeUninstallEntryValues(GetModuleHandleW(NULL), L"no-folder.exe", 544, &values));
}

TEST(UninstallCommandFolder, TakesTheQuotedAndTheUnquotedForm)
{
    // The accepted rows show that text after the closing quote is ignored. The refused ones are an
    // opening quote without its partner, a bare file name, empty quotes and an empty command.
    struct CommandCase {
        const wchar_t* command;
        const wchar_t* folder;      // NULL: none
    } cases[] = {
        {L"\"C:\\Program Files (x86)\\Zenqo\\qxcliun.exe\"", L"C:\\Program Files (x86)\\Zenqo"},
        {L"\"C:\\Program Files (x86)\\Zenqo\\qxcliun.exe\" /U", L"C:\\Program Files (x86)\\Zenqo"},
        {L"C:\\Program Files (x86)\\Zenqo\\qxcliun.exe", L"C:\\Program Files (x86)\\Zenqo"},
        {L"\"C:\\Zenqo\\qxcliun.exe", NULL},
        {L"qxcliun.exe", NULL},
        {L"\"\"", NULL},
        {L"", NULL},
    };
    for (const CommandCase& c : cases) {
        wchar_t folder[260];
        BOOL found = GetUninstallCommandFolder(c.command, folder, 260);
        // The command is narrowed character by character for the failure message, which works
        // because the commands in the table are plain ASCII.
        EXPECT_EQ(c.folder != NULL, found != FALSE) << std::string(c.command, c.command + wcslen(c.command));
        if (c.folder)
            EXPECT_STREQ(c.folder, folder);
    }
}

} // namespace
