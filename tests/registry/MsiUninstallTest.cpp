// The installer-driven uninstall against real packages installed with msiexec:
// the suite's products go, another vendor's product stays, and the progress
// bar of a real main page is repainted after every upgrade code.
#include <gtest/gtest.h>
#include "MsiTestPackages.h"
#include "TestSupport.h"
#include "suitedata/SuiteData.h"
#include "wizard/UnInstallDlg.h"
#include "wizard/resource.h"
#include <msi.h>
#include <shlobj.h>
#include <memory>

using namespace qxtest;

namespace {

using rig::MsiTestPackage;

const MsiTestPackage& Package(const std::wstring& name)
{
    const MsiTestPackage* package = rig::FindMsiTestPackage(name);
    if (!package) {
        ADD_FAILURE() << "no test package of that name";
        static const MsiTestPackage none = {L"", L"", -1, L"", L"", L"", 0};
        return none;
    }
    return *package;
}

std::wstring UpgradeCodeOf(const MsiTestPackage& package)
{
    return package.upgradeIndex >= 0 ? g_msiUpgradeCodes[package.upgradeIndex] : package.ownUpgradeCode;
}

std::wstring PayloadFile(const MsiTestPackage& package)
{
    return rig::MsiTestPayloadFile(package);
}

std::wstring PayloadKey(const MsiTestPackage& package)
{
    return std::wstring(L"Software\\") + package.vendor + L"\\" + package.group + L"\\" + package.name;
}

std::wstring UninstallKey(const MsiTestPackage& package)
{
    return std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + package.productCode;
}

ProcessResult MsiExec(const std::wstring& arguments)
{
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    return RunProcess(Quote(std::wstring(system) + L"\\msiexec.exe") + L" " + arguments, 120000);
}

bool IsInstalled(const MsiTestPackage& package)
{
    return MsiQueryProductStateW(package.productCode) == INSTALLSTATE_DEFAULT;
}

// What a package put on the machine.
struct Traces {
    bool registered;
    bool file;
    bool value;
    bool uninstallEntry;
};

Traces TracesOf(const MsiTestPackage& package)
{
    Traces traces;
    traces.registered = IsInstalled(package);
    traces.file = FileExists(PayloadFile(package));
    traces.value = RegValueExists(HKEY_LOCAL_MACHINE, PayloadKey(package), L"Installed", KEY_WOW64_32KEY);
    traces.uninstallEntry = RegKeyExists(HKEY_LOCAL_MACHINE, UninstallKey(package), KEY_WOW64_32KEY);
    return traces;
}

void ExpectGone(const MsiTestPackage& package)
{
    SCOPED_TRACE(package.name);
    Traces traces = TracesOf(package);
    EXPECT_FALSE(traces.registered);
    EXPECT_FALSE(traces.file);
    EXPECT_FALSE(traces.value);
    EXPECT_FALSE(traces.uninstallEntry);
}

void ExpectIntact(const MsiTestPackage& package)
{
    SCOPED_TRACE(package.name);
    Traces traces = TracesOf(package);
    EXPECT_TRUE(traces.registered);
    EXPECT_TRUE(traces.file);
    EXPECT_TRUE(traces.value);
    EXPECT_TRUE(traces.uninstallEntry);
}

bool RunsUnderWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// ---- the main page and its bar ---------------------------------------------------

CUnInstallDlg* g_observed = NULL;
std::vector<int>* g_paints = NULL;
WNDPROC g_barProc = NULL;

// Notes the progress at every paint of the bar that has something to paint.
LRESULT CALLBACK ObservingBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT && g_paints && g_observed && GetUpdateRect(hwnd, NULL, FALSE))
        g_paints->push_back(g_observed->progress);
    return CallWindowProcW(g_barProc, hwnd, message, wParam, lParam);
}

INT_PTR CALLBACK QuietDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

std::vector<int> ExpectedPaints()
{
    std::vector<int> paints;
    for (int i = 1; i <= g_msiUpgradeCodeCount; ++i)
        paints.push_back(3 * i);
    paints.push_back(0);
    return paints;
}

class MsiRemoval : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoveAllPackages();
        ClearRecordedCalls();
        dlg.reset(new CUnInstallDlg);
        dlg->hwnd = CreateDialogParamW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(IDD_MAIN), NULL, QuietDlgProc, 0);
        ASSERT_TRUE(dlg->hwnd != NULL);
        ShowWindow(dlg->hwnd, SW_SHOWNOACTIVATE);
        HWND bar = GetDlgItem(dlg->hwnd, IDC_PROGRESS_BAR);
        ASSERT_TRUE(bar != NULL);
        UpdateWindow(dlg->hwnd);
        g_observed = dlg.get();
        g_paints = &paints;
        g_barProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ObservingBarProc)));
    }
    void TearDown() override
    {
        g_paints = NULL;
        g_observed = NULL;
        if (dlg && dlg->hwnd)
            DestroyWindow(dlg->hwnd);
        dlg.reset();
        RemoveAllPackages();
        ClearRecordedCalls();
    }
    static void RemoveAllPackages()
    {
        for (int i = 0; i < rig::kMsiTestPackageCount; ++i) {
            const MsiTestPackage& package = rig::kMsiTestPackages[i];
            if (MsiQueryProductStateW(package.productCode) != INSTALLSTATE_UNKNOWN)
                MsiExec(std::wstring(L"/x ") + package.productCode + L" /qn");
        }
    }
    static void Install(const MsiTestPackage& package)
    {
        ProcessResult result = MsiExec(L"/i " + Quote(TestBinFile(std::wstring(package.name) + L".msi")) + L" /qn");
        ASSERT_TRUE(result.started && result.finished) << package.name;
        ASSERT_EQ(0u, result.exitCode) << package.name;
        ASSERT_TRUE(IsInstalled(package)) << package.name;
    }

    std::unique_ptr<CUnInstallDlg> dlg;
    std::vector<int> paints;
};

