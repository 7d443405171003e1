// The installer-driven uninstall against real packages installed with msiexec:
// the suite's products go, another vendor's product stays, and the progress
// bar of a real main page is repainted after every upgrade code.
#include <gtest/gtest.h>
#include "MsiTestPackages.h"
#include "TestSupport.h"
#include "registry/MsiUninstall.h"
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

// ---- products named only through a user's upgrade code ---------------------------
//
// On Windows the related-products enumeration also reads the user's own upgrade
// codes, which any program of the user may write; Wine reads only the
// machine's. The enumeration is replaced here to answer as Windows would for
// a value planted under one of the suite's codes in the user's store.

const wchar_t* g_plantedUnder = NULL;   // the suite's upgrade code the value is planted under
const wchar_t* g_plantedProduct = NULL; // the product it names

UINT WINAPI EnumerationWithAPlantedUserValue(LPCWSTR upgradeCode, DWORD reserved, DWORD index, LPWSTR product)
{
    if (g_plantedUnder && lstrcmpiW(upgradeCode, g_plantedUnder) == 0) {
        if (index == 0) {
            lstrcpyW(product, g_plantedProduct);
            return ERROR_SUCCESS;
        }
        --index;
    }
    return MsiEnumRelatedProductsW(upgradeCode, reserved, index, product);
}

class PlantedUserUpgradeCode : public MsiRemoval {
protected:
    void SetUp() override
    {
        MsiRemoval::SetUp();
        previous = ReplaceRelatedProductsQuery(EnumerationWithAPlantedUserValue);
    }
    void TearDown() override
    {
        ReplaceRelatedProductsQuery(previous);
        g_plantedUnder = NULL;
        g_plantedProduct = NULL;
        MsiRemoval::TearDown();
    }
    RelatedProductsQuery previous;
};

TEST_F(PlantedUserUpgradeCode, NeverRemovesAnotherVendorsProduct)
{
    const MsiTestPackage& canary = Package(L"qxmsi-canary");
    const MsiTestPackage& suite = Package(L"qxmsi-first");
    Install(canary);
    Install(suite);
    ASSERT_FALSE(HasFailure());
    // Planted under the suite product's own code: the suite's product follows it.
    g_plantedUnder = g_msiUpgradeCodes[suite.upgradeIndex];
    g_plantedProduct = canary.productCode;
    EXPECT_FALSE(IsRelatedMachineWide(g_plantedUnder, canary.productCode));
    EXPECT_TRUE(IsRelatedMachineWide(g_plantedUnder, suite.productCode));

    dlg->UninstallRelatedMsiProducts();

    ExpectIntact(canary);
    ExpectGone(suite);
    EXPECT_EQ(ExpectedPaints(), paints);
}

TEST(RelatedMachineWide, OnlyTheMachinesStoresCount)
{
    // The user's own store relates nothing; malformed codes relate nothing.
    const wchar_t kCode[] = L"{5B1A7E0C-3D2F-4E6A-9B8C-7D6E5F4A3B2C}";
    const wchar_t kProduct[] = L"{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}";
    const std::wstring userStore = L"Software\\Microsoft\\Installer\\UpgradeCodes\\C0E7A1B5F2D3A6E4B9C8D7E6F5A4B3C2";
    ASSERT_TRUE(SetRegString(HKEY_CURRENT_USER, userStore, L"D3C2B1A0F5E4160439284A5B6C7D8E9F", L""));
    EXPECT_FALSE(IsRelatedMachineWide(kCode, kProduct));
    DeleteRegTreeIn(HKEY_CURRENT_USER, userStore);
    EXPECT_FALSE(IsRelatedMachineWide(L"not a code", kProduct));
    EXPECT_FALSE(IsRelatedMachineWide(kCode, NULL));
}

} // namespace
