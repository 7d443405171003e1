#pragma once
// A growable array of untyped pointers. It grows by 50 slots at a time and
// never frees its elements: the owner frees each element before clearing.
#include <windows.h>

class CRemoveArray {
public:
    CRemoveArray();
    virtual ~CRemoveArray();

    // Appends at the end. Returns 0, and adds nothing, when the slots cannot grow.
    BOOL Add(void* element);
    // The element at index, or NULL outside 0 .. count - 1.
    void* GetAt(int index) const;
    int GetCount() const { return count; }
    // Frees the slots (not the elements) and empties the array.
    void Clear();

private:
    CRemoveArray(const CRemoveArray&);
    CRemoveArray& operator=(const CRemoveArray&);

    void** items;
    int capacity;
    int count;
};
