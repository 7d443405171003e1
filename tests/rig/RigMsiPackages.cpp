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
#include "MsiTestPackages.h"
#include "RigParts.h"
#include "TestSupport.h"
#include <windows.h>

namespace rig {

namespace {

const wchar_t kPart[] = L"msipackages";

const wchar_t* const kInstalled[] = {
    L"qxmsi-first", L"qxmsi-middle", L"qxmsi-last", L"qxmsi-twin-a", L"qxmsi-canary",
};

bool InstallMsiPackages()
{
    bool ok = true;
    for (size_t i = 0; i < sizeof(kInstalled) / sizeof(kInstalled[0]); ++i) {
        const MsiTestPackage* package = FindMsiTestPackage(kInstalled[i]);
        ok = package && InstallMsiTestPackage(*package) && ok;
    }
    return ok;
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
}

} // namespace

extern const RigPart kMsiPackagesPart = {kPart, InstallMsiPackages, InventoryMsiPackages};

} // namespace rig
