// Windows Installer's records of the suite: every product found under the
// suite's upgrade codes and the client products of its components, and the
// records of the meeting client's and the remote-access agent's product
// families. What a failed or partial installer-driven removal left goes here.
#include "registry/InstallerStores.h"
#include "registry/InstallerWalkers.h"
#include "registry/PackedGuid.h"
#include "shell/Platform.h"
#include "suitedata/InstallerCodes.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "wizard/UnInstallDlg.h"

namespace {

const int kProductKeyChars = 64;    // "Products\" or "Features\" + a packed code

struct FamilyKeys {
    wchar_t products[kProductKeyChars];
    wchar_t features[kProductKeyChars];
};

BOOL MakeFamilyKeys(const wchar_t* packedProduct, FamilyKeys* keys)
{
    return BoundedCopy(keys->products, kProductKeyChars, L"Products\\")
        && BoundedAppend(keys->products, kProductKeyChars, packedProduct)
        && BoundedCopy(keys->features, kProductKeyChars, L"Features\\")
        && BoundedAppend(keys->features, kProductKeyChars, packedProduct);
}

// The products of the family's upgrade code and the clients of its two components.
void RemoveFamilyProducts(CUnInstallDlg* dlg, const MsiProductFamily& family)
{
    RemoveUpgradeCodeProducts(dlg, family.upgradeKey);
    for (int i = 0; i < ArraySize(family.componentCodes); ++i)
        RemoveComponentClients(dlg, family.componentCodes[i]);
}

struct FamilyOfSid {
    CUnInstallDlg* dlg;
    const MsiProductFamily* family;
};

// The family's own components under one SID go whole, whatever they list:
// they are the family's alone, and a failed removal leaves them listing
// builds that this run never met.
void RemoveFamilyComponentsOfSid(const wchar_t* sid, void* context)
{
    FamilyOfSid* of = static_cast<FamilyOfSid*>(context);
    wchar_t path[kInstallerPathChars];
    CRegKey components;
    if (!JoinInstallerPath(path, kUserDataPath, sid, L"Components")
        || OpenRegKeyUnlinked(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY, KEY_ALL_ACCESS, components.Receive())
               != ERROR_SUCCESS)
        return;
    for (int i = 0; i < of->family->ownComponentCount; ++i)
        of->dlg->DeleteRegTree(components.Get(), of->family->ownComponents[i], 0, NoKeep);
}

// The main product's key under one SID: emptied, then deleted.
void RemoveFamilyMainProductOfSid(const wchar_t* sid, void* context)
{
    FamilyOfSid* of = static_cast<FamilyOfSid*>(context);
    const wchar_t* main = of->family->mainProduct;
    wchar_t path[kInstallerPathChars];
    if (!JoinInstallerPath(path, kUserDataPath, sid, L"Products"))
        return;
    {
        wchar_t productPath[kInstallerPathChars];
        CRegKey product;
        if (JoinInstallerPath(productPath, path, main, NULL)
            && OpenRegKeyUnlinked(HKEY_LOCAL_MACHINE, productPath, KEY_WOW64_64KEY, KEY_ALL_ACCESS, product.Receive())
                   == ERROR_SUCCESS)
            of->dlg->EmptyRegKey(product.Get());
    }
    DeleteInstallerLeafKey(HKEY_LOCAL_MACHINE, path, main, KEY_WOW64_64KEY);
}

// The main product's installation data (under S-1-5-18 only, or under every
// SID), its Add/Remove Programs entry, and the advertise keys of the further products.
void RemoveFamilyInstallation(CUnInstallDlg* dlg, const MsiProductFamily& family, BOOL everySid)
{
    FamilyOfSid of = {dlg, &family};
    if (everySid)
        ForEachInstallerSid(RemoveFamilyMainProductOfSid, &of);
    else
        RemoveFamilyMainProductOfSid(kMachineSid, &of);
    DeleteUninstallKeyInBothViews(dlg, HKEY_LOCAL_MACHINE, family.mainProductBraced, FALSE);
    for (int i = 0; i < ArraySize(family.furtherProducts); ++i) {
        FamilyKeys further;
        if (MakeFamilyKeys(family.furtherProducts[i], &further))
            DeleteInstallerProductKeys(dlg, further.products, further.features, family.upgradeKey);
    }
}

} // namespace

// The record filter selects install records by their names ("319", "RA");
// Installer keys are named by packed codes, so the filter can only ever stop
// every one of their deletions (the agent side deletes "319" keys only). The
// steps run without it, and the caller's setting is restored afterwards.
void CUnInstallDlg::RemoveSuiteInstallerRecords()
{
    CRecordFilterScope filterOff(recordFilterMode, RecordFilterNone);
    for (int i = 0; i < g_installerUpgradeKeyCount; ++i)
        RemoveUpgradeCodeProducts(this, g_installerUpgradeKeys[i]);
    for (int i = 0; i < g_installerComponentCodeCount; ++i)
        RemoveComponentClients(this, g_installerComponentCodes[i]);
}

void CUnInstallDlg::RemoveMeetingInstallerRecords()
{
    CRecordFilterScope filterOff(recordFilterMode, RecordFilterNone);
    const MsiProductFamily& family = g_meetingProductFamily;
    RemoveFamilyProducts(this, family);

    FamilyKeys main;
    if (MakeFamilyKeys(family.mainProduct, &main)) {
        const InstallerStore userStore = {HKEY_CURRENT_USER, kUserAdvertisePath, 0};
        const wchar_t* const userKeys[] = {main.products, main.features, family.upgradeKey};
        DeleteTreesBelow(this, userStore, userKeys, ArraySize(userKeys));
        const InstallerStore classesStore = {HKEY_CLASSES_ROOT, kClassesAdvertisePath, KEY_WOW64_64KEY};
        const wchar_t* const classesKeys[] = {main.products};
        DeleteTreesBelow(this, classesStore, classesKeys, ArraySize(classesKeys));
    }
    RemoveFamilyInstallation(this, family, FALSE);
}

void CUnInstallDlg::RemoveAgentInstallerRecords()
{
    CRecordFilterScope filterOff(recordFilterMode, RecordFilterNone);
    const MsiProductFamily& family = g_agentProductFamily;
    RemoveFamilyProducts(this, family);

    FamilyKeys main;
    if (MakeFamilyKeys(family.mainProduct, &main)) {
        const wchar_t* const keys[] = {main.features, main.products, family.upgradeKey};
        DeleteTreesInAdvertiseStores(this, keys, ArraySize(keys));
    }
    if (family.extraUninstallKey)
        DeleteUninstallKeyInBothViews(this, HKEY_LOCAL_MACHINE, family.extraUninstallKey, TRUE);

    FamilyOfSid of = {this, &family};
    ForEachInstallerSid(RemoveFamilyComponentsOfSid, &of);
    RemoveFamilyInstallation(this, family, TRUE);
}
