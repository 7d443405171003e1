#pragma once
// The group of the user the program runs as, and the group recorded when the
// suite was installed. Codes are the relative ids of the built-in groups.
#include <windows.h>

enum UserGroupCode {
    GroupAdministrators = 544,
    GroupUsers = 545,
    GroupPowerUsers = 547,
};

// 544, 547 or 545 for the current process token; 545 when the token cannot be read.
int GetUserGroup();

// The "InstallerGroup" of the suite's Add/Remove Programs entry (per-user entry
// first, then the machine-wide one); 544 when neither entry or value exists.
int GetInstallerGroup();

// The decision of the checked run: may this user run the uninstall of a suite
// recorded with that group?
BOOL IsGroupAllowedToUninstall(int userGroup, int recordedGroup);
