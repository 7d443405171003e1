// The registry deletion primitives on real keys in both views of a 64-bit
// registry: keep depth, the record filter, the keep rules, a key in one view
// only, a denied child, odd key names, registry links, the key-emptying walk
// and the value deletion in every view.
#include <gtest/gtest.h>
#include "LogCapture.h"
#include "SuppliedTrust.h"
#include "TestSupport.h"
#include "registry/RegTree.h"
#include "util/RemovalLog.h"
#include "shell/ProgramState.h"
#include "util/Owners.h"
#include "wizard/UnInstallDlg.h"
#include <aclapi.h>
#include <memory>

using namespace qxtest;

namespace {

const wchar_t kRoot[] = L"Software\\QxRegTreeTest";
const REGSAM k32 = KEY_WOW64_32KEY;
const REGSAM k64 = KEY_WOW64_64KEY;

std::wstring Key(const std::wstring& relative)
{
    return relative.empty() ? std::wstring(kRoot) : std::wstring(kRoot) + L"\\" + relative;
}

// The canary that the registry links below name: a machine key (64-bit view)
// with a value and a subkey.
const wchar_t kVictim[] = L"Software\\QxLinkVictim";
const wchar_t kVictimTarget[] = L"\\Registry\\Machine\\Software\\QxLinkVictim";
// Where the link cases make their links, below the test root under HKCU.
const wchar_t* const kLinks[] = {L"Link", L"Tree\\Link", L"Path", L"Bag\\Link", L"Upper\\Link"};

class RegTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_hInstance = GetModuleHandleW(NULL);
        dlg.reset(new CUnInstallDlg());
        Clean();
    }
    void TearDown() override { Clean(); }
    void Clean()
    {
        for (const wchar_t* link : kLinks)
            DeleteRegLink(HKEY_CURRENT_USER, Key(link));
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kVictim, k64);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kRoot, k32);
        DeleteRegTreeIn(HKEY_LOCAL_MACHINE, kRoot, k64);
        DeleteRegTreeIn(HKEY_CURRENT_USER, kRoot);
    }
    // Makes each relative key (and its parents) below the test root in one view.
    void Make(const std::vector<std::wstring>& keys, REGSAM view = k32)
    {
        for (size_t i = 0; i < keys.size(); ++i)
            ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, Key(keys[i]), view)) << keys[i].c_str();
    }
    bool Exists(const std::wstring& relative, REGSAM view = k32)
    {
        return RegKeyExists(HKEY_LOCAL_MACHINE, Key(relative), view);
    }
    std::unique_ptr<CUnInstallDlg> dlg;
};

TEST_F(RegTreeTest, KeepDepthEmptiesTheUpperLevelsAndDeletesBelow)
{
    // Level 0 is the named key; with keep depth 3 levels 0..2 stay.
    Make({L"A\\B\\C\\D", L"A\\B2\\C2"});
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, Key(L"A\\B"), L"kept", L"1", k32));
    dlg->recordFilterMode = RecordFilterNone;
    EXPECT_NE(0, dlg->DeleteRegTree(HKEY_LOCAL_MACHINE, kRoot, 3, NoKeep));
    EXPECT_TRUE(Exists(L""));
    EXPECT_TRUE(Exists(L"A"));
    EXPECT_TRUE(Exists(L"A\\B"));
    EXPECT_TRUE(Exists(L"A\\B2"));
    EXPECT_TRUE(RegValueExists(HKEY_LOCAL_MACHINE, Key(L"A\\B"), L"kept", k32));
    EXPECT_FALSE(Exists(L"A\\B\\C"));
    EXPECT_FALSE(Exists(L"A\\B2\\C2"));

    EXPECT_EQ(0, dlg->DeleteRegTree(HKEY_LOCAL_MACHINE, kRoot, 0, NoKeep));
    EXPECT_FALSE(Exists(L""));
}

