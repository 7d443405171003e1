/*
 * Counts the live CNoLoadScope objects, so that scopes may nest and loading resumes when the last
 * ends.
 */
#include "filesystem/LoadScope.h"

namespace {

LONG g_noLoadDepth = 0;

} // namespace

CNoLoadScope::CNoLoadScope()
{
    InterlockedIncrement(&g_noLoadDepth);
}

CNoLoadScope::~CNoLoadScope()
{
    InterlockedDecrement(&g_noLoadDepth);
}

BOOL IsLoadingSuspended()
{
    return InterlockedCompareExchange(&g_noLoadDepth, 0, 0) > 0;
}
