#pragma once
// Walks over Windows Installer's registry stores that remove the records of
// the suite's products: advertise data (per user, per machine, the merged
// classes view), upgrade codes, per-SID installation data, Add/Remove Programs
// entries. Installer keys are opened in the 64-bit view; every key tree goes
// through CUnInstallDlg::DeleteRegTree.
//
// Only names of exactly 32 hexadecimal digits are taken as codes, and the
// all-zero code (a permanent component's mark) never as a product. A product
// is the suite's when it was met under one of the suite's upgrade codes in
// this run (CUnInstallDlg::suiteProductCodes) or is a fixed code of one of the
// suite's product families; a component that also lists other clients loses
// only the suite's values and goes only when no value is left.
#include <windows.h>

class CUnInstallDlg;

// Every product related to one upgrade code ("UpgradeCodes\" + packed code), in
// every advertise store; then the upgrade code itself, also in the machine's
// upgrade-code store. Each product met is recorded as the suite's.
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
// KEY_WOW64_64KEY, or 0 for the plain deletion); the parent is opened for reading.
LONG DeleteInstallerLeafKey(HKEY root, const wchar_t* parentPath, const wchar_t* name, REGSAM view);
