#pragma once
// Windows Installer codes of the suite's packages in the packed form under
// which the installer names them in the registry: 32 upper-case hexadecimal
// digits. The registry clean-up walks these tables; a test checks their
// counts, repetitions and forms.
#include <windows.h>

// Upgrade codes whose related products the registry clean-up removes:
// "UpgradeCodes\" + packed upgrade code, 19 entries in the order walked. The
// code that the installer-driven uninstall repeats stands twice here too.
extern const wchar_t* const g_installerUpgradeKeys[];
extern const int g_installerUpgradeKeyCount;

// Packed component codes whose client products are removed: 20 entries in
// the order walked, one code standing twice.
extern const wchar_t* const g_installerComponentCodes[];
extern const int g_installerComponentCodeCount;

// The fixed codes of one product family.
struct MsiProductFamily {
    const wchar_t* upgradeKey;              // "UpgradeCodes\" + packed upgrade code
    const wchar_t* componentCodes[2];       // packed; their client products are removed
    const wchar_t* mainProduct;             // packed product code
    const wchar_t* mainProductBraced;       // the same in brace form: its Uninstall key's name
    const wchar_t* furtherProducts[3];      // packed product codes of the same family
    const wchar_t* extraUninstallKey;       // brace GUID of one more Uninstall key, or NULL
    const wchar_t* const* ownComponents;    // packed codes of components deleted by name, or NULL
    int ownComponentCount;
};

// The meeting client's family, and the remote-access agent's (with the extra
// Uninstall key and its 13 components).
extern const MsiProductFamily g_meetingProductFamily;
extern const MsiProductFamily g_agentProductFamily;
