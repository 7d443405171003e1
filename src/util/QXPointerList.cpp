#include "util/QXPointerList.h"

namespace {

void* AllocateFromHeap(SIZE_T bytes)
{
    return HeapAlloc(GetProcessHeap(), 0, bytes);
}

PointerListAllocFn g_allocate = AllocateFromHeap;

} // namespace

PointerListAllocFn ReplacePointerListAllocator(PointerListAllocFn allocate)
{
    PointerListAllocFn previous = g_allocate;
    g_allocate = allocate ? allocate : AllocateFromHeap;
    return previous;
}

void* AllocatePointerListNode(SIZE_T bytes)
{
    return g_allocate(bytes);
}

void FreePointerListNode(void* node)
{
    HeapFree(GetProcessHeap(), 0, node);
}
