// The walks over Windows Installer's registry stores, run against records
// written where the installer keeps them (64-bit view; Uninstall entries of
// 32-bit packages in the 32-bit view), with another vendor's records beside
// them. Under Wine the merged classes view HKCR "Installer" is the machine
// store's key itself, and there is no S-1-5-18 hive: the UserData keys are
// written directly.
#include <gtest/gtest.h>
#include "InstallerRecordWriter.h"
#include "MsiTestPackages.h"
#include "Rig.h"
#include "TestSupport.h"
#include "registry/InstallerWalkers.h"
#include "registry/PackedGuid.h"
#include "suitedata/InstallerCodes.h"
#include "wizard/UnInstallDlg.h"
#include <msi.h>
#include <winternl.h>
#include <map>
#include <memory>
#include <set>

using namespace qxtest;
using namespace rig;

namespace {

const REGSAM k64 = KEY_WOW64_64KEY;
const REGSAM k32 = KEY_WOW64_32KEY;

// Codes of the tests' own: "7E57C0DE" + 24 digits.
std::wstring TestCode(unsigned n)
{
    wchar_t code[33];
    wsprintfW(code, L"7E57C0DE0000000000000000%08X", n);
    return code;
}

// Everything the tests and the rig parts write, so that each test starts
// from an empty installer registry in this program's own prefix.
void WipeInstallerRecords()
{
    DeleteRegTreeIn(HKEY_CURRENT_USER, L"Software\\Microsoft\\Installer");
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Installer", k64);
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UpgradeCodes", k64);
    DeleteRegTreeIn(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData", k64);
    const HKEY roots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
    const REGSAM views[] = {k32, k64};
    for (HKEY root : roots) {
        for (REGSAM view : views) {
            HKEY uninstall = NULL;
            if (RegOpenKeyExW(root, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0, KEY_READ | view,
                              &uninstall) != ERROR_SUCCESS)
                continue;
            std::vector<std::wstring> entries;
            wchar_t name[256];
            for (DWORD i = 0;; ++i) {
                DWORD chars = 256;
                if (RegEnumKeyExW(uninstall, i, name, &chars, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
                    break;
                if (name[0] == L'{')
                    entries.push_back(name);
            }
            RegCloseKey(uninstall);
            for (const std::wstring& entry : entries)
                DeleteRegTreeIn(root, UninstallPath(entry), view);
        }
    }
}

bool Exists(HKEY root, const std::wstring& key, REGSAM view = k64)
{
    return RegKeyExists(root, key, view);
}

bool HasValue(const std::wstring& key, const std::wstring& name)
{
    return RegValueExists(HKEY_LOCAL_MACHINE, key, name, k64);
}

// The subkey or value names of an HKLM key in the 64-bit view, in enumeration order.
std::vector<std::wstring> NamesIn(const std::wstring& key, bool subkeys)
{
    std::vector<std::wstring> names;
    HKEY opened = NULL;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | k64, &opened) != ERROR_SUCCESS)
        return names;
    wchar_t name[512];
    for (DWORD i = 0;; ++i) {
        DWORD chars = 512;
        LONG result = subkeys ? RegEnumKeyExW(opened, i, name, &chars, NULL, NULL, NULL, NULL)
                              : RegEnumValueW(opened, i, name, &chars, NULL, NULL, NULL, NULL);
        if (result != ERROR_SUCCESS)
            break;
        names.push_back(std::wstring(name, chars));
    }
    RegCloseKey(opened);
    return names;
}

std::set<std::wstring> ValueNames(const std::wstring& key)
{
    std::vector<std::wstring> names = NamesIn(key, false);
    return std::set<std::wstring>(names.begin(), names.end());
}

std::vector<std::wstring> SubkeyNames(const std::wstring& key)
{
    return NamesIn(key, true);
}

// A value whose name is given with its length, so that it can hold a NUL
// (what any process can write below HKEY_CURRENT_USER through the native API).
bool SetCountedValueName(HKEY root, const std::wstring& key, const std::wstring& name)
{
    typedef LONG(NTAPI * NtSetValueKeyFn)(HANDLE, PUNICODE_STRING, ULONG, ULONG, PVOID, ULONG);
    NtSetValueKeyFn setValue =
        reinterpret_cast<NtSetValueKeyFn>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtSetValueKey"));
    HKEY opened = NULL;
    if (!setValue || RegCreateKeyExW(root, key.c_str(), 0, NULL, 0, KEY_ALL_ACCESS | k64, NULL, &opened, NULL)
                         != ERROR_SUCCESS)
        return false;
    UNICODE_STRING counted;
    counted.Buffer = const_cast<PWSTR>(name.data());
    counted.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    counted.MaximumLength = counted.Length;
    wchar_t data[] = L"";
    LONG status = setValue(opened, &counted, 0, REG_SZ, data, sizeof(data));
    RegCloseKey(opened);
    return status == 0;
}

std::wstring ComponentKey(const std::wstring& sid, const std::wstring& component)
{
    return UserDataPath(sid, L"Components\\" + component);
}

std::wstring ProductKey(const std::wstring& sid, const std::wstring& product)
{
    return UserDataPath(sid, L"Products\\" + product);
}

// Installs a test package; its packed product code, "" on failure.
std::wstring InstallPackage(const MsiTestPackage* package)
{
    wchar_t packed[kPackedGuidChars + 1];
    if (!package || !InstallMsiTestPackage(*package) || !BracedGuidToPacked(package->productCode, packed))
        return L"";
    return packed;
}

class InstallerWalks : public ::testing::Test {
protected:
    void SetUp() override
    {
        WipeInstallerRecords();
        userSid = UserSid();
        ASSERT_FALSE(userSid.empty());
        dlg.reset(new CUnInstallDlg);
        // The suite's walk runs in the stage of the meeting client's records.
        dlg->recordFilterMode = RecordFilterMeeting;
    }
    void TearDown() override
    {
        dlg.reset();
        WipeInstallerRecords();
    }

    std::unique_ptr<CUnInstallDlg> dlg;
    std::wstring userSid;
};

// ---- products under an upgrade code ----------------------------------------------

struct KeyExpectation {
    HKEY root;
    std::wstring key;
    REGSAM view;
    bool gone;
};

void ExpectKeys(const std::vector<KeyExpectation>& expectations)
{
    for (const KeyExpectation& e : expectations)
        EXPECT_EQ(!e.gone, Exists(e.root, e.key, e.view)) << qxtest::ToUtf8(e.key) << (e.view == k32 ? " (32-bit view)" : "");
}

TEST_F(InstallerWalks, AnUpgradeCodesProductsGoFromEveryStoreSidAndViewAndAreRecorded)
{
    const std::wstring upgrade = TestCode(0x100), product = TestCode(1), classesProduct = TestCode(2);
    const std::wstring otherUpgrade = TestCode(0x200), other = TestCode(9);
    ASSERT_TRUE(WriteAdvertisedProduct(UserAdvertiseStore, product, upgrade));
    ASSERT_TRUE(WriteAdvertisedProduct(MachineAdvertiseStore, product, upgrade));
    ASSERT_TRUE(WriteAdvertisedProduct(ClassesAdvertiseStore, classesProduct, upgrade));
    ASSERT_TRUE(WriteMachineUpgradeCode(upgrade, product));
    for (const std::wstring& sid : {std::wstring(kMachineSid), userSid}) {
        ASSERT_TRUE(WriteUserDataProduct(sid, product));
        ASSERT_TRUE(WriteComponentClient(sid, TestCode(0x300), product));
    }
    ASSERT_TRUE(WriteUserDataProduct(kMachineSid, classesProduct));
    ASSERT_TRUE(WriteUninstallEntry(BracedOf(product), k32));
    ASSERT_TRUE(WriteUninstallEntry(BracedOf(product), k64));
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, UninstallPath(BracedOf(product)), L"DisplayName", L"per user"));
    // Another vendor's product with records of the same kinds.
    ASSERT_TRUE(WriteAdvertisedProduct(UserAdvertiseStore, other, otherUpgrade));
    ASSERT_TRUE(WriteAdvertisedProduct(MachineAdvertiseStore, other, otherUpgrade));
    ASSERT_TRUE(WriteMachineUpgradeCode(otherUpgrade, other));
    ASSERT_TRUE(WriteUserDataProduct(kMachineSid, other));
    ASSERT_TRUE(WriteComponentClient(kMachineSid, TestCode(0x301), other));
    ASSERT_TRUE(WriteUninstallEntry(BracedOf(other), k32));

