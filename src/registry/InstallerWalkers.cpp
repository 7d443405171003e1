/*
 * Removes products' traces from Windows Installer's registry records, starting either from an
 * upgrade code that lists products or from a component that lists its client products. The
 * upgrade-code walk notes each product it takes in dlg->suiteProductCodes, then removes its
 * advertise keys, its UserData records and its Uninstall entries. The component walk takes only
 * clients already recognised as the suite's, so upgrade codes have to be walked first for the
 * products they reveal to count there. Both routes lead to RemoveUserDataProductForSid, which
 * handles one SID at a time and leaves it to RemoveSuiteClientValues whether a component key has
 * become empty enough to delete.
 */
#include "registry/InstallerWalkers.h"
#include "registry/InstallerStores.h"
#include "registry/PackedGuid.h"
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

} // namespace

LONG OpenInstallerKey(HKEY parent, const wchar_t* subKey, REGSAM view, REGSAM access, HKEY* result)
{
    if (view == KEY_WOW64_64KEY)
        return RegOpenKey64View(access, parent, subKey, result);
    if (view == KEY_WOW64_32KEY)
        return RegOpenKey32View(access, parent, subKey, result);
    *result = NULL;
    return RegOpenKeyExW(parent, subKey, 0, access, result);
}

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

// A visitor may delete keys below a SID but not the SID's own key: that would shift the indexes
// and make the walk pass over the next SID. When UserData cannot be opened, nothing is visited.
void ForEachInstallerSid(void (*visit)(const wchar_t* sid, void* context), void* context)
{
    CRegKey userData;
    if (RegOpenKey64View(KEY_READ, HKEY_LOCAL_MACHINE, kUserDataPath, userData.Receive()) != ERROR_SUCCESS)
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

// Both deletion calls refuse a key that still has subkeys, so only a leaf can go; the caller gets
// the error code. An empty name is turned away because it would stand for the parent key itself.
LONG DeleteInstallerLeafKey(HKEY root, const wchar_t* parentPath, const wchar_t* name, REGSAM view)
{
    typedef LONG(WINAPI * RegDeleteKeyExFn)(HKEY, LPCWSTR, REGSAM, DWORD);
    if (!name || !name[0])
        return ERROR_INVALID_PARAMETER;
    CRegKey parent;
    // Read access is enough, since the rights of the parent's handle do not affect the deletion.
    LONG result = OpenInstallerKey(root, parentPath, view, KEY_READ, parent.Receive());
    if (result != ERROR_SUCCESS)
        return result;
    REGSAM flag = view ? Wow64ViewFlag(view) : 0;
    // Bound at run time: 32-bit Windows XP has no view-aware deletion, and
    // there the plain one addresses the only view.
    HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
    RegDeleteKeyExFn deleteInView =
        flag && advapi ? reinterpret_cast<RegDeleteKeyExFn>(GetProcAddress(advapi, "RegDeleteKeyExW")) : NULL;
    result = deleteInView ? deleteInView(parent.Get(), name, flag, 0) : RegDeleteKeyW(parent.Get(), name);
    wchar_t path[kInstallerPathChars];
    if (result == ERROR_SUCCESS && JoinInstallerPath(path, parentPath, name, NULL))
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
    // The same text is later given to DeleteRegTree, so a bare "UpgradeCodes\" without a code must
    // be stopped here, before it could reach the codes of unrelated products.
    if (!IsUpgradeKey(upgradeKey))
        return;
    for (int s = 0; s < ArraySize(kAdvertiseStores); ++s) {
        const InstallerStore& store = kAdvertiseStores[s];
        CRegKey storeKey;
        if (OpenInstallerKey(store.hive, store.path, store.view, KEY_ALL_ACCESS, storeKey.Receive()) != ERROR_SUCCESS)
            continue;
        CRegKey products;
        if (OpenInstallerKey(storeKey.Get(), upgradeKey, store.view, KEY_READ, products.Receive()) == ERROR_SUCCESS) {
            // The removals below leave this key's values alone, so the index
            // always advances.
            wchar_t product[kUpgradeValueChars];
            NameRead read;
            for (DWORD index = 0; (read = ReadNameAt(products.Get(), index, FALSE, product, kUpgradeValueChars))
                                  != NoMoreNames;
                 ++index) {
                if (read != NameIsCode || IsPermanentClientName(product))
                    continue;
                // Recorded before the removals, so that RemoveSuiteClientValues already counts
                // this product as the suite's, also when a later product shares a component with
                // it.
                dlg->suiteProductCodes.Add(product);
                DeleteProductAndFeatures(dlg, storeKey.Get(), product);
                // The hive decides only where the Uninstall entry is sought; the UserData records
                // are under HKEY_LOCAL_MACHINE for every store.
                RemoveInstalledProduct(dlg, product, store.hive);
            }
            // Windows keeps a deleted key until its last handle is closed, so both handles are
            // closed before the upgrade key is deleted.
            products.Close();
        }
        storeKey.Close();
        DeleteInstallerLeafKey(store.hive, store.path, upgradeKey, store.view);
    }
    // The machine-wide Installer key has its own entry for the upgrade code. It is deleted as a
    // tree, without reading products from it.
    CRegKey machine;
    if (RegOpenKey64View(KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE, kMachineInstallerPath, machine.Receive()) == ERROR_SUCCESS)
        dlg->DeleteRegTree(machine.Get(), upgradeKey, 0, NoKeep);
}

void DeleteProductAndFeatures(CUnInstallDlg* dlg, HKEY storeKey, const wchar_t* packedProduct)
{
    if (!storeKey || !IsProductCode(packedProduct))
        return;
    const wchar_t* const kLists[] = {L"Products", L"Features"};
    for (int i = 0; i < ArraySize(kLists); ++i) {
        CRegKey list;
        if (RegOpenKey64View(KEY_ALL_ACCESS, storeKey, kLists[i], list.Receive()) == ERROR_SUCCESS)
            dlg->DeleteRegTree(list.Get(), packedProduct, 0, NoKeep);
    }
}

void DeleteUninstallKeyInBothViews(CUnInstallDlg* dlg, HKEY hive, const wchar_t* braced, BOOL wholeTree)
{
    // A 32-bit package's entry stands in the 32-bit view, a 64-bit one's in the 64-bit view.
    const REGSAM kViews[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};
    for (int v = 0; v < ArraySize(kViews); ++v) {
        // The plain deletion leaves an entry that has subkeys in place; the tree deletion takes
        // them along.
        if (!wholeTree) {
            DeleteInstallerLeafKey(hive, kUninstallPath, braced, kViews[v]);
            continue;
        }
        CRegKey uninstall;
        if (OpenInstallerKey(hive, kUninstallPath, kViews[v], KEY_ALL_ACCESS, uninstall.Receive()) == ERROR_SUCCESS)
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

// Takes the product's own tree first, then its client values in the SID's components. A Products
// key that cannot be opened does not stop the component step.
void RemoveUserDataProductForSid(CUnInstallDlg* dlg, const wchar_t* sid, const wchar_t* packedProduct)
{
    if (!sid || !sid[0] || !IsProductCode(packedProduct))
        return;
    wchar_t path[kInstallerPathChars];
    if (JoinInstallerPath(path, kUserDataPath, sid, L"Products")) {
        CRegKey products;
        if (RegOpenKey64View(KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE, path, products.Receive()) == ERROR_SUCCESS)
            dlg->DeleteRegTree(products.Get(), packedProduct, 0, NoKeep);
    }
    if (!JoinInstallerPath(path, kUserDataPath, sid, L"Components"))
        return;
    CRegKey components;
    if (RegOpenKey64View(KEY_ALL_ACCESS, HKEY_LOCAL_MACHINE, path, components.Receive()) != ERROR_SUCCESS)
        return;
    typedef wchar_t ComponentName[kPackedGuidChars + 1];
    CLocalMemory listMemory(kMaxListedComponents * sizeof(ComponentName));
    ComponentName* listed = static_cast<ComponentName*>(listMemory.Get());
    if (!listed)
        return;
    int listedCount = 0;

    // Collect first and delete afterwards, so that the enumeration indexes stay put.
    wchar_t name[kKeyNameChars];
    NameRead read;
    for (DWORD index = 0; (read = ReadNameAt(components.Get(), index, TRUE, name, kKeyNameChars)) != NoMoreNames;
         ++index) {
        CRegKey component;
        if (read != NameIsCode
            || RegOpenKey64View(KEY_READ, components.Get(), name, component.Receive()) != ERROR_SUCCESS)
            continue;
        wchar_t client[kKeyNameChars];
        NameRead clientRead;
        for (DWORD v = 0; v < kMaxComponentValues
                          && (clientRead = ReadNameAt(component.Get(), v, FALSE, client, kKeyNameChars)) != NoMoreNames;
             ++v) {
            // One match is enough to list the component, and leaving the loop keeps it from being
            // listed twice.
            if (clientRead == NameIsCode && EqualsIgnoreCaseInvariant(client, packedProduct)) {
                // Once the list is full, further matches are not collected and their component
                // keys stay as they are.
                if (listedCount < kMaxListedComponents)
                    BoundedCopy(listed[listedCount++], kPackedGuidChars + 1, name);
                break;
            }
        }
    }
    for (int i = 0; i < listedCount; ++i) {
        // The component key goes only when no value or subkey is left. If it could not be opened
        // or counted, the answer is FALSE and it stays.
        if (RemoveSuiteClientValues(dlg, path, listed[i], packedProduct))
            dlg->DeleteRegTree(components.Get(), listed[i], 0, NoKeep);
    }
}

// Deletes the values of packedProduct and of every other client that IsSuiteProductCode
// recognises; with packedProduct NULL only the latter count. TRUE tells the caller that the key is
// now empty and may be deleted, which is not done here.
BOOL RemoveSuiteClientValues(const CUnInstallDlg* dlg, const wchar_t* componentsPath, const wchar_t* name,
                             const wchar_t* packedProduct)
{
    wchar_t path[kInstallerPathChars];
    if (!IsComponentCode(name) || !JoinInstallerPath(path, componentsPath, name, NULL))
        return FALSE;
    CRegKey component;
    if (RegOpenKey64View(KEY_QUERY_VALUE | KEY_SET_VALUE, HKEY_LOCAL_MACHINE, path, component.Receive())
        != ERROR_SUCCESS)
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
    // Counted again instead of subtracting, so that failed deletions keep the key too. Of three
    // values, two suite clients and one permanent client, one remains and the result is FALSE; a
    // key that had no values or subkeys from the start gives TRUE.
    if (RegQueryInfoKeyW(component.Get(), NULL, NULL, NULL, &subkeys, NULL, NULL, &values, NULL, NULL, NULL, NULL)
        != ERROR_SUCCESS)
        return FALSE;
    if (subkeys == 0 && values == 0)
        return TRUE;
    LogRemovalKey(ActionKept, HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, path, L"other products' component");
    return FALSE;
}

// Reads the component only under the per-machine SID, but removes each client found there under
// every SID.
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
    // Needs no check of its own against the array size: the loop below looks at no more than
    // kMaxComponentValues positions and adds at most one client for each.
    int clientCount = 0;
    {
        // This block closes the component's handle before the removals, which may delete that very
        // key.
        CRegKey component;
        if (RegOpenKey64View(KEY_READ, HKEY_LOCAL_MACHINE, path, component.Receive()) != ERROR_SUCCESS)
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
    // A later client still needs its own pass when the component is already gone, for its Products
    // tree and its other components.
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
    if (OpenInstallerKey(store.hive, store.path, store.view, KEY_ALL_ACCESS, storeKey.Receive()) != ERROR_SUCCESS)
        return;
    for (int i = 0; i < keyCount; ++i) {
        // An empty name is skipped because in registry calls it stands for the opened key, here
        // the whole store.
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