TEST_F(MsiRemoval, WithNothingInstalledTheBarStillClimbsAndDrops)
{
    dlg->progress = 40;
    dlg->UninstallRelatedMsiProducts();
    EXPECT_EQ(ExpectedPaints(), paints);
    EXPECT_EQ(0, dlg->progress);
    EXPECT_FALSE(dlg->restartNeeded);
}

// No installer window may appear in an unattended run: the pass sets the
// interface level to none before it removes a product, whatever the process
// had set before (INSTALLUILEVEL_NOCHANGE reads the level back).
TEST_F(MsiRemoval, SetsNoInstallerInterfaceBeforeARemoval)
{
    Install(Package(L"qxmsi-first"));
    ASSERT_FALSE(HasFailure());
    MsiSetInternalUI(INSTALLUILEVEL_DEFAULT, NULL);

    dlg->UninstallRelatedMsiProducts();

    EXPECT_EQ(INSTALLUILEVEL_NONE, MsiSetInternalUI(INSTALLUILEVEL_NOCHANGE, NULL));
    ExpectGone(Package(L"qxmsi-first"));
    MsiSetInternalUI(INSTALLUILEVEL_DEFAULT, NULL);
}

TEST_F(MsiRemoval, RemovesTheSuitesProductsAndLeavesAnotherVendorsProduct)
{
    const wchar_t* suite[] = {L"qxmsi-first", L"qxmsi-middle", L"qxmsi-last"};
    for (const wchar_t* name : suite)
        Install(Package(name));
    Install(Package(L"qxmsi-canary"));
    ASSERT_FALSE(HasFailure());

    dlg->UninstallRelatedMsiProducts();

    for (const wchar_t* name : suite)
        ExpectGone(Package(name));
    ExpectIntact(Package(L"qxmsi-canary"));
    EXPECT_EQ(ExpectedPaints(), paints);
    EXPECT_EQ(0, dlg->progress);
    EXPECT_FALSE(dlg->restartNeeded);
}

// Two products under the code the table repeats. On Windows each pass of the
// repeated entry removes one of them. Wine's installer forgets the whole
// upgrade code when either is removed, so the second pass finds nothing and
// the sibling stays installed (it is still registered as a product).
TEST_F(MsiRemoval, TwoProductsUnderTheRepeatedUpgradeCode)
{
    const MsiTestPackage& a = Package(L"qxmsi-twin-a");
    const MsiTestPackage& b = Package(L"qxmsi-twin-b");
    ASSERT_EQ(UpgradeCodeOf(a), UpgradeCodeOf(b));
    ASSERT_EQ(UpgradeCodeOf(a), std::wstring(g_msiUpgradeCodes[a.upgradeIndex + 1]));
    Install(a);
    Install(b);
    ASSERT_FALSE(HasFailure());
    wchar_t product[39];
    ASSERT_EQ(ERROR_SUCCESS, MsiEnumRelatedProductsW(UpgradeCodeOf(a).c_str(), 0, 1, product));

    dlg->UninstallRelatedMsiProducts();

    bool aGone = !IsInstalled(a);
    bool bGone = !IsInstalled(b);
    if (RunsUnderWine()) {
        EXPECT_TRUE(aGone != bGone) << "exactly one of the two goes under Wine";
        const MsiTestPackage& sibling = aGone ? b : a;
        ExpectGone(aGone ? a : b);
        ExpectIntact(sibling);
        EXPECT_EQ(static_cast<UINT>(ERROR_NO_MORE_ITEMS),
                  MsiEnumRelatedProductsW(UpgradeCodeOf(a).c_str(), 0, 0, product));
    } else {
        ExpectGone(a);
        ExpectGone(b);
    }
    EXPECT_EQ(ExpectedPaints(), paints);
}

// A product whose removal needs a restart: the installer is told not to
// restart the computer itself, reports the need, and the wizard keeps it so
// that the restart is offered after "Finish".
TEST_F(MsiRemoval, ARemovalThatNeedsARestartOffersItAtTheEnd)
{
    const MsiTestPackage& package = Package(L"qxmsi-restart");
    Install(package);
    ASSERT_FALSE(HasFailure());
    ClearRecordedCalls();

    dlg->UninstallRelatedMsiProducts();

    ExpectGone(package);
    EXPECT_TRUE(dlg->restartNeeded);
    // The package's removal starts recordingexe.exe with the REBOOT property it got.
    std::vector<RecordedCall> calls = RecordedCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_NE(std::wstring::npos, calls[0].commandLine.find(L"msi-removal reboot=ReallySuppress"))
        << calls[0].commandLine;
    EXPECT_EQ(ExpectedPaints(), paints);
}

} // namespace