struct FilterCase {
    const char* name;
    int filter;
    std::vector<const wchar_t*> survivors;
    std::vector<const wchar_t*> gone;
};

class RegTreeFilter : public RegTreeTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(RegTreeFilter, KeepsWhatTheFilterProtects)
{
    // Deinstall-like tree: version folders with their records, an agent folder
    // "319" with a record and a nested "RA" folder, and one with a record only.
    Make({L"Suite\\500\\Rec1", L"Suite\\319\\Rec2", L"Suite\\319\\RA\\Inner", L"Suite\\RA\\Deep", L"Suite\\319b",
          L"Suite\\600\\319\\Rec3"});
    dlg->recordFilterMode = static_cast<RecordFilter>(GetParam().filter);
    dlg->DeleteRegTree(HKEY_LOCAL_MACHINE, Key(L"Suite").c_str(), 0, NoKeep);
    for (size_t i = 0; i < GetParam().survivors.size(); ++i)
        EXPECT_TRUE(Exists(GetParam().survivors[i])) << GetParam().survivors[i];
    for (size_t i = 0; i < GetParam().gone.size(); ++i)
        EXPECT_FALSE(Exists(GetParam().gone[i])) << GetParam().gone[i];
}

INSTANTIATE_TEST_SUITE_P(
    Filters, RegTreeFilter,
    ::testing::Values(
        FilterCase{"Everything", 0, {}, {L"Suite"}},
        // Meeting side: "RA" untouched with its contents; "319" stays, its other
        // subkeys go; everything else goes.
        FilterCase{"MeetingSide",
                   1,
                   {L"Suite", L"Suite\\319", L"Suite\\319\\RA\\Inner", L"Suite\\RA\\Deep", L"Suite\\600\\319"},
                   {L"Suite\\500", L"Suite\\319\\Rec2", L"Suite\\319b", L"Suite\\600\\319\\Rec3"}},
        // Agent side: only keys named "319" go, and only when nothing is left below them.
        FilterCase{"AgentSide",
                   2,
                   {L"Suite", L"Suite\\500\\Rec1", L"Suite\\319\\Rec2", L"Suite\\319\\RA\\Inner",
                    L"Suite\\RA\\Deep", L"Suite\\319b", L"Suite\\600\\319\\Rec3"},
                   {}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST_F(RegTreeTest, AgentSideDeletesAnAgentFolderWithNothingBelow)
{
    Make({L"Suite\\319", L"Suite\\500"});
    dlg->recordFilterMode = RecordFilterAgent;
    dlg->DeleteRegTree(HKEY_LOCAL_MACHINE, Key(L"Suite").c_str(), 0, NoKeep);
    EXPECT_FALSE(Exists(L"Suite\\319"));
    EXPECT_TRUE(Exists(L"Suite\\500"));
}

TEST_F(RegTreeTest, KeepRulesKeepTheNamedChildAndItsAncestors)
{
    Make({L"Vendor\\Meeting\\OutlookAddin\\Sub", L"Vendor\\Meeting\\Other", L"Vendor\\Sibling\\X",
          L"Vendor\\Meeting\\outlook"});
    dlg->recordFilterMode = RecordFilterNone;
    EXPECT_NE(0, dlg->DeleteRegTree(HKEY_LOCAL_MACHINE, Key(L"Vendor").c_str(), 0, KeepOutlookAddin));
    EXPECT_TRUE(Exists(L"Vendor\\Meeting\\OutlookAddin\\Sub"));
    EXPECT_TRUE(Exists(L"Vendor\\Meeting"));
    EXPECT_TRUE(Exists(L"Vendor"));
    EXPECT_FALSE(Exists(L"Vendor\\Meeting\\Other"));
    EXPECT_FALSE(Exists(L"Vendor\\Meeting\\outlook"));
    EXPECT_FALSE(Exists(L"Vendor\\Sibling"));

    // The other rule keeps a child named as string 1040, in any case.
    Make({L"Vendor2\\OUTLOOK\\Data", L"Vendor2\\OutlookAddin"});
    dlg->DeleteRegTree(HKEY_LOCAL_MACHINE, Key(L"Vendor2").c_str(), 0, KeepOutlook);
    EXPECT_TRUE(Exists(L"Vendor2\\OUTLOOK\\Data"));
    EXPECT_FALSE(Exists(L"Vendor2\\OutlookAddin"));
}

TEST_F(RegTreeTest, EachViewIsWalkedAndDeletedInItself)
{
    // Only in the 64-bit view of a redirected location: found there and deleted
    // there, top-level key included.
    Make({L"Only64\\A\\B"}, k64);
    EXPECT_EQ(0, dlg->DeleteRegTree(HKEY_LOCAL_MACHINE, Key(L"Only64").c_str(), 0, NoKeep));
    EXPECT_FALSE(Exists(L"Only64", k64));

    // In both views: one call takes the 32-bit tree, the 64-bit one stays for a second call.
    Make({L"Both\\A"}, k32);
    Make({L"Both\\B"}, k64);
    EXPECT_EQ(0, dlg->DeleteRegTree(HKEY_LOCAL_MACHINE, Key(L"Both").c_str(), 0, NoKeep));
    EXPECT_FALSE(Exists(L"Both", k32));
    EXPECT_TRUE(Exists(L"Both\\B", k64));
    EXPECT_EQ(0, dlg->DeleteRegTree(HKEY_LOCAL_MACHINE, Key(L"Both").c_str(), 0, NoKeep));
    EXPECT_FALSE(Exists(L"Both", k64));

    // Neither view: nothing happens, the key "is still there" as far as the caller knows.
    EXPECT_NE(0, dlg->DeleteRegTree(HKEY_LOCAL_MACHINE, Key(L"Nowhere").c_str(), 0, NoKeep));
    EXPECT_EQ(0, dlg->DeleteRegTree(NULL, L"x", 0, NoKeep));
    EXPECT_EQ(0, dlg->DeleteRegTree(HKEY_LOCAL_MACHINE, NULL, 0, NoKeep));
}

TEST_F(RegTreeTest, ADeniedChildIsSkippedAndItsSiblingsStillGo)
{
    Make({L"Tree\\Denied\\Inner", L"Tree\\Before", L"Tree\\zAfter"});
    HKEY denied = NULL;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, Key(L"Tree\\Denied").c_str(), 0,
                                           WRITE_DAC | KEY_WOW64_32KEY, &denied));
    // A DACL that grants only reading: the walk's full-access open fails.
    EXPLICIT_ACCESSW access = {};
    access.grfAccessPermissions = KEY_READ;
    access.grfAccessMode = SET_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    access.Trustee.ptstrName = const_cast<wchar_t*>(L"EVERYONE");
    PACL acl = NULL;
    ASSERT_EQ(ERROR_SUCCESS, SetEntriesInAclW(1, &access, NULL, &acl));
    ASSERT_EQ(ERROR_SUCCESS, SetSecurityInfo(denied, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION |
                                             PROTECTED_DACL_SECURITY_INFORMATION, NULL, NULL, acl, NULL));
    LocalFree(acl);
    RegCloseKey(denied);
    HKEY probe = NULL;
    LONG probeResult = RegOpenKeyExW(HKEY_LOCAL_MACHINE, Key(L"Tree\\Denied").c_str(), 0,
                                     KEY_ALL_ACCESS | KEY_WOW64_32KEY, &probe);
    if (probe)
        RegCloseKey(probe);
    if (probeResult == ERROR_SUCCESS)
        GTEST_SKIP() << "this registry grants full access despite the DACL";

    LONG result = 0;
    std::string log = RemovalLogDuring(
        [&]() { result = dlg->DeleteRegTree(HKEY_LOCAL_MACHINE, Key(L"Tree").c_str(), 0, NoKeep); });
    EXPECT_NE(0, result);
    EXPECT_TRUE(Exists(L"Tree\\Denied\\Inner"));
    EXPECT_FALSE(Exists(L"Tree\\Before"));
    EXPECT_FALSE(Exists(L"Tree\\zAfter"));
    EXPECT_TRUE(Exists(L"Tree"));
    // The failure is the denied child's own; the key above it stays because of it.
    EXPECT_NE(std::string::npos,
              log.find("\tfailed\tkey\tHKLM(32)\\Software\\QxRegTreeTest\\Tree\\Denied\terror 5\r\n"))
        << log;
    EXPECT_NE(std::string::npos,
              log.find("\tkept\tkey\tHKLM(32)\\Software\\QxRegTreeTest\\Tree\tholds a kept subkey\r\n"))
        << log;
    EXPECT_EQ(std::string::npos, log.find("not deletable")) << log;

    // Give the key back for the clean-up.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, Key(L"Tree\\Denied").c_str(), 0,
                                           WRITE_DAC | KEY_WOW64_32KEY, &denied));
    SetSecurityInfo(denied, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, NULL, NULL, NULL, NULL);
    RegCloseKey(denied);
}

