#include "registry/InstallerWalkers.h"
#include "registry/InstallerStores.h"
#include "registry/PackedGuid.h"
#include "registry/RegWalk.h"
#include "shell/Platform.h"
#include "suitedata/InstallerCodes.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "wizard/UnInstallDlg.h"
#include <wchar.h>

namespace {

// A registry key name has at most 255 characters, so this holds one with its terminator. Value
// names can be longer; ReadNameAt reports those as NameIsOther.
const int kKeyNameChars = 256;          // SIDs, component keys and their values
const int kUpgradeValueChars = 260;     // product values below an upgrade code
// Limits the index positions looked at, not the matches found, and also sizes the client array in
// RemoveComponentClients.
const DWORD kMaxComponentValues = 100;  // values read from one component key
const int kMaxListedComponents = 260;   // component keys collected per SID and product

// The advertise stores, in the order an upgrade code is walked. The per-user
// store is opened plainly, the others in the 64-bit view.
const InstallerStore kAdvertiseStores[] = {
    {HKEY_CURRENT_USER, kUserAdvertisePath, 0},
    {HKEY_LOCAL_MACHINE, kMachineAdvertisePath, KEY_WOW64_64KEY},
    {HKEY_CLASSES_ROOT, kClassesAdvertisePath, KEY_WOW64_64KEY},
};

// "UpgradeCodes\" + a packed code.
BOOL IsUpgradeKey(const wchar_t* upgradeKey)
{
    const wchar_t kPrefix[] = L"UpgradeCodes\\";
    // ArraySize counts the terminator, so 14 - 1 gives the 13 characters of the prefix. The
    // comparison is case-sensitive, and a shorter text fails it before the pointer is moved past
    // the prefix.
    const int prefixChars = ArraySize(kPrefix) - 1;
    if (!upgradeKey || wcsncmp(upgradeKey, kPrefix, prefixChars) != 0)
        return FALSE;
    const wchar_t* code = upgradeKey + prefixChars;
    return IsPackedGuidName(code, static_cast<DWORD>(BoundedLength(code, kKeyNameChars)));
}

BOOL IsWholeText(const wchar_t* text, int limit, BOOL (*test)(const wchar_t*, DWORD))
{
    return text && test(text, static_cast<DWORD>(BoundedLength(text, limit)));
}

BOOL IsProductCode(const wchar_t* packed)
{
    return IsWholeText(packed, kKeyNameChars, IsProductCodeName);
}

BOOL IsComponentCode(const wchar_t* packed)
{
    return IsWholeText(packed, kKeyNameChars, IsPackedGuidName);
}

// The extra uninstall key is held in braced form and has to be converted before it can be compared
// with a packed code. A family without one, or with one that does not convert, matches by its main
// and further products only.
BOOL FamilyHolds(const MsiProductFamily& family, const wchar_t* packed)
{
    if (EqualsIgnoreCaseInvariant(family.mainProduct, packed))
        return TRUE;
    for (int i = 0; i < ArraySize(family.furtherProducts); ++i) {
        if (EqualsIgnoreCaseInvariant(family.furtherProducts[i], packed))
            return TRUE;
    }
    wchar_t extra[kPackedGuidChars + 1];
    return family.extraUninstallKey && BracedGuidToPacked(family.extraUninstallKey, extra)
        && EqualsIgnoreCaseInvariant(extra, packed);
}

enum NameRead {
    NameIsCode,     // 32 hexadecimal digits, as reported
    NameIsOther,    // any other name, also one too long for the buffer
    NoMoreNames,
};

// Reads the subkey or value name at index into name (chars characters) and
// tells whether it is a packed code.
NameRead ReadNameAt(HKEY key, DWORD index, BOOL subkey, wchar_t* name, DWORD chars)
{
    // The call takes the buffer size here, terminator included, and returns the length without it,
    // so the variable is set afresh for each read.
    DWORD length = chars;
    LONG result = subkey ? RegEnumKeyExW(key, index, name, &length, NULL, NULL, NULL, NULL)
                         : RegEnumValueW(key, index, name, &length, NULL, NULL, NULL, NULL);
    // A name too long for the buffer must not end the walk: the caller gets NameIsOther and goes
    // on to the next index. The buffer's content is not to be used then.
    if (result == ERROR_MORE_DATA)
        return NameIsOther;
    // Errors other than the normal end of the list also stop the walk; otherwise a key that keeps
    // failing would loop without end.
    if (result != ERROR_SUCCESS)
        return NoMoreNames;
    return IsPackedGuidName(name, length) ? NameIsCode : NameIsOther;
}

// Whether the component key name below components lists packedProduct among
// the first values read from a component.
BOOL ComponentListsProduct(HKEY components, const wchar_t* name, const wchar_t* packedProduct)
{
    CRegKey component;
    if (OpenRegKeyUnlinked(components, name, KEY_WOW64_64KEY, KEY_READ, component.Receive()) != ERROR_SUCCESS)
        return FALSE;
    wchar_t client[kKeyNameChars];
    NameRead read;
    for (DWORD v = 0;
         v < kMaxComponentValues && (read = ReadNameAt(component.Get(), v, FALSE, client, kKeyNameChars)) != NoMoreNames;
         ++v) {
        if (read == NameIsCode && EqualsIgnoreCaseInvariant(client, packedProduct))
            return TRUE;
    }
    return FALSE;
}

struct ProductOfSid {
    CUnInstallDlg* dlg;
    const wchar_t* packedProduct;
};

// Adapts RemoveUserDataProductForSid to the callback of ForEachInstallerSid; context must point to
// a ProductOfSid.
void RemoveProductOfSid(const wchar_t* sid, void* context)
{
    ProductOfSid* product = static_cast<ProductOfSid*>(context);
    RemoveUserDataProductForSid(product->dlg, sid, product->packedProduct);
}

// The running user's SID in its string form; FALSE when it cannot be read.
// Bound at run time: systems before Windows 2000 have no such conversion
// (and no per-user installation data).
BOOL ReadRunningUserSid(wchar_t* text, int capacity)
{
    typedef BOOL(WINAPI * SidToTextFn)(PSID, LPWSTR*);
    HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
    SidToTextFn sidToText =
        advapi ? reinterpret_cast<SidToTextFn>(GetProcAddress(advapi, "ConvertSidToStringSidW")) : NULL;
    HANDLE rawToken = NULL;
    if (!sidToText || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken))
        return FALSE;
    CHandleOwner token(rawToken);
    DWORD_PTR user[(sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE) / sizeof(DWORD_PTR) + 1];
    DWORD needed = 0;
    wchar_t* converted = NULL;
    if (!GetTokenInformation(token.Get(), TokenUser, user, sizeof(user), &needed)
        || !sidToText(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &converted))
        return FALSE;
    BOOL fitted = BoundedCopy(text, capacity, converted);
    LocalFree(converted);
    return fitted;
}

