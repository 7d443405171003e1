/*
 * Keeps a growing list of untyped pointers in one process-heap block, which is replaced by a
 * larger copy when full; Clear and the destructor free that block but not the elements, which stay
 * with the caller.
 */
#include "filesystem/RemoveArray.h"

namespace {
const int kGrowBy = 50;
}

CRemoveArray::CRemoveArray() : items(NULL), capacity(0), count(0) {}

CRemoveArray::~CRemoveArray()
{
    Clear();
}

BOOL CRemoveArray::Add(void* element)
{
    if (count >= capacity) {
        void** grown = static_cast<void**>(HeapAlloc(GetProcessHeap(), 0, (capacity + kGrowBy) * sizeof(void*)));
        // The old block and the count are still untouched here, so a failed Add leaves the list
        // usable.
        if (!grown)
            return FALSE;
        for (int i = 0; i < count; ++i)
            grown[i] = items[i];
        if (items)
            HeapFree(GetProcessHeap(), 0, items);
        items = grown;
        capacity += kGrowBy;
    }
    items[count++] = element;
    return TRUE;
}

void* CRemoveArray::GetAt(int index) const
{
    if (index < 0 || index >= count)
        return NULL;
    return items[index];
}

void CRemoveArray::Clear()
{
    if (items)
        HeapFree(GetProcessHeap(), 0, items);
    items = NULL;
    capacity = 0;
    count = 0;
}
