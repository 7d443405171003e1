#include "registry/OfficeAddins.h"
#include <windows.h>

int RemoveOfficeAddinValues()
{
    return 1;
}