// Records as the suite's every product that the machine-wide stores (the
// per-machine advertise store and the machine's upgrade-code store) list
// below the upgrade code.
void RecordMachineProducts(CUnInstallDlg* dlg, const wchar_t* upgradeKey)
{
    const wchar_t* const kMachineStores[] = {kMachineAdvertisePath, kMachineInstallerPath};
    for (int s = 0; s < ArraySize(kMachineStores); ++s) {
        wchar_t path[kInstallerPathChars];
        CRegKey products;
        if (!JoinInstallerPath(path, kMachineStores[s], upgradeKey, NULL)
            || OpenRegKeyUnlinked(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY, KEY_READ, products.Receive())
                   != ERROR_SUCCESS)
            continue;
        wchar_t product[kUpgradeValueChars];
        NameRead read;
        for (DWORD index = 0;
             (read = ReadNameAt(products.Get(), index, FALSE, product, kUpgradeValueChars)) != NoMoreNames; ++index) {
            if (read == NameIsCode && !IsPermanentClientName(product))
                dlg->suiteProductCodes.Add(product);
        }
    }
}

// A product that only the per-user store relates to the suite: its entries
// in that store, its installation data under the running user's own SID and
// the user's Add/Remove Programs entry. Its machine-wide records and other
// users' data stay.
void RemoveUserProduct(CUnInstallDlg* dlg, HKEY userStore, const wchar_t* packedProduct)
{
    DeleteProductAndFeatures(dlg, userStore, packedProduct);
    wchar_t sid[kKeyNameChars];
    if (ReadRunningUserSid(sid, kKeyNameChars))
        RemoveUserDataProductForSid(dlg, sid, packedProduct);
    wchar_t braced[kBracedGuidChars + 1];
    PackedGuidToBraced(packedProduct, braced);
    DeleteUninstallKeyInBothViews(dlg, HKEY_CURRENT_USER, braced, TRUE);
}

} // namespace

