// The document add-in's keys under every Office version, and the client's
// uninstall entry under the machine, the user and every loaded profile.
#include <gtest/gtest.h>
#include "TestSupport.h"
#include "registry/ClientUninstallKeys.h"
#include "registry/OfficeAddins.h"

using namespace qxtest;

namespace {

// Relative to HKEY_CURRENT_USER. The add-in test deletes this whole tree before and after its
// work, so nothing else stored below it outlives a run.
const std::wstring kOffice = L"Software\\Microsoft\\Office";

// AddinKey(L"12.0") gives Software\Microsoft\Office\12.0\PowerPoint\AddIns\ZenqoPD; the second
// argument puts a neighbouring add-in beside it.
std::wstring AddinKey(const std::wstring& version, const std::wstring& addin = L"ZenqoPD")
{
    return kOffice + L"\\" + version + L"\\PowerPoint\\AddIns\\" + addin;
}

// Returns void because ASSERT_TRUE needs that; a failed write ends this helper but not the test
// that called it.
void WriteAddin(const std::wstring& key)
{
    ASSERT_TRUE(SetRegDword(HKEY_CURRENT_USER, key, L"AutoLoad", 1));
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, key, L"Path", L"C:\\Program Files\\Zenqo\\ZenqoPD.ppa"));
}

TEST(OfficeAddins, GoFromEveryVersionExceptAKeyWithSubkeys)
{
    // The expected result below depends on which add-in keys exist, so the test starts from an
    // empty tree.
    DeleteRegTreeIn(HKEY_CURRENT_USER, kOffice);
    const wchar_t* versions[] = {L"11.0", L"14.0", L"16.0"};
    for (const wchar_t* version : versions)
        WriteAddin(AddinKey(version));
    // A key with a subkey loses its values but stays; other add-ins stay whole.
    WriteAddin(AddinKey(L"12.0"));
    ASSERT_TRUE(CreateRegKey(HKEY_CURRENT_USER, AddinKey(L"12.0") + L"\\Settings"));
    WriteAddin(AddinKey(L"11.0", L"OtherAddin"));
    // A child of the Office key that has no PowerPoint\AddIns path below it.
    ASSERT_TRUE(CreateRegKey(HKEY_CURRENT_USER, kOffice + L"\\Common"));

    // Four ZenqoPD keys exist here: three are deleted and the 12.0 one stays. The expected 1 is
    // therefore not the number of deleted keys.
    EXPECT_EQ(1, RemoveOfficeAddinValues());

    for (const wchar_t* version : versions) {
        EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, AddinKey(version)));
        // The parent stays even where it is left empty, as under 14.0 and 16.0.
        EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, kOffice + L"\\" + version + L"\\PowerPoint\\AddIns"));
    }
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, AddinKey(L"12.0") + L"\\Settings"));
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, AddinKey(L"12.0"), L"AutoLoad"));
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, AddinKey(L"12.0"), L"Path"));
    EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, AddinKey(L"11.0", L"OtherAddin"), L"AutoLoad"));
    EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, AddinKey(L"11.0", L"OtherAddin"), L"Path"));

    DeleteRegTreeIn(HKEY_CURRENT_USER, kOffice);
    EXPECT_EQ(0, RemoveOfficeAddinValues());
}

const std::wstring kEntry = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NorvalinkMeetingClient";
const std::wstring kOtherEntry = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QxOtherProduct";

struct EntryPlace {
    const char* name;
    HKEY root;
    // Joined directly to the key path, so a prefix that isn't empty must end with a backslash.
    std::wstring prefix;    // below the root, before "Software"
    REGSAM view;
    bool goes;
};

