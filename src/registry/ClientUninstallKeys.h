#pragma once
// The meeting client's Add/Remove Programs entry under the machine, the
// current user and every profile loaded under HKEY_USERS.
#include <windows.h>

// Plain, non-recursive deletions: an entry that holds subkeys stays. Errors are ignored.
void RemoveClientUninstallKeys();

// The per-user half: the current user's entry and that of every profile
// loaded under HKEY_USERS (one "<name>\Software" per subkey; those without
// one, such as "<sid>_Classes", are skipped).
void RemovePerUserClientUninstallKeys();
