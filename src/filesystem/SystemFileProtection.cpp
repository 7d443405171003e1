/*
 * Tells whether Windows guards a file, asking the replacement query when one is set and otherwise
 * a system function looked up on first need.
 */
#include "filesystem/SystemFileProtection.h"
#include "util/SystemFolder.h"

namespace {

typedef BOOL(WINAPI* SfcIsFileProtectedFn)(HANDLE, LPCWSTR);

ProtectedFileQuery g_protectedFileQuery = NULL;

// Bound once for the run; the library stays loaded until the process ends.
SfcIsFileProtectedFn BoundSfcIsFileProtected()
{
    static BOOL bound = FALSE;
    static SfcIsFileProtectedFn function = NULL;
    // Marked before the lookup, so a failed one is not repeated and NULL stays the answer.
    if (!bound) {
        bound = TRUE;
        HMODULE sfc = LoadSystemLibrary(L"sfc.dll");
        if (sfc)
            function = reinterpret_cast<SfcIsFileProtectedFn>(GetProcAddress(sfc, "SfcIsFileProtected"));
    }
    return function;
}

} // namespace

BOOL IsProtectedSystemFile(const wchar_t* path)
{
    if (!path || !path[0])
        return FALSE;
    // Tested before the binding: a replacement answers without sfc.dll being loaded.
    if (g_protectedFileQuery)
        return g_protectedFileQuery(path);
    SfcIsFileProtectedFn isProtected = BoundSfcIsFileProtected();
    return isProtected && isProtected(NULL, path);
}

ProtectedFileQuery ReplaceProtectedFileQuery(ProtectedFileQuery query)
{
    ProtectedFileQuery previous = g_protectedFileQuery;
    g_protectedFileQuery = query;
    return previous;
}
