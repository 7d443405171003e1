#include "registry/SystemPath.h"
#include <windows.h>

int RemoveAgentFromSystemPath()
{
    return 1;
}

int RemoveAgentFromAutoexec()
{
    return 1;
}