    RemoveUpgradeCodeProducts(dlg.get(), (L"UpgradeCodes\\" + upgrade).c_str());

    std::vector<KeyExpectation> expected;
    for (AdvertiseStore store : {UserAdvertiseStore, MachineAdvertiseStore}) {
        HKEY root = AdvertiseRoot(store);
        for (const std::wstring& p : {product, classesProduct}) {
            expected.push_back({root, AdvertisePath(store, L"Products\\" + p), k64, true});
            expected.push_back({root, AdvertisePath(store, L"Features\\" + p), k64, true});
        }
        expected.push_back({root, AdvertisePath(store, L"UpgradeCodes\\" + upgrade), k64, true});
        expected.push_back({root, AdvertisePath(store, L"Products\\" + other), k64, false});
        expected.push_back({root, AdvertisePath(store, L"Features\\" + other), k64, false});
        expected.push_back({root, AdvertisePath(store, L"UpgradeCodes\\" + otherUpgrade), k64, false});
    }
    expected.push_back({HKEY_LOCAL_MACHINE, MachineUpgradeCodePath(upgrade), k64, true});
    expected.push_back({HKEY_LOCAL_MACHINE, MachineUpgradeCodePath(otherUpgrade), k64, false});
    for (const std::wstring& sid : {std::wstring(kMachineSid), userSid}) {
        expected.push_back({HKEY_LOCAL_MACHINE, ProductKey(sid, product), k64, true});
        expected.push_back({HKEY_LOCAL_MACHINE, ComponentKey(sid, TestCode(0x300)), k64, true});
    }
    expected.push_back({HKEY_LOCAL_MACHINE, ProductKey(kMachineSid, classesProduct), k64, true});
    expected.push_back({HKEY_LOCAL_MACHINE, ProductKey(kMachineSid, other), k64, false});
    expected.push_back({HKEY_LOCAL_MACHINE, ComponentKey(kMachineSid, TestCode(0x301)), k64, false});
    expected.push_back({HKEY_LOCAL_MACHINE, UninstallPath(BracedOf(product)), k32, true});
    expected.push_back({HKEY_LOCAL_MACHINE, UninstallPath(BracedOf(product)), k64, true});
    expected.push_back({HKEY_CURRENT_USER, UninstallPath(BracedOf(product)), 0, true});
    expected.push_back({HKEY_LOCAL_MACHINE, UninstallPath(BracedOf(other)), k32, false});
    ExpectKeys(expected);

