#pragma once
// Walks over Windows Installer's registry stores that remove the records of
// the suite's products: advertise data (per user, per machine, the merged
// classes view), upgrade codes, per-SID installation data, Add/Remove Programs
// entries. Installer keys are opened in the 64-bit view and never through a
// registry link outside the machine's hive (a store or record that is one is
// left alone); every key tree goes through CUnInstallDlg::DeleteRegTree.
//
// Only names of exactly 32 hexadecimal digits are taken as codes, and the
// all-zero code (a permanent component's mark) never as a product. A product
// is the suite's when a machine-wide store listed it under one of the suite's
// upgrade codes in this run, or the installer-driven uninstall met it
// (CUnInstallDlg::suiteProductCodes), or it is a fixed code of one of the
// suite's product families. A product that only the per-user store names
// (which any program of the user can write) is removed from that store and
// the running user's own installation data only. A component that also lists
// other clients loses only the suite's values and goes only when no value is
// left; the agent family's own components go whole.
#include <windows.h>

class CUnInstallDlg;

// Every product related to one upgrade code ("UpgradeCodes\" + packed code), in
// every advertise store; then the upgrade code itself, also in the machine's
// upgrade-code store. Each product that the machine-wide stores list is
// recorded as the suite's first; one that only the per-user store lists goes
// from that store, the user's own SID and the user's Add/Remove Programs entry.
void RemoveUpgradeCodeProducts(CUnInstallDlg* dlg, const wchar_t* upgradeKey);

// The product's "Products" and "Features" entries below one advertise store.
void DeleteProductAndFeatures(CUnInstallDlg* dlg, HKEY storeKey, const wchar_t* packedProduct);

// The product's per-SID data everywhere, and its Add/Remove Programs key
// below hive (brace form), in the 32-bit view and then the 64-bit view.
void RemoveInstalledProduct(CUnInstallDlg* dlg, const wchar_t* packedProduct, HKEY hive);

// The product's per-SID data under every SID of the installation data.
void RemoveUserDataProduct(CUnInstallDlg* dlg, const wchar_t* packedProduct);

// The product's Products key under one SID and the suite's values of every
// component key that lists it (at most 260 components per call).
void RemoveUserDataProductForSid(CUnInstallDlg* dlg, const wchar_t* sid, const wchar_t* packedProduct);

// The per-SID data of the suite's client products of one per-machine component.
// The clients are read first (at most 100) and then removed one by one.
void RemoveComponentClients(CUnInstallDlg* dlg, const wchar_t* packedComponent);

// Three named subkeys (relative paths) of the per-user and then the per-machine
// advertise store, in the order given.
void DeleteInstallerProductKeys(CUnInstallDlg* dlg, const wchar_t* productsKey, const wchar_t* featuresKey,
                                const wchar_t* upgradeKey);

// Whether a packed product code is the suite's (see above).
BOOL IsSuiteProductCode(const CUnInstallDlg* dlg, const wchar_t* packedProduct);

// Removes the suite's client values (and packedProduct's, when given) from the
// component key HKLM componentsPath\name in the 64-bit view. Returns TRUE
// when the key is left with no values and no subkeys, so that the caller may
// delete it.
BOOL RemoveSuiteClientValues(const CUnInstallDlg* dlg, const wchar_t* componentsPath, const wchar_t* name,
                             const wchar_t* packedProduct);

// Deletes root\parentPath\name without recursion, in view (KEY_WOW64_32KEY,
// KEY_WOW64_64KEY, or 0 for the plain deletion). The key is opened as itself
// and deleted as opened: a link goes as the link, and a link on the path
// leaves everything alone.
LONG DeleteInstallerLeafKey(HKEY root, const wchar_t* parentPath, const wchar_t* name, REGSAM view);