// A key whose name holds an embedded NUL ("A\0B"): its reported length is not
// its string length, and opening it by its string would open "A", a sibling.
// Only the native calls reach it by its counted name.
class CEmbeddedNulKey {
public:
    explicit CEmbeddedNulKey(HKEY parent) : made(false), parentKey(parent) { made = Call(true); }
    ~CEmbeddedNulKey()
    {
        if (made)
            Call(false);
    }
    bool made;

private:
    struct UnicodeString {
        USHORT Length;
        USHORT MaximumLength;
        PWSTR Buffer;
    };
    struct ObjectAttributes {
        ULONG Length;
        HANDLE RootDirectory;
        UnicodeString* ObjectName;
        ULONG Attributes;
        PVOID SecurityDescriptor;
        PVOID SecurityQualityOfService;
    };
    typedef LONG(NTAPI * NtCreateKeyFn)(PHANDLE, ACCESS_MASK, ObjectAttributes*, ULONG, void*, ULONG, PULONG);
    typedef LONG(NTAPI * NtDeleteKeyFn)(HANDLE);

    // Creates the key (create) or opens and deletes it.
    bool Call(bool create)
    {
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        NtCreateKeyFn ntCreateKey = reinterpret_cast<NtCreateKeyFn>(GetProcAddress(ntdll, "NtCreateKey"));
        NtDeleteKeyFn ntDeleteKey = reinterpret_cast<NtDeleteKeyFn>(GetProcAddress(ntdll, "NtDeleteKey"));
        if (!ntCreateKey || !ntDeleteKey)
            return false;
        wchar_t name[] = {L'A', L'\0', L'B'};
        UnicodeString text = {sizeof(name), sizeof(name), name};
        ObjectAttributes attributes = {sizeof(ObjectAttributes), parentKey, &text, 0x40 /* case-insensitive */,
                                       NULL, NULL};
        HANDLE key = NULL;
        if (ntCreateKey(&key, KEY_ALL_ACCESS, &attributes, 0, NULL, 0, NULL) != 0)
            return false;
        if (!create)
            ntDeleteKey(key);
        CloseHandle(key);
        return true;
    }
    HKEY parentKey;
};