    EXPECT_TRUE(dlg->suiteProductCodes.Contains(product.c_str()));
    EXPECT_TRUE(dlg->suiteProductCodes.Contains(classesProduct.c_str()));
    EXPECT_FALSE(dlg->suiteProductCodes.Contains(other.c_str()));
}

// Names below an upgrade code that are not product codes are passed over:
// the empty name would address the whole Products and Features stores, a
// name with an embedded NUL would read as another product's code, and the
// all-zero name would reach every product's permanent components.
TEST_F(InstallerWalks, AnUpgradeCodesOddValueNamesAreNeverTakenAsProducts)
{
    const std::wstring upgrade = TestCode(0x100), product = TestCode(1), other = TestCode(9);
    const std::wstring upgradeKey = AdvertisePath(UserAdvertiseStore, L"UpgradeCodes\\" + upgrade);
    ASSERT_TRUE(WriteAdvertisedProduct(UserAdvertiseStore, other, TestCode(0x200)));
    ASSERT_TRUE(WriteUserDataProduct(kMachineSid, other));
    ASSERT_TRUE(WriteComponentClient(kMachineSid, TestCode(0x301), kPermanentClient));
    ASSERT_TRUE(WriteComponentClient(kMachineSid, TestCode(0x301), other));
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, upgradeKey, L"", L"", k64));
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, upgradeKey, kPermanentClient, L"", k64));
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, upgradeKey, std::wstring(300, L'0'), L"", k64));
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, upgradeKey, other.substr(0, 31), L"", k64));
    ASSERT_TRUE(SetCountedValueName(HKEY_CURRENT_USER, upgradeKey, other + std::wstring(1, L'\0') + L"X"));
    // The suite's product, after all of them, which the machine's store relates to the code.
    ASSERT_TRUE(WriteAdvertisedProduct(UserAdvertiseStore, product, upgrade));
    ASSERT_TRUE(WriteMachineUpgradeCode(upgrade, product));
    ASSERT_TRUE(WriteUserDataProduct(kMachineSid, product));

    RemoveUpgradeCodeProducts(dlg.get(), (L"UpgradeCodes\\" + upgrade).c_str());

    ExpectKeys({
        {HKEY_CURRENT_USER, AdvertisePath(UserAdvertiseStore, L"Products\\" + product), k64, true},
        {HKEY_LOCAL_MACHINE, ProductKey(kMachineSid, product), k64, true},
        {HKEY_CURRENT_USER, upgradeKey, k64, true},
        {HKEY_CURRENT_USER, AdvertisePath(UserAdvertiseStore, L"Products\\" + other), k64, false},
        {HKEY_CURRENT_USER, AdvertisePath(UserAdvertiseStore, L"Features\\" + other), k64, false},
        {HKEY_LOCAL_MACHINE, ProductKey(kMachineSid, other), k64, false},
    });
    EXPECT_EQ(std::set<std::wstring>({kPermanentClient, other}), ValueNames(ComponentKey(kMachineSid, TestCode(0x301))));
    EXPECT_EQ(1, dlg->suiteProductCodes.Count());
}

