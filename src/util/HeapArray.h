#pragma once
// A growable array of plain values on the process heap, for lists whose
// length only the data tells. It doubles when full; when memory runs out Add
// answers FALSE and the array stays as it was. Values are copied bytewise and
// never constructed or destroyed: only types without constructors go in.
#include <windows.h>
#include <string.h>

template <typename T>
class CHeapArray {
public:
    CHeapArray() : items(NULL), count(0), capacity(0) {}
    ~CHeapArray() { Clear(); }

    BOOL Add(const T& value)
    {
        if (count == capacity && !Grow())
            return FALSE;
        memcpy(&items[count++], &value, sizeof(T));
        return TRUE;
    }
    int GetCount() const { return count; }
    T& operator[](int index) { return items[index]; }
    const T& operator[](int index) const { return items[index]; }
    void Clear()
    {
        if (items)
            HeapFree(GetProcessHeap(), 0, items);
        items = NULL;
        count = 0;
        capacity = 0;
    }

private:
    CHeapArray(const CHeapArray&);
    CHeapArray& operator=(const CHeapArray&);

    BOOL Grow()
    {
        const int kFirstCapacity = 16;
        int grown = capacity ? capacity * 2 : kFirstCapacity;
        if (grown <= capacity)
            return FALSE;
        SIZE_T bytes = static_cast<SIZE_T>(grown) * sizeof(T);
        void* block = items ? HeapReAlloc(GetProcessHeap(), 0, items, bytes) : HeapAlloc(GetProcessHeap(), 0, bytes);
        if (!block)
            return FALSE;
        items = static_cast<T*>(block);
        capacity = grown;
        return TRUE;
    }

    T* items;
    int count;
    int capacity;
};
