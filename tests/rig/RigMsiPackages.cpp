// Rig part "msipackages": Windows Installer products of the suite, installed
// with msiexec as the suite's setup installs them, and one product of another
// vendor that must survive the uninstall. The packages come from
// msi/MsiTestPackages.inc (the build makes them beside the tests).
//
// Installed: the first, a middle and the last of the suite's upgrade codes,
// one product under the code the suite's table repeats, and the canary. Not
// installed here: the second product under the repeated code (Wine's
// installer forgets it when its sibling is removed, so it would outlive any
// uninstall under Wine) and the package whose removal asks for a restart.
//
// Beside the canary, a per-user record that any program of the user could
// write: one of the suite's upgrade codes in the per-user store naming the
// canary product. It goes; the canary's machine-wide records stay. (Per-user
// advertise data for the canary would change what Wine's installer reports
// of the product itself; the unit tests plant that.)
#include "InstallerRecordWriter.h"
#include "MsiTestPackages.h"
#include "RigParts.h"
#include "TestSupport.h"
#include "registry/PackedGuid.h"
#include <windows.h>

namespace rig {

namespace {

const wchar_t kPart[] = L"msipackages";

const wchar_t* const kInstalled[] = {
    L"qxmsi-first", L"qxmsi-middle", L"qxmsi-last", L"qxmsi-twin-a", L"qxmsi-canary",
};

// The suite's upgrade code the per-user record is planted under (the tenth
// of its table; no package of the rig is installed under it).
std::wstring PlantedUpgradeKey()
{
    return L"UpgradeCodes\\A4E91D340A63CD44ABBFA8B112DC6D2A";
}

// The canary product's packed code; "" when there is none.
std::wstring CanaryProduct()
{
    const MsiTestPackage* canary = FindMsiTestPackage(L"qxmsi-canary");
    wchar_t packed[kPackedGuidChars + 1];
    return canary && BracedGuidToPacked(canary->productCode, packed) ? std::wstring(packed) : std::wstring();
}

bool InstallMsiPackages()
{
    bool ok = true;
    for (size_t i = 0; i < sizeof(kInstalled) / sizeof(kInstalled[0]); ++i) {
        const MsiTestPackage* package = FindMsiTestPackage(kInstalled[i]);
        ok = package && InstallMsiTestPackage(*package) && ok;
    }
    const std::wstring canary = CanaryProduct();
    return ok && !canary.empty()
           && qxtest::SetRegString(HKEY_CURRENT_USER, AdvertisePath(UserAdvertiseStore, PlantedUpgradeKey()), canary,
                                   L"");
}

void InventoryMsiPackages(std::vector<Trace>* traces)
{
    for (size_t i = 0; i < sizeof(kInstalled) / sizeof(kInstalled[0]); ++i) {
        const MsiTestPackage* package = FindMsiTestPackage(kInstalled[i]);
        if (!package)
            continue;
        bool canary = package->upgradeIndex < 0;
        AddFileTrace(traces, kPart, MsiTestPayloadFile(*package), canary);
        AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE,
                    std::wstring(L"Software\\") + package->vendor + L"\\" + package->group + L"\\" + package->name,
                    KEY_WOW64_32KEY, canary);
        AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE,
                    std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + package->productCode,
                    KEY_WOW64_32KEY, canary);
    }
    AddKeyTrace(traces, kPart, HKEY_CURRENT_USER, AdvertisePath(UserAdvertiseStore, PlantedUpgradeKey()), 0);
}

} // namespace

extern const RigPart kMsiPackagesPart = {kPart, InstallMsiPackages, InventoryMsiPackages};

} // namespace rig