BOOL JoinInstallerPath(wchar_t* path, const wchar_t* first, const wchar_t* second, const wchar_t* third)
{
    // When the first part does not fit, third is still tried but the result stays FALSE. With
    // kUserDataPath, "S-1-5-18" and "Components" the path ends in "UserData\S-1-5-18\Components".
    BOOL fitted = JoinPath(path, kInstallerPathChars, first, second);
    if (third)
        fitted = BoundedAppend(path, kInstallerPathChars, L"\\") && BoundedAppend(path, kInstallerPathChars, third)
            && fitted;
    return fitted;
}

void ForEachInstallerSid(void (*visit)(const wchar_t* sid, void* context), void* context)
{
    CRegKey userData;
    if (OpenRegKeyUnlinked(HKEY_LOCAL_MACHINE, kUserDataPath, KEY_WOW64_64KEY, KEY_READ, userData.Receive())
        != ERROR_SUCCESS)
        return;
    for (DWORD index = 0;; ++index) {
        wchar_t sid[kKeyNameChars];
        DWORD length = kKeyNameChars;
        LONG result = RegEnumKeyExW(userData.Get(), index, sid, &length, NULL, NULL, NULL, NULL);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        // An empty name would address UserData itself, one with an embedded NUL another key.
        if (length == 0 || static_cast<DWORD>(BoundedLength(sid, kKeyNameChars)) != length)
            continue;
        visit(sid, context);
    }
}

LONG DeleteInstallerLeafKey(HKEY root, const wchar_t* parentPath, const wchar_t* name, REGSAM view)
{
    if (!name || !name[0])
        return ERROR_INVALID_PARAMETER;
    wchar_t path[kInstallerPathChars];
    if (!JoinInstallerPath(path, parentPath, name, NULL))
        return ERROR_FILENAME_EXCED_RANGE;
    // The key itself is deleted as it was opened: a link goes as the link.
    CRegKey key;
    BOOL isLink = FALSE;
    LONG result = OpenRegKeyUnlinked(root, path, view, DELETE, key.Receive(), &isLink);
    if (result != ERROR_SUCCESS)
        return result;
    result = DeleteRegKeyAsOpened(key, root, path);
    if (result == ERROR_SUCCESS)
        LogRemovalKey(ActionRemoved, root, view, path);
    return result;
}

// The answer for a code can turn from FALSE to TRUE during a run, because
// RemoveUpgradeCodeProducts adds to suiteProductCodes. The two product families are recognised
// without any walk.
BOOL IsSuiteProductCode(const CUnInstallDlg* dlg, const wchar_t* packedProduct)
{
    if (!IsProductCode(packedProduct))
        return FALSE;
    return dlg->suiteProductCodes.Contains(packedProduct) || FamilyHolds(g_meetingProductFamily, packedProduct)
        || FamilyHolds(g_agentProductFamily, packedProduct);
}

