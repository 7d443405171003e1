#include "shell/DeleteAfterExit.h"

// The clean-up mode is not part of this build yet: "/D" ends without changing anything.
void DeleteAfterExit(const wchar_t*)
{
}
