#include "registry/ClientUninstallKeys.h"
#include <windows.h>

void RemoveClientUninstallKeys()
{
}
