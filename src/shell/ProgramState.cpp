#include "shell/ProgramState.h"

HINSTANCE g_hInstance = NULL;
HICON g_hIconBig = NULL;
HICON g_hIconSmall = NULL;
BOOL g_bUnattended = FALSE;
BOOL g_bDeploymentMode = FALSE;
