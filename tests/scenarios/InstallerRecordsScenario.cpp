// A whole run on a machine where the suite's Windows Installer products left
// their records behind: advertise data in every store, upgrade codes, per-SID
// installation data, components (one shared with another vendor, one held by
// the permanent client) and Uninstall entries in both views. Everything of
// the suite's goes; another vendor's records, and its installed product, stay.
#include <gtest/gtest.h>
#include "MsiTestPackages.h"
#include "Rig.h"
#include "ScenarioSupport.h"
#include <msi.h>

using namespace qxtest;
using scenario::UninstallerRun;

namespace {

TEST(InstallerRecordsRun, RemovesTheSuitesInstallerRecordsAndLeavesOtherProducts)
{
    const wchar_t* const parts[] = {L"installerrecords", L"meetinginstallerrecords", L"agentinstallerrecords"};
    ASSERT_TRUE(rig::InstallPart(L"uninstaller"));
    ASSERT_TRUE(rig::InstallPart(L"msipackages"));
    for (const wchar_t* part : parts)
        ASSERT_TRUE(rig::InstallPart(part));
    const rig::MsiTestPackage* canary = rig::FindMsiTestPackage(L"qxmsi-canary");
    ASSERT_TRUE(canary != NULL);

    UninstallerRun run;
    HWND prompt = run.FinishUnattended(L"v_smt", 3000);
    if (prompt)
        PressButton(prompt, 2);
    ASSERT_TRUE(run.Wait(20000));

    for (const rig::Trace& trace : rig::Inventory()) {
        if (trace.part != parts[0] && trace.part != parts[1] && trace.part != parts[2])
            continue;
        if (trace.canary)
            EXPECT_TRUE(trace.present) << "canary: " << qxtest::ToUtf8(trace.what);
        else
            EXPECT_FALSE(trace.present) << qxtest::ToUtf8(trace.what);
    }
    // A real product of another vendor is still installed as far as Windows Installer knows.
    EXPECT_EQ(INSTALLSTATE_DEFAULT, MsiQueryProductStateW(canary->productCode));
}

} // namespace
