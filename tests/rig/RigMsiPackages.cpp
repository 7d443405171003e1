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
#include "RigParts.h"
#include "TestSupport.h"
#include <windows.h>

namespace rig {

namespace {

const wchar_t kPart[] = L"msipackages";

struct RigPackage {
    const wchar_t* name;
    const wchar_t* productCode;
    int upgradeIndex;           // -1: another vendor's package
    const wchar_t* ownUpgradeCode;
    const wchar_t* vendor;
    const wchar_t* group;
    int asksRestart;
};

#define QX_MSI_TEST_PACKAGE(name, product, index, ownCode, vendor, group, restart) \
    {name, product, index, ownCode, vendor, group, restart},
const RigPackage kPackages[] = {
#include "msi/MsiTestPackages.inc"
};
#undef QX_MSI_TEST_PACKAGE

const wchar_t* const kInstalled[] = {
    L"qxmsi-first", L"qxmsi-middle", L"qxmsi-last", L"qxmsi-twin-a", L"qxmsi-canary",
};

const RigPackage* FindPackage(const wchar_t* name)
{
    for (size_t i = 0; i < sizeof(kPackages) / sizeof(kPackages[0]); ++i) {
        if (lstrcmpW(kPackages[i].name, name) == 0)
            return &kPackages[i];
    }
    return NULL;
}

bool InstallPackage(const RigPackage& package)
{
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring msi = TestFiles() + L"\\" + package.name + L".msi";
    qxtest::ProcessResult result = qxtest::RunProcess(
        qxtest::Quote(std::wstring(system) + L"\\msiexec.exe") + L" /i " + qxtest::Quote(msi) + L" /qn", 120000);
    return result.started && result.finished && result.exitCode == 0;
}

bool InstallMsiPackages()
{
    bool ok = true;
    for (size_t i = 0; i < sizeof(kInstalled) / sizeof(kInstalled[0]); ++i) {
        const RigPackage* package = FindPackage(kInstalled[i]);
        ok = package && InstallPackage(*package) && ok;
    }
    return ok;
}

void InventoryMsiPackages(std::vector<Trace>* traces)
{
    for (size_t i = 0; i < sizeof(kInstalled) / sizeof(kInstalled[0]); ++i) {
        const RigPackage* package = FindPackage(kInstalled[i]);
        if (!package)
            continue;
        bool canary = package->upgradeIndex < 0;
        std::wstring folders = std::wstring(package->vendor) + L"\\" + package->group + L"\\" + package->name;
        AddFileTrace(traces, kPart, ProgramFilesX86() + L"\\" + folders + L"\\" + package->name + L".txt", canary);
        AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE, L"Software\\" + folders, KEY_WOW64_32KEY, canary);
        AddKeyTrace(traces, kPart, HKEY_LOCAL_MACHINE,
                    std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + package->productCode,
                    KEY_WOW64_32KEY, canary);
    }
}

} // namespace

extern const RigPart kMsiPackagesPart = {kPart, InstallMsiPackages, InventoryMsiPackages};

} // namespace rig
