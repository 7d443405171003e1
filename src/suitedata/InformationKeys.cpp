#include "suitedata/InformationKeys.h"
#include "suitedata/RegistrationTables.h"
#include "util/Owners.h"

// Columns: key, root, tree, name below the tree. The machine-wide keys are
// the 32-bit view's, where the suite's installers write them.
const InformationKeyRow g_informationKeys[] = {
    {InfoInstallRecords, HKEY_LOCAL_MACHINE, g_formerVendorKey, L"Deinstall"},
    {InfoQxasTool, HKEY_LOCAL_MACHINE, g_vendorKey, L"QXAS"},
    {InfoRecorderPlayback, HKEY_CURRENT_USER, g_vendorKey, L"RecorderPlayback"},
    {InfoSmtList, HKEY_LOCAL_MACHINE, g_vendorKey, L"SMTShortcut"},
    {InfoSmtTitle, HKEY_CURRENT_USER, g_vendorKey, L"SMTShortcut"},
    {InfoPlayerMachine, HKEY_LOCAL_MACHINE, g_vendorKey, L"Uninstall"},
    {InfoPlayerUser, HKEY_CURRENT_USER, g_vendorKey, L"Uninstall"},
};

const int g_informationKeyCount = ArraySize(g_informationKeys);
