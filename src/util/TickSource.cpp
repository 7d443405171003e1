/*
 * Reads ticks through a replaceable function pointer in which NULL stands for GetTickCount, so a
 * returned source can be passed back.
 */
#include "util/TickSource.h"

namespace {

TickSourceFn g_tickSource = NULL;

} // namespace

DWORD ReadTickCount()
{
    return g_tickSource ? g_tickSource() : GetTickCount();
}

TickSourceFn ReplaceTickSource(TickSourceFn source)
{
    TickSourceFn previous = g_tickSource ? g_tickSource : GetTickCount;
    g_tickSource = source == GetTickCount ? NULL : source;
    return previous;
}
