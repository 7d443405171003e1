// The installer-driven uninstall: Windows Installer removes the first installed
// product related to each of the suite's upgrade codes, silently.
#include "registry/MsiUninstall.h"
#include "registry/PackedGuid.h"
#include "shell/Platform.h"
#include "suitedata/SuiteData.h"
#include "util/BoundedText.h"
#include "util/Owners.h"
#include "util/RemovalLog.h"
#include "util/SystemFolder.h"
#include "wizard/UnInstallDlg.h"
#include <msi.h>

namespace {

typedef UINT(WINAPI * MsiEnumRelatedProductsFn)(LPCWSTR, DWORD, DWORD, LPWSTR);
typedef INSTALLUILEVEL(WINAPI * MsiSetInternalUIFn)(INSTALLUILEVEL, HWND*);
typedef UINT(WINAPI * MsiConfigureProductExFn)(LPCWSTR, int, INSTALLSTATE, LPCWSTR);

const int kProductChars = 260;
const int kProgressPerCode = 3;
// Without a user interface Windows Installer restarts the computer on its own
// at the end of a removal that needs a restart, in the middle of this
// uninstall. REBOOT=ReallySuppress makes it report the need instead (3010),
// and the restart is offered after "Finish".
const wchar_t kSilentRemoval[] = L"REMOVE=ALL UILevel=2 MsiUIHideCancel =1 REBOOT=ReallySuppress";
// Products the enumeration may name under one code before the first that the
// machine's stores relate to it.
const DWORD kRelatedProductsTried = 16;

const wchar_t* const kMachineUpgradeCodeStores[] = {
    L"SOFTWARE\\Classes\\Installer\\UpgradeCodes\\",
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UpgradeCodes\\",
};

RelatedProductsQuery g_relatedProductsQuery = NULL;

BOOL StoreRelates(const wchar_t* store, const wchar_t* packedCode, const wchar_t* packedProduct)
{
    wchar_t path[MAX_PATH];
    if (!BoundedCopy(path, MAX_PATH, store) || !BoundedAppend(path, MAX_PATH, packedCode))
        return FALSE;
    CRegKey key;
    if (RegOpenKey64View(KEY_QUERY_VALUE, HKEY_LOCAL_MACHINE, path, key.Receive()) != ERROR_SUCCESS)
        return FALSE;
    return RegQueryValueExW(key.Get(), packedProduct, NULL, NULL, NULL, NULL) == ERROR_SUCCESS;
}

// The first product related to upgradeCode that the machine's stores relate
// to it, into product; the ones named only through a user's upgrade code are
// passed over (and logged).
BOOL FirstMachineWideRelatedProduct(MsiEnumRelatedProductsFn enumRelated, const wchar_t* upgradeCode,
                                    wchar_t* product)
{
    for (DWORD index = 0; index < kRelatedProductsTried; ++index) {
        product[0] = L'\0';
        if (enumRelated(upgradeCode, 0, index, product) != ERROR_SUCCESS)
            return FALSE;
        if (IsRelatedMachineWide(upgradeCode, product))
            return TRUE;
        LogRemoval(ActionKept, KindProduct, product, RuleUserUpgradeCodeOnly);
    }
    return FALSE;
}

} // namespace

BOOL IsRelatedMachineWide(const wchar_t* upgradeCode, const wchar_t* product)
{
    wchar_t packedCode[kPackedGuidChars + 1];
    wchar_t packedProduct[kPackedGuidChars + 1];
    if (!upgradeCode || !product || !BracedGuidToPacked(upgradeCode, packedCode)
        || !BracedGuidToPacked(product, packedProduct))
        return FALSE;
    for (int i = 0; i < ArraySize(kMachineUpgradeCodeStores); ++i) {
        if (StoreRelates(kMachineUpgradeCodeStores[i], packedCode, packedProduct))
            return TRUE;
    }
    return FALSE;
}

RelatedProductsQuery ReplaceRelatedProductsQuery(RelatedProductsQuery query)
{
    RelatedProductsQuery previous = g_relatedProductsQuery;
    g_relatedProductsQuery = query;
    return previous;
}

void CUnInstallDlg::UninstallRelatedMsiProducts()
{
    progress = 0;
    CLibrary msi(LoadSystemLibrary(L"msi.dll"));
    MsiEnumRelatedProductsFn enumRelated = NULL;
    MsiSetInternalUIFn setInternalUI = NULL;
    MsiConfigureProductExFn configureProduct = NULL;
    if (msi.IsLoaded()) {
        enumRelated = g_relatedProductsQuery
                          ? g_relatedProductsQuery
                          : reinterpret_cast<MsiEnumRelatedProductsFn>(
                                GetProcAddress(msi.Get(), "MsiEnumRelatedProductsW"));
        setInternalUI = reinterpret_cast<MsiSetInternalUIFn>(GetProcAddress(msi.Get(), "MsiSetInternalUI"));
        configureProduct =
            reinterpret_cast<MsiConfigureProductExFn>(GetProcAddress(msi.Get(), "MsiConfigureProductExW"));
    }

    for (int i = 0; i < g_msiUpgradeCodeCount; ++i) {
        wchar_t product[kProductChars] = L"";
        // Only the first related product: a second one under the same code moves
        // to index 0 and is reached through the repeated table entry.
        if (enumRelated && setInternalUI && configureProduct
            && FirstMachineWideRelatedProduct(enumRelated, g_msiUpgradeCodes[i], product)) {
            // The registry clean-up later removes what the installer leaves of
            // this product, also where a component lists it beside others.
            wchar_t packed[kPackedGuidChars + 1];
            if (BracedGuidToPacked(product, packed))
                suiteProductCodes.Add(packed);
            setInternalUI(INSTALLUILEVEL_NONE, NULL);
            UINT result = configureProduct(product, INSTALLLEVEL_MINIMUM, INSTALLSTATE_DEFAULT, kSilentRemoval);
            // The removal finishes at the next start. Any other result is not
            // examined: what a failed removal leaves, the registry clean-up takes.
            if (result == ERROR_SUCCESS_REBOOT_REQUIRED)
                restartNeeded = TRUE;
            if (result == ERROR_SUCCESS || result == ERROR_SUCCESS_REBOOT_REQUIRED)
                LogRemoval(ActionRemoved, KindProduct, product,
                           result == ERROR_SUCCESS_REBOOT_REQUIRED ? L"restart required" : NULL);
            else
                LogRemovalFailure(KindProduct, product, result);
        }
        progress += kProgressPerCode;
        RepaintProgressBar(this);
    }
    progress = 0;
    RepaintProgressBar(this);
}
