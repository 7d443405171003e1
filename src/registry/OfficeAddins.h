#pragma once
// The document add-in's PowerPoint registration under every Office version of
// the current user, whatever the version is called.
#include <windows.h>

// For each subkey V of HKCU "Software\Microsoft\Office": the values "AutoLoad"
// and "Path" of "V\PowerPoint\AddIns\ZenqoPD" go, then the key itself when it
// has no subkeys left. 0 when the Office root cannot be opened, 1 otherwise.
int RemoveOfficeAddinValues();
