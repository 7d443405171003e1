/*
 * Turns the package list in msi/MsiTestPackages.inc into a constant table and offers lookup by
 * name, the payload's path and installation through msiexec. The other two functions take a table
 * entry, which a caller can get from FindMsiTestPackage after checking it for NULL.
 */
#include "MsiTestPackages.h"
#include "Rig.h"
#include "TestSupport.h"

namespace rig {

// Maps each list entry to an initializer, so the arguments must stay in the order of
// MsiTestPackage's fields.
#define QX_MSI_TEST_PACKAGE(name, product, index, ownCode, vendor, group, restart) \
    {name, product, index, ownCode, vendor, group, restart},
extern const MsiTestPackage kMsiTestPackages[] = {
#include "msi/MsiTestPackages.inc"
};
#undef QX_MSI_TEST_PACKAGE
extern const int kMsiTestPackageCount = sizeof(kMsiTestPackages) / sizeof(kMsiTestPackages[0]);

const MsiTestPackage* FindMsiTestPackage(const std::wstring& name)
{
    // The comparison is exact, including case. The result points into the static table, so it
    // stays valid and must not be freed.
    for (int i = 0; i < kMsiTestPackageCount; ++i) {
        if (name == kMsiTestPackages[i].name)
            return &kMsiTestPackages[i];
    }
    return NULL;
}

std::wstring MsiTestPayloadFile(const MsiTestPackage& package)
{
    return ProgramFilesX86() + L"\\" + package.vendor + L"\\" + package.group + L"\\" + package.name + L"\\"
           + package.name + L".txt";
}

bool InstallMsiTestPackage(const MsiTestPackage& package)
{
    std::wstring msi = TestFiles() + L"\\" + package.name + L".msi";
    // Both paths are quoted because they may contain spaces.
    qxtest::ProcessResult result = qxtest::RunProcess(
        qxtest::Quote(qxtest::SystemFolder() + L"\\msiexec.exe") + L" /i " + qxtest::Quote(msi) + L" /qn", 120000);
    // A process that did not start, did not finish or ended with a nonzero code counts as a
    // failure.
    return result.started && result.finished && result.exitCode == 0;
}

} // namespace rig
