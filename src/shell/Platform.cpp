/*
 * Tells which Windows family the program runs on and opens registry keys in a chosen view. The
 * version predicates ask GetVersionExW anew on each call, so they share no state and need no
 * set-up. The wide openers pass the view on to OpenRegKeyInView, while the narrow one adds the
 * view's flag to the access mask itself.
 */
#include "shell/Platform.h"
#include "registry/RegView.h"

namespace {

BOOL ReadVersion(OSVERSIONINFOW* info)
{
    ZeroMemory(info, sizeof(*info));
    // GetVersionExW tells the plain record from the extended one by this size and fails without
    // it.
    info->dwOSVersionInfoSize = sizeof(*info);
    return GetVersionExW(info);
}

} // namespace

BOOL IsWin9xFamily()
{
    OSVERSIONINFOW info;
    if (!ReadVersion(&info))
        return FALSE;
    return info.dwPlatformId == VER_PLATFORM_WIN32s || info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

BOOL IsNtFamily()
{
    // The extended record first; systems that do not know it take the plain one.
    OSVERSIONINFOEXW extended;
    ZeroMemory(&extended, sizeof(extended));
    extended.dwOSVersionInfoSize = sizeof(extended);
    if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&extended)))
        return extended.dwPlatformId == VER_PLATFORM_WIN32_NT;
    OSVERSIONINFOW plain;
    if (!ReadVersion(&plain))
        return FALSE;
    return plain.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

BOOL IsVistaOrLater()
{
    OSVERSIONINFOW info;
    if (!ReadVersion(&info))
        return FALSE;
    return info.dwMajorVersion >= 6;
}

BOOL IsPreWin2000()
{
    OSVERSIONINFOW info;
    if (!ReadVersion(&info))
        return FALSE;
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        return TRUE;
    // NT 4.0 reports major version 4 and counts; Windows 2000 reports 5 and does not.
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion <= 4;
}

BOOL IsWow64()
{
    typedef BOOL(WINAPI * IsWow64ProcessFn)(HANDLE, PBOOL);
    HMODULE kernel = GetModuleHandleW(L"kernel32");
    if (!kernel)
        return FALSE;
    // Bound at run time, because a static import would keep the program from starting where
    // kernel32 lacks this function.
    IsWow64ProcessFn isWow64Process =
        reinterpret_cast<IsWow64ProcessFn>(GetProcAddress(kernel, "IsWow64Process"));
    if (!isWow64Process)
        return FALSE;
    BOOL wow64 = FALSE;
    if (!isWow64Process(GetCurrentProcess(), &wow64))
        return FALSE;
    return wow64;
}

REGSAM Wow64ViewFlag(REGSAM view)
{
    return RegViewFlag(static_cast<RegView>(view));
}

LONG RegOpenKey32View(REGSAM access, HKEY root, const wchar_t* subKey, HKEY* result)
{
    return OpenRegKeyInView(RegView32, access, root, subKey, result);
}

LONG RegOpenKey64View(REGSAM access, HKEY root, const wchar_t* subKey, HKEY* result)
{
    return OpenRegKeyInView(RegView64, access, root, subKey, result);
}

LONG RegOpenKeyA32View(REGSAM access, const char* subKey, HKEY* result)
{
    *result = NULL;
    // Outside WOW64 the flag is 0 and the access mask goes through unchanged.
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, access | Wow64ViewFlag(KEY_WOW64_32KEY), result);
}