void RemoveUpgradeCodeProducts(CUnInstallDlg* dlg, const wchar_t* upgradeKey)
{
    if (!IsUpgradeKey(upgradeKey))
        return;
    // What the machine-wide stores relate to the code is the suite's; what
    // only the per-user store names (any user program can write it) is
    // removed from the per-user store and the user's own SID only.
    RecordMachineProducts(dlg, upgradeKey);
    for (int s = 0; s < ArraySize(kAdvertiseStores); ++s) {
        const InstallerStore& store = kAdvertiseStores[s];
        CRegKey storeKey;
        if (OpenRegKeyUnlinked(store.hive, store.path, store.view, KEY_ALL_ACCESS, storeKey.Receive()) != ERROR_SUCCESS)
            continue;
        CRegKey products;
        if (OpenRegKeyUnlinked(storeKey.Get(), upgradeKey, store.view, KEY_READ, products.Receive()) == ERROR_SUCCESS) {
            // The removals below leave this key's values alone, so the index
            // always advances.
            wchar_t product[kUpgradeValueChars];
            NameRead read;
            for (DWORD index = 0; (read = ReadNameAt(products.Get(), index, FALSE, product, kUpgradeValueChars))
                                  != NoMoreNames;
                 ++index) {
                if (read != NameIsCode || IsPermanentClientName(product))
                    continue;
                if (IsSuiteProductCode(dlg, product)) {
                    DeleteProductAndFeatures(dlg, storeKey.Get(), product);
                    RemoveInstalledProduct(dlg, product, store.hive);
                } else if (store.hive == HKEY_CURRENT_USER) {
                    RemoveUserProduct(dlg, storeKey.Get(), product);
                }
                // Named only by the merged classes view: the user's own
                // classes on Windows, whose names reach the machine's records.
            }
            products.Close();
        }
        storeKey.Close();
        DeleteInstallerLeafKey(store.hive, store.path, upgradeKey, store.view);
    }
    CRegKey machine;
    if (OpenRegKeyUnlinked(HKEY_LOCAL_MACHINE, kMachineInstallerPath, KEY_WOW64_64KEY, KEY_ALL_ACCESS,
                         machine.Receive()) == ERROR_SUCCESS)
        dlg->DeleteRegTree(machine.Get(), upgradeKey, 0, NoKeep);
}

void DeleteProductAndFeatures(CUnInstallDlg* dlg, HKEY storeKey, const wchar_t* packedProduct)
{
    if (!storeKey || !IsProductCode(packedProduct))
        return;
    const wchar_t* const kLists[] = {L"Products", L"Features"};
    for (int i = 0; i < ArraySize(kLists); ++i) {
        CRegKey list;
        if (OpenRegKeyUnlinked(storeKey, kLists[i], KEY_WOW64_64KEY, KEY_ALL_ACCESS, list.Receive()) == ERROR_SUCCESS)
            dlg->DeleteRegTree(list.Get(), packedProduct, 0, NoKeep);
    }
}

void DeleteUninstallKeyInBothViews(CUnInstallDlg* dlg, HKEY hive, const wchar_t* braced, BOOL wholeTree)
{
    // A 32-bit package's entry stands in the 32-bit view, a 64-bit one's in the 64-bit view.
    const REGSAM kViews[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};
    for (int v = 0; v < ArraySize(kViews); ++v) {
        if (!wholeTree) {
            DeleteInstallerLeafKey(hive, kUninstallPath, braced, kViews[v]);
            continue;
        }
        CRegKey uninstall;
        if (OpenRegKeyUnlinked(hive, kUninstallPath, kViews[v], KEY_ALL_ACCESS, uninstall.Receive()) == ERROR_SUCCESS)
            dlg->DeleteRegTree(uninstall.Get(), braced, 0, NoKeep);
    }
}

