#include "suitedata/SuiteData.h"

#define QX_MSI_UPGRADE_CODE(code) code,
const wchar_t* const g_msiUpgradeCodes[] = {
#include "suitedata/MsiUpgradeCodes.inc"
};
#undef QX_MSI_UPGRADE_CODE
const int g_msiUpgradeCodeCount = sizeof(g_msiUpgradeCodes) / sizeof(g_msiUpgradeCodes[0]);

// Column: file name, upper case, ending in ".DLL".
const wchar_t* const g_selfRegisteringComponents[] = {
    L"QXMEETCTL.DLL",   // meeting window ActiveX control
    L"QXDOCVIEW.DLL",   // document viewer object
    L"QXOFFADDIN.DLL",  // Office add-in host
    L"QXSHELLEXT.DLL",  // Explorer context menu
    L"QXSVCOBJ.DLL",    // services objects
};
const int g_selfRegisteringComponentCount =
    sizeof(g_selfRegisteringComponents) / sizeof(g_selfRegisteringComponents[0]);

// Column: "Products\" + packed product code. The brace forms are
// {9EAE89CC-8515-4B72-B429-4D8FB0445FB4} and {6987AF1F-4AB4-4ADB-81A6-BDB2E5626253}.
const wchar_t* const g_nbrPlayerProductKeys[] = {
    L"Products\\CC98EAE9515827B44B92D4F80B44F54B",
    L"Products\\F1FA78964BA4BDA4186ADB2B5E262635",
};
const int g_nbrPlayerProductKeyCount =
    sizeof(g_nbrPlayerProductKeys) / sizeof(g_nbrPlayerProductKeys[0]);
