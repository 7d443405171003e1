#pragma once
// The tick count that the enumeration windows measure. Every loop with a time
// window reads it here, so that a test can run a window out without waiting.
#include <windows.h>

typedef DWORD(WINAPI* TickSourceFn)();

// The current tick count in milliseconds, from GetTickCount unless replaced.
DWORD ReadTickCount();

// Makes source the tick count for every later reading (NULL puts GetTickCount
// back) and returns the source used until now.
TickSourceFn ReplaceTickSource(TickSourceFn source);