TEST_F(RegTreeTest, OddNamesAreKeptAndNeverReachAnotherKey)
{
    // Under HKCU, where any user process can write. The odd key goes before its parent's handle.
    CRegKey root;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, Key(L"Odd").c_str(), 0, NULL, 0, KEY_ALL_ACCESS,
                                             NULL, root.Receive(), NULL));
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, Key(L"Odd\\A"), L"v", L"1"));
    CEmbeddedNulKey odd(root.Get());

    EXPECT_EQ(-1, dlg->DeleteRegTree(HKEY_CURRENT_USER, L"", 0, NoKeep));
    if (!odd.made)
        GTEST_SKIP() << "this registry cannot make a name with an embedded NUL";

    dlg->EmptyRegKey(root.Get());
    // "A" went as itself; the odd key was passed by, so "Odd" stays.
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, Key(L"Odd\\A")));
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, Key(L"Odd")));

    CreateRegKey(HKEY_CURRENT_USER, Key(L"Odd\\A"));
    EXPECT_NE(0, dlg->DeleteRegTree(HKEY_CURRENT_USER, Key(L"Odd").c_str(), 0, NoKeep));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, Key(L"Odd\\A")));
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, Key(L"Odd")));
}

// ---- registry links ----------------------------------------------------------

// Any program of the user can make a key of the user's hive a registry link
// to a machine key (Wine makes them as Windows does: REG_OPTION_CREATE_LINK
// and the REG_LINK value "SymbolicLinkValue"). Each walk meets one that names
// the canary: the link goes as a link or is passed by, the canary keeps its
// value and its subkey.
struct LinkCase {
    const char* name;
    const wchar_t* link;            // one of kLinks
    void (*run)(CUnInstallDlg* dlg);
    bool linkGoes;
    const char* logged;             // what the removal log says of the link
};

