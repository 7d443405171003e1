#include "registry/RegView.h"
#include "shell/Platform.h"

const RegView kBothRegViews[2] = {RegView32, RegView64};

namespace {

typedef LONG(WINAPI* RegDeleteKeyExFn)(HKEY, const wchar_t*, REGSAM, DWORD);

RegDeleteKeyExFn BindDeleteInView()
{
    HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
    return advapi ? reinterpret_cast<RegDeleteKeyExFn>(GetProcAddress(advapi, "RegDeleteKeyExW")) : NULL;
}

} // namespace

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
    // Bound once: the systems without it (the 9x family, 32-bit Windows XP)
    // have one view only.
    static const RegDeleteKeyExFn deleteInView = BindDeleteInView();
    REGSAM flag = RegViewFlag(view);
    if (flag == 0 || !deleteInView)
        return RegDeleteKeyW(root, subKey);
    return deleteInView(root, subKey, flag, 0);
}
