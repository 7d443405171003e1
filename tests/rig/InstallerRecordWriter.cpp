/*
 * Builds registry paths from packed or braced codes and writes values under them through the
 * qxtest setters. The path builders only join strings; each writer hands its path straight to a
 * setter. Installer records go through SetInstallerString, which fixes the view, while
 * WriteUninstallEntry lets its caller choose it. Writers of several values attempt each one even
 * after a failure and return true only if all succeeded.
 */
#include "InstallerRecordWriter.h"
#include "TestSupport.h"
#include <sddl.h>

namespace rig {

namespace {

const wchar_t kUserData[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData";

// Pins the view to KEY_WOW64_64KEY, so that a 32-bit caller is not redirected to the 32-bit branch
// of the registry.
bool SetInstallerString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& value)
{
    return qxtest::SetRegString(root, key, name, value, KEY_WOW64_64KEY);
}

} // namespace

std::wstring UserSid()
{
    HANDLE token = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return L"";
    // Receives both the TOKEN_USER and the SID it points to, so the SID has to be turned into text
    // while this buffer is alive. A failure on the way leaves the result empty.
    BYTE buffer[256];
    DWORD size = 0;
    std::wstring sid;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size)) {
        wchar_t* text = NULL;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
            sid = text;
            // ConvertSidToStringSidW allocates the text; it is freed here once sid holds a copy.
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return sid;
}

HKEY AdvertiseRoot(AdvertiseStore store)
{
    return store == UserAdvertiseStore ? HKEY_CURRENT_USER
         : store == MachineAdvertiseStore ? HKEY_LOCAL_MACHINE : HKEY_CLASSES_ROOT;
}

std::wstring AdvertisePath(AdvertiseStore store, const std::wstring& below)
{
    const wchar_t* base = store == UserAdvertiseStore ? L"Software\\Microsoft\\Installer"
                        : store == MachineAdvertiseStore ? L"SOFTWARE\\Classes\\Installer" : L"Installer";
    // An empty below gives the base without a trailing backslash; the machine store with
    // "Products\X" gives "SOFTWARE\Classes\Installer\Products\X".
    return below.empty() ? std::wstring(base) : std::wstring(base) + L"\\" + below;
}

std::wstring UserDataPath(const std::wstring& sid, const std::wstring& below)
{
    return std::wstring(kUserData) + L"\\" + sid + (below.empty() ? L"" : L"\\" + below);
}

std::wstring MachineUpgradeCodePath(const std::wstring& packedUpgrade)
{
    return L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UpgradeCodes\\" + packedUpgrade;
}

std::wstring UninstallPath(const std::wstring& braced)
{
    return L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + braced;
}

bool WriteAdvertisedProduct(AdvertiseStore store, const std::wstring& packedProduct,
                            const std::wstring& packedUpgrade)
{
    HKEY root = AdvertiseRoot(store);
    bool ok = SetInstallerString(root, AdvertisePath(store, L"Products\\" + packedProduct), L"ProductName",
                                 L"Product " + packedProduct);
    // The setter stands left of && so that it still runs when an earlier write failed.
    ok = SetInstallerString(root, AdvertisePath(store, L"Features\\" + packedProduct), L"Main", L"") && ok;
    // The product's code is the name of a value with empty data under the upgrade code's key. A
    // product without an upgrade code gets no such key.
    if (!packedUpgrade.empty())
        ok = SetInstallerString(root, AdvertisePath(store, L"UpgradeCodes\\" + packedUpgrade), packedProduct, L"")
            && ok;
    return ok;
}

bool WriteMachineUpgradeCode(const std::wstring& packedUpgrade, const std::wstring& packedProduct)
{
    return SetInstallerString(HKEY_LOCAL_MACHINE, MachineUpgradeCodePath(packedUpgrade), packedProduct, L"");
}

bool WriteUserDataProduct(const std::wstring& sid, const std::wstring& packedProduct)
{
    std::wstring product = UserDataPath(sid, L"Products\\" + packedProduct);
    bool ok = SetInstallerString(HKEY_LOCAL_MACHINE, product + L"\\InstallProperties", L"DisplayName",
                                 L"Product " + packedProduct);
    // Records a path only; no package file is created here. A code starting with 0F1E2D3C gives
    // "C:\windows\Installer\0F1E2D3C.msi".
    ok = SetInstallerString(HKEY_LOCAL_MACHINE, product + L"\\InstallProperties", L"LocalPackage",
                            L"C:\\windows\\Installer\\" + packedProduct.substr(0, 8) + L".msi") && ok;
    ok = SetInstallerString(HKEY_LOCAL_MACHINE, product + L"\\Features", L"Main", L"") && ok;
    return ok;
}

bool WriteComponentClient(const std::wstring& sid, const std::wstring& packedComponent,
                          const std::wstring& packedClient)
{
    return SetInstallerString(HKEY_LOCAL_MACHINE, UserDataPath(sid, L"Components\\" + packedComponent),
                              packedClient, L"C:\\Program Files (x86)\\" + packedComponent.substr(0, 8) + L".dll");
}

bool WriteUninstallEntry(const std::wstring& braced, REGSAM view)
{
    bool ok = qxtest::SetRegString(HKEY_LOCAL_MACHINE, UninstallPath(braced), L"DisplayName", L"Product " + braced,
                                   view);
    ok = qxtest::SetRegString(HKEY_LOCAL_MACHINE, UninstallPath(braced), L"UninstallString",
                              L"MsiExec.exe /X" + braced, view, REG_EXPAND_SZ) && ok;
    ok = qxtest::SetRegDword(HKEY_LOCAL_MACHINE, UninstallPath(braced), L"WindowsInstaller", 1, view) && ok;
    return ok;
}

std::wstring BracedOf(const std::wstring& packed)
{
    // The inverse of the installer's packing: each of the first three groups
    // reversed, then the last 16 digits as pairs with their digits swapped.
    if (packed.size() != 32)
        return L"";
    // Example: 0F1E2D3C4B5A69788796A5B4C3D2E1F0 becomes {C3D2E1F0-A5B4-8796-7869-5A4B3C2D1E0F}.
    // Reverse iterators count from the end, so rbegin() + 24 starts at digit 7 and runs back to
    // digit 0.
    std::wstring p = packed;
    std::wstring b = L"{";
    b += std::wstring(p.rbegin() + 24, p.rend()) + L"-";
    b += std::wstring(p.rbegin() + 20, p.rbegin() + 24) + L"-";
    b += std::wstring(p.rbegin() + 16, p.rbegin() + 20) + L"-";
    for (int i = 16; i < 32; i += 2) {
        // Digits 16 to 19 form the fourth group, so the last dash goes in before the pair at 20.
        if (i == 20)
            b += L"-";
        b += p[i + 1];
        b += p[i];
    }
    return b + L"}";
}

} // namespace rig
