#pragma once
// Heap copies of wide strings, for the lists that own their elements.
#include <windows.h>

// A copy of text (length + 1 characters) on the process heap; NULL when the
// allocation fails or text is NULL.
wchar_t* DuplicateHeapText(const wchar_t* text);
void FreeHeapText(void* text);
