#pragma once
// Writes Windows Installer's records the way the installer keeps them, for
// the rig and the tests: advertise data in the three stores, upgrade codes,
// per-SID installation data and Add/Remove Programs entries. Installer keys
// go to the 64-bit view; codes are packed (32 hexadecimal digits).
#include <windows.h>
#include <string>

namespace rig {

enum AdvertiseStore {
    UserAdvertiseStore,     // HKCU "Software\Microsoft\Installer"
    MachineAdvertiseStore,  // HKLM "SOFTWARE\Classes\Installer"
    ClassesAdvertiseStore,  // HKCR "Installer" (under Wine the same key as the machine store)
};

const wchar_t kMachineSid[] = L"S-1-5-18";
const wchar_t kPermanentClient[] = L"00000000000000000000000000000000";

// The string SID of the user the process runs as.
std::wstring UserSid();

// The root and path of a store, and paths below it and below UserData.
HKEY AdvertiseRoot(AdvertiseStore store);
std::wstring AdvertisePath(AdvertiseStore store, const std::wstring& below);
std::wstring UserDataPath(const std::wstring& sid, const std::wstring& below);
std::wstring MachineUpgradeCodePath(const std::wstring& packedUpgrade);
std::wstring UninstallPath(const std::wstring& braced);

// Products\<product>, Features\<product> and UpgradeCodes\<upgrade> listing the product.
bool WriteAdvertisedProduct(AdvertiseStore store, const std::wstring& packedProduct,
                            const std::wstring& packedUpgrade);
// The machine upgrade-code store's key listing the product.
bool WriteMachineUpgradeCode(const std::wstring& packedUpgrade, const std::wstring& packedProduct);
// UserData\<sid>\Products\<product> with InstallProperties and Features.
bool WriteUserDataProduct(const std::wstring& sid, const std::wstring& packedProduct);
// UserData\<sid>\Components\<component> listing the product as a client.
bool WriteComponentClient(const std::wstring& sid, const std::wstring& packedComponent,
                          const std::wstring& packedClient);
// HKLM Uninstall\<braced> in view (KEY_WOW64_32KEY: where a 32-bit package's entry stands).
bool WriteUninstallEntry(const std::wstring& braced, REGSAM view);

// The brace form of a packed code.
std::wstring BracedOf(const std::wstring& packed);

} // namespace rig
