#pragma once
// A FIFO list of pointers, not synchronised: its owners lock around it. It
// owns its nodes, never the items.
#include <windows.h>

// The allocation of list nodes, from the process heap. A test may replace it
// (to make it fail) with a function that returns NULL or a block of the
// process heap; NULL puts the heap back. Returns the allocation used until now.
typedef void* (*PointerListAllocFn)(SIZE_T bytes);
PointerListAllocFn ReplacePointerListAllocator(PointerListAllocFn allocate);
void* AllocatePointerListNode(SIZE_T bytes);
void FreePointerListNode(void* node);

class CQXPointerList {
public:
    CQXPointerList() : head(NULL), tail(NULL) {}
    ~CQXPointerList()
    {
        while (PopFront()) {
        }
    }

    // FALSE when no node can be allocated (the item is not listed).
    BOOL PushBack(void* item)
    {
        Node* node = static_cast<Node*>(AllocatePointerListNode(sizeof(Node)));
        if (!node)
            return FALSE;
        node->item = item;
        node->next = NULL;
        if (tail)
            tail->next = node;
        else
            head = node;
        tail = node;
        return TRUE;
    }

    // The front item, or NULL when the list is empty.
    void* PopFront()
    {
        Node* node = head;
        if (!node)
            return NULL;
        head = node->next;
        if (!head)
            tail = NULL;
        void* item = node->item;
        FreePointerListNode(node);
        return item;
    }

    BOOL IsEmpty() const { return head == NULL; }

private:
    CQXPointerList(const CQXPointerList&);
    CQXPointerList& operator=(const CQXPointerList&);
    struct Node {
        void* item;
        Node* next;
    };
    Node* head;
    Node* tail;
};