// Uninstall entries are named by the braced code, so the packed one is converted first. The check
// at the top is what allows the conversion's result to go untested.
void RemoveInstalledProduct(CUnInstallDlg* dlg, const wchar_t* packedProduct, HKEY hive)
{
    if (!IsProductCode(packedProduct))
        return;
    RemoveUserDataProduct(dlg, packedProduct);
    wchar_t braced[kBracedGuidChars + 1];
    PackedGuidToBraced(packedProduct, braced);
    DeleteUninstallKeyInBothViews(dlg, hive, braced, TRUE);
}

void RemoveUserDataProduct(CUnInstallDlg* dlg, const wchar_t* packedProduct)
{
    if (!IsProductCode(packedProduct))
        return;
    ProductOfSid product = {dlg, packedProduct};
    ForEachInstallerSid(RemoveProductOfSid, &product);
}

void RemoveUserDataProductForSid(CUnInstallDlg* dlg, const wchar_t* sid, const wchar_t* packedProduct)
{
    if (!sid || !sid[0] || !IsProductCode(packedProduct))
        return;
    wchar_t path[kInstallerPathChars];
    if (JoinInstallerPath(path, kUserDataPath, sid, L"Products")) {
        CRegKey products;
        if (OpenRegKeyUnlinked(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY, KEY_ALL_ACCESS, products.Receive())
            == ERROR_SUCCESS)
            dlg->DeleteRegTree(products.Get(), packedProduct, 0, NoKeep);
    }
    if (!JoinInstallerPath(path, kUserDataPath, sid, L"Components"))
        return;
    CRegKey components;
    if (OpenRegKeyUnlinked(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY, KEY_ALL_ACCESS, components.Receive())
        != ERROR_SUCCESS)
        return;
    typedef wchar_t ComponentName[kPackedGuidChars + 1];
    CLocalMemory listMemory(kMaxListedComponents * sizeof(ComponentName));
    ComponentName* listed = static_cast<ComponentName*>(listMemory.Get());
    if (!listed)
        return;
    int listedCount = 0;

    // Collect first and delete afterwards, so that the enumeration indexes
    // stay put. The SID's components are read once for all products; each
    // candidate is checked here as it is now.
    CComponentCandidates candidates;
    if (!dlg->sidComponentIndex.Candidates(components.Get(), sid, packedProduct, kMaxComponentValues, &candidates))
        LogRemovalKeyFailure(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, path, ERROR_NOT_ENOUGH_MEMORY);
    for (int c = 0; c < candidates.GetCount() && listedCount < kMaxListedComponents; ++c) {
        if (ComponentListsProduct(components.Get(), candidates.GetAt(c), packedProduct))
            BoundedCopy(listed[listedCount++], kPackedGuidChars + 1, candidates.GetAt(c));
    }
    for (int i = 0; i < listedCount; ++i) {
        if (RemoveSuiteClientValues(dlg, path, listed[i], packedProduct))
            dlg->DeleteRegTree(components.Get(), listed[i], 0, NoKeep);
    }
}

BOOL RemoveSuiteClientValues(const CUnInstallDlg* dlg, const wchar_t* componentsPath, const wchar_t* name,
                             const wchar_t* packedProduct)
{
    wchar_t path[kInstallerPathChars];
    if (!IsComponentCode(name) || !JoinInstallerPath(path, componentsPath, name, NULL))
        return FALSE;
    CRegKey component;
    if (OpenRegKeyUnlinked(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY, KEY_QUERY_VALUE | KEY_SET_VALUE,
                         component.Receive()) != ERROR_SUCCESS)
        return FALSE;
    DWORD subkeys = 0;
    DWORD values = 0;
    if (RegQueryInfoKeyW(component.Get(), NULL, NULL, NULL, &subkeys, NULL, NULL, &values, NULL, NULL, NULL, NULL)
        != ERROR_SUCCESS)
        return FALSE;
    // From the highest index down, so that a deletion moves no value not yet seen.
    for (DWORD index = values; index-- > 0;) {
        wchar_t client[kKeyNameChars];
        if (ReadNameAt(component.Get(), index, FALSE, client, kKeyNameChars) != NameIsCode
            || IsPermanentClientName(client))
            continue;
        if (((packedProduct && EqualsIgnoreCaseInvariant(client, packedProduct)) || IsSuiteProductCode(dlg, client))
            && RegDeleteValueW(component.Get(), client) == ERROR_SUCCESS)
            LogRemovalValue(ActionRemoved, HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, path, client);
    }
    if (RegQueryInfoKeyW(component.Get(), NULL, NULL, NULL, &subkeys, NULL, NULL, &values, NULL, NULL, NULL, NULL)
        != ERROR_SUCCESS)
        return FALSE;
    if (subkeys == 0 && values == 0)
        return TRUE;
    LogRemovalKey(ActionKept, HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, path, RuleOtherProductsComponent);
    return FALSE;
}