TEST_F(InstallerWalks, AnUpgradeCodeOnlyInTheMachineStoreIsDeleted)
{
    const std::wstring upgrade = TestCode(0x100);
    ASSERT_TRUE(WriteMachineUpgradeCode(upgrade, TestCode(1)));
    ASSERT_TRUE(WriteMachineUpgradeCode(TestCode(0x200), TestCode(9)));

    RemoveUpgradeCodeProducts(dlg.get(), (L"UpgradeCodes\\" + upgrade).c_str());

    EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, MachineUpgradeCodePath(upgrade)));
    EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, MachineUpgradeCodePath(TestCode(0x200))));
}

// ---- what the user's own store can name ------------------------------------------

// One of the suite's upgrade codes, as it stands below "UpgradeCodes".
std::wstring SuiteUpgradeCode()
{
    return std::wstring(g_installerUpgradeKeys[9]).substr(wcslen(L"UpgradeCodes\\"));
}

// A program of the user plants one of the suite's upgrade codes in the
// per-user store, naming another vendor's product that is installed per
// machine, with per-user records of it. The run removes the per-user records
// only: the product stays installed, and its own removal still works.
TEST_F(InstallerWalks, APerUserUpgradeCodeNeverReachesAnotherProductsMachineRecords)
{
    const MsiTestPackage* canary = FindMsiTestPackage(L"qxmsi-canary");
    const std::wstring packed = InstallPackage(canary);
    ASSERT_FALSE(packed.empty());
    // The machine's records of the product: its installation data and the components that list it.
    std::vector<std::wstring> machineComponents;
    for (const std::wstring& component : SubkeyNames(UserDataPath(kMachineSid, L"Components"))) {
        if (ValueNames(ComponentKey(kMachineSid, component)).count(packed))
            machineComponents.push_back(component);
    }
    ASSERT_FALSE(machineComponents.empty());
    const std::wstring upgrade = SuiteUpgradeCode();
    ASSERT_TRUE(WriteAdvertisedProduct(UserAdvertiseStore, packed, upgrade));
    ASSERT_TRUE(WriteUserDataProduct(userSid, packed));

    dlg->RemoveSuiteInstallerRecords();

    ExpectKeys({
        {HKEY_CURRENT_USER, AdvertisePath(UserAdvertiseStore, L"UpgradeCodes\\" + upgrade), k64, true},
        {HKEY_CURRENT_USER, AdvertisePath(UserAdvertiseStore, std::wstring(L"Products\\") + packed), k64, true},
        {HKEY_CURRENT_USER, AdvertisePath(UserAdvertiseStore, std::wstring(L"Features\\") + packed), k64, true},
        {HKEY_LOCAL_MACHINE, ProductKey(userSid, packed), k64, true},
        {HKEY_LOCAL_MACHINE, ProductKey(kMachineSid, packed) + L"\\InstallProperties", k64, false},
        {HKEY_LOCAL_MACHINE, AdvertisePath(MachineAdvertiseStore, std::wstring(L"Products\\") + packed), k64, false},
        {HKEY_LOCAL_MACHINE, UninstallPath(canary->productCode), k32, false},
    });
    for (const std::wstring& component : machineComponents)
        EXPECT_EQ(1u, ValueNames(ComponentKey(kMachineSid, component)).count(packed)) << qxtest::ToUtf8(component);
    EXPECT_FALSE(dlg->suiteProductCodes.Contains(packed.c_str()));
    EXPECT_EQ(INSTALLSTATE_DEFAULT, MsiQueryProductStateW(canary->productCode));

    MsiSetInternalUI(INSTALLUILEVEL_NONE, NULL);
    EXPECT_EQ(static_cast<UINT>(ERROR_SUCCESS),
              MsiConfigureProductExW(canary->productCode, INSTALLLEVEL_DEFAULT, INSTALLSTATE_DEFAULT, L"REMOVE=ALL"));
    EXPECT_FALSE(FileExists(MsiTestPayloadFile(*canary)));
}

