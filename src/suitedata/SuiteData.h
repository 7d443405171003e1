#pragma once
// The suite's own identifiers, as deployment data. The tables' counts, order
// and repetitions are fixed by how the removal steps walk them; a test checks them.
#include <windows.h>

// Upgrade codes tried by the installer-driven uninstall, brace form, in the
// order it tries them: 28 entries, one code standing twice in a row.
extern const wchar_t* const g_msiUpgradeCodes[];
extern const int g_msiUpgradeCodeCount;

// Upper-case file names of the suite's self-registering COM server DLLs. A path
// matches when its upper-cased form contains one of them anywhere.
extern const wchar_t* const g_selfRegisteringComponents[];
extern const int g_selfRegisteringComponentCount;

// Windows Installer product keys of the network-recording player's two
// packages: "Products\" + the packed product code.
extern const wchar_t* const g_nbrPlayerProductKeys[];
extern const int g_nbrPlayerProductKeyCount;
