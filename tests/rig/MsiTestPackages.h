#pragma once
// The test's Windows Installer packages (msi/MsiTestPackages.inc), as the
// tests and the rig use them.
#include <string>

namespace rig {

struct MsiTestPackage {
    const wchar_t* name;        // the package is <name>.msi beside the tests
    const wchar_t* productCode;
    int upgradeIndex;           // in the suite's table; -1 for another vendor's package
    const wchar_t* ownUpgradeCode;
    const wchar_t* vendor;
    const wchar_t* group;
    int asksRestart;
};

// Every package, in the order of msi/MsiTestPackages.inc.
extern const MsiTestPackage kMsiTestPackages[];
extern const int kMsiTestPackageCount;

// The package of that name; NULL when there is none.
const MsiTestPackage* FindMsiTestPackage(const std::wstring& name);
// The one file the package installs.
std::wstring MsiTestPayloadFile(const MsiTestPackage& package);
// Installs the package with the system's msiexec, silently; true on success.
bool InstallMsiTestPackage(const MsiTestPackage& package);

} // namespace rig