// A program of the user makes a key of its own store a registry link into the
// machine's store: the walk of the per-user store never goes through it, and
// a link that stands for a key the walk deletes goes as the link.
TEST_F(InstallerWalks, APerUserStoreLinkedToTheMachinesIsNeverWalkedThrough)
{
    const std::wstring upgrade = SuiteUpgradeCode(), otherUpgrade = TestCode(0x200), other = TestCode(9);
    struct Case {
        const char* name;
        std::wstring link;      // below the per-user store
        std::wstring target;    // below the machine's store
    };
    const Case cases[] = {
        // Beside the per-user upgrade code that names the other product.
        {"ProductsList", L"Products", L"Products"},
        // The per-user upgrade code itself, leading to the other product's.
        {"UpgradeCode", L"UpgradeCodes\\" + upgrade, L"UpgradeCodes\\" + otherUpgrade},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WipeInstallerRecords();
        ASSERT_TRUE(WriteAdvertisedProduct(MachineAdvertiseStore, other, otherUpgrade));
        const bool linkIsUpgradeCode = c.link.find(L"UpgradeCodes") == 0;
        if (linkIsUpgradeCode)
            ASSERT_TRUE(CreateRegKey(HKEY_CURRENT_USER, AdvertisePath(UserAdvertiseStore, L"UpgradeCodes")));
        else
            ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, AdvertisePath(UserAdvertiseStore, L"UpgradeCodes\\" + upgrade),
                                     other, L""));
        const std::wstring link = AdvertisePath(UserAdvertiseStore, c.link);
        ASSERT_TRUE(MakeRegLink(HKEY_CURRENT_USER, link, L"\\Registry\\Machine\\Software\\Classes\\Installer\\" + c.target));
        ASSERT_TRUE(RegKeyExists(HKEY_CURRENT_USER, link)) << "the link leads nowhere";

        RemoveUpgradeCodeProducts(dlg.get(), (L"UpgradeCodes\\" + upgrade).c_str());

        // The walk deletes the per-user upgrade code, never the store's Products list.
        EXPECT_EQ(!linkIsUpgradeCode, RegLinkExists(HKEY_CURRENT_USER, link));
        DeleteRegLink(HKEY_CURRENT_USER, link);
        ExpectKeys({
            {HKEY_LOCAL_MACHINE, AdvertisePath(MachineAdvertiseStore, L"Products\\" + other), k64, false},
            {HKEY_LOCAL_MACHINE, AdvertisePath(MachineAdvertiseStore, L"Features\\" + other), k64, false},
        });
        EXPECT_EQ(std::set<std::wstring>({other}),
                  ValueNames(AdvertisePath(MachineAdvertiseStore, L"UpgradeCodes\\" + otherUpgrade)));
    }
}

// ---- a product's installation data under every SID ------------------------------

// Component keys under both SIDs and what a product's removal leaves of them.
TEST_F(InstallerWalks, AProductsComponentsLoseOnlyTheSuitesClientsUnderEverySid)
{
    const std::wstring product = TestCode(1), suiteSibling = TestCode(2), other = TestCode(9);
    dlg->suiteProductCodes.Add(suiteSibling.c_str());
    struct Case {
        const wchar_t* what;
        std::wstring component;
        std::vector<std::wstring> clients;
        std::set<std::wstring> left;     // empty: the key goes
    };
    const std::vector<Case> cases = {
        {L"only the product", TestCode(0x300), {product}, {}},
        {L"the product and another of the suite", TestCode(0x301), {suiteSibling, product}, {}},
        {L"shared with another vendor", TestCode(0x302), {product, other}, {other}},
        {L"permanent", TestCode(0x303), {kPermanentClient, product}, {kPermanentClient}},
        {L"another vendor's alone", TestCode(0x304), {other}, {other}},
        {L"a key name that is no code", L"NotAComponentCode", {product}, {product}},
    };
    for (const std::wstring& sid : {std::wstring(kMachineSid), userSid}) {
        ASSERT_TRUE(WriteUserDataProduct(sid, product));
        ASSERT_TRUE(WriteUserDataProduct(sid, other));
        for (const Case& c : cases) {
            for (const std::wstring& client : c.clients)
                ASSERT_TRUE(WriteComponentClient(sid, c.component, client));
        }
    }

    RemoveUserDataProduct(dlg.get(), product.c_str());

    for (const std::wstring& sid : {std::wstring(kMachineSid), userSid}) {
        SCOPED_TRACE(qxtest::ToUtf8(sid));
        EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, ProductKey(sid, product)));
        EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, ProductKey(sid, other)));
        for (const Case& c : cases) {
            SCOPED_TRACE(qxtest::ToUtf8(c.what));
            std::wstring key = ComponentKey(sid, c.component);
            EXPECT_EQ(!c.left.empty(), Exists(HKEY_LOCAL_MACHINE, key));
            EXPECT_EQ(c.left, ValueNames(key));
        }
    }
}

