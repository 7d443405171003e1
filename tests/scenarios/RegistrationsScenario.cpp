// A whole run on a machine with the suite's registrations: every one of them
// goes, other software's entries beside them stay, the "OutlookAddin" key
// stays, and the browser plug-in's class and interface keys and module usage
// go only together with its DLL.
#include <gtest/gtest.h>
#include <memory>
#include "Rig.h"
#include "RigRegistrations.h"
#include "ScenarioSupport.h"
#include "suitedata/RegistrationTables.h"

using namespace qxtest;
using scenario::UninstallerRun;

namespace {

// The plug-in DLL free, or held loaded by a running browser.
class RegistrationsRun : public ::testing::TestWithParam<bool> {};

TEST_P(RegistrationsRun, RemovesEveryRegistrationOfTheSuiteAndNothingElse)
{
    bool pluginInUse = GetParam();
    ASSERT_TRUE(rig::InstallPart(L"uninstaller"));
    ASSERT_TRUE(rig::InstallPart(L"installrecords"));
    ASSERT_TRUE(rig::InstallPart(L"registrations"));
    std::unique_ptr<HeldLibrary> browser;
    if (pluginInUse) {
        browser.reset(new HeldLibrary(rig::PluginDllPath()));
        ASSERT_TRUE(browser->IsHeld());
    }

    UninstallerRun run;
    HWND prompt = run.FinishUnattended(L"v_meet", 0);
    // The run ends by itself, or after "No" on the restart prompt when a file waits.
    ASSERT_TRUE(WaitUntil([&]() {
        prompt = prompt ? prompt : FindUninstallerDialog(run.Pid(), RestartPrompt);
        return !run.IsRunning() || prompt != NULL;
    }, 30000));
    if (prompt)
        PressButton(prompt, 2);
    ASSERT_TRUE(run.Wait(30000));

    // The plug-in's registration goes with its DLL: when the DLL was deleted
    // from the download cache in this run, and never while a browser holds it.
    bool pluginGone = !FileExists(rig::PluginDllPath());
    if (pluginInUse)
        EXPECT_FALSE(pluginGone);
    for (const rig::RegistrationTrace& trace : rig::RegistrationTraces()) {
        bool kept = trace.group == rig::RegGroupCanary || trace.group == rig::RegGroupHostKey
                    || trace.group == rig::RegGroupOutlookAddin
                    || (trace.group == rig::RegGroupPlugin && !pluginGone);
        EXPECT_EQ(kept, trace.Present()) << qxtest::ToUtf8(trace.Describe());
    }
    // Its distribution unit and shared-DLL count went before any component pass.
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, g_pluginBlock[g_pluginBlockCount - 1].path, KEY_WOW64_32KEY));
    EXPECT_FALSE(RegValueExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls",
                                rig::PluginDllPath(), KEY_WOW64_32KEY));
    // What is left of the vendor keys is the Outlook add-in's key and its ancestors.
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ZENQO", KEY_WOW64_32KEY));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, L"SOFTWARE\\NORVALINK"));
}

INSTANTIATE_TEST_SUITE_P(Plugin, RegistrationsRun, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "InUse" : "Free");
                         });

} // namespace
