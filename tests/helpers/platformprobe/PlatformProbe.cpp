// Prints, as "name=value" words on one line, what the platform helpers answer
// in this process:
//   platformprobe.exe [--key <HKLM subkey>]
//       the four predicates, IsWow64, the reported version, the user's and the
//       recorded installer group; with --key, whether each view opener opens
//       that key (views=<32-bit opener><64-bit opener><narrow opener>, e.g. "100")
//   platformprobe.exe --guard <folder>
//       EnableRedirectionGuard, then creates, reads back and deletes a file in
//       that folder: guard=ok when all of it worked
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include "shell/Platform.h"
#include "shell/ProcessHardening.h"
#include "shell/UserGroup.h"

namespace {

int OpensWith(LONG (*opener)(REGSAM, HKEY, const wchar_t*, HKEY*), const wchar_t* subKey)
{
    HKEY key = NULL;
    LONG result = opener(KEY_READ, HKEY_LOCAL_MACHINE, subKey, &key);
    if (key)
        RegCloseKey(key);
    return result == ERROR_SUCCESS ? 1 : 0;
}

int OpensNarrow(const wchar_t* subKey)
{
    char narrow[MAX_PATH] = "";
    if (!WideCharToMultiByte(CP_ACP, 0, subKey, -1, narrow, MAX_PATH, NULL, NULL))
        return 0;
    HKEY key = NULL;
    LONG result = RegOpenKeyA32View(KEY_READ, narrow, &key);
    if (key)
        RegCloseKey(key);
    return result == ERROR_SUCCESS ? 1 : 0;
}

int Describe(const wchar_t* subKey)
{
    OSVERSIONINFOW version;
    ZeroMemory(&version, sizeof(version));
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExW(&version);
    printf("win9x=%d nt=%d vista=%d pre2000=%d wow64=%d major=%lu minor=%lu platform=%lu group=%d installer=%d",
           IsWin9xFamily() ? 1 : 0, IsNtFamily() ? 1 : 0, IsVistaOrLater() ? 1 : 0, IsPreWin2000() ? 1 : 0,
           IsWow64() ? 1 : 0, version.dwMajorVersion, version.dwMinorVersion, version.dwPlatformId,
           GetUserGroup(), GetInstallerGroup());
    if (subKey)
        printf(" views=%d%d%d", OpensWith(RegOpenKey32View, subKey), OpensWith(RegOpenKey64View, subKey),
               OpensNarrow(subKey));
    printf("\n");
    return 0;
}

int Guard(const wchar_t* folder)
{
    EnableRedirectionGuard();
    wchar_t path[MAX_PATH];
    _snwprintf(path, MAX_PATH - 1, L"%ls\\guarded.txt", folder);
    path[MAX_PATH - 1] = L'\0';
    BOOL ok = FALSE;
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ok = WriteFile(file, "x", 1, &written, NULL) && written == 1;
        CloseHandle(file);
        ok = DeleteFileW(path) && ok;
    }
    printf("guard=%s\n", ok ? "ok" : "failed");
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc >= 3 && wcscmp(argv[1], L"--guard") == 0)
        return Guard(argv[2]);
    if (argc >= 3 && wcscmp(argv[1], L"--key") == 0)
        return Describe(argv[2]);
    return Describe(NULL);
}
