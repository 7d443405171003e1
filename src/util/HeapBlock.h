#pragma once
// A zero-filled block from the process heap that is freed when it goes, for
// data whose size the system reports first (spooler lists, registry values).
#include <windows.h>

class CHeapBlock {
public:
    CHeapBlock() : block(NULL) {}
    ~CHeapBlock() { Free(); }
    // Replaces the held block; NULL when the allocation fails.
    BYTE* Allocate(SIZE_T bytes)
    {
        Free();
        block = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
        return block;
    }
    BYTE* Get() const { return block; }
    void Free()
    {
        if (block) {
            HeapFree(GetProcessHeap(), 0, block);
            block = NULL;
        }
    }
private:
    CHeapBlock(const CHeapBlock&);
    CHeapBlock& operator=(const CHeapBlock&);
    BYTE* block;
};
