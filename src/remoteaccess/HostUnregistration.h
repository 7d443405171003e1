#pragma once
// Withdraws this computer's registration from the remote-access web service
// and deletes the local registration settings: one request, answered or
// timed out within 30 s. Nothing is reported; a failed step is skipped.
#include "util/RemovalLog.h"

void UnregisterRemoteAccessHost();

// Tells the removal log that the registration settings (those of the store's
// subkeys that are there) stay, and why.
void LogHostSettingsKept(RemovalRule rule);