void DeleteNamedLink(CUnInstallDlg* dlg) { dlg->DeleteRegTree(HKEY_CURRENT_USER, Key(L"Link").c_str(), 0, NoKeep); }
void DeleteTreeHoldingLink(CUnInstallDlg* dlg) { dlg->DeleteRegTree(HKEY_CURRENT_USER, Key(L"Tree").c_str(), 0, NoKeep); }
void DeleteThroughLink(CUnInstallDlg* dlg)
{
    dlg->DeleteRegTree(HKEY_CURRENT_USER, Key(L"Path\\Child").c_str(), 0, NoKeep);
}
void EmptyKeyHoldingLink(CUnInstallDlg* dlg)
{
    CRegKey bag;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, Key(L"Bag").c_str(), 0, KEY_ALL_ACCESS, bag.Receive()));
    dlg->EmptyRegKey(bag.Get());
}
// The link stands on a level the walk keeps: it is not descended into either.
void KeepLevelOfLink(CUnInstallDlg* dlg) { dlg->DeleteRegTree(HKEY_CURRENT_USER, Key(L"Upper").c_str(), 2, NoKeep); }

const LinkCase kLinkCases[] = {
    {"TheNamedKey", L"Link", DeleteNamedLink, true, "\tremoved\tkey\tHKCU\\Software\\QxRegTreeTest\\Link\r\n"},
    {"AChild", L"Tree\\Link", DeleteTreeHoldingLink, true,
     "\tremoved\tkey\tHKCU\\Software\\QxRegTreeTest\\Tree\\Link\r\n"},
    {"OnThePath", L"Path", DeleteThroughLink, false,
     "\tkept\tkey\tHKCU\\Software\\QxRegTreeTest\\Path\\Child\tlink on the path\r\n"},
    {"InAnEmptiedKey", L"Bag\\Link", EmptyKeyHoldingLink, true, ""},
    {"OnAKeptLevel", L"Upper\\Link", KeepLevelOfLink, false,
     "\tkept\tkey\tHKCU\\Software\\QxRegTreeTest\\Upper\\Link\tupper level kept\r\n"},
};

class RegTreeLinks : public RegTreeTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(RegTreeLinks, ALinkIsDeletedAsALinkAndNeverWalkedThrough)
{
    const LinkCase& c = GetParam();
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kVictim, L"canary", L"machine", k64));
    ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, std::wstring(kVictim) + L"\\Child", k64));
    const std::wstring link = Key(c.link);
    ASSERT_TRUE(CreateRegKey(HKEY_CURRENT_USER, link.substr(0, link.rfind(L'\\'))));
    ASSERT_TRUE(MakeRegLink(HKEY_CURRENT_USER, link, kVictimTarget));
    ASSERT_TRUE(RegLinkExists(HKEY_CURRENT_USER, link));
    ASSERT_TRUE(RegValueExists(HKEY_CURRENT_USER, link, L"canary")) << "the link does not lead to the canary";

    dlg->recordFilterMode = RecordFilterNone;
    std::string log = RemovalLogDuring([&]() { c.run(dlg.get()); });

    EXPECT_TRUE(RegValueExists(HKEY_LOCAL_MACHINE, kVictim, L"canary", k64));
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kVictim) + L"\\Child", k64));
    EXPECT_EQ(!c.linkGoes, RegLinkExists(HKEY_CURRENT_USER, link));
    EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
}

