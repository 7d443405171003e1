#include "shell/UninstallEntry.h"

// The entry is written by the registration step, which is not part of this
// build yet: "/R" ends without changing anything.
void RegisterUninstallEntry(HINSTANCE)
{
}
