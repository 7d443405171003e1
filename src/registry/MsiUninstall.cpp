// The installer-driven uninstall: Windows Installer removes the first installed
// product related to each of the suite's upgrade codes, silently.
#include "registry/PackedGuid.h"
#include "suitedata/SuiteData.h"
#include "util/Owners.h"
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

} // namespace

void CUnInstallDlg::UninstallRelatedMsiProducts()
{
    progress = 0;
    CLibrary msi(LoadSystemLibrary(L"msi.dll"));
    MsiEnumRelatedProductsFn enumRelated = NULL;
    MsiSetInternalUIFn setInternalUI = NULL;
    MsiConfigureProductExFn configureProduct = NULL;
    if (msi.IsLoaded()) {
        enumRelated = reinterpret_cast<MsiEnumRelatedProductsFn>(GetProcAddress(msi.Get(), "MsiEnumRelatedProductsW"));
        setInternalUI = reinterpret_cast<MsiSetInternalUIFn>(GetProcAddress(msi.Get(), "MsiSetInternalUI"));
        configureProduct =
            reinterpret_cast<MsiConfigureProductExFn>(GetProcAddress(msi.Get(), "MsiConfigureProductExW"));
    }

    for (int i = 0; i < g_msiUpgradeCodeCount; ++i) {
        wchar_t product[kProductChars] = L"";
        // Only the first related product: a second one under the same code moves
        // to index 0 and is reached through the repeated table entry.
        if (enumRelated && setInternalUI && configureProduct
            && enumRelated(g_msiUpgradeCodes[i], 0, 0, product) == ERROR_SUCCESS) {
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
        }
        progress += kProgressPerCode;
        RepaintProgressBar(this);
    }
    progress = 0;
    RepaintProgressBar(this);
}
