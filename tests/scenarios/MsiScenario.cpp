// The installer-driven uninstall on a machine with the suite's Windows
// Installer products: they go before the stages start, another vendor's stays.
#include <gtest/gtest.h>
#include "Rig.h"
#include "ScenarioSupport.h"
#include <msi.h>

using namespace qxtest;
using scenario::UninstallerRun;

namespace {

struct Package {
    const wchar_t* name;
    const wchar_t* productCode;
    const wchar_t* folders;     // below the 32-bit Program Files
};

#define QX_MSI_TEST_PACKAGE(name, product, index, ownCode, vendor, group, restart) \
    {name, product, vendor L"\\" group},
const Package kPackages[] = {
#include "msi/MsiTestPackages.inc"
};
#undef QX_MSI_TEST_PACKAGE

const Package& Find(const std::wstring& name)
{
    for (const Package& p : kPackages) {
        if (name == p.name)
            return p;
    }
    static const Package none = {L"", L"", L""};
    return none;
}

bool Installed(const Package& package)
{
    return MsiQueryProductStateW(package.productCode) == INSTALLSTATE_DEFAULT;
}

std::wstring PayloadFile(const Package& package)
{
    return rig::ProgramFilesX86() + L"\\" + package.folders + L"\\" + package.name + L"\\" + package.name + L".txt";
}

bool InstallPackage(const std::wstring& name)
{
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    ProcessResult result = RunProcess(Quote(std::wstring(system) + L"\\msiexec.exe") + L" /i "
                                          + Quote(TestBinFile(name + L".msi")) + L" /qn",
                                      120000);
    return result.finished && result.exitCode == 0;
}

// Runs the uninstaller unattended to its end; returns whether a restart was offered.
bool RunUnattended(bool* restartOffered)
{
    UninstallerRun run;
    if (!run.Start(L"v_smt"))
        return false;
    HWND page = run.WaitMainPage(120000);
    if (!page || !run.WaitFinished(page, 120000))
        return false;
    PressButton(page, 1004);
    HWND prompt = WaitForUninstallerDialog(run.Pid(), RestartPrompt, 3000);
    *restartOffered = prompt != NULL;
    if (prompt)
        PressButton(prompt, 2);
    return run.Wait(20000);
}

class SuitePackages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig::InstallPart(L"uninstaller"));
        ASSERT_TRUE(rig::InstallPart(L"msipackages"));
    }
};

TEST_F(SuitePackages, GoAndAnotherVendorsPackageStays)
{
    ASSERT_TRUE(InstallPackage(L"qxmsi-twin-b"));
    for (const wchar_t* name : {L"qxmsi-first", L"qxmsi-middle", L"qxmsi-last", L"qxmsi-twin-a", L"qxmsi-twin-b",
                                L"qxmsi-canary"})
        ASSERT_TRUE(Installed(Find(name))) << "not installed before the run";

    bool restartOffered = true;
    ASSERT_TRUE(RunUnattended(&restartOffered));
    EXPECT_FALSE(restartOffered);

    for (const wchar_t* name : {L"qxmsi-first", L"qxmsi-middle", L"qxmsi-last"}) {
        SCOPED_TRACE(std::string(name, name + wcslen(name)));
        const Package& package = Find(name);
        EXPECT_FALSE(Installed(package));
        EXPECT_FALSE(FileExists(PayloadFile(package)));
        EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE,
                                  std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\")
                                      + package.productCode,
                                  KEY_WOW64_32KEY));
    }
    const Package& canary = Find(L"qxmsi-canary");
    EXPECT_TRUE(Installed(canary));
    EXPECT_TRUE(FileExists(PayloadFile(canary)));

    // Two products under the code the table repeats: on Windows each
    // repetition removes one. Wine forgets the whole upgrade code when either
    // is removed, so the second repetition finds nothing and one twin stays.
    int twinsLeft = Installed(Find(L"qxmsi-twin-a")) + Installed(Find(L"qxmsi-twin-b"));
    EXPECT_EQ(1, twinsLeft);
}

TEST_F(SuitePackages, ARemovalThatNeedsARestartOffersOneAfterFinish)
{
    ASSERT_TRUE(InstallPackage(L"qxmsi-restart"));
    bool restartOffered = false;
    ASSERT_TRUE(RunUnattended(&restartOffered));
    EXPECT_FALSE(Installed(Find(L"qxmsi-restart")));
    EXPECT_TRUE(restartOffered);
}

} // namespace
