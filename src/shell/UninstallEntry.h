#pragma once
// "/R": writes the suite's Add/Remove Programs entry, pointing at this program.
#include <windows.h>

void RegisterUninstallEntry(HINSTANCE instance);