// One search collects at most 260 component keys; the ones found after them stay.
TEST_F(InstallerWalks, OneProductSearchDeletesAtMost260ComponentKeysOfASid)
{
    const std::wstring product = TestCode(1);
    for (unsigned i = 0; i < 262; ++i)
        ASSERT_TRUE(WriteComponentClient(kMachineSid, TestCode(0x1000 + i), product));
    std::vector<std::wstring> before = SubkeyNames(UserDataPath(kMachineSid, L"Components"));
    ASSERT_EQ(262u, before.size());

    RemoveUserDataProductForSid(dlg.get(), kMachineSid, product.c_str());

    std::vector<std::wstring> after = SubkeyNames(UserDataPath(kMachineSid, L"Components"));
    EXPECT_EQ(std::vector<std::wstring>(before.begin() + 260, before.end()), after);
}

// The searches of one stage share one reading of a SID's components. Each
// case runs its searches twice on the same records: once sharing the
// reading, once reading the keys afresh before every search (the walk over
// every component key as it is now); the records left must be the same.
struct SearchCase {
    const char* name;
    // Components: each a list of client codes in the order they are written.
    std::vector<std::vector<unsigned>> components;
    std::vector<unsigned> suiteCodes;  // counted as the suite's
    std::vector<unsigned> searches;    // products searched, in this order
    // (component, client) pairs that the searches must have removed.
    std::vector<std::pair<unsigned, unsigned>> gone;
};

std::vector<unsigned> Others(unsigned first, unsigned count)
{
    std::vector<unsigned> codes;
    for (unsigned i = 0; i < count; ++i)
        codes.push_back(first + i);
    return codes;
}

std::vector<unsigned> Then(std::vector<unsigned> codes, std::initializer_list<unsigned> more)
{
    codes.insert(codes.end(), more);
    return codes;
}

TEST_F(InstallerWalks, SearchesSharingOneReadingAnswerAsFreshWalks)
{
    const std::vector<SearchCase> cases = {
        {"shared and own components", {{1, 0x900}, {1, 2}, {2}, {0x901}}, {1, 2}, {1, 2}, {{0, 1}, {1, 2}}},
        {"a key the first search deleted", {{1, 2}, {2, 0x900}}, {1, 2}, {1, 2, 1}, {{0, 2}, {1, 2}}},
        // 99 other clients, then a suite product and one searched later: the
        // first search moves the second into the values a search reads.
        {"a crowded key", {Then(Others(0x900, 99), {1, 3}), Then(Others(0xA00, 100), {3})}, {1}, {1, 3}, {{0, 3}}},
        {"a product that no key lists", {{1}, {0x900}}, {1}, {4, 1}, {{0, 1}}},
    };
    for (const SearchCase& c : cases) {
        std::map<std::wstring, std::set<std::wstring>> left[2];
        for (int fresh = 0; fresh < 2; ++fresh) {
            WipeInstallerRecords();
            for (size_t k = 0; k < c.components.size(); ++k) {
                for (unsigned client : c.components[k])
                    ASSERT_TRUE(WriteComponentClient(kMachineSid, TestCode(0x100 + static_cast<unsigned>(k)),
                                                     TestCode(client)));
            }
            CUnInstallDlg searching;
            for (unsigned code : c.suiteCodes)
                searching.suiteProductCodes.Add(TestCode(code).c_str());
            for (unsigned product : c.searches) {
                if (fresh)
                    searching.sidComponentIndex.Reset();
                RemoveUserDataProductForSid(&searching, kMachineSid, TestCode(product).c_str());
            }
            for (const std::wstring& component : SubkeyNames(UserDataPath(kMachineSid, L"Components")))
                left[fresh][component] = ValueNames(ComponentKey(kMachineSid, component));
        }
        EXPECT_EQ(left[1], left[0]) << c.name;
        for (const std::pair<unsigned, unsigned>& g : c.gone) {
            const std::wstring component = TestCode(0x100 + g.first);
            EXPECT_TRUE(left[0].count(component) == 0 || left[0][component].count(TestCode(g.second)) == 0)
                << c.name << ": component " << g.first << " still lists " << g.second;
        }
    }
}

