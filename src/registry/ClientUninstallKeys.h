#pragma once
// The meeting client's uninstall keys under the machine, the user and every loaded profile.
void RemoveClientUninstallKeys();