INSTANTIATE_TEST_SUITE_P(Walks, RegTreeLinks, ::testing::ValuesIn(kLinkCases),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST_F(RegTreeTest, EmptyRegKeyLeavesTheKeyWithNothingInIt)
{
    Make({L"Bag\\One\\Two\\Three", L"Bag\\Four"});
    SetRegString(HKEY_LOCAL_MACHINE, Key(L"Bag"), L"a", L"1", k32);
    SetRegString(HKEY_LOCAL_MACHINE, Key(L"Bag"), L"", L"default", k32);
    SetRegDword(HKEY_LOCAL_MACHINE, Key(L"Bag\\One\\Two"), L"b", 2, k32);
    HKEY bag = NULL;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_LOCAL_MACHINE, Key(L"Bag").c_str(), 0, KEY_ALL_ACCESS | k32, &bag));
    dlg->EmptyRegKey(bag);
    DWORD subkeys = 99, values = 99;
    RegQueryInfoKeyW(bag, NULL, NULL, NULL, &subkeys, NULL, NULL, &values, NULL, NULL, NULL, NULL);
    RegCloseKey(bag);
    EXPECT_TRUE(Exists(L"Bag"));
    EXPECT_EQ(0u, subkeys);
    EXPECT_EQ(0u, values);
}

TEST_F(RegTreeTest, ValueGoesFromBothMachineViewsAndTheUser)
{
    const std::wstring key = Key(L"Values");
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, L"Gone", L"32", k32));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, L"Gone", L"64", k64));
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, key, L"Gone", L"user"));
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, key, L"Stays", L"32", k32));
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, key, L"Stays", L"user"));
    DeleteRegValueAllViews(key.c_str(), L"Gone");
    EXPECT_FALSE(RegValueExists(HKEY_LOCAL_MACHINE, key, L"Gone", k32));
    EXPECT_FALSE(RegValueExists(HKEY_LOCAL_MACHINE, key, L"Gone", k64));
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key, L"Gone"));
    EXPECT_TRUE(RegValueExists(HKEY_LOCAL_MACHINE, key, L"Stays", k32));
    EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key, L"Stays"));
}

} // namespace

namespace {

TEST_F(RegTreeTest, TheRemovalLogNamesEveryKeyRemovedAndWhyTheOthersStay)
{
    Make({L"A\\B", L"A\\OutlookAddin"});
    std::string log = RemovalLogDuring([&]() { dlg->DeleteRegTree(HKEY_LOCAL_MACHINE, kRoot, 1, KeepOutlookAddin); });
    EXPECT_NE(std::string::npos, log.find("\tremoved\tkey\tHKLM(32)\\Software\\QxRegTreeTest\\A\\B\r\n"));
    EXPECT_NE(std::string::npos,
              log.find("\tkept\tkey\tHKLM(32)\\Software\\QxRegTreeTest\\A\\OutlookAddin\tOutlook add-in kept\r\n"));
    EXPECT_NE(std::string::npos, log.find("\tkept\tkey\tHKLM(32)\\Software\\QxRegTreeTest\\A\tholds a kept subkey\r\n"));
    EXPECT_NE(std::string::npos, log.find("\tkept\tkey\tHKLM(32)\\Software\\QxRegTreeTest\tupper level kept\r\n"));
}

} // namespace
