/*
 * Bounded text building on top of two append loops: a copy empties the buffer and then appends,
 * and joining or formatting chains several appends. An append finds the end by scanning for the
 * terminator, so the buffer must already hold text.
 */
#include "util/BoundedText.h"
#include <wchar.h>

BOOL BoundedCopy(wchar_t* dst, int capacity, const wchar_t* src)
{
    if (!dst || capacity <= 0)
        return FALSE;
    dst[0] = L'\0';
    return BoundedAppend(dst, capacity, src);
}

BOOL BoundedAppend(wchar_t* dst, int capacity, const wchar_t* src)
{
    if (!dst || capacity <= 0)
        return FALSE;
    int used = 0;
    while (used < capacity && dst[used])
        ++used;
    // No terminator within capacity: the last character is overwritten to end the text, and
    // nothing is appended.
    if (used >= capacity) {
        dst[capacity - 1] = L'\0';
        return FALSE;
    }
    if (!src)
        return TRUE;
    while (*src) {
        // One place stays free for the terminator: with capacity 4, "abcd" ends as "abc" and the
        // result is FALSE.
        if (used >= capacity - 1) {
            dst[used] = L'\0';
            return FALSE;
        }
        dst[used++] = *src++;
    }
    dst[used] = L'\0';
    return TRUE;
}

BOOL BoundedCopyA(char* dst, int capacity, const char* src)
{
    if (!dst || capacity <= 0)
        return FALSE;
    dst[0] = '\0';
    return BoundedAppendA(dst, capacity, src);
}

BOOL BoundedAppendA(char* dst, int capacity, const char* src)
{
    if (!dst || capacity <= 0)
        return FALSE;
    int used = 0;
    while (used < capacity && dst[used])
        ++used;
    if (used >= capacity) {
        dst[capacity - 1] = '\0';
        return FALSE;
    }
    if (!src)
        return TRUE;
    while (*src) {
        if (used >= capacity - 1) {
            dst[used] = '\0';
            return FALSE;
        }
        dst[used++] = *src++;
    }
    dst[used] = '\0';
    return TRUE;
}

BOOL JoinPath(wchar_t* dst, int capacity, const wchar_t* folder, const wchar_t* name)
{
    BOOL fitted = BoundedCopy(dst, capacity, folder);
    fitted = BoundedAppend(dst, capacity, L"\\") && fitted;
    // Combining with fitted keeps an earlier failure: an empty name appends successfully even to a
    // cut folder.
    fitted = BoundedAppend(dst, capacity, name) && fitted;
    return fitted;
}

BOOL CutAtLastBackslash(wchar_t* text)
{
    if (!text)
        return FALSE;
    wchar_t* last = NULL;
    for (wchar_t* p = text; *p; ++p) {
        if (*p == L'\\')
            last = p;
    }
    if (!last)
        return FALSE;
    *last = L'\0';
    return TRUE;
}

BOOL EqualsIgnoreCaseInvariant(const wchar_t* a, const wchar_t* b)
{
    if (!a || !b)
        return FALSE;
    // The -1 lengths mean zero-terminated text. A failed comparison returns 0, which counts as not
    // equal.
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
}

int BoundedLength(const wchar_t* text, int limit)
{
    if (!text)
        return 0;
    int n = 0;
    // The limit is tested first, so text needs no terminator within it.
    while (n < limit && text[n])
        ++n;
    return n;
}

BOOL FormatOneArgument(wchar_t* dst, int capacity, const wchar_t* format, const wchar_t* argument)
{
    if (!dst || capacity <= 0)
        return FALSE;
    dst[0] = L'\0';
    if (!format)
        return TRUE;
    const wchar_t* marker = wcsstr(format, L"%s");
    if (!marker)
        return BoundedCopy(dst, capacity, format);
    int prefix = static_cast<int>(marker - format);
    // The text before the marker already overfills the buffer, so a plain append cuts it there.
    if (prefix >= capacity) {
        BoundedAppend(dst, capacity, format);
        return FALSE;
    }
    CopyMemory(dst, format, prefix * sizeof(wchar_t));
    dst[prefix] = L'\0';
    BOOL fitted = BoundedAppend(dst, capacity, argument);
    // Skips the two characters of the marker. The tail is copied literally: "%s-%s" with "a" gives
    // "a-%s".
    fitted = BoundedAppend(dst, capacity, marker + 2) && fitted;
    return fitted;
}
