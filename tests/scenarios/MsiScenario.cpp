// The installer-driven uninstall on a machine with the suite's Windows
// Installer products: they go before the stages start, another vendor's stays.
#include <gtest/gtest.h>
#include "MsiTestPackages.h"
#include "Rig.h"
#include "ScenarioSupport.h"
#include "ControlIds.h"
#include <msi.h>

using namespace qxtest;
using scenario::UninstallerRun;

namespace {

using rig::MsiTestPackage;

const MsiTestPackage& Find(const std::wstring& name)
{
    static const MsiTestPackage none = {L"", L"", -1, L"", L"", L"", 0};
    const MsiTestPackage* package = rig::FindMsiTestPackage(name);
    return package ? *package : none;
}

bool Installed(const MsiTestPackage& package)
{
    return MsiQueryProductStateW(package.productCode) == INSTALLSTATE_DEFAULT;
}

bool InstallPackage(const std::wstring& name)
{
    return rig::InstallMsiTestPackage(Find(name));
}

// Runs the uninstaller unattended to its end; returns whether a restart was offered.
bool RunUnattended(bool* restartOffered)
{
    UninstallerRun run;
    HWND prompt = run.FinishUnattended(L"v_smt", 3000);
    *restartOffered = prompt != NULL;
    if (prompt)
        PressButton(prompt, 2);
    return run.Wait(20000) && run.ExitCode() == 0;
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
        const MsiTestPackage& package = Find(name);
        EXPECT_FALSE(Installed(package));
        EXPECT_FALSE(FileExists(rig::MsiTestPayloadFile(package)));
        EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE,
                                  std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\")
                                      + package.productCode,
                                  KEY_WOW64_32KEY));
    }
    const MsiTestPackage& canary = Find(L"qxmsi-canary");
    EXPECT_TRUE(Installed(canary));
    EXPECT_TRUE(FileExists(rig::MsiTestPayloadFile(canary)));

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

// A package whose removal answers 3010 sets the restart flag before stage 0;
// a confirmed "Cancel" still ends the run without the restart prompt.
TEST_F(SuitePackages, ConfirmedCancelAfterARestartAnswerShowsNoPrompt)
{
    ASSERT_TRUE(InstallPackage(L"qxmsi-restart"));
    UninstallerRun run;
    ASSERT_TRUE(run.Start(L""));
    HWND page = run.ConfirmAndGetMainPage();
    ASSERT_TRUE(page != NULL);
    scenario::ProgressWatch watch(page);
    PressButton(page, IDC_UNINSTALL);
    HWND question = scenario::PressCancelWhenProgressReaches(&run, page, &watch, 10);
    ASSERT_TRUE(question != NULL);
    PressButton(question, 1);   // "Yes": leave now

    EXPECT_TRUE(StaysAbsent(run.Pid(), RestartPrompt, 1500));
    ASSERT_TRUE(run.Wait(20000));
    EXPECT_EQ(0u, run.ExitCode());
}

} // namespace