void RemoveComponentClients(CUnInstallDlg* dlg, const wchar_t* packedComponent)
{
    if (!IsComponentCode(packedComponent))
        return;
    wchar_t path[kInstallerPathChars];
    if (!JoinInstallerPath(path, kUserDataPath, kMachineSid, L"Components")
        || !BoundedAppend(path, kInstallerPathChars, L"\\") || !BoundedAppend(path, kInstallerPathChars, packedComponent))
        return;
    // The clients are read before any is removed: the first removal usually
    // deletes this component key, which lists that client.
    wchar_t clients[kMaxComponentValues][kPackedGuidChars + 1];
    int clientCount = 0;
    {
        CRegKey component;
        if (OpenRegKeyUnlinked(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY, KEY_READ, component.Receive()) != ERROR_SUCCESS)
            return;
        wchar_t client[kKeyNameChars];
        NameRead read;
        for (DWORD index = 0; index < kMaxComponentValues
                              && (read = ReadNameAt(component.Get(), index, FALSE, client, kKeyNameChars)) != NoMoreNames;
             ++index) {
            if (read == NameIsCode && IsSuiteProductCode(dlg, client))
                BoundedCopy(clients[clientCount++], kPackedGuidChars + 1, client);
        }
    }
    for (int i = 0; i < clientCount; ++i)
        RemoveUserDataProduct(dlg, clients[i]);
}

void DeleteInstallerProductKeys(CUnInstallDlg* dlg, const wchar_t* productsKey, const wchar_t* featuresKey,
                                const wchar_t* upgradeKey)
{
    // All or nothing: one missing name cancels the whole call, whereas DeleteTreesBelow would skip
    // it and delete the others.
    if (!productsKey || !productsKey[0] || !featuresKey || !featuresKey[0] || !upgradeKey || !upgradeKey[0])
        return;
    const wchar_t* const keys[] = {productsKey, featuresKey, upgradeKey};
    DeleteTreesInAdvertiseStores(dlg, keys, ArraySize(keys));
}

void DeleteTreesBelow(CUnInstallDlg* dlg, const InstallerStore& store, const wchar_t* const* keys, int keyCount)
{
    CRegKey storeKey;
    if (OpenRegKeyUnlinked(store.hive, store.path, store.view, KEY_ALL_ACCESS, storeKey.Receive()) != ERROR_SUCCESS)
        return;
    for (int i = 0; i < keyCount; ++i) {
        if (keys[i] && keys[i][0])
            dlg->DeleteRegTree(storeKey.Get(), keys[i], 0, NoKeep);
    }
}

void DeleteTreesInAdvertiseStores(CUnInstallDlg* dlg, const wchar_t* const* keys, int keyCount)
{
    // The merged classes view is left out: it shows the per-machine store.
    const InstallerStore kStores[] = {
        {HKEY_CURRENT_USER, kUserAdvertisePath, 0},
        {HKEY_LOCAL_MACHINE, kMachineAdvertisePath, KEY_WOW64_64KEY},
    };
    for (int s = 0; s < ArraySize(kStores); ++s)
        DeleteTreesBelow(dlg, kStores[s], keys, keyCount);
}
