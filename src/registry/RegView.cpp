#include "registry/RegView.h"
#include "shell/Platform.h"

const RegView kBothRegViews[2] = {RegView32, RegView64};

REGSAM RegViewFlag(RegView view)
{
    return view != RegViewDefault && IsWow64() ? static_cast<REGSAM>(view) : 0;
}

LONG OpenRegKeyInView(RegView view, REGSAM access, HKEY root, const wchar_t* subKey, HKEY* result)
{
    *result = NULL;
    return RegOpenKeyExW(root, subKey, 0, access | RegViewFlag(view), result);
}

LONG DeleteRegKeyInView(RegView view, HKEY root, const wchar_t* subKey)
{
    typedef LONG(WINAPI * RegDeleteKeyExFn)(HKEY, const wchar_t*, REGSAM, DWORD);
    static RegDeleteKeyExFn deleteInView = NULL;
    static BOOL looked = FALSE;
    if (!looked) {
        HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
        if (advapi)
            deleteInView = reinterpret_cast<RegDeleteKeyExFn>(GetProcAddress(advapi, "RegDeleteKeyExW"));
        looked = TRUE;
    }
    REGSAM flag = RegViewFlag(view);
    if (flag == 0 || !deleteInView)
        return RegDeleteKeyW(root, subKey);
    return deleteInView(root, subKey, flag, 0);
}
