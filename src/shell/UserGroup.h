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

// The classification GetUserGroup applies to a token's primary group and group
// list: a primary group of Administrators is 544 at once; a primary group of
// Power Users makes 547; then the list is walked in order, Administrators
// making 544 and ending the walk, Power Users making 547. Either input may be
// NULL (not read); the answer so far then stands.
int ClassifyTokenGroups(PSID primaryGroup, const TOKEN_GROUPS* groups);

// The "InstallerGroup" of the suite's Add/Remove Programs entry (per-user entry
// first, then the machine-wide one in the 32-bit view); 544 when neither entry
// exists, or when the entry that opened has no 4-byte REG_DWORD of that name.
int GetInstallerGroup();

// The decision of the checked run: may this user run the uninstall of a suite
// recorded with that group?
BOOL IsGroupAllowedToUninstall(int userGroup, int recordedGroup);