TEST(ClientUninstallKeys, GoFromTheMachineTheUserAndEveryLoadedProfile)
{
    const EntryPlace places[] = {
        {"machine", HKEY_LOCAL_MACHINE, L"", KEY_WOW64_32KEY, true},
        {"current user", HKEY_CURRENT_USER, L"", 0, true},
        {"default profile", HKEY_USERS, L".DEFAULT\\", 0, true},
        // The suite's entry lives in the 32-bit view; a 64-bit one is none of its.
        {"machine 64-bit view", HKEY_LOCAL_MACHINE, L"", KEY_WOW64_64KEY, false},
    };
    // Every place is filled before the single removal call, so the checks also show that clearing
    // one place leaves the neighbouring entry and the 64-bit view alone.
    for (const EntryPlace& p : places) {
        ASSERT_TRUE(SetRegString(p.root, p.prefix + kEntry, L"DisplayName", L"Zenqo", p.view)) << p.name;
        ASSERT_TRUE(SetRegString(p.root, p.prefix + kOtherEntry, L"DisplayName", L"Other", p.view)) << p.name;
    }

    RemoveClientUninstallKeys();

    for (const EntryPlace& p : places) {
        EXPECT_EQ(!p.goes, RegKeyExists(p.root, p.prefix + kEntry, p.view)) << p.name;
        EXPECT_TRUE(RegKeyExists(p.root, p.prefix + kOtherEntry, p.view)) << p.name;
        DeleteRegTreeIn(p.root, p.prefix + kEntry, p.view);
        DeleteRegTreeIn(p.root, p.prefix + kOtherEntry, p.view);
    }
}

// A profile hive of another user, saved to a file; loaded under HKEY_USERS
// while the object lives when asked to.
class ProfileHive {
public:
    ProfileHive() : folder(L"profile-hive"), file(folder / L"ntuser.hiv"), loaded(false)
    {
        EnablePrivilege(SE_BACKUP_NAME);
        EnablePrivilege(SE_RESTORE_NAME);
        const std::wstring source = L"Software\\QxHiveSource";
        DeleteRegTreeIn(HKEY_CURRENT_USER, source);
        saved = SetRegString(HKEY_CURRENT_USER, source + L"\\" + kEntry, L"DisplayName", L"Zenqo");
        HKEY key = NULL;
        if (saved && RegOpenKeyExW(HKEY_CURRENT_USER, source.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            // RegSaveKeyW needs the backup privilege and fails if the file already exists.
            saved = RegSaveKeyW(key, file.c_str(), NULL) == ERROR_SUCCESS;
            RegCloseKey(key);
        }
        DeleteRegTreeIn(HKEY_CURRENT_USER, source);
    }
    // The body runs before the members are destroyed, so the hive is unloaded before its folder
    // object goes.
    ~ProfileHive() { Unload(); }
    bool Saved() const { return saved; }
    bool Load()
    {
        loaded = RegLoadKeyW(HKEY_USERS, kName, file.c_str()) == ERROR_SUCCESS;
        return loaded;
    }
    // The flag makes a repeated call, or one after a failed load, do nothing.
    void Unload()
    {
        if (loaded)
            RegUnLoadKeyW(HKEY_USERS, kName);
        loaded = false;
    }
    bool HasEntry() const { return RegKeyExists(HKEY_USERS, std::wstring(kName) + L"\\" + kEntry); }

private:
    // Reports no failure itself; a privilege that could not be enabled shows up as a failed save
    // or load.
    static void EnablePrivilege(const wchar_t* name)
    {
        HANDLE token = NULL;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
            return;
        TOKEN_PRIVILEGES privileges = {1, {{{0, 0}, SE_PRIVILEGE_ENABLED}}};
        if (LookupPrivilegeValueW(NULL, name, &privileges.Privileges[0].Luid))
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, NULL, NULL);
        CloseHandle(token);
    }
    static constexpr const wchar_t* kName = L"QxSecondUser";
    // Must be declared before file, whose initializer uses it.
    ScratchFolder folder;
    std::wstring file;
    bool saved = false;
    bool loaded;
};

TEST(ClientUninstallKeys, GoFromAProfileOnlyWhileItIsLoaded)
{
    ProfileHive notLoaded;
    ASSERT_TRUE(notLoaded.Saved());
    RemoveClientUninstallKeys();
    ASSERT_TRUE(notLoaded.Load());
    // Proves that the first call missed the entry and that the hive really holds it; without this,
    // the last check could pass on an empty hive.
    EXPECT_TRUE(notLoaded.HasEntry());

    RemoveClientUninstallKeys();
    EXPECT_FALSE(notLoaded.HasEntry());
}

TEST(ClientUninstallKeys, EntryWithASubkeyStays)
{
    // Creating the subkey also creates the entry above it. Checking the subkey afterwards covers
    // both, since a subkey cannot exist without its parent.
    ASSERT_TRUE(CreateRegKey(HKEY_CURRENT_USER, kEntry + L"\\Extra"));
    RemoveClientUninstallKeys();
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, kEntry + L"\\Extra"));
    DeleteRegTreeIn(HKEY_CURRENT_USER, kEntry);
}

} // namespace