// ---- the clients of one component -----------------------------------------------

TEST_F(InstallerWalks, AComponentsSuiteClientsAreRemovedEvenWhenTheFirstRemovalDeletesIt)
{
    const std::wstring first = TestCode(1), second = TestCode(2), other = TestCode(9);
    dlg->suiteProductCodes.Add(first.c_str());
    dlg->suiteProductCodes.Add(second.c_str());
    // Listing only the suite's two products: removing the first deletes it.
    const std::wstring suiteOnly = TestCode(0x300);
    ASSERT_TRUE(WriteComponentClient(kMachineSid, suiteOnly, first));
    ASSERT_TRUE(WriteComponentClient(kMachineSid, suiteOnly, second));
    ASSERT_TRUE(WriteUserDataProduct(kMachineSid, first));
    ASSERT_TRUE(WriteUserDataProduct(userSid, second));
    ASSERT_TRUE(WriteComponentClient(userSid, TestCode(0x301), second));

    RemoveComponentClients(dlg.get(), suiteOnly.c_str());

    EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, ComponentKey(kMachineSid, suiteOnly)));
    EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, ProductKey(kMachineSid, first)));
    EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, ProductKey(userSid, second)));
    EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, ComponentKey(userSid, TestCode(0x301))));

    // Shared with another vendor's product and held by the permanent client:
    // the suite's client goes, the others and the key stay.
    // New records: read afresh, as at the start of a stage.
    dlg->sidComponentIndex.Reset();
    const std::wstring shared = TestCode(0x302);
    for (const std::wstring& client : {std::wstring(kPermanentClient), other, first})
        ASSERT_TRUE(WriteComponentClient(kMachineSid, shared, client));
    ASSERT_TRUE(WriteUserDataProduct(kMachineSid, first));
    ASSERT_TRUE(WriteUserDataProduct(kMachineSid, other));

    RemoveComponentClients(dlg.get(), shared.c_str());

    EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, ProductKey(kMachineSid, first)));
    EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, ProductKey(kMachineSid, other)));
    EXPECT_EQ(std::set<std::wstring>({kPermanentClient, other}), ValueNames(ComponentKey(kMachineSid, shared)));
}

// ---- the product families ----------------------------------------------------------

// Every trace of the removed part is gone; every canary of the installed parts stays.
void ExpectPartRemoved(const wchar_t* part, const wchar_t* alsoInstalled = NULL)
{
    for (const Trace& trace : Inventory()) {
        if (trace.part != part && (!alsoInstalled || trace.part != alsoInstalled))
            continue;
        if (trace.canary)
            EXPECT_TRUE(trace.present) << "canary: " << qxtest::ToUtf8(trace.what);
        else if (trace.part == part)
            EXPECT_FALSE(trace.present) << qxtest::ToUtf8(trace.what);
    }
}

// Each step runs under whichever record filter its caller left in force: the
// remote-access side's (2), under which a key tree goes only when it is named
// "319", must not stop it, and the caller's setting comes back.
struct FamilyCase {
    const wchar_t* part;
    void (CUnInstallDlg::*step)();
};

const FamilyCase kFamilyCases[] = {
    {L"installerrecords", &CUnInstallDlg::RemoveSuiteInstallerRecords},
    {L"meetinginstallerrecords", &CUnInstallDlg::RemoveMeetingInstallerRecords},
    {L"agentinstallerrecords", &CUnInstallDlg::RemoveAgentInstallerRecords},
};

TEST_F(InstallerWalks, EachStepRemovesItsRecordsUnderAnyRecordFilterAndOtherRecordsStay)
{
    for (const FamilyCase& c : kFamilyCases) {
        for (int filter = 0; filter <= 2; ++filter) {
            SCOPED_TRACE(qxtest::ToUtf8(c.part) + " under record filter " + std::to_string(filter));
            WipeInstallerRecords();
            ASSERT_TRUE(InstallPart(L"installerrecords"));
            ASSERT_TRUE(InstallPart(c.part));
            dlg.reset(new CUnInstallDlg);
            dlg->recordFilterMode = static_cast<RecordFilter>(filter);

            (dlg.get()->*c.step)();

            ExpectPartRemoved(c.part, L"installerrecords");
            EXPECT_EQ(static_cast<RecordFilter>(filter), dlg->recordFilterMode);
        }
    }
}

