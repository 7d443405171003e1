/*
 * Replaces and wipes the held text, building the new copy before the old one goes.
 */
#include "util/QXCharStr.h"
#include <new>
#include <string.h>

BOOL CQXCharStr::Set(const char* source)
{
    if (!source) {
        Clear();
        return TRUE;
    }
    size_t sourceLength = strlen(source);
    char* copy = new (std::nothrow) char[sourceLength + 1];
    if (!copy)
        return FALSE;
    // Copied before Clear, so source may point into the text currently held.
    memcpy(copy, source, sourceLength + 1);
    Clear();
    text = copy;
    length = static_cast<DWORD>(sourceLength);
    return TRUE;
}

void CQXCharStr::Clear()
{
    if (text) {
        // Unlike a plain memset before delete, this call is not optimised away.
        SecureZeroMemory(text, length);
        delete[] text;
    }
    text = NULL;
    length = 0;
}
