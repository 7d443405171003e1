#include "filesystem/ListedSpelling.h"
#include "filesystem/PathGuards.h"
#include "util/BoundedText.h"
#include <wchar.h>

namespace {

BOOL IsPlainDrivePath(const wchar_t* path)
{
    wchar_t drive = path[0];
    if (!((drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z')) || path[1] != L':'
        || path[2] != L'\\')
        return FALSE;
    // Characters that a listing would take as a pattern, or that name no entry.
    if (wcspbrk(path, L"*?<>\"/|"))
        return FALSE;
    return !HasDotComponent(path);
}

} // namespace

BOOL SpellAsListed(const wchar_t* path, wchar_t* out, int capacity)
{
    if (!out || capacity <= 0)
        return FALSE;
    if (!path || !BoundedCopy(out, capacity, path)) {
        out[0] = L'\0';
        return FALSE;
    }
    if (!IsPlainDrivePath(out))
        return TRUE;
    int length = BoundedLength(out, capacity);
    // Component by component after "X:\": out up to the component's end is
    // asked for, with the components before it already spelt as listed.
    for (int start = 3; start < length;) {
        int end = start;
        while (end < length && out[end] != L'\\')
            ++end;
        int componentChars = end - start;
        if (componentChars > 0) {
            wchar_t saved = out[end];
            out[end] = L'\0';
            WIN32_FIND_DATAW entry;
            HANDLE find = FindFirstFileW(out, &entry);
            out[end] = saved;
            if (find == INVALID_HANDLE_VALUE)
                break;
            FindClose(find);
            if (BoundedLength(entry.cFileName, MAX_PATH) == componentChars) {
                wchar_t given[MAX_PATH];
                wmemcpy(given, out + start, componentChars);
                given[componentChars] = L'\0';
                if (lstrcmpiW(given, entry.cFileName) == 0)
                    wmemcpy(out + start, entry.cFileName, componentChars);
            }
        }
        start = end + 1;
    }
    return TRUE;
}
