/*
 * Copies wide text into process-heap blocks and frees them; a block must return to the heap it
 * came from.
 */
#include "util/HeapText.h"

wchar_t* DuplicateHeapText(const wchar_t* text)
{
    if (!text)
        return NULL;
    SIZE_T bytes = (lstrlenW(text) + 1) * sizeof(wchar_t);
    wchar_t* copy = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, bytes));
    if (copy)
        CopyMemory(copy, text, bytes);
    return copy;
}

void FreeHeapText(void* text)
{
    if (text)
        HeapFree(GetProcessHeap(), 0, text);
}