// What a failed removal of the families leaves where only their SIDs find it:
// the main products' installation data (the meeting client's under
// S-1-5-18, the agent's under every SID), their Add/Remove Programs entries,
// and the agent's 13 components, listing a build of the agent that no table
// names (one also another vendor's product). No upgrade code leads to any of it.
TEST_F(InstallerWalks, TheFamiliesLeftoversGoByTheirSidsWithoutAnyUpgradeCode)
{
    const MsiProductFamily& meeting = g_meetingProductFamily;
    const MsiProductFamily& agent = g_agentProductFamily;
    const std::wstring unmetBuild = TestCode(0x77), other = TestCode(9);
    ASSERT_TRUE(WriteUserDataProduct(kMachineSid, meeting.mainProduct));
    ASSERT_TRUE(WriteUninstallEntry(meeting.mainProductBraced, k32));
    ASSERT_TRUE(WriteUninstallEntry(agent.mainProductBraced, k32));
    for (const std::wstring& sid : {std::wstring(kMachineSid), userSid}) {
        ASSERT_TRUE(WriteUserDataProduct(sid, agent.mainProduct));
        for (int i = 0; i < agent.ownComponentCount; ++i)
            ASSERT_TRUE(WriteComponentClient(sid, agent.ownComponents[i], unmetBuild));
    }
    ASSERT_TRUE(WriteComponentClient(kMachineSid, agent.ownComponents[0], other));
    // Another vendor's records beside them.
    ASSERT_TRUE(WriteUserDataProduct(kMachineSid, other));
    ASSERT_TRUE(WriteComponentClient(kMachineSid, TestCode(0x301), other));

    dlg->RemoveMeetingInstallerRecords();
    dlg->RemoveAgentInstallerRecords();

    std::vector<KeyExpectation> expected = {
        {HKEY_LOCAL_MACHINE, ProductKey(kMachineSid, meeting.mainProduct), k64, true},
        {HKEY_LOCAL_MACHINE, UninstallPath(meeting.mainProductBraced), k32, true},
        {HKEY_LOCAL_MACHINE, UninstallPath(agent.mainProductBraced), k32, true},
        {HKEY_LOCAL_MACHINE, ProductKey(kMachineSid, other), k64, false},
        {HKEY_LOCAL_MACHINE, ComponentKey(kMachineSid, TestCode(0x301)), k64, false},
    };
    for (const std::wstring& sid : {std::wstring(kMachineSid), userSid}) {
        expected.push_back({HKEY_LOCAL_MACHINE, ProductKey(sid, agent.mainProduct), k64, true});
        for (int i = 0; i < agent.ownComponentCount; ++i)
            expected.push_back({HKEY_LOCAL_MACHINE, ComponentKey(sid, agent.ownComponents[i]), k64, true});
    }
    ExpectKeys(expected);
}

// ---- product codes met by the installer-driven uninstall ----------------------------

// A product that the installer-driven uninstall met counts as the suite's:
// what its removal left in a shared component goes, the other client stays.
TEST_F(InstallerWalks, ProductsMetByTheInstallerPassCountAsTheSuites)
{
    const std::wstring code = InstallPackage(FindMsiTestPackage(L"qxmsi-first"));
    ASSERT_FALSE(code.empty());
    const wchar_t* packed = code.c_str();

    dlg->UninstallRelatedMsiProducts();

    EXPECT_EQ(1, dlg->suiteProductCodes.Count());
    ASSERT_TRUE(dlg->suiteProductCodes.Contains(packed));
    const std::wstring leftover = TestCode(0x300), other = TestCode(9);
    ASSERT_TRUE(WriteUserDataProduct(kMachineSid, packed));
    ASSERT_TRUE(WriteComponentClient(kMachineSid, leftover, packed));
    ASSERT_TRUE(WriteComponentClient(kMachineSid, leftover, other));
    ASSERT_TRUE(WriteUserDataProduct(kMachineSid, other));

    RemoveComponentClients(dlg.get(), leftover.c_str());

    EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, ProductKey(kMachineSid, packed)));
    EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, ProductKey(kMachineSid, other)));
    EXPECT_EQ(std::set<std::wstring>({other}), ValueNames(ComponentKey(kMachineSid, leftover)));
}

} // namespace
